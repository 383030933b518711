// Qt's screens turned into device pixels: Qt keeps a screen's origin in device pixels and scales
// what lies beyond it by the screen's ratio.
#include "platform/qt/qt_screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <memory>

namespace morvane::qt {
namespace {

int Device(int logical, int origin, qreal ratio) {
    return origin + static_cast<int>(std::lround((logical - origin) * ratio));
}

}  // namespace

std::vector<ScreenRect> DevicePixelWorkAreas() {
    std::vector<ScreenRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        const QPoint origin = screen->geometry().topLeft();
        const QRect a = screen->availableGeometry();
        areas.push_back({Device(a.left(), origin.x(), ratio), Device(a.top(), origin.y(), ratio),
                         Device(a.left() + a.width(), origin.x(), ratio),
                         Device(a.top() + a.height(), origin.y(), ratio)});
    }
    return areas;
}

void WatchScreens(QObject* context, std::function<void()> changed) {
    // A screen that goes is still listed while its signal runs: the report waits for the loop.
    auto report = std::make_shared<std::function<void()>>(
        [context, changed] { QTimer::singleShot(0, context, changed); });
    auto watch = [context, report](QScreen* screen) {
        QObject::connect(screen, &QScreen::availableGeometryChanged, context,
                         [report] { (*report)(); });
    };
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    auto* application = qGuiApp;
    QObject::connect(application, &QGuiApplication::screenAdded, context,
                     [watch, report](QScreen* screen) {
                         watch(screen);
                         (*report)();
                     });
    QObject::connect(application, &QGuiApplication::screenRemoved, context,
                     [report] { (*report)(); });
}

}  // namespace morvane::qt
