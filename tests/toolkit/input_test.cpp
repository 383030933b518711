// The input policy that every front-end shares: the key table, the typed characters, UTF-8.
#include "toolkit/input.h"

#include <gtest/gtest.h>

#include <string>

namespace morvane {
namespace {

// The press carries the letter itself and not its control character, which is the form CommandOf
// expects from a front-end.
KeyPress Ctrl(char32_t letter) { return {Key::Character, letter, kControl}; }

// The two empty answers differ. Unassigned is for a character held with Ctrl or Alt that names no
// command, which the stories expect to beep; None leaves the key to its ordinary handling, as for
// a typed v or Shift+Left. Shift decides for Insert even with Ctrl held, so Ctrl+Shift+Insert
// pastes, whereas Delete cuts with Shift alone. Alt rules out the letter commands, so Ctrl+Alt+V
// is no paste.
TEST(KeyTable, TheClipboardKeysAndTheirAlternates) {
    constexpr Modifiers kCtrlShift{.shift = true, .control = true};
    const struct {
        const char* what;
        KeyPress press;
        EditCommand want;
    } cases[] = {
        {"Ctrl+C", Ctrl(U'c'), EditCommand::Copy},
        {"Ctrl+X", Ctrl(U'x'), EditCommand::Cut},
        {"Ctrl+V", Ctrl(U'v'), EditCommand::Paste},
        {"Ctrl+A", Ctrl(U'a'), EditCommand::SelectAll},
        {"Ctrl+Shift+V", {Key::Character, U'v', kCtrlShift}, EditCommand::Paste},
        {"Ctrl+Insert", {Key::Insert, 0, kControl}, EditCommand::Copy},
        {"Shift+Insert", {Key::Insert, 0, kShift}, EditCommand::Paste},
        {"Ctrl+Shift+Insert", {Key::Insert, 0, kCtrlShift}, EditCommand::Paste},
        {"Shift+Delete", {Key::Delete, 0, kShift}, EditCommand::Cut},
        {"Insert alone", {Key::Insert}, EditCommand::None},
        {"Delete alone", {Key::Delete}, EditCommand::None},
        {"Ctrl+Delete", {Key::Delete, 0, kControl}, EditCommand::None},
        {"Ctrl+Shift+Delete", {Key::Delete, 0, kCtrlShift}, EditCommand::None},
        {"a typed v", {Key::Character, U'v'}, EditCommand::None},
        {"Ctrl+Alt+V, which is no paste",
         {Key::Character, U'v', kControlAlt},
         EditCommand::Unassigned},
        {"Ctrl+Alt+3", {Key::Character, U'3', kControlAlt}, EditCommand::Unassigned},
        {"Ctrl+Alt+minus", {Key::Character, U'-', kControlAlt}, EditCommand::Unassigned},
        {"Ctrl+Q", Ctrl(U'q'), EditCommand::Unassigned},
        {"Ctrl+Z", Ctrl(U'z'), EditCommand::Unassigned},
        {"Ctrl+minus", Ctrl(U'-'), EditCommand::Unassigned},
        {"Ctrl+3", Ctrl(U'3'), EditCommand::Unassigned},
        {"Alt+3", {Key::Character, U'3', kAlt}, EditCommand::Unassigned},
        {"Alt+minus", {Key::Character, U'-', kAlt}, EditCommand::Unassigned},
        {"Alt+C, which is no copy", {Key::Character, U'c', kAlt}, EditCommand::Unassigned},
        {"Alt+Shift+V",
         {Key::Character, U'v', {.shift = true, .alt = true}},
         EditCommand::Unassigned},
        {"Alt+Insert", {Key::Insert, 0, kAlt}, EditCommand::None},
        {"Alt+Backspace", {Key::Backspace, 0, kAlt}, EditCommand::None},
        {"Shift+Left", {Key::Left, 0, kShift}, EditCommand::None},
    };
    for (const auto& c : cases) EXPECT_EQ(CommandOf(c.press), c.want) << c.what;
}

// Shift makes no difference to Enter, but Ctrl with Enter or Alt with Space keeps the button from
// being pressed.
TEST(KeyTable, TheSpaceBarAndEnterPressAButton) {
    const struct {
        const char* what;
        KeyPress press;
        bool presses;
    } cases[] = {
        {"Space", {Key::Character, U' '}, true},
        {"Enter", {Key::Enter}, true},
        {"Shift+Enter", {Key::Enter, 0, kShift}, true},
        {"Ctrl+Enter", {Key::Enter, 0, kControl}, false},
        {"Alt+Space", {Key::Character, U' ', kAlt}, false},
        {"a typed x", {Key::Character, U'x'}, false},
        {"Tab", {Key::Tab}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(PressesButton(c.press), c.presses) << c.what;
}

// The cases sit on the edges of the refused ranges: 0x1F is refused and the space after it typed,
// 0x7F to 0x9F are refused and 0xA0 is typed again.
TEST(InputPolicy, ControlCharactersAreNotTyped) {
    const struct {
        char32_t character;
        bool typed;
    } cases[] = {
        {0x00, false}, {0x09, false}, {0x1B, false}, {0x1F, false},     {U' ', true},
        {U'~', true},  {0x7F, false},  // DEL
        {0x80, false}, {0x9F, false}, {0xA0, true},  {U'\u00E9', true}, {U'\U0001F600', true},
    };
    for (const auto& c : cases) {
        const auto press = TypedCharacter(c.character);
        // The cast lets the character print as a number, since C++20 streams have no output for
        // char32_t.
        ASSERT_EQ(press.has_value(), c.typed) << std::hex << static_cast<unsigned>(c.character);
        if (press) {
            EXPECT_EQ(press->key, Key::Character);
            EXPECT_EQ(press->character, c.character);
            // A typed character comes without modifiers, so the key table cannot take it for a
            // chord.
            EXPECT_EQ(press->held, Modifiers{});
        }
    }
}

// Each byte that cannot be decoded gives one U+FFFD, and decoding resumes at the very next byte.
// In C3 C3 A9 the first byte is bad and the other two still make U+00E9; in E2 82 followed by "5"
// two marks appear and the 5 survives. F4 90 80 80 would be U+110000, just past the limit, so it
// gives four marks. The NUL case passes its length of 3, because a string built from the bare
// literal would end at the NUL.
TEST(InputPolicy, Utf8Decoding) {
    constexpr char32_t kBad = 0xFFFD;
    const struct {
        const char* what;
        std::string bytes;
        std::u32string want;
    } cases[] = {
        {"ASCII", "a1-", U"a1-"},
        {"two bytes", "\xC3\xA9", U"\u00E9"},
        {"three bytes", "\xEF\xBC\x95", U"\uFF15"},
        {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
        {"a lead byte where a continuation belongs", "\xC3\xC3\xA9", {kBad, U'\u00E9'}},
        {"a sequence cut short by ASCII",
         "\xE2\x82"
         "5",
         {kBad, kBad, U'5'}},
        {"a sequence cut short by the end", "7\xF0\x9F\x98", {U'7', kBad, kBad, kBad}},
        {"a lone continuation byte", "\x80x", {kBad, U'x'}},
        {"a byte that leads nothing", "\xFF", {kBad}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {kBad, kBad, kBad, kBad}},
        {"an embedded NUL", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeUtf8(c.bytes), c.want) << c.what;
}

}  // namespace
}  // namespace morvane
