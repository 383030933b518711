// What a person does to a control, as the front-ends report it to the core.
#pragma once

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
    char character = 0;  // for Key::Character
};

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
