// Qt widgets for the core's window: every input goes to the core, and the core's texts come back.
#include "platform/qt/qt_backend.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <chrono>
#include <new>
#include <utility>

#include "platform/qt/qt_accessibility.h"
#include "platform/qt/qt_frame.h"
#include "platform/qt/qt_marks.h"
#include "platform/qt/qt_message_dialog.h"
#include "platform/qt/qt_widgets.h"

namespace morvane::qt {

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
                auto* field =
                    new SpinField(w, c.number, c.layout, c.justify, [this] { return sink_; });
                field->setText(QString::fromStdString(c.text));
                field->setAccessibleName(QString::fromStdString(c.accessibleName));
                // The prompt and the field name each other to assistive technology.
                if (auto* prompt = qobject_cast<QLabel*>(control(c.label))) prompt->setBuddy(field);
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
    auto* field = dynamic_cast<SpinField*>(control(number));
    if (!field) return;
    const QString before = field->text();
    const QString after = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
    // setText is heard as the text removed and inserted again, with the caret at its end: only a
    // new text is set, so that a key that moves the caret is heard as the caret's move alone.
    if (after != before) field->setText(after);
    if (selection.empty()) {
        field->setCursorPosition(selection.caret);
    } else {
        field->setSelection(selection.anchor, selection.caret - selection.anchor);
    }
    TellValueShown(*field, before);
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

}  // namespace morvane::qt
