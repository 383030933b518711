// The headless backend: plays the script into the window and records what would be on the screen.
#include "platform/headless/headless_backend.h"

#include <utility>

namespace morvane {

// Queues the whole string as one step: a single waitForInput call plays it, with one keyPressed
// for each character that gives a key press. Like the other scripting methods it returns the
// backend, so that steps can be chained.
HeadlessBackend& HeadlessBackend::type(std::string_view characters) {
    script_.push_back({.kind = Step::Kind::Type, .characters = std::string(characters)});
    return *this;
}

HeadlessBackend& HeadlessBackend::compose(std::string_view text) {
    script_.push_back({.kind = Step::Kind::Compose, .characters = std::string(text)});
    return *this;
}

HeadlessBackend& HeadlessBackend::requestValue(int control, std::string_view value) {
    script_.push_back(
        {.kind = Step::Kind::RequestValue, .characters = std::string(value), .control = control});
    return *this;
}

HeadlessBackend& HeadlessBackend::doubleClick(int control, int index) {
    script_.push_back({.kind = Step::Kind::DoubleClick, .control = control, .index = index});
    return *this;
}

// The action runs inside waitForInput when its turn comes, so it sees the state the earlier steps
// left behind.
HeadlessBackend& HeadlessBackend::then(std::function<void()> action) {
    script_.push_back({.kind = Step::Kind::Run, .action = std::move(action)});
    return *this;
}

HeadlessBackend& HeadlessBackend::press(KeyPress press) {
    script_.push_back({.kind = Step::Kind::Press, .key = press});
    return *this;
}

HeadlessBackend& HeadlessBackend::press(Key key, Modifiers held) {
    return press(KeyPress{key, 0, held});
}

// The delta travels in the step's direction member, which holdArrow uses for its own direction.
HeadlessBackend& HeadlessBackend::wheel(int control, int delta) {
    script_.push_back({.kind = Step::Kind::Wheel, .control = control, .direction = delta});
    return *this;
}

HeadlessBackend& HeadlessBackend::click(int control) {
    script_.push_back({.kind = Step::Kind::Click, .control = control});
    return *this;
}

HeadlessBackend& HeadlessBackend::holdArrow(int control, int direction, int milliseconds) {
    script_.push_back({.kind = Step::Kind::HoldArrow,
                       .control = control,
                       .direction = direction,
                       .milliseconds = milliseconds});
    return *this;
}

HeadlessBackend& HeadlessBackend::dismiss() {
    script_.push_back({.kind = Step::Kind::Dismiss});
    return *this;
}

HeadlessBackend& HeadlessBackend::requestClose() {
    script_.push_back({.kind = Step::Kind::Close});
    return *this;
}

HeadlessBackend& HeadlessBackend::rescale(FontMetrics measured) {
    script_.push_back({.kind = Step::Kind::Rescale, .metrics = measured});
    return *this;
}

HeadlessBackend& HeadlessBackend::changeScreens(std::vector<ScreenRect> areas) {
    script_.push_back({.kind = Step::Kind::ChangeScreens, .screens = std::move(areas)});
    return *this;
}

// Drops leading spaces only: "  42 " gives "42 ". An unknown control, an empty text and a text of
// spaces alone all give an empty string.
std::string HeadlessBackend::shownText(int control) const {
    const auto it = texts.find(control);
    if (it == texts.end()) return {};
    const std::string& text = it->second;
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

FontMetrics HeadlessBackend::measureFont(const FontDeclaration&) { return metrics; }

// Counts bytes, not characters: a two-byte UTF-8 letter is 10 wide at the default charWidth of 5.
int HeadlessBackend::textWidth(std::string_view text) {
    return static_cast<int>(text.size()) * charWidth;
}

Size HeadlessBackend::outerSize(Size client) {
    if (!frameKnownBeforeShow) return client;
    return {client.width + frame.width, client.height + frame.height};
}

void HeadlessBackend::createWindow(const NativeWindow& native) {
    window = native;
    for (const NativeControl& control : native.controls) texts[control.number] = control.text;
    timeline.push_back("created hidden");
}

// Returns the size with the frame even when frameKnownBeforeShow is false, so the caller learns
// the frame here at the latest. A client of 200 by 100 with the default frame gives 206 by 125.
Size HeadlessBackend::showWindow() {
    shown = true;
    timeline.push_back("shown");
    return {window.client.width + frame.width, window.client.height + frame.height};
}

// The position is the frame's top left corner, and right and bottom lie one past the last pixel: a
// 200 by 100 client at (10, 20) with the default frame gives {10, 20, 216, 145}.
ScreenRect HeadlessBackend::windowFrame() {
    const Point at = window.position;
    return {at.x, at.y, at.x + window.client.width + frame.width,
            at.y + window.client.height + frame.height};
}

void HeadlessBackend::moveWindow(Point position) {
    window.position = position;
    ++moves;
}

// Takes over sizes and controls only. The position stays as moveWindow left it, and texts keeps
// what the controls show now.
void HeadlessBackend::relayoutWindow(const NativeWindow& native) {
    window.client = native.client;
    window.outer = native.outer;
    window.controls = native.controls;
    timeline.push_back("laid out again");
}

// Only records the end: window, texts and marks keep their last values and can still be read
// afterwards.
void HeadlessBackend::destroyWindow() {
    destroyed = true;
    timeline.push_back("destroyed");
}

void HeadlessBackend::setControlText(int control, std::string_view text, Selection selection) {
    texts[control] = text;
    selections[control] = selection;
}

// An empty reason removes the mark, so marks holds just the fields marked at the moment, while
// markCalls counts the clearing calls too.
void HeadlessBackend::markControl(int control, std::string_view reason) {
    ++markCalls;
    if (reason.empty()) {
        marks.erase(control);
    } else {
        marks[control] = reason;
    }
}

// Returns at once, so the dismissal must already be the next step in the script. In
// type("x").dismiss(), waitForInput has taken the typing step off before the key opens the dialog,
// which leaves Dismiss in front. Any other step stays queued, and the program goes on as if the
// dialog had been closed.
void HeadlessBackend::showMessage(const MessageDialog& dialog) {
    dialogs.push_back(dialog);
    timeline.push_back("dialog: " + dialog.caption);
    if (script_.empty() || script_.front().kind != Step::Kind::Dismiss) {
        scriptErrors.push_back("a dialog came up that the script does not dismiss: " +
                               dialog.caption);
        return;
    }
    script_.pop_front();
}

void HeadlessBackend::beep() {
    ++beeps;
    timeline.push_back("beep");
}

// There is one timer, so a new start replaces the pending one. At now 100, a start of 50 with a
// lateness of 5 is due at 155; only a held arrow moves the clock and lets it fire.
void HeadlessBackend::startTimer(int ms) { timerDue_ = now + ms + timerLateness; }

void HeadlessBackend::waitForInput(InputSink& sink) {
    if (script_.empty()) {
        // Ends the window rather than hanging a test whose script was too short.
        scriptErrors.push_back("the program waited for input after the script ended");
        sink.closeRequested();
        return;
    }
    // The step leaves the queue before it is played, because playing it can open a dialog, and
    // showMessage looks for Dismiss at the front.
    const Step step = std::move(script_.front());
    script_.pop_front();
    switch (step.kind) {
        case Step::Kind::Type:
            // The focus is read anew for each character, so if one key moves it, the rest of the
            // string goes to the newly focused control.
            for (const char32_t c : DecodeUtf8(step.characters)) {
                if (const auto press = TypedCharacter(c)) sink.keyPressed(focus, *press);
            }
            break;
        case Step::Kind::Compose:
            sink.textComposed(focus, step.characters);
            break;
        case Step::Kind::RequestValue:
            sink.valueRequested(step.control, step.characters);
            break;
        case Step::Kind::DoubleClick:
            sink.doubleClicked(step.control, step.index);
            break;
        case Step::Kind::Run:
            step.action();
            break;
        case Step::Kind::Press:
            sink.keyPressed(focus, step.key);
            break;
        case Step::Kind::Wheel:
            sink.wheelTurned(step.control, step.direction);
            break;
        case Step::Kind::Click: {
            // A number that matches no control counts as a field.
            bool isButton = false;
            for (const NativeControl& c : window.controls) {
                if (c.number == step.control) isButton = c.kind == ControlKind::Button;
            }
            if (isButton) {
                sink.buttonPressed(step.control);
            } else {
                // The caret position is the text's length in bytes, leading spaces included.
                sink.caretPlaced(step.control, static_cast<int>(texts[step.control].size()));
            }
            break;
        }
        case Step::Kind::HoldArrow: {
            const int release = now + step.milliseconds;
            sink.arrowPressed(step.control, step.direction);
            // A timer due exactly at the release still fires. With a press at 0 that starts 500,
            // restarts of 100 and a hold of 700, it fires at 500, 600 and 700.
            while (timerDue_ >= 0 && timerDue_ <= release) {
                now = timerDue_;
                // Cleared before the call, since the sink may start the timer again from
                // timerElapsed; clearing it afterwards would lose that start. If it is not started
                // again, -1 ends the loop.
                timerDue_ = -1;
                sink.timerElapsed();
            }
            // The clock reaches the release time before the sink hears of it, so clockMs is right
            // inside arrowReleased.
            now = release;
            sink.arrowReleased();
            break;
        }
        case Step::Kind::Dismiss:
            // showMessage removes the Dismiss that answers it, so one that gets here had no dialog
            // to close.
            scriptErrors.push_back("dismiss without a dialog");
            break;
        case Step::Kind::Close:
            sink.closeRequested();
            break;
        case Step::Kind::Rescale:
            // Set before the sink is told, so that a measureFont call made in response returns the
            // new metrics.
            metrics = step.metrics;
            sink.scaleChanged();
            break;
        case Step::Kind::ChangeScreens:
            // Only workAreas changes; desktop still returns screen.
            screens = step.screens;
            sink.screensChanged();
            break;
    }
}

}  // namespace morvane
