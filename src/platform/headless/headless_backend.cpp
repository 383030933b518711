// The headless backend: plays the script into the window and records what would be on the screen.
#include "platform/headless/headless_backend.h"

namespace morvane {

HeadlessBackend& HeadlessBackend::type(std::string_view characters) {
    script_.push_back({.kind = Step::Kind::Type, .characters = std::string(characters)});
    return *this;
}

HeadlessBackend& HeadlessBackend::press(Key key) {
    script_.push_back({.kind = Step::Kind::Press, .key = key});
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

std::string HeadlessBackend::shownText(int control) const {
    const auto it = texts.find(control);
    if (it == texts.end()) return {};
    const std::string& text = it->second;
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

FontMetrics HeadlessBackend::measureFont(const FontDeclaration&) { return metrics; }

int HeadlessBackend::textWidth(std::string_view text) {
    return static_cast<int>(text.size()) * charWidth;
}

Size HeadlessBackend::outerSize(Size client) {
    return {client.width + frame.width, client.height + frame.height};
}

void HeadlessBackend::createWindow(const NativeWindow& native) {
    window = native;
    for (const NativeControl& control : native.controls) texts[control.number] = control.text;
    timeline.push_back("created hidden");
}

void HeadlessBackend::showWindow() {
    shown = true;
    timeline.push_back("shown");
}

void HeadlessBackend::destroyWindow() {
    destroyed = true;
    timeline.push_back("destroyed");
}

void HeadlessBackend::setControlText(int control, std::string_view text, Selection selection) {
    texts[control] = text;
    selections[control] = selection;
}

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

void HeadlessBackend::startTimer(int ms) { timerDue_ = now + ms; }

void HeadlessBackend::waitForInput(InputSink& sink) {
    if (script_.empty()) {
        // Ends the window rather than hanging a test whose script was too short.
        scriptErrors.push_back("the program waited for input after the script ended");
        sink.closeRequested();
        return;
    }
    const Step step = script_.front();
    script_.pop_front();
    switch (step.kind) {
        case Step::Kind::Type:
            for (char c : step.characters) sink.keyPressed(focus, {Key::Character, c});
            break;
        case Step::Kind::Press:
            sink.keyPressed(focus, {step.key});
            break;
        case Step::Kind::Click: {
            bool isButton = false;
            for (const NativeControl& c : window.controls) {
                if (c.number == step.control) isButton = c.kind == ControlKind::Button;
            }
            if (isButton) {
                sink.buttonPressed(step.control);
            } else {
                const int end = static_cast<int>(texts[step.control].size());
                sink.caretPlaced(step.control, {end, end});
            }
            break;
        }
        case Step::Kind::HoldArrow: {
            const int release = now + step.milliseconds;
            sink.arrowPressed(step.control, step.direction);
            while (timerDue_ >= 0 && timerDue_ <= release) {
                now = timerDue_;
                timerDue_ = -1;
                sink.timerElapsed();
            }
            now = release;
            sink.arrowReleased();
            break;
        }
        case Step::Kind::Dismiss:
            scriptErrors.push_back("dismiss without a dialog");
            break;
        case Step::Kind::Close:
            sink.closeRequested();
            break;
    }
}

}  // namespace morvane
