// Virtual key codes and the clipboard shortcuts, Ctrl+C/X/V and Ctrl+Ins/Shift+Ins, as the core's keys.
#include "platform/win32/win32_key_translation.h"

#include <windows.h>

namespace morvane::win32 {

std::optional<KeyPress> TranslateKey(unsigned virtualKey, Modifiers held) {
    switch (virtualKey) {
        case VK_ESCAPE:
            return KeyPress{Key::Escape};
        case VK_TAB:
            return KeyPress{held.shift ? Key::BackTab : Key::Tab};
        case VK_BACK:
            return KeyPress{Key::Backspace};
        case VK_DELETE:
            return KeyPress{Key::Delete};
        case VK_LEFT:
            return KeyPress{Key::Left};
        case VK_RIGHT:
            return KeyPress{Key::Right};
        case VK_HOME:
            return KeyPress{Key::Home};
        case VK_END:
            return KeyPress{Key::End};
        case VK_UP:
            return KeyPress{Key::Up};
        case VK_DOWN:
            return KeyPress{Key::Down};
        case VK_RETURN:
            return KeyPress{Key::Enter};
        case 'C':
            if (held.control) return KeyPress{Key::Copy};
            break;
        case 'X':
            if (held.control) return KeyPress{Key::Cut};
            break;
        case 'V':
            if (held.control) return KeyPress{Key::Paste};
            break;
        case VK_INSERT:
            if (held.shift) return KeyPress{Key::Paste};
            if (held.control) return KeyPress{Key::Copy};
            break;
        default:
            break;
    }
    return std::nullopt;
}

}  // namespace morvane::win32
