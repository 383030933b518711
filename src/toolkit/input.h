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
inline constexpr Modifiers kAlt{.alt = true};
inline constexpr Modifiers kControlAlt{.control = true, .alt = true};

struct KeyPress {
    Key key = Key::Character;
    // For Key::Character: a Unicode code point. A key pressed with Ctrl, Alt or both comes as the
    // character the key types on its own, a letter as its small letter, whatever the chord would
    // type. A character that the keyboard layout composes (AltGr, which Windows holds as Ctrl
    // with Alt) comes as typed, without them.
    char32_t character = 0;
    Modifiers held = {};
};

// What a key asks of a text field besides typing and moving the caret.
enum class EditCommand {
    None,  // no command: the key types its character or is a key of its own
    Copy,
    Cut,
    Paste,
    SelectAll,
    Unassigned,  // a character key held with Ctrl or Alt that names no command
};

// The one table of what a key means with its modifiers, the same on every front-end:
// - Ctrl+C, Ctrl+X, Ctrl+V and Ctrl+A, and the alternates Ctrl+Insert (copy), Shift+Delete (cut)
//   and Shift+Insert (paste), are the clipboard and selection commands; Shift does not change them.
// - Any other character key held with Ctrl, with Alt or with both is Unassigned, which a field
//   refuses with the beep as any character it does not take: Alt+3, Ctrl+minus, Alt+a, Ctrl+Z and
//   Ctrl+Alt+3 type nothing.
// - What AltGr composes is no chord: the front-ends report it as a typed character, without Ctrl
//   or Alt, on Windows too, where AltGr holds both.
// - Other keys (Backspace, the arrows, Home, End, Enter, Tab, Esc) keep their meaning with any
//   modifier; Shift with Left, Right, Home and End selects.
EditCommand CommandOf(const KeyPress& press);

// Whether the key presses the push button that has the focus: the space bar and Enter, as a click
// does, without Ctrl or Alt.
bool PressesButton(const KeyPress& press);

// Which typed characters reach a control: all but the control characters, which a front-end
// reports as their key (Tab, Enter, Backspace, Esc) or not at all. The control decides the rest.
// `held`: the modifiers that the character came with.
std::optional<KeyPress> TypedCharacter(char32_t character, Modifiers held = {});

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
