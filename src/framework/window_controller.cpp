// The framework's default handling of a window's events.
#include "framework/window_controller.h"

#include <algorithm>

namespace morvane {

void WindowController::Run() {
    if (Initialise() == Outcome::GoOn) {
        window_.startLoop();
        while (window_.isOpen()) {
            event_ = window_.accept();
            // Only a close reaches the toolkit's own handling: the window edits no record, so
            // there is nothing to confirm.
            if (TakeEvent() == Outcome::GoOn && event_.kind == EventKind::CloseWindow)
                window_.close();
        }
    }
    // Runs also when Initialise answered something other than GoOn, so an override must cope with
    // a loop that never started.
    ShutDown();
}

Outcome WindowController::TakeEvent() {
    switch (event_.kind) {
        case EventKind::OpenWindow:
            window_.display();
            window_.select(FIRSTFIELD);
            return Outcome::GoOn;
        case EventKind::Accepted:
            return HandleAccepted();
        case EventKind::NewSelection:
        case EventKind::CloseWindow:
            return Outcome::GoOn;
    }
    return Outcome::GoOn;
}

Outcome WindowController::Initialise() {
    // Close buttons added before this call are lost, so they have to be added after it.
    BUTTONS.clear();
    RESPONSE = Response::None;
    // Lets ShutDown do its work again when the same controller is run a second time.
    shutDown_ = false;
    return Outcome::GoOn;
}

Outcome WindowController::HandleAccepted() {
    const auto button = std::find_if(BUTTONS.begin(), BUTTONS.end(), [&](const CloseButton& b) {
        return b.CONTROL == event_.control;
    });
    if (button == BUTTONS.end()) return Outcome::GoOn;
    RESPONSE = button->ACTION;
    // The window stays open here: the posted event comes back through TakeEvent, which answers
    // GoOn for it, and Run then closes the window with RESPONSE already set.
    window_.post(EventKind::CloseWindow);
    return Outcome::Skip;
}

Outcome WindowController::ShutDown() {
    if (shutDown_) return Outcome::AlreadyRun;
    shutDown_ = true;
    BUTTONS.clear();
    return Outcome::GoOn;
}

void WindowController::AddCloseButton(int control, Response response) {
    // If a control is added twice, HandleAccepted takes the response of the first entry.
    BUTTONS.push_back({control, response});
}

}  // namespace morvane
