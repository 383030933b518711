// A window at run time: built from its declaration and the caller's bound values, with focus and
// tab order, the event queue and its loop, Esc, arrow repeat, and message dialogs.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "toolkit/backend.h"
#include "toolkit/control_marks.h"
#include "toolkit/declaration.h"
#include "toolkit/event.h"
#include "toolkit/geometry.h"
#include "toolkit/value_control.h"

namespace morvane {

class RuntimeWindow : private InputSink {
public:
    // `bound` holds the caller's variables, given in turn to the controls that take a value.
    RuntimeWindow(Backend& backend, const WindowDeclaration& declaration,
                  std::span<std::int32_t* const> bound);
    ~RuntimeWindow() override;
    RuntimeWindow(const RuntimeWindow&) = delete;
    RuntimeWindow& operator=(const RuntimeWindow&) = delete;

    // Creates the native window and its controls hidden and queues OpenWindow.
    void open();
    // The loop's start: every control shows its bound value, then the window is shown.
    void startLoop();
    bool isOpen() const { return open_; }
    // The next event, waiting for native input while the queue is empty.
    Event accept();
    void post(EventKind kind, int control = 0);
    // Focuses the control, or the next tab stop after it when it cannot take the focus.
    void select(int control);
    // Every control shows its bound value again.
    void display();
    void close();
    // A modal message over the window, visible or not; returns when dismissed.
    void message(std::string_view caption, std::string_view text, StockIcon icon);
    // Who decides the fields' marks: asked again whenever a shown value, the screens or the font
    // change, from the open window on.
    void judgeMarks(MarkJudge judge);

private:
    struct Control {
        const ControlDeclaration* declaration;
        std::unique_ptr<ValueControl> model;
    };

    void keyPressed(int control, const KeyPress& press) override;
    void textComposed(int control, std::string_view text) override;
    void caretPlaced(int control, int index) override;
    void selectionDragged(int control, int index) override;
    void doubleClicked(int control, int index) override;
    void valueRequested(int control, std::string_view value) override;
    void arrowPressed(int control, int direction) override;
    void arrowReleased() override;
    void wheelTurned(int control, int delta) override;
    void buttonPressed(int control) override;
    void closeRequested() override;
    void timerElapsed() override;
    void scaleChanged() override;
    void screensChanged() override;

    // Measures the font and lays the window out; the native window that results.
    NativeWindow layOut();
    Control* find(int control);
    void moveFocus(int control, FocusReason reason);
    int nextTabStop(int control, int direction) const;
    void stepControl(int control, int direction, FocusReason reason);
    // The next repeat of the held arrow, timed from its press so that late ticks do not add up.
    void scheduleRepeat();
    void showText(const Control& control);
    // Focuses a field that the pointer reached, and gives the index in the text it shows now.
    int focusAt(Control& control, int index);
    ScreenRect dialogReference();
    // Judges the marks again, when a shown value changed or `always`; tells the backend of each
    // mark that differs from the one it shows.
    void judge(bool always);

    Backend& backend_;
    const WindowDeclaration& declaration_;
    std::vector<Control> controls_;
    FontMetrics metrics_;
    WindowLayout layout_;
    Size outer_;  // as the backend last reported it
    bool shown_ = false;
    int dragAnchor_ = 0;
    std::deque<Event> queue_;
    bool open_ = false;
    int focused_ = 0;
    struct Held {
        int control;
        int direction;
        std::int64_t pressedAt;  // clockMs
        int repeats;
    };
    std::optional<Held> heldArrow_;
    int wheelControl_ = 0;
    int wheelDelta_ = 0;  // turned over wheelControl_ and not yet a whole notch
    MarkJudge markJudge_ = nullptr;
    std::vector<ScreenRect> workAreas_;
    std::vector<std::int32_t> judgedValues_;
    std::vector<ControlMark> marks_;  // as the backend shows them
};

}  // namespace morvane
