// The user stories on the headless backend, through the real frame, store and files.
#include <gtest/gtest.h>

#include "platform/headless/headless_backend.h"
#include "support/story_expectations.h"

namespace morvane {
namespace {

using testing::Observed;
using testing::Story;

// Plays user stories on the headless backend by turning each driver call into input for one
// scripted person. Clipboard changes and looks are handed over through then(), as steps of that
// person's script. run() gives the person and the shared record of observations to the program
// runner, adds the dialogs the person was shown, and returns a copy of the record.
class HeadlessDriver : public testing::StoryDriver {
public:
    void type(const std::string& text) override { person_.type(text); }
    void press(const KeyPress& key) override { person_.press(key); }
    void compose(char32_t character) override { person_.press({Key::Character, character, {}}); }
    void click(int control) override { person_.click(control); }
    // Wheel movement is passed on in units of 120 to a notch, so -2 notches become -240.
    void wheel(int control, int notches) override { person_.wheel(control, notches * 120); }
    void holdArrow(int control, int direction, int milliseconds) override {
        person_.holdArrow(control, direction, milliseconds);
    }
    void dismiss() override { person_.dismiss(); }
    void closeFromWindowManager() override { person_.requestClose(); }
    void setClipboard(const std::string& text) override {
        // The step keeps its own copy of the text, because the referenced string may be gone when
        // it runs.
        person_.then([this, text] { person_.clipboard = text; });
    }
    void look(int control) override {
        person_.then([this, control] {
            // Control 0 asks for the focus instead of a text: with the focus on 3 the look records
            // "focus 3".
            seen_.looks.push_back(control ? person_.shownText(control)
                                          : "focus " + std::to_string(person_.focus));
        });
    }
    Observed run() override {
        testing::RunProgramOn(person_, seen_);
        // The headless backend shows a dialog as the core gives it.
        for (const MessageDialog& dialog : person_.dialogs)
            seen_.dialogs.push_back({dialog.caption, dialog.text});
        // front() is evaluated only when the check fails, so an empty list never reaches it.
        EXPECT_TRUE(person_.scriptErrors.empty()) << person_.scriptErrors.front();
        return seen_;
    }

private:
    HeadlessBackend person_;
    Observed seen_;
};

class HeadlessStories : public ::testing::TestWithParam<Story> {};

TEST_P(HeadlessStories, Play) { testing::PlayAndCheck<HeadlessDriver>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Headless, HeadlessStories, ::testing::ValuesIn(testing::UserStories()),
                         testing::StoryName());

}  // namespace
}  // namespace morvane
