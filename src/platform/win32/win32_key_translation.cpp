// Virtual key codes with their modifiers as the core's keys; what a chord means is the core's.
#include "platform/win32/win32_key_translation.h"

#include <windows.h>

namespace morvane::win32 {

std::optional<KeyPress> TranslateKey(unsigned virtualKey, Modifiers held) {
    const auto press = [&](Key key) { return KeyPress{key, 0, held}; };
    switch (virtualKey) {
        case VK_ESCAPE:
            return press(Key::Escape);
        case VK_TAB:
            return press(held.shift ? Key::BackTab : Key::Tab);
        case VK_BACK:
            return press(Key::Backspace);
        case VK_DELETE:
            return press(Key::Delete);
        case VK_INSERT:
            return press(Key::Insert);
        case VK_LEFT:
            return press(Key::Left);
        case VK_RIGHT:
            return press(Key::Right);
        case VK_HOME:
            return press(Key::Home);
        case VK_END:
            return press(Key::End);
        case VK_UP:
            return press(Key::Up);
        case VK_DOWN:
            return press(Key::Down);
        case VK_RETURN:
            return press(Key::Enter);
        default:
            break;
    }
    if (!held.control && !held.alt) return std::nullopt;
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        return KeyPress{Key::Character, static_cast<char32_t>(U'a' + (virtualKey - 'A')), held};
    }
    // The keypad's digits with Alt type a character by its code, which WM_CHAR brings.
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_DIVIDE) return std::nullopt;
    // What the key types on its own in the layout; a dead key's flag in the top bit is dropped.
    const UINT character = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_CHAR) & 0x7FFFFFFF;
    if (character < 0x20) return std::nullopt;
    return KeyPress{Key::Character, static_cast<char32_t>(character), held};
}

bool ComposedWithAltGr(unsigned virtualKey, char32_t character) {
    if (!TypedCharacter(character)) return false;  // a chord's control character
    // The key and the shift state that type the character in the layout, or -1 where none does.
    const SHORT typing = VkKeyScanW(static_cast<WCHAR>(character));
    if (typing == -1) return true;
    constexpr int kControlAndAlt = 2 | 4;
    const bool withAltGr = ((HIBYTE(typing) & kControlAndAlt) == kControlAndAlt);
    return withAltGr || LOBYTE(typing) != virtualKey;
}

}  // namespace morvane::win32
