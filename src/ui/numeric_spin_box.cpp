// Keystrokes, storing and stepping of the numeric spin box.
#include "ui/numeric_spin_box.h"

#include <algorithm>

#include "ui/numeric_picture.h"

namespace morvane {
namespace {

std::uint64_t PowerOfTen(int power) {
    std::uint64_t p = 1;
    while (power-- > 0) p *= 10;
    return p;
}

}  // namespace

// Holds a reference to the caller's variable, which must outlive the control.
NumericSpinBox::NumericSpinBox(std::int32_t& bound) : bound_(bound) { redisplay(); }

std::unique_ptr<ValueControl> NumericSpinBox::Create(std::int32_t& bound) {
    return std::make_unique<NumericSpinBox>(bound);
}

// Reads the bound variable afresh, so a value the program has set meanwhile is picked up and an
// unsaved edit is lost. Sign and magnitude are kept apart so that a minus can stand before a 0
// while a number is being typed.
void NumericSpinBox::load() {
    magnitude_ = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(bound_)));
    negative_ = bound_ < 0;
    changed_ = false;
}

// Builds the text from the edit state while editing, and straight from the bound value otherwise.
// The selection is clamped because the display form can be shorter than the 14 characters of the
// edit form.
void NumericSpinBox::refresh() {
    text_ = editing_ ? EditPicture(magnitude_, negative_) : FormatPicture(bound_);
    const int length = static_cast<int>(text_.size());
    selection_ = {std::clamp(selection_.anchor, 0, length),
                  std::clamp(selection_.caret, 0, length)};
}

void NumericSpinBox::redisplay() {
    load();
    refresh();
}

// editing_ must be set before refresh, so that selectAll works on the 14-character form.
void NumericSpinBox::enter() {
    editing_ = true;
    load();
    refresh();
    selectAll();
}

// The blanks that fill the picture on the left are not selected: the user sees the number selected.
void NumericSpinBox::selectAll() {
    const std::size_t first = text_.find_first_not_of(' ');
    selection_ = {static_cast<int>(first == std::string::npos ? text_.size() : first),
                  static_cast<int>(text_.size())};
}

std::int32_t NumericSpinBox::shownValue() const {
    return editing_ ? PictureValue(magnitude_, negative_) : bound_;
}

// The value is stored before load, which reads the variable back and clears changed_; the flag is
// saved first for the result. An edit that ends at the number it began with still counts as
// stored.
bool NumericSpinBox::leave() {
    const bool store = changed_;
    if (store) bound_ = PictureValue(magnitude_, negative_);
    editing_ = false;
    load();
    selection_ = {};
    refresh();
    return store;
}

// Stores the typed number first, so that the step starts from it: with 5 bound and 12 typed, a
// step of +1 gives 13 with both flags set. The sum is taken in 64 bits and clamped, so at
// INT32_MAX a step up leaves the value and `stepped` stays false.
StepOutcome NumericSpinBox::step(int delta) {
    StepOutcome outcome;
    if (changed_) {
        bound_ = PictureValue(magnitude_, negative_);
        outcome.stored = true;
    }
    const long long next =
        std::clamp(static_cast<long long>(bound_) + delta, static_cast<long long>(INT32_MIN),
                   static_cast<long long>(INT32_MAX));
    outcome.stepped = next != bound_;
    bound_ = static_cast<std::int32_t>(next);
    load();
    refresh();
    selectAll();
    return outcome;
}

// The indices may lie outside the text; refresh clamps them.
void NumericSpinBox::place(Selection selection) {
    selection_ = selection;
    refresh();
}

void NumericSpinBox::moveCaret(int to) { moveCaret(to, false); }

void NumericSpinBox::moveCaret(int to, bool extend) {
    const int caret = std::clamp(to, 0, static_cast<int>(text_.size()));
    selection_ = {extend ? selection_.anchor : caret, caret};
}

// Zero counts as no digits, since the first digit typed at the end replaces it.
int NumericSpinBox::digitCount() const {
    return magnitude_ == 0 ? 0 : static_cast<int>(std::to_string(magnitude_).size());
}

// The index must be a digit position. In 1,234 index 11 is the hundreds digit: setting it to 9
// gives 1234 - 200 + 900 = 1934. A blank position counts as a 0 and can be set too.
void NumericSpinBox::setDigit(int index, int digit) {
    const std::uint64_t unit = PowerOfTen(DigitPower(index));
    const auto old = static_cast<int>((magnitude_ / unit) % 10);
    magnitude_ = magnitude_ - static_cast<std::uint64_t>(old) * unit +
                 static_cast<std::uint64_t>(digit) * unit;
}

// Changes the number and the caret but not text_, which the caller has to refresh. It reads text_
// to find a selected minus, so the text must match the number on entry.
void NumericSpinBox::clearSelection() {
    const int from = std::min(selection_.anchor, selection_.caret);
    const int to = std::max(selection_.anchor, selection_.caret);
    int selectedDigits = 0;
    for (int i = from; i < to; ++i) {
        if (text_[i] == '-') negative_ = false;
        if (IsDigitPosition(i)) ++selectedDigits;
    }
    if (to == kPictureWidth) {
        // The digits at the end go, and those before them move right: typing then goes on there.
        magnitude_ /= PowerOfTen(selectedDigits);
        moveCaret(kPictureWidth);
        return;
    }
    for (int i = from; i < to; ++i) {
        // Away from the end the other digits keep their places: with only the 2 selected, 1,234
        // becomes 1,034 and the caret stands where the 2 was.
        if (IsDigitPosition(i)) setDigit(i, 0);
    }
    moveCaret(from);
}

// With the caret at the end the number moves left and the digit is appended; anywhere else the
// digit overwrites the next digit position, passing over the sign position or a separator. A
// refusal puts back number, sign, selection and caret, including a selection already cleared.
KeyOutcome NumericSpinBox::typeDigit(int digit) {
    const std::uint64_t magnitude = magnitude_;
    const bool negative = negative_;
    const Selection selection = selection_;
    const auto refuse = [&] {
        magnitude_ = magnitude;
        negative_ = negative;
        selection_ = selection;
        return KeyOutcome::Refused;
    };
    if (!selection_.empty()) clearSelection();
    const int caret = selection_.caret;
    if (caret >= kPictureWidth) {
        if (digitCount() >= kPictureDigits) return refuse();
        magnitude_ = magnitude_ * 10 + static_cast<std::uint64_t>(digit);
    } else {
        int at = caret;
        while (at < kPictureWidth && !IsDigitPosition(at)) ++at;
        setDigit(at, digit);
        moveCaret(at + 1);
    }
    // 214748364 followed by 8 is refused as a positive number but taken as a negative one, whose
    // range reaches one further.
    if (!InRange(magnitude_, negative_)) return refuse();
    refresh();
    return KeyOutcome::Taken;
}

// Without a selection the digit left of the caret becomes 0 and the others stay: from the end,
// 1,234 turns into 1,230 and then 1,200. Separators are stepped over, and at the very start
// nothing happens and nothing beeps.
KeyOutcome NumericSpinBox::backspace() {
    if (!selection_.empty()) {
        clearSelection();
        refresh();
        return KeyOutcome::Taken;
    }
    int at = selection_.caret - 1;
    while (at >= 0 && text_[at] == ',') --at;
    if (at < 0) return KeyOutcome::Taken;
    if (text_[at] == '-') {
        negative_ = false;
    } else if (IsDigitPosition(at)) {
        setDigit(at, 0);
    }
    moveCaret(at);
    refresh();
    return KeyOutcome::Taken;
}

// Jumps behind the next separator at or right of the caret, dropping any selection, and is refused
// when there is none.
KeyOutcome NumericSpinBox::separator() {
    const std::size_t next = text_.find(',', static_cast<std::size_t>(selection_.caret));
    if (next == std::string::npos) return KeyOutcome::Refused;
    moveCaret(static_cast<int>(next) + 1);
    return KeyOutcome::Taken;
}

std::string NumericSpinBox::selectedText() const {
    const int from = std::min(selection_.anchor, selection_.caret);
    const int to = std::max(selection_.anchor, selection_.caret);
    std::string selected =
        text_.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    selected.erase(0, selected.find_first_not_of(' '));
    return selected;
}

bool NumericSpinBox::holdable() const { return InRange(magnitude_, negative_); }

// The first whole number of the pasted text is typed, as its sign and digits; the rest is passed
// over, and text without a number leaves the field as it was. A number that typing would not take
// whole is refused whole: the field stays as it was and the paste beeps.
KeyOutcome NumericSpinBox::paste(Clipboard& clipboard) {
    std::string pasted = clipboard.clipboardText();
    if (pasted.size() > kClipboardTextLimit) pasted.resize(kClipboardTextLimit);
    const std::string keys = FirstWholeNumber(pasted);
    if (keys.empty()) return KeyOutcome::Taken;
    // typeDigit can undo only its own digit, so the state before the whole paste is saved here.
    const std::uint64_t magnitude = magnitude_;
    const bool negative = negative_;
    const Selection selection = selection_;
    if (!selection_.empty()) clearSelection();
    for (char c : keys) {
        if (c == '-' || c == '+') {
            // The sign comes first among the keys, so the range check of each digit already uses
            // it and -2147483648 can be pasted.
            setSign(c == '-');
        } else if (typeDigit(c - '0') == KeyOutcome::Refused) {
            magnitude_ = magnitude;
            negative_ = negative;
            selection_ = selection;
            return KeyOutcome::Refused;
        }
    }
    return KeyOutcome::Taken;
}

// Leaves the selection in place: with 123 all selected, a minus gives -123 with only the digits
// selected, and a 5 typed next makes -5.
void NumericSpinBox::setSign(bool negative) {
    negative_ = negative;
    refresh();
}

// The whole number counts as one word, wherever the double-click falls.
void NumericSpinBox::selectWordAt(int) { selectAll(); }

// No key leaves a number that the field cannot hold: a sign, a Backspace over the sign or a cut
// that would take it past the 32-bit range is refused as a digit would be.
KeyOutcome NumericSpinBox::key(const KeyPress& press, Clipboard& clipboard) {
    const std::string before = text_;
    const std::uint64_t magnitude = magnitude_;
    const bool negative = negative_;
    const Selection selection = selection_;
    KeyOutcome outcome = edit(press, clipboard);
    if (!holdable()) {
        magnitude_ = magnitude;
        negative_ = negative;
        selection_ = selection;
        outcome = KeyOutcome::Refused;
    }
    refresh();
    if (text_ != before) changed_ = true;
    return outcome;
}

// Left and Right take the caret to the selection's end on their side; with Shift they move the
// caret alone, and the selection grows or shrinks from its fixed end.
KeyOutcome NumericSpinBox::moveKey(Key key, bool extend) {
    const int from = std::min(selection_.anchor, selection_.caret);
    const int to = std::max(selection_.anchor, selection_.caret);
    const bool collapse = !extend && !selection_.empty();
    switch (key) {
        case Key::Left:
            moveCaret(collapse ? from : selection_.caret - 1, extend);
            break;
        case Key::Right:
            moveCaret(collapse ? to : selection_.caret + 1, extend);
            break;
        case Key::Home:
            moveCaret(0, extend);
            break;
        default:
            moveCaret(static_cast<int>(text_.size()), extend);
            break;
    }
    return KeyOutcome::Taken;
}

KeyOutcome NumericSpinBox::edit(const KeyPress& press, Clipboard& clipboard) {
    switch (CommandOf(press)) {
        case EditCommand::Copy:
            if (!selection_.empty()) clipboard.setClipboardText(selectedText());
            return KeyOutcome::Taken;
        case EditCommand::Cut: {
            if (selection_.empty()) return KeyOutcome::Taken;
            const std::string selected = selectedText();
            const KeyOutcome outcome = backspace();
            // A cut that the field refuses puts nothing on the clipboard.
            if (holdable()) clipboard.setClipboardText(selected);
            return outcome;
        }
        case EditCommand::Paste:
            return paste(clipboard);
        case EditCommand::SelectAll:
            selectAll();
            return KeyOutcome::Taken;
        case EditCommand::Unassigned:
            return KeyOutcome::Refused;
        case EditCommand::None:
            break;
    }
    switch (press.key) {
        case Key::Character:
            break;
        case Key::Backspace:
            return backspace();
        case Key::Left:
        case Key::Right:
        case Key::Home:
        case Key::End:
            return moveKey(press.key, press.held.shift);
        case Key::Insert:
            return KeyOutcome::NotForText;
        case Key::Enter:
        case Key::Tab:
        case Key::BackTab:
        case Key::Escape:
        case Key::Up:
        case Key::Down:
            return KeyOutcome::NotForText;
        case Key::Delete:
            // Not among the picture's editing keys: digits are never taken out of the field.
            return KeyOutcome::Refused;
    }
    const char32_t c = press.character;
    if (c >= U'0' && c <= U'9') return typeDigit(static_cast<int>(c - U'0'));
    if (c == U' ') return typeDigit(0);
    // A sign changes only the sign, wherever the caret is and whatever is selected.
    if (c == U'-' || c == U'+') {
        setSign(c == U'-');
        return KeyOutcome::Taken;
    }
    if (c == U',') return separator();
    return KeyOutcome::Refused;
}

}  // namespace morvane
