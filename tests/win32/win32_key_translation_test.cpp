// The Win32 key translation: each virtual key is reported with the modifiers held, the clipboard
// chords come out as the core's key table reads them, and AltGr's characters are told from chords.
#include "platform/win32/win32_key_translation.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

namespace morvane {
namespace {

using win32::TranslateKey;

constexpr Modifiers kNone{};
constexpr Modifiers kCtrlShift{.shift = true, .control = true};

// An empty want means that the key must not be reported at all, which differs from a press that
// has no command.
struct KeyCase {
    unsigned virtualKey;
    Modifiers held;
    std::optional<KeyPress> want;
};

KeyPress K(Key key, Modifiers held = {}) { return {key, 0, held}; }
// The letter is lower case whatever is held: virtual key 'V' with Ctrl and Shift is expected as
// U'v', with the Shift only in the modifiers.
KeyPress Letter(char32_t letter, Modifiers held) { return {Key::Character, letter, held}; }

TEST(Win32KeyTranslation, VirtualKeysComeWithTheirModifiers) {
    const KeyCase cases[] = {
        {VK_ESCAPE, kNone, K(Key::Escape)},
        {VK_TAB, kNone, K(Key::Tab)},
        {VK_TAB, kShift, K(Key::BackTab, kShift)},
        {VK_BACK, kNone, K(Key::Backspace)},
        {VK_DELETE, kNone, K(Key::Delete)},
        {VK_DELETE, kShift, K(Key::Delete, kShift)},
        {VK_INSERT, kNone, K(Key::Insert)},
        {VK_INSERT, kCtrlShift, K(Key::Insert, kCtrlShift)},
        {VK_LEFT, kShift, K(Key::Left, kShift)},
        {VK_RIGHT, kNone, K(Key::Right)},
        {VK_HOME, kShift, K(Key::Home, kShift)},
        {VK_END, kNone, K(Key::End)},
        {VK_UP, kNone, K(Key::Up)},
        {VK_DOWN, kNone, K(Key::Down)},
        {VK_RETURN, kNone, K(Key::Enter)},
        {'C', kControl, Letter(U'c', kControl)},
        {'V', kCtrlShift, Letter(U'v', kCtrlShift)},
        {'Q', kControlAlt, Letter(U'q', kControlAlt)},
        {'3', kControlAlt, Letter(U'3', kControlAlt)},
        // Letters without Ctrl are characters, which WM_CHAR brings.
        {'C', kNone, std::nullopt},
        {'V', kShift, std::nullopt},
        // Keys that are not for the core: modifiers on their own, function keys, the numpad's
        // digits (their characters come as WM_CHAR), the space bar (a character too).
        {VK_SHIFT, kShift, std::nullopt},
        {VK_CONTROL, kControl, std::nullopt},
        {VK_F1, kNone, std::nullopt},
        {VK_NUMPAD5, kNone, std::nullopt},
        {VK_SPACE, kNone, std::nullopt},
        {VK_PRIOR, kNone, std::nullopt},
        // With Ctrl or Alt every key that types a character comes as that character, the chords
        // that name no command too; the keypad's digits with Alt type a character by its code.
        {'5', kControl, Letter(U'5', kControl)},
        {'3', kAlt, Letter(U'3', kAlt)},
        {'A', kAlt, Letter(U'a', kAlt)},
        {VK_OEM_MINUS, kControl, Letter(U'-', kControl)},
        {VK_OEM_MINUS, kAlt, Letter(U'-', kAlt)},
        {VK_SPACE, kAlt, Letter(U' ', kAlt)},
        {VK_NUMPAD3, kAlt, std::nullopt},
        {VK_F4, kAlt, std::nullopt},
        {VK_MENU, kAlt, std::nullopt},
        {VK_LEFT, kAlt, K(Key::Left, kAlt)},
    };
    for (const KeyCase& c : cases) {
        const auto press = TranslateKey(c.virtualKey, c.held);
        SCOPED_TRACE(::testing::Message()
                     << "virtual key " << c.virtualKey << " shift " << c.held.shift << " ctrl "
                     << c.held.control << " alt " << c.held.alt);
        ASSERT_EQ(press.has_value(), c.want.has_value());
        if (press) {
            EXPECT_EQ(press->key, c.want->key);
            EXPECT_EQ(press->character, c.want->character);
            EXPECT_EQ(press->held, c.want->held);
        }
    }
}

TEST(Win32KeyTranslation, TheClipboardChordsMeanWhatTheCoresTableSays) {
    const struct {
        unsigned virtualKey;
        Modifiers held;
        EditCommand want;
    } cases[] = {
        {'C', kControl, EditCommand::Copy},          {'X', kControl, EditCommand::Cut},
        {'V', kControl, EditCommand::Paste},         {'A', kControl, EditCommand::SelectAll},
        {VK_INSERT, kControl, EditCommand::Copy},    {VK_DELETE, kShift, EditCommand::Cut},
        {VK_INSERT, kShift, EditCommand::Paste},     {'V', kControlAlt, EditCommand::Unassigned},
        {VK_DELETE, kNone, EditCommand::None},       {'Z', kControl, EditCommand::Unassigned},
        {'B', kControl, EditCommand::Unassigned},    {'3', kAlt, EditCommand::Unassigned},
        {'3', kControlAlt, EditCommand::Unassigned},
    };
    for (const auto& c : cases) {
        const auto press = TranslateKey(c.virtualKey, c.held);
        ASSERT_TRUE(press.has_value()) << c.virtualKey;
        EXPECT_EQ(CommandOf(*press), c.want) << c.virtualKey;
    }
}

// What the US layout, as Wine maps it, queues for a key held with Ctrl and Alt is composed only
// where the key does not type it on its own or with Shift.
TEST(Win32KeyTranslation, OnlyACharacterOfAnotherKeyIsComposedWithAltGr) {
    const struct {
        unsigned virtualKey;
        char32_t queued;
        bool composed;
    } cases[] = {
        {'3', U'3', false}, {'3', U'#', false},          {'Q', U'q', false},
        {'Q', U'Q', false}, {VK_OEM_MINUS, U'-', false}, {'A', 0x01, false},
        {'Q', U'@', true},  {'Q', U'5', true},           {'E', U'\u20AC', true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(win32::ComposedWithAltGr(c.virtualKey, c.queued), c.composed)
            << "virtual key " << c.virtualKey << " character " << static_cast<unsigned>(c.queued);
    }
}

}  // namespace
}  // namespace morvane
