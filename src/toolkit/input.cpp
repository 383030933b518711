// The key table and the character policy shared by every front-end, and the UTF-8 decoding of text
// that arrives whole.
#include "toolkit/input.h"

namespace morvane {

// The range tests cover C0, DEL and C1; the space at 0x20 and the no-break space at 0xA0 pass.
std::optional<KeyPress> TypedCharacter(char32_t character, Modifiers held) {
    const bool control = character < 0x20 || (character >= 0x7F && character < 0xA0);
    if (control) return std::nullopt;
    return KeyPress{Key::Character, character, held};
}

bool PressesButton(const KeyPress& press) {
    // Shift is not tested, so Shift with Enter or the space bar still presses the button.
    if (press.held.control || press.held.alt) return false;
    return press.key == Key::Enter || (press.key == Key::Character && press.character == U' ');
}

EditCommand CommandOf(const KeyPress& press) {
    const Modifiers held = press.held;
    if (press.key == Key::Character) {
        if (!held.control && !held.alt) return EditCommand::None;
        // Alt is tested before the letters, so that Ctrl+Alt+C is Unassigned and does not copy.
        if (held.alt) return EditCommand::Unassigned;
        switch (press.character) {
            case U'c':
                return EditCommand::Copy;
            case U'x':
                return EditCommand::Cut;
            case U'v':
                return EditCommand::Paste;
            case U'a':
                return EditCommand::SelectAll;
            default:
                return EditCommand::Unassigned;
        }
    }
    if (held.alt) return EditCommand::None;
    switch (press.key) {
        case Key::Insert:
            // Shift wins over Ctrl here: Ctrl+Shift+Insert pastes, while Ctrl+Shift+Delete below
            // is no command.
            if (held.shift) return EditCommand::Paste;
            return held.control ? EditCommand::Copy : EditCommand::None;
        case Key::Delete:
            return held.shift && !held.control ? EditCommand::Cut : EditCommand::None;
        default:
            return EditCommand::None;
    }
}

std::u32string DecodeUtf8(std::string_view text) {
    constexpr char32_t kReplacement = 0xFFFD;
    std::u32string decoded;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // A continuation byte (0x80 to 0xBF) or a lead from 0xF8 up gets length 0 and is therefore
        // invalid.
        const int length = lead < 0x80           ? 1
                           : (lead >> 5) == 0x6  ? 2
                           : (lead >> 4) == 0xE  ? 3
                           : (lead >> 3) == 0x1E ? 4
                                                 : 0;
        // The shift leaves the lead's payload bits: mask 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
        // E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        // The length check comes before the loop reads ahead, so a sequence cut off at the end of
        // the text is never read past it.
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        if (!valid || point > 0x10FFFF) {
            decoded.push_back(kReplacement);
            // Only the one byte is skipped, so that what follows is decoded afresh: E2 41 gives
            // U+FFFD and then A, not one replacement that swallows the letter.
            ++i;
            continue;
        }
        decoded.push_back(point);
        i += static_cast<std::size_t>(length);
    }
    return decoded;
}

}  // namespace morvane
