// The Win32 key translation: which virtual keys, with which modifiers, are which of the core's keys.
#include "platform/win32/win32_key_translation.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

namespace morvane {
namespace {

using win32::Modifiers;
using win32::TranslateKey;

struct KeyCase {
    unsigned virtualKey;
    Modifiers held;
    std::optional<Key> want;
};

constexpr Modifiers kNone{};
constexpr Modifiers kCtrl{true, false};
constexpr Modifiers kShift{false, true};
constexpr Modifiers kCtrlShift{true, true};

TEST(Win32KeyTranslation, VirtualKeysAndShortcutsAreTheCoresKeys) {
    const KeyCase cases[] = {
        {VK_ESCAPE, kNone, Key::Escape},
        {VK_TAB, kNone, Key::Tab},
        {VK_TAB, kShift, Key::BackTab},
        {VK_TAB, kCtrl, Key::Tab},
        {VK_BACK, kNone, Key::Backspace},
        {VK_DELETE, kNone, Key::Delete},
        {VK_DELETE, kShift, Key::Delete},
        {VK_LEFT, kNone, Key::Left},
        {VK_RIGHT, kShift, Key::Right},
        {VK_HOME, kNone, Key::Home},
        {VK_END, kNone, Key::End},
        {VK_UP, kNone, Key::Up},
        {VK_DOWN, kNone, Key::Down},
        {VK_RETURN, kNone, Key::Enter},
        {'C', kCtrl, Key::Copy},
        {'X', kCtrl, Key::Cut},
        {'V', kCtrl, Key::Paste},
        {'V', kCtrlShift, Key::Paste},
        {VK_INSERT, kCtrl, Key::Copy},
        {VK_INSERT, kShift, Key::Paste},
        {VK_INSERT, kCtrlShift, Key::Paste},
        // Letters without Ctrl are characters, which WM_CHAR brings; Insert alone does nothing.
        {'C', kNone, std::nullopt},
        {'V', kShift, std::nullopt},
        {'A', kCtrl, std::nullopt},
        {VK_INSERT, kNone, std::nullopt},
        // Keys that are not for the core: modifiers on their own, function keys, the numpad's
        // digits (their characters come as WM_CHAR), the space bar (a character too).
        {VK_SHIFT, kShift, std::nullopt},
        {VK_CONTROL, kCtrl, std::nullopt},
        {VK_F1, kNone, std::nullopt},
        {VK_NUMPAD5, kNone, std::nullopt},
        {VK_SPACE, kNone, std::nullopt},
        {VK_PRIOR, kNone, std::nullopt},
    };
    for (const KeyCase& c : cases) {
        const auto press = TranslateKey(c.virtualKey, c.held);
        SCOPED_TRACE(::testing::Message() << "virtual key " << c.virtualKey << " ctrl "
                                          << c.held.control << " shift " << c.held.shift);
        ASSERT_EQ(press.has_value(), c.want.has_value());
        if (press) {
            EXPECT_EQ(press->key, *c.want);
            EXPECT_EQ(press->character, 0u);
        }
    }
}

}  // namespace
}  // namespace morvane
