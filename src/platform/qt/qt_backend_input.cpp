// What the person does in the window, reported to the core: keys, the pointer, the wheel, composed
// text and the window manager's close.
#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>

#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_key_translation.h"

namespace morvane::qt {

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

}  // namespace morvane::qt
