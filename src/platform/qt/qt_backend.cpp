// Qt widgets for the core's window: every input goes to the core, and the core's texts come back.
#include "platform/qt/qt_backend.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QWheelEvent>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "platform/platform_backend.h"
#include "platform/qt/qt_frame.h"
#include "platform/qt/qt_key_translation.h"
#include "platform/qt/qt_marks.h"
#include "platform/qt/qt_message_dialog.h"
#include "platform/qt/qt_widgets.h"

namespace morvane {
namespace qt {

QtBackend::QtBackend() {
    InstallAccessibility();
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (sink_) sink_->timerElapsed();
    });
    WatchScreens(this, [this] {
        if (sink_) {
            sink_->screensChanged();
        } else {
            screensChanged_ = true;  // under a message: once the core waits again
        }
    });
}

QtBackend::~QtBackend() { destroyWindow(); }

FontMetrics QtBackend::measureFont(const FontDeclaration& font) {
    const int dpi = static_cast<int>(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
    font_ = QFont(QString::fromUtf8(font.face.data(), static_cast<int>(font.face.size())));
    font_.setStyleHint(QFont::SansSerif);
    font_.setPixelSize(MulDiv(font.points, dpi, 72));
    const QFontMetrics metrics(font_);
    return {metrics.height(),
            metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")};
}

int QtBackend::textWidth(std::string_view text) {
    return QFontMetrics(font_).horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

ScreenRect QtBackend::desktop() {
    const QRect r = QGuiApplication::primaryScreen()->geometry();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The window manager adds its frame only when the window is mapped: its size is not known before,
// so it is left out here and reported by showWindow.
Size QtBackend::outerSize(Size client) { return client; }

void QtBackend::createWindow(const NativeWindow& native) {
    destroying_ = false;
    window_ = std::make_unique<QWidget>(nullptr,
                                        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QWidget* w = window_.get();
    w->setObjectName("morvane");
    w->setWindowTitle(QString::fromStdString(native.caption));
    w->setFont(font_);
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    w->setPalette(palette);
    w->setAutoFillBackground(true);
    w->setFixedSize(native.client.width, native.client.height);
    w->move(native.position.x, native.position.y);
    w->installEventFilter(this);

    w->setAcceptDrops(false);
    for (const NativeControl& c : native.controls) {
        const Rect& bounds = c.layout.bounds;
        const QRect rect(bounds.x, bounds.y, bounds.width, bounds.height);
        QWidget* widget = nullptr;
        switch (c.kind) {
            case ControlKind::Panel:
                widget = new PanelEdge(w);
                widget->setGeometry(rect);
                break;
            case ControlKind::Prompt: {
                auto* label = new QLabel(QString::fromStdString(c.text), w);
                label->setGeometry(rect);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                widget = label;
                break;
            }
            case ControlKind::SpinBox: {
                const int number = c.number;
                auto* field = new SpinField(
                    w, c.layout, c.justify,
                    [this, number](int direction) {
                        if (sink_) sink_->arrowPressed(number, direction);
                    },
                    [this] {
                        if (sink_) sink_->arrowReleased();
                    });
                field->setText(QString::fromStdString(c.text));
                field->setAccessibleName(QString::fromStdString(c.accessibleName));
                field->installEventFilter(this);
                widget = field;
                break;
            }
            case ControlKind::Button: {
                auto* button = new QPushButton(QString::fromStdString(c.text), w);
                button->setGeometry(rect);
                button->setFocusPolicy(Qt::NoFocus);
                button->setAutoDefault(false);
                button->setAccessibleName(QString::fromStdString(c.accessibleName));
                button->installEventFilter(this);
                const int number = c.number;
                connect(button, &QPushButton::clicked, this, [this, number] {
                    if (sink_) sink_->buttonPressed(number);
                });
                widget = button;
                break;
            }
        }
        widget->setObjectName(QString("control-%1").arg(c.number));
        controls_[c.number] = widget;
    }
}

Size QtBackend::showWindow() {
    // The wait for the window manager runs events: none of them reaches the core meanwhile.
    InputSink* const sink = std::exchange(sink_, nullptr);
    window_->show();
    window_->raise();
    window_->activateWindow();
    const Size outer = OuterSizeOnceMapped(*window_);
    sink_ = sink;
    return outer;
}

// Qt places a top-level widget's frame, not its client area, at the position it is moved to.
void QtBackend::moveWindow(Point position) { window_->move(position.x, position.y); }

// Qt lays out in device-independent pixels and scales them for each screen itself, so this
// front-end never reports scaleChanged and the core never lays its window out again.
void QtBackend::relayoutWindow(const NativeWindow&) {}

ScreenRect QtBackend::windowFrame() {
    const QRect r = window_->frameGeometry();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void QtBackend::destroyWindow() {
    if (!window_) return;
    timer_.stop();
    destroying_ = true;
    window_->hide();
    controls_.clear();
    window_.reset();
}

QWidget* QtBackend::control(int number) const {
    const auto it = controls_.find(number);
    return it == controls_.end() ? nullptr : it->second.data();
}

void QtBackend::setControlText(int number, std::string_view text, Selection selection) {
    auto* field = qobject_cast<QLineEdit*>(control(number));
    if (!field) return;
    field->setText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    if (selection.empty()) {
        field->setCursorPosition(selection.caret);
    } else {
        field->setSelection(selection.anchor, selection.caret - selection.anchor);
    }
}

void QtBackend::markControl(int number, std::string_view reason) {
    if (auto* field = qobject_cast<QLineEdit*>(control(number))) MarkField(*field, reason);
}

// Qt's styles draw a focus frame only in a window marked as driven by the keyboard: it is marked
// when the focus moves by a key and cleared when it moves by the pointer, as Qt's own Tab would.
void QtBackend::setFocus(int number, FocusReason reason) {
    QWidget* widget = control(number);
    if (!widget) return;
    switch (reason) {
        case FocusReason::Keyboard:
            window_->setAttribute(Qt::WA_KeyboardFocusChange, true);
            widget->setFocus(Qt::TabFocusReason);
            break;
        case FocusReason::Pointer:
            window_->setAttribute(Qt::WA_KeyboardFocusChange, false);
            widget->setFocus(Qt::MouseFocusReason);
            break;
        case FocusReason::Program:
            widget->setFocus(Qt::OtherFocusReason);
            break;
    }
    widget->update();
}

void QtBackend::showMessage(const MessageDialog& dialog) {
    // Nothing of the window reaches the core while the dialog is up.
    InputSink* const sink = std::exchange(sink_, nullptr);
    RunMessageDialog(window_.get(), dialog);
    sink_ = sink;
}

void QtBackend::beep() { QApplication::beep(); }

void QtBackend::startTimer(int ms) { timer_.start(ms); }

void QtBackend::stopTimer() { timer_.stop(); }

std::int64_t QtBackend::clockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void QtBackend::waitForInput(InputSink& sink) {
    sink_ = &sink;
    if (std::exchange(sessionEnded_, false)) {
        sink.closeRequested();
        return;
    }
    if (std::exchange(screensChanged_, false)) {
        sink.screensChanged();
        return;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void QtBackend::endSession() {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    if (sink_) {
        sink_->closeRequested();
    } else {
        sessionEnded_ = true;  // under a message: once the core waits again
    }
}

std::string QtBackend::clipboardText() {
    try {
        const QString text = QGuiApplication::clipboard()->text();
        return text.left(static_cast<qsizetype>(kClipboardTextLimit))
            .toStdString()
            .substr(0, kClipboardTextLimit);
    } catch (const std::bad_alloc&) {
        // A clipboard too large to copy holds nothing that a field could take.
        return {};
    }
}

void QtBackend::setClipboardText(std::string_view text) {
    QGuiApplication::clipboard()->setText(
        QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

int QtBackend::controlOf(QObject* widget) const {
    for (const auto& [number, pointer] : controls_) {
        if (pointer == widget) return number;
    }
    return 0;
}

// Mouse presses, drags and double-clicks in a field are reported as character indices.
bool QtBackend::handleMouse(int number, QEvent* event) {
    auto* field = qobject_cast<QLineEdit*>(control(number));
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (!field || !sink_) return true;
    const int at = field->cursorPositionAt(mouse->position().toPoint());
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton) sink_->caretPlaced(number, at);
            return true;
        case QEvent::MouseMove:
            if (mouse->buttons() & Qt::LeftButton) sink_->selectionDragged(number, at);
            return true;
        case QEvent::MouseButtonDblClick:
            if (mouse->button() == Qt::LeftButton) sink_->doubleClicked(number, at);
            return true;
        default:
            return true;
    }
}

bool QtBackend::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Close:
            if (watched != window_.get() || destroying_) return false;
            // Closing is the core's decision: the window manager's request becomes CloseWindow.
            event->ignore();
            if (sink_) sink_->closeRequested();
            return true;
        case QEvent::KeyPress:
            if (const auto press = TranslateKey(*static_cast<QKeyEvent*>(event)); press && sink_) {
                sink_->keyPressed(controlOf(watched), *press);
            }
            return true;
        case QEvent::ShortcutOverride:
            event->accept();
            return true;
        case QEvent::Wheel:
            if (const auto* wheel = static_cast<QWheelEvent*>(event);
                sink_ && qobject_cast<QLineEdit*>(watched)) {
                sink_->wheelTurned(controlOf(watched), wheel->angleDelta().y());
            }
            return true;
        case QEvent::InputMethod:
            if (const auto* composed = static_cast<QInputMethodEvent*>(event);
                sink_ && !composed->commitString().isEmpty()) {
                sink_->textComposed(controlOf(watched), composed->commitString().toStdString());
            }
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            // Dropped text is refused: only typing, pasting and composing edit a field.
            event->ignore();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            if (qobject_cast<QLineEdit*>(watched)) return handleMouse(controlOf(watched), event);
            return false;
        default:
            return false;
    }
}

}  // namespace qt

namespace {

// What Qt says while it connects to the display. Qt ends the process when there is none; the
// program says so in one line of its own instead, and otherwise passes on what Qt said.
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

// The program reads no arguments of Qt's, so Qt is given none.
struct QtApplication {
    explicit QtApplication(NoDisplay noDisplay) {
        StartMessages::noDisplay = noDisplay;
        StartMessages::previous = qInstallMessageHandler(&StartMessages::Note);
        application = std::make_unique<QApplication>(argc, argv);
        StartMessages::Replay();
    }
    int argc = 1;
    char name[8] = "morvane";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> application;
};

// SIGTERM and SIGHUP, the ends of a session, reach the event loop through a pipe: the handler
// only writes a byte, and the loop ends the session as a close of the window.
class SessionEnd {
public:
    explicit SessionEnd(qt::QtBackend& backend) {
        if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) return;
        writeEnd_ = fds_[1];
        notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this, &backend] {
            char byte;
            while (read(fds_[0], &byte, 1) == 1) {
            }
            backend.endSession();
        });
        struct sigaction action = {};
        action.sa_handler = &SessionEnd::Signalled;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGHUP, &action, nullptr);
    }
    ~SessionEnd() {
        if (!notifier_) return;
        signal(SIGTERM, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        writeEnd_ = -1;
        notifier_.reset();
        close(fds_[0]);
        close(fds_[1]);
    }
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

private:
    static void Signalled(int) {
        const char byte = 1;
        if (writeEnd_ >= 0) (void)!write(writeEnd_, &byte, 1);
    }
    static inline volatile std::sig_atomic_t writeEnd_ = -1;
    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

// The application is made before the backend and outlives it.
class ApplicationBackend : private QtApplication, public qt::QtBackend {
public:
    explicit ApplicationBackend(NoDisplay noDisplay) : QtApplication(noDisplay) {}

private:
    SessionEnd sessionEnd_{*this};
};

}  // namespace

std::unique_ptr<Backend> CreatePlatformBackend(NoDisplay noDisplay) {
    return std::make_unique<ApplicationBackend>(noDisplay);
}

}  // namespace morvane
