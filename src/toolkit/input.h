// What a person does to a control, as the front-ends report it to the core.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvane {

enum class Key {
    Character,
    Backspace,
    Delete,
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
    Copy,
    Cut,
    Paste,
};

struct KeyPress {
    Key key = Key::Character;
    char32_t character = 0;  // for Key::Character: a Unicode code point
};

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
