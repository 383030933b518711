// The start of the Qt application: what Qt says while it connects to the display is held back, so
// that a display that cannot be opened ends the program in one line of its own.
#include "platform/qt/qt_application.h"

#include <QString>
#include <utility>
#include <vector>

namespace morvane::qt {

namespace {

// Qt ends the process when there is no display; the program says so in one line of its own
// instead, and otherwise passes on what Qt said.
struct StartMessages {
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
        qInstallMessageHandler(previous);
        const QMessageLogContext context;
        for (const auto& [type, message] : said) previous(type, context, message);
        said.clear();
    }
};

}  // namespace

QtApplication::QtApplication(NoDisplay noDisplay) {
    StartMessages::noDisplay = noDisplay;
    StartMessages::previous = qInstallMessageHandler(&StartMessages::Note);
    application_ = std::make_unique<QApplication>(argc_, argv_);
    StartMessages::Replay();
}

}  // namespace morvane::qt
