// The numeric spin box on random keystrokes: the text keeps the picture's form with at most ten
// digits, and storing gives the value that the text shows, held at the ends of the 32-bit range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/numeric_spin_box.h"

namespace {

// Turns each input byte into one action on a spin box and aborts on a wrong result. After every
// action Shown parses the text independently of the box and yields its value; after every fifth,
// leave() must have stored that value, clamped, in bound, and enter() resumes editing. Clip keeps
// clipboard text in memory, so what a copy or cut puts there feeds later pastes.
class Clip : public morvane::Clipboard {
public:
    std::string clipboardText() override { return text; }
    void setClipboardText(std::string_view t) override { text = t; }
    std::string text = "-1,234";
};

// The value of an edit text: blanks, then an optional "-", then digits grouped by threes.
bool Shown(const std::string& text, long long& value) {
    // A sign, ten digits and three commas make 14 characters, as in "-2,147,483,648".
    if (text.size() != 14) return false;
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return false;
    const bool negative = text[i] == '-';
    if (negative) ++i;
    std::string digits;
    for (std::size_t k = i; k < text.size(); ++k) {
        // Counting from the right end puts the commas at indexes 10, 6 and 2, however many blanks
        // lead.
        const bool separator = (text.size() - k) % 4 == 0;
        if (separator ? text[k] != ',' : (text[k] < '0' || text[k] > '9')) return false;
        if (!separator) digits += text[k];
    }
    // A lone "-" leaves no digits and fails here; "0" passes, but "07" does not.
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0'))
        return false;
    value = std::stoll(digits) * (negative ? -1 : 1);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using morvane::Key;
    using morvane::KeyPress;
    std::int32_t bound = 0;
    morvane::NumericSpinBox box(bound);
    Clip clip;
    box.enter();
    const auto ctrl = [](char32_t letter) {
        return KeyPress{Key::Character, letter, morvane::kControl};
    };
    const KeyPress keys[] = {{Key::Backspace},
                             {Key::Delete},
                             {Key::Left, 0, morvane::kShift},
                             {Key::Right},
                             {Key::Home, 0, morvane::kShift},
                             {Key::End},
                             ctrl(U'c'),
                             ctrl(U'x'),
                             ctrl(U'v'),
                             ctrl(U'a')};
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        if (b < 10) {
            box.key(keys[b], clip);
        } else if (b < 14) {
            box.step(b < 12 ? +1 : -1);
        } else if (b == 14) {
            // The modulus 15 gives positions 0 to 14, the end of the text included; i = 4 gives 4
            // and 13.
            box.place({static_cast<int>(i % 15), static_cast<int>((i * 7) % 15)});
        } else if (b == 15) {
            box.selectWordAt(static_cast<int>(i % 15));
        } else {
            box.key({Key::Character, static_cast<char32_t>(b)}, clip);
        }
        long long value = 0;
        if (!Shown(box.text(), value)) std::abort();
        if (i % 5 == 4) {
            box.leave();
            // Ten digits can exceed 32 bits: a shown 9,999,999,999 must be stored as 2147483647.
            const long long held =
                std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, value));
            if (bound != held) std::abort();
            box.enter();
        }
    }
    return 0;
}
