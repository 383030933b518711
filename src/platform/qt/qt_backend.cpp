// Qt widgets for the core's window: every input goes to the core, and the core's texts come back.
#include "platform/qt/qt_backend.h"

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
#include <new>
#include <utility>

#include "platform/platform_backend.h"
#include "platform/qt/qt_frame.h"
#include "platform/qt/qt_key_translation.h"
#include "platform/qt/qt_message_dialog.h"
#include "platform/qt/qt_widgets.h"

namespace morvane {
namespace qt {

QtBackend::QtBackend() {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (sink_) sink_->timerElapsed();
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

void QtBackend::setFocus(int number) {
    if (QWidget* widget = control(number)) widget->setFocus(Qt::OtherFocusReason);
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

void QtBackend::waitForInput(InputSink& sink) {
    sink_ = &sink;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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

// The program reads no arguments, so Qt is given none either.
struct QtApplication {
    int argc = 1;
    char name[8] = "morvane";
    char* argv[2] = {name, nullptr};
    QApplication application{argc, argv};
};

// The application is made before the backend and outlives it.
class ApplicationBackend : private QtApplication, public qt::QtBackend {};

}  // namespace

std::unique_ptr<Backend> CreatePlatformBackend() { return std::make_unique<ApplicationBackend>(); }

}  // namespace morvane
