// What a person does to a control, as the front-ends report it to the core.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvane {

// The keys a front-end reports, as they are on the keyboard; what they mean is decided here.
enum class Key {
    Character,
    Backspace,
    Delete,
    Insert,
    Left,
    Right,
    Home,
    End,
    Up,
    Down,
    Enter,
    Tab,
    BackTab,
    Escape,
};

// The modifier keys held with a key.
struct Modifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool operator==(const Modifiers&) const = default;
};

inline constexpr Modifiers kShift{.shift = true};
inline constexpr Modifiers kControl{.control = true};

struct KeyPress {
    Key key = Key::Character;
    // For Key::Character: a Unicode code point. A letter key pressed with Ctrl comes as its small
    // letter with `held.control`, since the character it types then is a control character.
    char32_t character = 0;
    Modifiers held = {};
};

// What a key asks of a text field besides typing and moving the caret.
enum class EditCommand { None, Copy, Cut, Paste, SelectAll };

// The one table of clipboard and selection keys, the same on every front-end: Ctrl+C, Ctrl+X,
// Ctrl+V and Ctrl+A, and the alternates Ctrl+Insert (copy), Shift+Delete (cut) and Shift+Insert
// (paste). Ctrl with Alt is AltGr on Windows, which types characters, so it is none of them.
EditCommand CommandOf(const KeyPress& press);

// Which typed characters reach a control: all but the control characters, which a front-end
// reports as their key (Tab, Enter, Backspace, Esc) or not at all. The control decides the rest.
std::optional<KeyPress> TypedCharacter(char32_t character);

// The code points of UTF-8 text; a byte that starts no valid sequence stands for U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

// A selection in a control's text: the fixed end and the caret, as character indices.
struct Selection {
    int anchor = 0;
    int caret = 0;
    bool empty() const { return anchor == caret; }
    bool operator==(const Selection&) const = default;
};

// Timing of an arrow button held down.
inline constexpr int kFirstRepeatMs = 200;
inline constexpr int kRepeatIntervalMs = 50;

}  // namespace morvane
