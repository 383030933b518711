// The application framework's per-window controller: runs a window from Initialise to ShutDown.
#pragma once

#include <vector>

#include "framework/error_reporter.h"
#include "toolkit/event.h"
#include "toolkit/runtime_window.h"

namespace morvane {

// What an operation answers: whether the toolkit's own handling of the current event goes on.
enum class Outcome { GoOn, Skip, AlreadyRun };

enum class Response { None, Cancelled };

class WindowController {
public:
    struct CloseButton {
        int CONTROL = 0;
        Response ACTION = Response::None;
    };

    explicit WindowController(RuntimeWindow& window) : window_(window) {}
    virtual ~WindowController() = default;

    // Initialise; the event loop until the window closes, when Initialise went well; ShutDown.
    void Run();

    virtual Outcome Initialise();
    // For a close button: records its response and posts CloseWindow, and answers Skip.
    virtual Outcome HandleAccepted();
    // Releases the lists; a second call answers AlreadyRun.
    virtual Outcome ShutDown();

    void AddCloseButton(int control, Response response);

    int FIRSTFIELD = 0;
    ErrorReporter* ERRORS = nullptr;
    std::vector<CloseButton> BUTTONS;
    Response RESPONSE = Response::None;

protected:
    RuntimeWindow& window() { return window_; }
    const Event& currentEvent() const { return event_; }

private:
    Outcome TakeEvent();

    RuntimeWindow& window_;
    Event event_;
    bool shutDown_ = false;
};

}  // namespace morvane
