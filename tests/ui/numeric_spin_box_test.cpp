// The numeric spin box: display form, keystrokes as a table of sequences, storing and stepping.
#include "ui/numeric_spin_box.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ui/numeric_picture.h"

namespace morvane {
namespace {

// Checks a number field from the written form of a value up to whole editing sessions. Field puts
// the focus in a NumericSpinBox, play() feeds it one key for each character of a string and counts
// the refusals, and shown() gives the text without its leading blanks. Edits stay in the box's
// text until leave() or step() stores them in the bound value. The tests therefore read the text
// before leave() and the value after it.
TEST(NumericPicture, DisplayForm) {
    const struct {
        // The lowest value is written as -2147483647 - 1 in these tables because 2147483648 does
        // not fit a 32-bit int, so a minus in front of it would act on a wider type.
        std::int32_t value;
        const char* shown;
    } cases[] = {{0, "0"},
                 {7, "7"},
                 {1024, "1,024"},
                 {-75, "-75"},
                 {999, "999"},
                 {1000, "1,000"},
                 {2147483647, "2,147,483,647"},
                 {-2147483647 - 1, "-2,147,483,648"}};
    for (const auto& c : cases) EXPECT_EQ(FormatPicture(c.value), c.shown) << c.value;
    // One sign, ten digits and three separators make 14, the width that the edit form pads to.
    EXPECT_EQ(FormatPicture(-2147483647 - 1).size(), 14u) << "the lowest value fills the picture";
    // 1,024 takes five of the 14 places, so nine blanks stand before it.
    EXPECT_EQ(EditPicture(1024, false), "         1,024");
}

// Holds the clipboard in a plain string, which a test fills before a paste and reads after a copy.
// It starts empty, so an empty text at the end shows that nothing was put there.
class Clip : public Clipboard {
public:
    std::string clipboardText() override { return text; }
    void setClipboardText(std::string_view t) override { text = t; }
    std::string text;
};

// A field with the focus, as after Tab: all of its text selected.
struct Field {
    explicit Field(std::int32_t start) : value(start), box(value) { box.enter(); }

    // Characters are typed; "<" is Backspace, "D" Delete, "[" Home, "]" End, "{" Left, "}" Right,
    // with Shift "^" Home, "$" End, "(" Left, ")" Right; "V", "C", "X" and "A" are Ctrl with the
    // letter, as is "Q", a letter without a meaning of its own; "I" Ctrl+Insert, "P" Shift+Insert,
    // "K" Shift+Delete. Returns the number of refused keystrokes.
    int play(std::string_view keys) {
        // A command arrives as a character press with Control held and the letter in lower case,
        // not as a key of its own.
        const auto ctrl = [](char32_t letter) {
            return KeyPress{Key::Character, letter, kControl};
        };
        // A character listed here can't be typed as text by play(). Digits, signs, comma, space
        // and small letters are left out of the table for that reason.
        const std::map<char, KeyPress> chords{
            {'D', {Key::Delete}},
            {'<', {Key::Backspace}},
            {'[', {Key::Home}},
            {']', {Key::End}},
            {'{', {Key::Left}},
            {'}', {Key::Right}},
            {'^', {Key::Home, 0, kShift}},
            {'$', {Key::End, 0, kShift}},
            {'(', {Key::Left, 0, kShift}},
            {')', {Key::Right, 0, kShift}},
            {'V', ctrl(U'v')},
            {'C', ctrl(U'c')},
            {'X', ctrl(U'x')},
            {'A', ctrl(U'a')},
            {'Q', ctrl(U'q')},
            {'I', {Key::Insert, 0, kControl}},
            {'P', {Key::Insert, 0, kShift}},
            {'K', {Key::Delete, 0, kShift}},
        };
        int refused = 0;
        for (char c : keys) {
            const auto chord = chords.find(c);
            // The cast suits ASCII only: where char is signed, a byte above 127 would widen to a
            // huge code point. Tests of foreign characters call box.key() themselves.
            const KeyPress press = chord == chords.end()
                                       ? KeyPress{Key::Character, static_cast<char32_t>(c)}
                                       : chord->second;
            // Only Refused counts. A key that does nothing, such as a copy with nothing selected,
            // adds nothing to the number.
            if (box.key(press, clip) == KeyOutcome::Refused) ++refused;
        }
        return refused;
    }
    std::string shown() const {
        const std::string& t = box.text();
        // A text of blanks alone gives an empty string. Passing npos on to substr() would throw
        // instead.
        return t.substr(t.find_first_not_of(' ') == std::string::npos ? t.size()
                                                                      : t.find_first_not_of(' '));
    }

    // Has to stand before box, which is built on it and stores into it.
    std::int32_t value;
    NumericSpinBox box;
    Clip clip;
};

// One row is one visit to the field. It begins with everything selected, so keys that don't start
// with Home or End act on the whole number. shown is the text before the focus leaves and stored
// the value after, and the two can differ: a minus on 0 shows -0 but stores 0.
struct EditCase {
    const char* what;
    std::int32_t start;
    std::string keys;
    const char* shown;
    std::int32_t stored;
    int refused;
};

TEST(NumericSpinBox, EditingRules) {
    // Digits are overwritten in place rather than inserted. In 1,024 three steps left of the end
    // the caret stands before the 0, and a 7 there gives 1,724. Only at the end does the number
    // grow to the left. Backspace writes 0 over the digit it passes: 1,024 becomes 1,020, then
    // 1,000, stays so at the third press, and the fourth crosses the separator and clears the 1.
    const EditCase cases[] = {
        {"typing over the selection", 5, "640", "640", 640, 0},
        {"grouping while typing", 0, "1234567", "1,234,567", 1234567, 0},
        {"letters and the point are refused", 12, "]a.x", "12", 12, 3},
        {"minus on the selected number", 350, "-", "-350", -350, 0},
        {"plus on the selected negative number", -350, "+", "350", 350, 0},
        {"minus keeps the selection: a digit then replaces the number", 350, "-7", "-7", -7, 0},
        {"plus on a positive number changes nothing", 75, "+", "75", 75, 0},
        {"minus with the caret at the start", 75, "[-", "-75", -75, 0},
        {"minus with the caret at the end, then plus", 75, "]-+", "75", 75, 0},
        {"minus with the caret between digits", 1234, "]{{-", "-1,234", -1234, 0},
        {"minus with the caret before a separator", 1234, "]{{{{-", "-1,234", -1234, 0},
        {"plus with the caret in the blanks before the sign", -5, "[}}}}}}}}}}+", "5", 5, 0},
        {"minus on 0 shows -0 and stores 0", 0, "-", "-0", 0, 0},
        {"minus on 0, then digits make the number negative", 0, "-12", "-12", -12, 0},
        {"erasing every digit of a negative number stores 0", -75, "]<<", "-0", 0, 0},
        {"Delete is refused", 1024, "]{D", "1,024", 1024, 1},
        {"a letter outside the picture's characters is refused", 5, "]x", "5", 5, 1},
        {"space counts as 0", 0, "1 2", "102", 102, 0},
        {"backspace turns the digit into 0", 1024, "]<", "1,020", 1020, 0},
        {"backspace steps over a separator", 1024, "]<<<<", "0", 0, 0},
        {"erasing every digit leaves 0", 987654, "]<<<<<<<<<<", "0", 0, 0},
        {"backspace over the sign", -75, "]{{<", "75", 75, 0},
        {"digit before a digit position overwrites it", 1024, "]{{{7", "1,724", 1724, 0},
        {"comma moves past the next separator", 1234567, "[,9", "1,934,567", 1934567, 0},
        {"comma without a separator to the right", 1234, "],", "1,234", 1234, 1},
        {"ten digits at most", 0, "12345678901", "1,234,567,890", 1234567890, 1},
        {"a digit past the top of the range is refused", 0, "9999999999", "999,999,999", 999999999,
         1},
        {"one past the highest value is refused", 0, "2147483648", "214,748,364", 214748364, 1},
        {"the highest value", 0, "2147483647", "2,147,483,647", 2147483647, 0},
        {"a digit past the bottom of the range is refused", 0, "-3000000000", "-300,000,000",
         -300000000, 1},
        {"the lowest value", 0, "-2147483648", "-2,147,483,648", -2147483647 - 1, 0},
        {"a digit written over another past the range is refused", 1147483647, "[3",
         "1,147,483,647", 1147483647, 1},
        {"plus on the lowest value is refused", -2147483647 - 1, "+", "-2,147,483,648",
         -2147483647 - 1, 1},
        {"backspace over the sign of the lowest value is refused", -2147483647 - 1, "[}<",
         "-2,147,483,648", -2147483647 - 1, 1},
        {"the sign of the lowest value selected and cut is refused", -2147483647 - 1, "[)X",
         "-2,147,483,648", -2147483647 - 1, 1},
        {"a digit typed over the selected sign of the lowest value is refused", -2147483647 - 1,
         "[)7", "-2,147,483,648", -2147483647 - 1, 1},
        {"the lowest value less its last digit takes plus", -2147483647 - 1, "]<+", "2,147,483,640",
         2147483640, 0},
        {"backspace over the selection", 1024, "<", "0", 0, 0},
        {"Shift+Left selects, a digit replaces the selected end", 1234, "](9", "1,239", 1239, 0},
        {"Shift+Left inside the number, a digit overwrites there", 1234, "]{((9", "1,904", 1904, 0},
        {"Shift+Right selects one digit", 1234, "]{{)7", "1,274", 1274, 0},
        {"Shift+Home selects everything before the caret", 1234, "]^5", "5", 5, 0},
        {"Shift+End selects everything after the caret", 1234, "]{{$5", "125", 125, 0},
        {"Shift+Left then Shift+Right shrinks the selection again", 1234, "]((()9", "129", 129, 0},
        {"Left with a selection puts the caret at its start", 1234, "](({9", "1,294", 1294, 0},
        {"Right with a selection puts the caret at its end", 1234, "[))))))))))))}9", "1,294", 1294,
         0},
        {"Ctrl+A selects the number, a digit replaces it", 1234, "]A7", "7", 7, 0},
        {"Ctrl+A then Backspace", 1234, "]A<", "0", 0, 0},
        {"Ctrl+A then minus changes only the sign", 1234, "]A-", "-1,234", -1234, 0},
        {"a selection by Shift is cut by Ctrl+X", 1234, "]((X", "12", 12, 0},
        {"Shift+Delete cuts the selection", 1234, "K", "0", 0, 0},
        {"Shift+Delete without a selection does nothing", 1234, "]K", "1,234", 1234, 0},
        {"Ctrl with a letter that names no command is refused", 1234, "]Q", "1,234", 1234, 1},
    };
    for (const auto& c : cases) {
        Field field(c.start);
        EXPECT_EQ(field.play(c.keys), c.refused) << c.what;
        EXPECT_EQ(field.shown(), c.shown) << c.what;
        // Holds after refused keys as well, so an index into the text means the same place
        // throughout an edit.
        EXPECT_EQ(field.box.text().size(), 14u) << c.what << ": the edit form fills the picture";
        // Leaving stores the edit and puts the text back into the display form, without padding,
        // so -0 turns into 0 here.
        field.box.leave();
        EXPECT_EQ(field.value, c.stored) << c.what;
        EXPECT_EQ(field.box.text(), FormatPicture(c.stored)) << c.what;
    }
}

TEST(NumericSpinBox, TypingOverASelection) {
    Field atEnd(-1234112341);
    // This number fills all 14 places, so index 2 is just behind the separator. The selection
    // reaches the end, which is why its digits vanish instead of turning into 0.
    atEnd.box.place({2, 14});  // "1,|234,112,341|" of "-1,234,112,341"
    EXPECT_EQ(atEnd.play("5"), 0);
    EXPECT_EQ(atEnd.shown(), "-15") << "the selected digits at the end go; typing goes on there";
    Field inside(1234567);
    // With the selected digits as 0 the number is 1,000,567, and the 9 then overwrites the first
    // of them.
    inside.box.place({7, 10});  // "234" of "     1,234,567"
    inside.play("9");
    EXPECT_EQ(inside.shown(), "1,900,567")
        << "selected digits inside turn into 0, typing overwrites";
}

TEST(NumericSpinBox, KeysThatAreNotForTheText) {
    Field field(5);
    for (Key key : {Key::Enter, Key::Tab, Key::Escape}) {
        // The box hands these back with an outcome of their own, neither used nor refused, so its
        // owner can act on them.
        EXPECT_EQ(field.box.key({key}, field.clip), KeyOutcome::NotForText);
    }
    EXPECT_FALSE(field.box.leave()) << "nothing changed, nothing is stored";
}

TEST(NumericSpinBox, ComposedAndForeignCharactersAreRefused) {
    Field field(12);
    // Two of these are digits to Unicode. The box converts neither and takes only ASCII ones.
    for (char32_t c : {U'\uFF15', U'\u00E9', U'\u0661'}) {  // fullwidth 5, e acute, Arabic 1
        EXPECT_EQ(field.box.key({Key::Character, c}, field.clip), KeyOutcome::Refused);
    }
    EXPECT_EQ(field.shown(), "12");
}

TEST(NumericSpinBox, SignKeysOnTheSelectedNumberAfterFocusAStepOrADoubleClick) {
    const struct {
        const char* how;
        void (*select)(NumericSpinBox&);
    } ways[] = {
        {"focus", [](NumericSpinBox& box) { box.enter(); }},
        {"arrow step", [](NumericSpinBox& box) { box.step(+1); }},
        {"double-click", [](NumericSpinBox& box) { box.selectWordAt(3); }},
    };
    for (const auto& way : ways) {
        Field field(20);
        // Drops the selection that enter() made, so the one checked below can only come from the
        // way under test.
        field.box.place({14, 14});
        // The double-click lands at index 3, in the blanks before the number, and still selects
        // the number.
        way.select(field.box);
        // Read after the selecting, since the arrow step has already made the value 21.
        const std::int32_t selected = field.value;
        EXPECT_EQ(field.box.selection(), (Selection{12, 14})) << way.how << ": the number";
        field.play("-");
        EXPECT_EQ(field.shown(), "-" + std::to_string(selected)) << way.how;
        field.box.leave();
        EXPECT_EQ(field.value, -selected) << way.how;
    }
}

TEST(NumericSpinBox, ARefusedDigitChangesNothing) {
    Field field(1147483647);
    // Home goes to index 0, the blank where a sign would stand, so the selection is {0, 2}.
    field.play("[))");  // the sign position and the first digit
    const Selection before = field.box.selection();
    EXPECT_EQ(field.play("3"), 1) << "3,147,483,647 is past the range";
    // Clearing the selected 1 before checking the range would leave 147,483,647 here.
    EXPECT_EQ(field.shown(), "1,147,483,647") << "the selected digit is not cleared either";
    EXPECT_EQ(field.box.selection(), before);
    // A refused key doesn't count as an edit, so there is nothing to store.
    EXPECT_FALSE(field.box.leave());
}

TEST(NumericSpinBox, PasteTypesTheFirstWholeNumber) {
    // A paste takes the first number it finds and stops where the number stops: at a point, a
    // letter, or a comma that no group of exactly three digits follows. Text without a number is
    // ignored and not refused, while a number out of range is one refusal, however many digits it
    // has.
    const struct {
        const char* clipboard;
        std::int32_t start;
        const char* keys;
        const char* shown;
        // What leave() returns, namely whether an edit was stored, and not the stored value.
        bool stored;
        int refused;
    } cases[] = {
        {"", 1024, "V", "1,024", false, 0},
        {"abc", 1024, "V", "1,024", false, 0},
        {"px: -1,500 px", 1024, "V", "-1,500", true, 0},
        {"4,096", -7, "V", "4,096", true, 0},  // the selection held the sign too
        {"+12", -7, "V", "12", true, 0},
        {"12.9", 5, "V", "12", true, 0},
        {"640, 480", 5, "V", "640", true, 0},
        {" 640px ", 5, "V", "640", true, 0},
        {"12,345,678 and 9", 5, "V", "12,345,678", true, 0},
        {"1,5000", 5, "V", "1", true, 0},        // not a group of three: the number ends before it
        {"1234,567", 5, "V", "1,234", true, 0},  // no separator after four digits
        {"- 5", -7, "]V", "-75", true, 0},       // a sign apart from the digits is not the number's
        {"5-3", 7, "V", "5", true, 0},
        {"-2147483648", 5, "V", "-2,147,483,648", true, 0},
        {"2147483648", 5, "V", "5", false, 1},   // past the range: refused whole
        {"99999999999", 5, "V", "5", false, 1},  // more than ten digits
        {"12", 5, "]P", "512", true, 0},         // Shift+Insert, typed at the caret
    };
    for (const auto& c : cases) {
        Field field(c.start);
        field.clip.text = c.clipboard;
        EXPECT_EQ(field.play(c.keys), c.refused) << c.clipboard;
        EXPECT_EQ(field.shown(), c.shown) << c.clipboard;
        EXPECT_EQ(field.box.leave(), c.stored) << c.clipboard;
    }
}

TEST(NumericSpinBox, PasteReadsNoMoreThanTheLimit) {
    Field field(0);
    // The 5 is the first character past the limit, so reading even one more would show 5 instead
    // of 0.
    field.clip.text = std::string(kClipboardTextLimit, 'x') + "5";
    field.play("V");
    EXPECT_EQ(field.shown(), "0") << "what lies past the limit is not read";
}

TEST(NumericSpinBox, CopyAndCutWithEveryKeyOfTheirs) {
    // The blanks before the number are never copied: after End and Shift+Home the selection spans
    // all 14 places, yet the clipboard gets -1,500. A cut takes the sign along with the digits and
    // leaves 0, not -0.
    const struct {
        const char* keys;
        const char* clipboard;
        const char* shown;
    } cases[] = {
        {"C", "-1,500", "-1,500"}, {"I", "-1,500", "-1,500"},   {"X", "-1,500", "0"},
        {"K", "-1,500", "0"},      {"]^C", "-1,500", "-1,500"}, {"](I", "0", "-1,500"},
        {"]C", "", "-1,500"},  // nothing selected: the clipboard stays as it was
    };
    for (const auto& c : cases) {
        Field field(-1500);
        field.play(c.keys);
        EXPECT_EQ(field.clip.text, c.clipboard) << c.keys;
        EXPECT_EQ(field.shown(), c.shown) << c.keys;
    }
    Field lowest(-2147483647 - 1);
    // This value has no blanks in front, so Home and Shift+Right select exactly the sign.
    EXPECT_EQ(lowest.play("[)X"), 1) << "cutting the sign would leave 2,147,483,648";
    // Whether the cut is allowed has to be settled before the clipboard is written.
    EXPECT_EQ(lowest.clip.text, "") << "a refused cut puts nothing on the clipboard";
}

TEST(NumericSpinBox, StepStoresAnEditFirstAndStopsAtTheEnds) {
    Field field(5);
    field.play("9");
    // The typed 9 is still only text and the value is 5. Storing it first makes the step end at
    // 10, where stepping the old value would give 6.
    const StepOutcome afterEdit = field.box.step(+1);
    EXPECT_TRUE(afterEdit.stored);
    EXPECT_TRUE(afterEdit.stepped);
    EXPECT_EQ(field.value, 10);
    EXPECT_EQ(field.box.selection(), (Selection{12, 14})) << "the whole number, 10, is selected";

    // At either end the step is turned down and the value stays, instead of wrapping round to the
    // other end.
    Field top(2147483647);
    const StepOutcome atTop = top.box.step(+1);
    EXPECT_FALSE(atTop.stepped);
    EXPECT_EQ(top.value, 2147483647);
    Field bottom(-2147483647 - 1);
    EXPECT_FALSE(bottom.box.step(-1).stepped);
    EXPECT_EQ(bottom.value, -2147483647 - 1);
}

}  // namespace
}  // namespace morvane
