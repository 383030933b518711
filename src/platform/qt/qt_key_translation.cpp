// Qt key codes and shortcuts mapped onto the core's keys; characters pass through the core's policy.
#include "platform/qt/qt_key_translation.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace morvane::qt {

std::optional<KeyPress> TranslateKey(const QKeyEvent& event) {
    if (event.matches(QKeySequence::Copy)) return KeyPress{Key::Copy};
    if (event.matches(QKeySequence::Cut)) return KeyPress{Key::Cut};
    if (event.matches(QKeySequence::Paste)) return KeyPress{Key::Paste};
    switch (event.key()) {
        case Qt::Key_Escape:
            return KeyPress{Key::Escape};
        case Qt::Key_Tab:
            return KeyPress{(event.modifiers() & Qt::ShiftModifier) ? Key::BackTab : Key::Tab};
        case Qt::Key_Backtab:
            return KeyPress{Key::BackTab};
        case Qt::Key_Backspace:
            return KeyPress{Key::Backspace};
        case Qt::Key_Delete:
            return KeyPress{Key::Delete};
        case Qt::Key_Left:
            return KeyPress{Key::Left};
        case Qt::Key_Right:
            return KeyPress{Key::Right};
        case Qt::Key_Home:
            return KeyPress{Key::Home};
        case Qt::Key_End:
            return KeyPress{Key::End};
        case Qt::Key_Up:
            return KeyPress{Key::Up};
        case Qt::Key_Down:
            return KeyPress{Key::Down};
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return KeyPress{Key::Enter};
        default:
            break;
    }
    const QList<uint> characters = event.text().toUcs4();
    if (characters.size() != 1) return std::nullopt;
    return TypedCharacter(static_cast<char32_t>(characters.front()));
}

}  // namespace morvane::qt
