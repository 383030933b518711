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
    const QList<uint> characters = event.text().toUcs4();
    const std::optional<char32_t> typed =
        characters.size() == 1 ? std::optional(static_cast<char32_t>(characters.front()))
                               : std::nullopt;
    if (!held.control && !held.alt) {
        // Linux's AltGr holds neither: its composed character comes here as any other.
        if (!typed) return std::nullopt;
        return TypedCharacter(*typed, held);
    }
    // Qt names a key that types a character by that character in capitals.
    constexpr int kFirstSpecialKey = 0x01000000;
    const char32_t own = key >= Qt::Key_Space && key < kFirstSpecialKey
                             ? QChar::toLower(static_cast<char32_t>(key))
                             : 0;
    // Where Ctrl with Alt is AltGr, as on Windows, the layout composes a character that the key
    // does not type on its own: that is typed, without the modifiers. What X gives a chord (a
    // control character, or the key's own character) is not.
    if (held.control && held.alt && typed && QChar::toLower(*typed) != own) {
        if (const auto composed = TypedCharacter(*typed)) return composed;
    }
    // Any other chord is told as its key, whatever it types; the core decides what it means.
    if (!own) return std::nullopt;
    return KeyPress{Key::Character, own, held};
}

}  // namespace morvane::qt
