// A scripted backend without a display: a test queues what a person does and reads what they saw.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/backend.h"

namespace morvane {

class HeadlessBackend : public Backend {
public:
    // What a person does, played in order while the program waits for input.
    HeadlessBackend& type(std::string_view characters);  // UTF-8, into the focused control
    HeadlessBackend& compose(std::string_view text);     // an input method's commit
    // Assistive technology sets the field's value.
    HeadlessBackend& requestValue(int control, std::string_view value);
    HeadlessBackend& press(KeyPress press);
    HeadlessBackend& press(Key key, Modifiers held = {});
    // The wheel over a field: 120 a notch away from the person, negative towards.
    HeadlessBackend& wheel(int control, int delta);
    HeadlessBackend& click(int control);  // a button, or a field (caret at its end)
    HeadlessBackend& doubleClick(int control, int index);
    // Runs the function the next time the program waits for input, reporting nothing.
    HeadlessBackend& then(std::function<void()> action);
    HeadlessBackend& holdArrow(int control, int direction, int milliseconds);
    HeadlessBackend& dismiss();       // OK on the message dialog that is up
    HeadlessBackend& requestClose();  // the window manager's close
    // The window moves to a screen where the font measures these metrics.
    HeadlessBackend& rescale(FontMetrics measured);
    // Monitors come or go: from now on these are the work areas.
    HeadlessBackend& changeScreens(std::vector<ScreenRect> areas);

    // What the person saw.
    std::vector<MessageDialog> dialogs;
    std::vector<std::string>
        timeline;  // window created, shown, destroyed, dialogs and beeps in order
    std::vector<std::string> scriptErrors;
    NativeWindow window;
    std::map<int, std::string> texts;
    std::map<int, Selection> selections;
    std::map<int, std::string> marks;  // the reason of each marked field
    int markCalls = 0;
    int focus = 0;
    FocusReason focusReason = FocusReason::Program;
    int beeps = 0;
    bool shown = false;
    bool destroyed = false;
    std::string clipboard;
    int now = 0;  // milliseconds of simulated time
    // How late each timer comes, as a real system's timers come later than asked.
    int timerLateness = 0;

    // The screen and font the window is laid out on: by default the average width 6 and height 13.
    FontMetrics metrics{13, 312};
    ScreenRect screen{0, 0, 1024, 768};
    std::vector<ScreenRect> screens{{0, 0, 1024, 768}};  // the monitors' work areas
    int charWidth = 5;
    Size frame{6, 25};
    // Like a front-end whose window manager adds the frame only when the window is mapped.
    bool frameKnownBeforeShow = true;
    int moves = 0;

    std::string shownText(int control) const;

    FontMetrics measureFont(const FontDeclaration& font) override;
    int textWidth(std::string_view text) override;
    ScreenRect desktop() override { return screen; }
    std::vector<ScreenRect> workAreas() override { return screens; }
    Size outerSize(Size client) override;
    void createWindow(const NativeWindow& native) override;
    Size showWindow() override;
    void moveWindow(Point position) override;
    void relayoutWindow(const NativeWindow& native) override;
    ScreenRect windowFrame() override;
    void destroyWindow() override;
    void setControlText(int control, std::string_view text, Selection selection) override;
    void markControl(int control, std::string_view reason) override;
    void setFocus(int control, FocusReason reason) override {
        focus = control;
        focusReason = reason;
    }
    void showMessage(const MessageDialog& dialog) override;
    void beep() override;
    void startTimer(int ms) override;
    void stopTimer() override { timerDue_ = -1; }
    std::int64_t clockMs() override { return now; }
    void waitForInput(InputSink& sink) override;
    std::string clipboardText() override { return clipboard.substr(0, kClipboardTextLimit); }
    void setClipboardText(std::string_view text) override { clipboard = text; }

private:
    struct Step {
        enum class Kind {
            Type,
            Compose,
            RequestValue,
            Press,
            Wheel,
            Click,
            DoubleClick,
            Run,
            HoldArrow,
            Dismiss,
            Close,
            Rescale,
            ChangeScreens
        };
        Kind kind = Kind::Type;
        std::string characters = {};
        std::function<void()> action = {};
        KeyPress key = {};
        int control = 0;
        int direction = 0;
        int milliseconds = 0;
        int index = 0;
        FontMetrics metrics = {};
        std::vector<ScreenRect> screens = {};
    };
    std::deque<Step> script_;
    int timerDue_ = -1;
};

}  // namespace morvane
