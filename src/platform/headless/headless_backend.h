// A scripted backend without a display: a test queues what a person does and reads what they saw.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/backend.h"

namespace morvane {

class HeadlessBackend : public Backend {
public:
    // What a person does, played in order while the program waits for input.
    HeadlessBackend& type(std::string_view characters);  // into the focused control
    HeadlessBackend& press(Key key);
    HeadlessBackend& click(int control);  // a button, or a field (caret at its end)
    HeadlessBackend& holdArrow(int control, int direction, int milliseconds);
    HeadlessBackend& dismiss();       // OK on the message dialog that is up
    HeadlessBackend& requestClose();  // the window manager's close

    // What the person saw.
    std::vector<MessageDialog> dialogs;
    std::vector<std::string>
        timeline;  // window created, shown, destroyed, dialogs and beeps in order
    std::vector<std::string> scriptErrors;
    NativeWindow window;
    std::map<int, std::string> texts;
    std::map<int, Selection> selections;
    int focus = 0;
    int beeps = 0;
    bool shown = false;
    bool destroyed = false;
    std::string clipboard;
    int now = 0;  // milliseconds of simulated time

    // The screen and font the window is laid out on: by default the average width 6 and height 13.
    FontMetrics metrics{13, 312};
    ScreenRect screen{0, 0, 1024, 768};
    int charWidth = 5;
    Size frame{6, 25};

    std::string shownText(int control) const;

    FontMetrics measureFont(const FontDeclaration& font) override;
    int textWidth(std::string_view text) override;
    ScreenRect desktop() override { return screen; }
    Size outerSize(Size client) override;
    void createWindow(const NativeWindow& native) override;
    void showWindow() override;
    void destroyWindow() override;
    void setControlText(int control, std::string_view text, Selection selection) override;
    void setFocus(int control) override { focus = control; }
    void showMessage(const MessageDialog& dialog) override;
    void beep() override;
    void startTimer(int ms) override;
    void stopTimer() override { timerDue_ = -1; }
    void waitForInput(InputSink& sink) override;
    std::string clipboardText() override { return clipboard; }
    void setClipboardText(std::string_view text) override { clipboard = text; }

private:
    struct Step {
        enum class Kind { Type, Press, Click, HoldArrow, Dismiss, Close };
        Kind kind = Kind::Type;
        std::string characters = {};
        Key key = Key::Character;
        int control = 0;
        int direction = 0;
        int milliseconds = 0;
    };
    std::deque<Step> script_;
    int timerDue_ = -1;
};

}  // namespace morvane
