// Qt key codes and their modifiers as the core's keys; characters pass through the core's policy.
#include "platform/qt/qt_key_translation.h"

#include <QKeyEvent>

namespace morvane::qt {

std::optional<KeyPress> TranslateKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const Modifiers held{(modifiers & Qt::ShiftModifier) != 0,
                         (modifiers & Qt::ControlModifier) != 0,
                         (modifiers & Qt::AltModifier) != 0};
    const auto press = [&](Key key) { return KeyPress{key, 0, held}; };
    const int key = event.key();
    switch (key) {
        case Qt::Key_Escape:
            return press(Key::Escape);
        case Qt::Key_Tab:
            return press(held.shift ? Key::BackTab : Key::Tab);
        case Qt::Key_Backtab:
            return press(Key::BackTab);
        case Qt::Key_Backspace:
            return press(Key::Backspace);
        case Qt::Key_Delete:
            return press(Key::Delete);
        case Qt::Key_Insert:
            return press(Key::Insert);
        case Qt::Key_Left:
            return press(Key::Left);
        case Qt::Key_Right:
            return press(Key::Right);
        case Qt::Key_Home:
            return press(Key::Home);
        case Qt::Key_End:
            return press(Key::End);
        case Qt::Key_Up:
            return press(Key::Up);
        case Qt::Key_Down:
            return press(Key::Down);
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return press(Key::Enter);
        default:
            break;
    }
    // With Ctrl or Alt the core is told the key, whatever the chord types (a control character,
    // or nothing): Qt names a key that types a character by that character in capitals.
    if (held.control != held.alt) {
        constexpr int kFirstSpecialKey = 0x01000000;
        if (key < Qt::Key_Space || key >= kFirstSpecialKey) return std::nullopt;
        return KeyPress{Key::Character, QChar::toLower(static_cast<char32_t>(key)), held};
    }
    const QList<uint> characters = event.text().toUcs4();
    if (characters.size() != 1) return std::nullopt;
    return TypedCharacter(static_cast<char32_t>(characters.front()), held);
}

}  // namespace morvane::qt
