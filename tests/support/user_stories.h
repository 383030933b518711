// The user stories that every front-end tells: what a person does, in the verbs every driver
// offers, and what they see and what the files hold afterwards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/user_texts.h"
#include "toolkit/input.h"

namespace morvane::testing {

// What a person does. A driver queues each step and plays them in order while the program runs.
struct Step {
    enum class Verb {
        Type,
        Press,
        Compose,
        Click,
        Wheel,
        HoldArrow,
        Dismiss,
        CloseFromWindowManager,
        SetClipboard,
        Look
    };
    Verb verb = Verb::Type;
    std::string text = {};  // typed, or put on the clipboard
    KeyPress key = {};
    int control = 0;    // clicked, held, turned over, or looked at (0: which control has the focus)
    int direction = 0;  // of an arrow; of the wheel, in notches
    int milliseconds = 0;
};

Step Type(std::string_view text);
Step Press(Key key, Modifiers held = {});
// A key that types the character, held with Ctrl, Alt or both, delivered as each system delivers
// the chord (with its control character, or with the key's own character for Ctrl+Alt).
Step Chord(char32_t character, Modifiers held);
// A character that the keyboard layout composes with AltGr, on a key that does not type it on its
// own: on Linux without Ctrl or Alt, on Windows with both held.
Step AltGr(char32_t character);
Step Ctrl(char letter);  // Ctrl with a letter key
Step Click(int control);
Step Wheel(int control, int notches);  // more than 0 away from the person
Step HoldArrow(int control, int direction, int milliseconds);
Step Dismiss();  // OK on the message dialog that is up
Step CloseFromWindowManager();
Step SetClipboard(std::string_view text);
// Notes the text a field shows now, without the blanks that fill it, or "focus N" for control 0.
Step Look(int control);
Step LookAtFocus();

struct Story {
    const char* name;  // a C++ identifier, for the test's name
    const char* file;  // c5ee.ini at the start; nullptr for none
    bool readOnly;
    std::vector<Step> steps;
    const char* fileAfter;                    // nullptr: exactly as at the start
    std::vector<user_text::Message> dialogs;  // in order
    // What each Look noted; "a..b" stands for any number from a to b, for steps in real time.
    std::vector<std::string> looks;
    int beeps;
};

const std::vector<Story>& UserStories();

// What the person saw while the program ran.
struct Observed {
    int exitCode = -1;
    std::vector<std::string> looks;
    std::vector<user_text::Message> dialogs;  // as each showed on the screen
    int beeps = 0;
};

// A person at one front-end: queues the verbs, then runs the whole program while playing them.
class StoryDriver {
public:
    virtual ~StoryDriver() = default;
    virtual void type(const std::string& text) = 0;
    virtual void press(const KeyPress& key) = 0;
    virtual void compose(char32_t character) = 0;  // with AltGr
    virtual void click(int control) = 0;
    virtual void wheel(int control, int notches) = 0;
    virtual void holdArrow(int control, int direction, int milliseconds) = 0;
    // Notes the caption and text of the message dialog that is up, then presses its OK.
    virtual void dismiss() = 0;
    virtual void closeFromWindowManager() = 0;
    virtual void setClipboard(const std::string& text) = 0;
    virtual void look(int control) = 0;
    // Runs the program as its entry point does; returns what was seen.
    virtual Observed run() = 0;
};

Observed PlayStory(StoryDriver& driver, const Story& story);

// Whether a noted text matches what the story expects.
bool LookMatches(const std::string& expected, const std::string& seen);

}  // namespace morvane::testing
