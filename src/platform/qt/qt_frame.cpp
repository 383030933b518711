// Waits for the window's first exposure, after which Qt reads the frame the window manager put
// around it.
#include "platform/qt/qt_frame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

namespace morvane::qt {

Size OuterSizeOnceMapped(QWidget& window) {
    QElapsedTimer waited;
    waited.start();
    QWindow* native = window.windowHandle();
    // Keys and clicks that come meanwhile wait in the queue for the core.
    while (native && window.isVisible() && !native->isExposed() && waited.elapsed() < 3000) {
        QCoreApplication::processEvents(
            QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents, 50);
    }
    const QMargins frame = native ? native->frameMargins() : QMargins();
    return {window.width() + frame.left() + frame.right(),
            window.height() + frame.top() + frame.bottom()};
}

}  // namespace morvane::qt
