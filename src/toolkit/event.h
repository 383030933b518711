// The events of a window's queue.
#pragma once

namespace morvane {

enum class EventKind { OpenWindow, Accepted, NewSelection, CloseWindow };

struct Event {
    EventKind kind = EventKind::OpenWindow;
    int control = 0;  // the control the event is for; 0 for the window itself
    bool operator==(const Event&) const = default;
};

}  // namespace morvane
