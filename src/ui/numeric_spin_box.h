// The numeric spin box's editing model: picture "n-14", bound to a signed 32-bit variable, step 1.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/value_control.h"

namespace morvane {

// While it has the focus the field holds up to 10 digits and a sign in the picture's 14 positions.
// A digit typed before a digit position overwrites it; typed at the end of the field it comes in
// as the units digit and moves the others to the left. Backspace turns a digit into 0. A key
// that would take the number past the 32-bit range, a digit or a sign, is refused; a step stops at
// the ends of the range.
class NumericSpinBox : public ValueControl {
public:
    explicit NumericSpinBox(std::int32_t& bound);

    static std::unique_ptr<ValueControl> Create(std::int32_t& bound);

    const std::string& text() const override { return text_; }
    Selection selection() const override { return selection_; }
    std::int32_t shownValue() const override;
    void redisplay() override;
    void enter() override;
    bool leave() override;
    KeyOutcome key(const KeyPress& press, Clipboard& clipboard) override;
    StepOutcome step(int delta) override;
    void place(Selection selection) override;
    // The number, as on focus.
    void selectWordAt(int index) override;

private:
    KeyOutcome edit(const KeyPress& press, Clipboard& clipboard);
    KeyOutcome typeDigit(int digit);
    KeyOutcome backspace();
    KeyOutcome separator();
    KeyOutcome paste(Clipboard& clipboard);
    KeyOutcome moveKey(Key key, bool extend);
    void setSign(bool negative);
    // The selected text without the blanks that fill the picture.
    std::string selectedText() const;
    // Whether the 32-bit variable can hold the number the field shows.
    bool holdable() const;
    // Takes the selection out: a selected sign goes; selected digits at the end of the field go
    // and the caret stays at the end, other selected digits turn into 0 and the caret goes to
    // the selection's start.
    void clearSelection();
    void setDigit(int index, int digit);
    int digitCount() const;
    void load();
    void refresh();
    void moveCaret(int to);
    // Moves the caret; with `extend` the selection's fixed end stays where it was.
    void moveCaret(int to, bool extend);
    void selectAll();

    std::int32_t& bound_;
    bool editing_ = false;
    bool changed_ = false;
    std::uint64_t magnitude_ = 0;
    bool negative_ = false;
    std::string text_;
    Selection selection_;
};

}  // namespace morvane
