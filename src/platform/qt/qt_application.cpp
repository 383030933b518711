// The start of the Qt application: what Qt says while it connects to the display is held back, so
// that a display that cannot be opened ends the program in one line of its own; and a display lost
// later is handed to the program before Qt would end the process.
#include "platform/qt/qt_application.h"

#include <QString>
#include <QThread>
#include <utility>
#include <vector>

#include "platform/display_lost.h"

namespace morvane::qt {

namespace {

// Qt ends the process when there is no display; the program says so in one line of its own
// instead, and otherwise passes on what Qt said.
struct QtMessages {
    static inline NoDisplay noDisplay = nullptr;
    static inline QtMessageHandler previous = nullptr;
    static inline std::vector<std::pair<QtMsgType, QString>> said;
    static inline QString reason;

    static void Note(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtFatalMsg) {
            if (reason.isEmpty() && message.contains("display")) reason = message.trimmed();
            said.emplace_back(type, message);
            return;
        }
        if (qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            reason = "DISPLAY is not set";
        }
        if (reason.isEmpty()) reason = message.section('\n', 0, 0).trimmed();
        noDisplay(reason.toStdString());
    }
    static void Replay() {
        qInstallMessageHandler(&WhileRunning);
        const QMessageLogContext context;
        for (const auto& [type, message] : said) previous(type, context, message);
        said.clear();
    }

    // Qt ends the process at once when its connection to the X server breaks, just after it says
    // so: the program is told first, and ends as a closed window ends it.
    static inline DisplayLost displayLost = nullptr;
    static void WhileRunning(QtMsgType type, const QMessageLogContext& context,
                             const QString& message) {
        if (displayLost && message.startsWith("The X11 connection broke") &&
            QThread::currentThread() == QCoreApplication::instance()->thread()) {
            displayLost("the connection to " + qEnvironmentVariable("DISPLAY").toStdString() +
                        " broke");
        }
        previous(type, context, message);
    }
};

}  // namespace

QtApplication::QtApplication(NoDisplay noDisplay) {
    QtMessages::noDisplay = noDisplay;
    QtMessages::previous = qInstallMessageHandler(&QtMessages::Note);
    application_ = std::make_unique<QApplication>(argc_, argv_);
    QtMessages::Replay();
}

}  // namespace morvane::qt

namespace morvane {

void OnDisplayLost(DisplayLost displayLost) { qt::QtMessages::displayLost = displayLost; }

}  // namespace morvane
