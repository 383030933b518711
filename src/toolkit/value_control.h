// The editing model of a control bound to a value: its text, its keys, when it stores.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/clipboard.h"
#include "toolkit/input.h"

namespace morvane {

enum class KeyOutcome {
    Taken,      // the text may have changed
    Refused,    // the system beep sounds; nothing changed
    NotForText  // neither taken nor refused (Enter and the like)
};

struct StepOutcome {
    bool stored = false;   // an unsaved edit was stored first
    bool stepped = false;  // the bound value changed
};

class ValueControl {
public:
    virtual ~ValueControl() = default;

    virtual const std::string& text() const = 0;
    virtual Selection selection() const = 0;
    // The value that the text stands for now: an edit not yet stored, else the bound value.
    virtual std::int32_t shownValue() const = 0;

    // Shows the bound value again; an unsaved edit is dropped.
    virtual void redisplay() = 0;
    // The focus arrives: the text is edited from now on, all of it selected.
    virtual void enter() = 0;
    // The focus leaves: a changed text is stored into the bound value; true when it was.
    virtual bool leave() = 0;
    virtual KeyOutcome key(const KeyPress& press, Clipboard& clipboard) = 0;
    // Steps the bound value by `delta`, storing an unsaved edit first.
    virtual StepOutcome step(int delta) = 0;
    // The user placed the caret or selected text with the mouse.
    virtual void place(Selection selection) = 0;
    // What a double-click at the character index selects.
    virtual void selectWordAt(int index) = 0;
};

}  // namespace morvane
