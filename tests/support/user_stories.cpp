// The table of user stories, and how a story is handed to a driver.
#include "support/user_stories.h"

#include <cstdlib>

#include "support/sample_files.h"
#include "ui/position_window.h"

namespace morvane::testing {
namespace {

namespace control = position_control;
using V = Step::Verb;

// Built at run time because Message holds strings, and copied into each story that saves, so
// UserStories() may first be called only after this file's initialisers have run.
const user_text::Message kWritten = user_text::Written();

}  // namespace

// Positional initialisation works here because verb and text are the first two members of Step;
// the text is copied, so the step outlives the caller's view.
Step Type(std::string_view text) { return {V::Type, std::string(text)}; }
// The middle 0 means that the key carries no character, which suits named keys such as Tab or End;
// a character with modifiers goes through Chord instead.
Step Press(Key key, Modifiers held) { return {.verb = V::Press, .key = {key, 0, held}}; }
// It shares the Press verb, so the chord reaches the driver through press() with Key::Character
// and its modifiers, and the driver decides how its system delivers that.
Step Chord(char32_t character, Modifiers held) {
    return {.verb = V::Press, .key = {Key::Character, character, held}};
}
// The modifiers stay empty on purpose: PlayStory hands only the character to compose(), and
// whatever the system holds down for AltGr is the driver's business.
Step AltGr(char32_t character) {
    return {.verb = V::Compose, .key = {Key::Character, character, {}}};
}
// The letter is widened by a plain cast, so it must be ASCII; the stories pass it in lower case,
// as the key table's own tests do.
Step Ctrl(char letter) { return Chord(static_cast<char32_t>(letter), kControl); }
Step Click(int control) { return {.verb = V::Click, .control = control}; }
// The notches travel in the direction member: +1 twice takes ypos from 20 to 22, and -1 takes
// width from 300 to 299.
Step Wheel(int control, int notches) {
    return {.verb = V::Wheel, .control = control, .direction = notches};
}
// A hold of 0 milliseconds is a single click, which takes ypos from 20 to 21. A longer hold
// repeats in real time, so its result is expected as a range: 600 ms from 10 must end within
// 12..40.
Step HoldArrow(int control, int direction, int milliseconds) {
    return {.verb = V::HoldArrow,
            .control = control,
            .direction = direction,
            .milliseconds = milliseconds};
}
Step Dismiss() { return {.verb = V::Dismiss}; }
Step CloseFromWindowManager() { return {.verb = V::CloseFromWindowManager}; }
Step SetClipboard(std::string_view text) { return {V::SetClipboard, std::string(text)}; }
Step Look(int control) { return {.verb = V::Look, .control = control}; }
// 0 is no control's number, so it is free to ask for the focus; the answer reads like "focus 7".
Step LookAtFocus() { return Look(0); }

// Each entry follows the member order of Story, and each Look step needs one entry in looks, in
// the same order. A null fileAfter demands the starting bytes, even after a successful save of
// unchanged values. Each story has to end the program, by a dismissed success or stop message,
// Cancel, Esc or the window manager's close; after a failed save the window stays up, so the
// read-only story still looks at 77 and then cancels.
const std::vector<Story>& UserStories() {
    // Built once, on the first call. Beeps count refused keys: "a", "." and the two-byte U+00E9
    // give three, and Delete at the end of the number a fourth. In the paste story "-1,500 px"
    // shows as -1,500 but is saved as -1500, "12.9" gives 12, and "abc" or an empty clipboard
    // leaves 400 alone. In the story of the alternates, ypos receives 300, two Shift+Left select
    // its "00", and typing 9 leaves 39.
    static const std::vector<Story> stories{
        {"TypeAValueAndSave",
         kFourValues,
         false,
         {Type("-5"), Click(control::kSave), Dismiss()},
         "[Fieldbox]\r\nxpos=-5\r\nypos=20\r\nwidth=300\r\nheight=400\r\n",
         {kWritten},
         {},
         0},
        {"SignKeysOnTheSelectedNumberAfterFocusAnArrowAndTab",
         "[Fieldbox]\r\nxpos=-350\r\nypos=20\r\nwidth=300\r\nheight=400\r\n",
         false,
         {Type("+"), Look(control::kXpos), HoldArrow(control::kYpos, +1, 0), Type("-"),
          Look(control::kYpos), Press(Key::Tab), Type("-"), Look(control::kWidth),
          Click(control::kSave), Dismiss()},
         "[Fieldbox]\r\nxpos=350\r\nypos=-21\r\nwidth=-300\r\nheight=400\r\n",
         {kWritten},
         {"350", "-21", "-300"},
         0},
        {"PasteTakesTheFirstWholeNumber",
         kFourValues,
         false,
         {SetClipboard("-1,500 px"),
          Ctrl('v'),
          Look(control::kXpos),
          Press(Key::Tab),
          SetClipboard("12.9"),
          Ctrl('v'),
          Look(control::kYpos),
          Press(Key::Tab),
          SetClipboard("640, 480"),
          Ctrl('v'),
          Look(control::kWidth),
          Press(Key::Tab),
          SetClipboard("abc"),
          Ctrl('v'),
          Look(control::kHeight),
          SetClipboard(""),
          Ctrl('v'),
          Look(control::kHeight),
          Ctrl('c'),
          Press(Key::BackTab),
          Ctrl('v'),
          Look(control::kWidth),
          Click(control::kSave),
          Dismiss()},
         "[Fieldbox]\r\nxpos=-1500\r\nypos=12\r\nwidth=400\r\nheight=400\r\n",
         {kWritten},
         {"-1,500", "12", "640", "400", "400", "400"},
         0},
        {"TheClipboardKeysAlternatesAndKeyboardSelection",
         kFourValues,
         false,
         {SetClipboard(" 640px "),
          Press(Key::Insert, kShift),
          Look(control::kXpos),
          Press(Key::Tab),
          Press(Key::Delete, kShift),
          Look(control::kYpos),
          Press(Key::Tab),
          Press(Key::End),
          Press(Key::Home, kShift),
          Press(Key::Insert, kControl),
          Press(Key::BackTab),
          Ctrl('a'),
          Press(Key::Insert, kShift),
          Look(control::kYpos),
          Press(Key::End),
          Press(Key::Left, kShift),
          Press(Key::Left, kShift),
          Type("9"),
          Look(control::kYpos),
          Click(control::kSave),
          Dismiss()},
         "[Fieldbox]\r\nxpos=640\r\nypos=39\r\nwidth=300\r\nheight=400\r\n",
         {kWritten},
         {"640", "0", "300", "39"},
         0},
        {"TheWheelStepsTheFieldUnderIt",
         kFourValues,
         false,
         {Wheel(control::kYpos, +1), Wheel(control::kYpos, +1), Look(control::kYpos),
          Wheel(control::kWidth, -1), Look(control::kWidth), LookAtFocus(), Click(control::kSave),
          Dismiss()},
         "[Fieldbox]\r\nxpos=10\r\nypos=22\r\nwidth=299\r\nheight=400\r\n",
         {kWritten},
         {"22", "299", "focus 7"},
         0},
        {"RefusedKeysBeepAndChangeNothing",
         kFourValues,
         false,
         {Press(Key::End), Type("a.\xC3\xA9"), Press(Key::Delete), Look(control::kXpos),
          Press(Key::Escape)},
         nullptr,
         {},
         {"10"},
         4},
        {"ASignThatTheValueCannotHoldBeepsAndChangesNothing",
         "[Fieldbox]\r\nxpos=-2147483648\r\nypos=20\r\nwidth=300\r\nheight=400\r\n",
         false,
         {Type("+"), Look(control::kXpos), Press(Key::Home), Press(Key::Right),
          Press(Key::Backspace), Look(control::kXpos), Click(control::kSave), Dismiss()},
         nullptr,
         {kWritten},
         {"-2,147,483,648", "-2,147,483,648"},
         2},
        {"ChordsOfCtrlOrAltOrBothThatNameNoCommandBeepAndAltGrTypes",
         kFourValues,
         false,
         {Press(Key::End), Chord(U'3', kAlt), Chord(U'-', kAlt), Chord(U'-', kControl),
          Chord(U'a', kAlt), Ctrl('z'), Ctrl('b'), Chord(U'3', kControlAlt),
          Chord(U'-', kControlAlt), Chord(U'a', kControlAlt), Look(control::kXpos), AltGr(U'-'),
          AltGr(U'5'), Look(control::kXpos), Click(control::kSave), Dismiss()},
         "[Fieldbox]\r\nxpos=-105\r\nypos=20\r\nwidth=300\r\nheight=400\r\n",
         {kWritten},
         {"10", "-105"},
         9},
        {"EnterPressesTheFocusedSaveAndDoesNothingInAField",
         kFourValues,
         false,
         {Type("7"), Press(Key::Enter), Look(control::kXpos), Press(Key::BackTab), LookAtFocus(),
          Press(Key::Enter), Dismiss()},
         "[Fieldbox]\r\nxpos=7\r\nypos=20\r\nwidth=300\r\nheight=400\r\n",
         {kWritten},
         {"7", "focus 11"},
         0},
        {"EnterPressesTheFocusedCancel",
         kFourValues,
         false,
         {Type("7"), Press(Key::Tab), Press(Key::Tab), Press(Key::Tab), Press(Key::Tab),
          LookAtFocus(), Press(Key::Enter)},
         nullptr,
         {},
         {"focus 10"},
         0},
        {"ArrowsAndTheUpAndDownKeysStep",
         kFourValues,
         false,
         {HoldArrow(control::kYpos, +1, 0), Look(control::kYpos), LookAtFocus(), Press(Key::Down),
          Press(Key::Down), Look(control::kYpos), Click(control::kSave), Dismiss()},
         "[Fieldbox]\r\nxpos=10\r\nypos=19\r\nwidth=300\r\nheight=400\r\n",
         {kWritten},
         {"21", "focus 5", "19"},
         0},
        {"AnArrowHeldKeepsStepping",
         kFourValues,
         false,
         {HoldArrow(control::kXpos, +1, 600), Look(control::kXpos), Press(Key::Escape)},
         nullptr,
         {},
         {"12..40"},
         0},
        {"TabOrderAndTheSpaceBarOnSave",
         kFourValues,
         false,
         {LookAtFocus(), Press(Key::Tab), LookAtFocus(), Press(Key::Tab), LookAtFocus(),
          Press(Key::Tab), LookAtFocus(), Press(Key::Tab), LookAtFocus(), Press(Key::Tab),
          LookAtFocus(), Press(Key::Tab), LookAtFocus(), Press(Key::BackTab), LookAtFocus(),
          Type(" "), Dismiss()},
         nullptr,
         {kWritten},
         {"focus 3", "focus 5", "focus 7", "focus 9", "focus 10", "focus 11", "focus 3",
          "focus 11"},
         0},
        {"CancelAfterEditsWritesNothing",
         kFourValues,
         false,
         {Type("99"), Click(control::kCancel)},
         nullptr,
         {},
         {},
         0},
        {"EscAfterEditsWritesNothing",
         kFourValues,
         false,
         {Type("99"), Press(Key::Escape)},
         nullptr,
         {},
         {},
         0},
        {"TheWindowManagersCloseWritesNothing",
         kFourValues,
         false,
         {Type("99"), CloseFromWindowManager()},
         nullptr,
         {},
         {},
         0},
        {"AReadOnlyFileGivesTheFailureMessageAndKeepsTheValues",
         kFourValues,
         true,
         {Type("77"), Click(control::kSave), Dismiss(), Look(control::kXpos),
          Click(control::kCancel)},
         nullptr,
         {user_text::NotWritten("the file is read-only")},
         {"77"},
         0},
        {"NoValuesShowsTheStopMessageFirst",
         nullptr,
         false,
         {Dismiss()},
         nullptr,
         {user_text::NoValues()},
         {},
         0},
    };
    return stories;
}

// The loop only queues steps; nothing happens on the screen until run() starts the program and
// plays them. The driver should therefore be a fresh one, as PlayAndCheck gives it, so that no
// earlier steps or notes mix with this story's.
Observed PlayStory(StoryDriver& driver, const Story& story) {
    for (const Step& step : story.steps) {
        // There is no default label: a verb added to Step needs a case here, or its steps would be
        // dropped without a word.
        switch (step.verb) {
            case V::Type:
                driver.type(step.text);
                break;
            case V::Press:
                driver.press(step.key);
                break;
            case V::Compose:
                driver.compose(step.key.character);
                break;
            case V::Click:
                driver.click(step.control);
                break;
            case V::Wheel:
                driver.wheel(step.control, step.direction);
                break;
            case V::HoldArrow:
                driver.holdArrow(step.control, step.direction, step.milliseconds);
                break;
            case V::Dismiss:
                driver.dismiss();
                break;
            case V::CloseFromWindowManager:
                driver.closeFromWindowManager();
                break;
            case V::SetClipboard:
                driver.setClipboard(step.text);
                break;
            case V::Look:
                driver.look(step.control);
                break;
        }
    }
    return driver.run();
}

// An expectation without ".." must match exactly; with it, the noted text must be a whole number
// within both ends. For "12..40" the dots are at index 2, so the ends are read from "12" and "40",
// and a noted "27" passes while "41" fails.
bool LookMatches(const std::string& expected, const std::string& seen) {
    const std::size_t dots = expected.find("..");
    if (dots == std::string::npos) return expected == seen;
    char* end = nullptr;
    const long value = std::strtol(seen.c_str(), &end, 10);
    // The empty check is needed because strtol reads an empty text as 0 and leaves end on its
    // terminator, which would satisfy a range around 0. Any trailing character fails the match, so
    // a grouped number such as "1,200" never fits a range.
    if (seen.empty() || *end != '\0') return false;
    return value >= std::atol(expected.substr(0, dots).c_str()) &&
           value <= std::atol(expected.substr(dots + 2).c_str());
}

}  // namespace morvane::testing
