// The seam between the windowing model and a real windowing system, in both directions.
//
// Implementations: HeadlessBackend (src/platform/headless, scripted input for tests), QtBackend
// (src/platform/qt, Qt 6 Widgets on Linux) and Win32Backend (src/platform/win32).
//
// The protocol, which every implementation keeps and the core relies on:
//
// Call order. The core calls, for one window:
//   1. measureFont, then textWidth for each text it lays out, desktop and outerSize;
//   2. createWindow once: the window and every control exist from now on, hidden;
//   3. any number of setControlText, markControl, setFocus, showMessage, startTimer, stopTimer,
//      clockMs and workAreas, and after showWindow also windowFrame;
//   4. showWindow once, then moveWindow at most once when the outer size it reported differs from
//      the one that outerSize gave;
//   5. waitForInput again and again, with more calls of step 3 between them, and after a
//      scaleChanged the layout's calls again: measureFont, textWidth, outerSize, then
//      relayoutWindow with the new rectangles;
//   6. destroyWindow once, last. destroyWindow on no window does nothing.
// A control number is always one of the NativeWindow's controls.
//
// Screens. workAreas gives each monitor's work area as the IDE whose toolbox the program edits
// sees it: on Windows as a program that is not DPI-aware sees it (queried under that DPI context
// where the system has one), on Linux in the X screen's device pixels, which Wine uses for its
// windows. It may be asked at any time and may be empty where the system reports no monitor. When
// a monitor comes or goes or a work area changes, the front-end reports screensChanged, and the
// core asks again.
//
// Marks. markControl puts a mark on a field, or with an empty reason takes it off: the field draws
// its digits in a warning colour of at least 4.5:1 contrast against its background and gives the
// reason as its tool tip and its accessible description. Nothing else changes: no beep, no text,
// no other control. A mark stays through setControlText, setFocus and relayoutWindow until the
// core takes it off; the core decides which field is marked and why.
//
// Re-entrancy. The InputSink is called only from inside waitForInput, on the core's thread, never
// from inside any other call, and never again before the sink's call has returned. The sink may
// call back into the backend (setControlText, setFocus, beep, startTimer, stopTimer, the
// clipboard, and from scaleChanged the layout's calls of step 5), but never waitForInput.
// showMessage runs the dialog's own modal loop: while it is up nothing of the window is reported
// (its input, its close request and its timer wait or are dropped; a scaleChanged waits for the
// next waitForInput), and showMessage returns only when the person has dismissed the dialog. A
// front-end whose toolkit scales by itself (Qt) never reports scaleChanged.
//
// Focus. The core owns the focus: it decides which control has it, moves it on Tab, on a click and
// on an arrow, and tells the backend through setFocus, saying how it moved, so that a front-end
// shows the focus as its platform does after a key or after a click. A front-end never moves the
// focus by itself (no native tab stops, no focus on click) and reports keys for the control that
// the core focused.
//
// What a front-end never decides: what a key or character means (it reports keys and passes
// characters through TypedCharacter), what a click, drag or double-click selects (it maps the
// pointer to a character index and reports it; assistive technology's caret and selection too, and
// a value that it sets as valueRequested), what composed or dropped text does (it reports
// composed text whole through textComposed and refuses drops), the text and selection shown (it
// shows what setControlText gives), where a control, an arrow, a text or a dialog goes (it places
// the rectangles of NativeControl and centres a dialog with CentredPosition on
// MessageDialog::over), when to beep, how the window is laid out at another pixel density (it
// reports scaleChanged and measures the font at the new density; the core gives the new
// rectangles), which field is marked and why (it draws what markControl gives), and whether the
// window closes (a close request from the window manager is reported as closeRequested; the window
// goes only on destroyWindow).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/clipboard.h"
#include "toolkit/declaration.h"
#include "toolkit/geometry.h"
#include "toolkit/input.h"

namespace morvane {

enum class StockIcon { Hand, Exclamation };

// What moved the focus: a key (Tab), the pointer, or the program itself (the first focus).
enum class FocusReason { Program, Keyboard, Pointer };

struct MessageDialog {
    std::string caption;
    std::string text;
    StockIcon icon = StockIcon::Hand;
    int wrapWidth = 0;  // pixels
    // The rectangle the dialog is centred on with CentredPosition: the window's outer rectangle
    // while it is shown, else the desktop.
    ScreenRect over;
};

struct NativeControl {
    int number = 0;
    ControlKind kind = ControlKind::Panel;
    ControlLayout layout;  // client pixels
    Justify justify = Justify::Left;
    std::string text;
    std::string accessibleName;
    int label = 0;  // a field's: the number of the prompt that names it, 0 for none
};

struct NativeWindow {
    std::string caption;
    FontDeclaration font;
    Point position;  // of the outer frame, on the screen
    Size outer;
    Size client;
    std::vector<NativeControl> controls;
};

// Native input, reported by the backend while the core waits for it. Indices count characters of
// the text that the core last gave the control.
class InputSink {
public:
    virtual ~InputSink() = default;
    virtual void keyPressed(int control, const KeyPress& press) = 0;
    // Text that arrives whole, such as an input method's commit.
    virtual void textComposed(int control, std::string_view text) = 0;
    virtual void caretPlaced(int control, int index) = 0;  // a click
    // A drag, from where the click placed the caret to the index.
    virtual void selectionDragged(int control, int index) = 0;
    virtual void doubleClicked(int control, int index) = 0;
    // Assistive technology sets a field's value, as text: the core takes it as the person's paste
    // over the whole number, so that a value the field refuses beeps and changes nothing.
    virtual void valueRequested(int control, std::string_view value) = 0;
    virtual void arrowPressed(int control, int direction) = 0;  // +1 the upper arrow, -1 the lower
    virtual void arrowReleased() = 0;
    // The wheel turned over a field, in the units that both Qt and Win32 give: 120 a notch, more
    // than 0 away from the person.
    virtual void wheelTurned(int control, int delta) = 0;
    virtual void buttonPressed(int control) = 0;
    virtual void closeRequested() = 0;
    virtual void timerElapsed() = 0;
    // The window now shows at another pixel density, such as on a monitor of another scale: the
    // font measures differently there, so the core lays the window out again.
    virtual void scaleChanged() = 0;
    // A monitor came or went, or a work area changed: the core asks for the work areas again.
    virtual void screensChanged() = 0;
};

class Backend : public Clipboard {
public:
    virtual FontMetrics measureFont(const FontDeclaration& font) = 0;
    virtual int textWidth(std::string_view text) = 0;  // in the font last measured
    virtual ScreenRect desktop() = 0;
    // Today's monitors' work areas, in the coordinates of the IDE's windows (see Screens above).
    virtual std::vector<ScreenRect> workAreas() = 0;
    // The outer size of a window with this client size, as well as it is known before it is shown.
    virtual Size outerSize(Size client) = 0;

    virtual void createWindow(const NativeWindow& window) = 0;  // hidden
    // Shows the window and returns its outer size as it now is on the screen, frame included.
    virtual Size showWindow() = 0;
    virtual void moveWindow(Point position) = 0;  // of the outer frame, on the screen
    // After a scaleChanged: the window takes the new client size, every control its new rectangles
    // and the font last measured; its caption, texts, focus and top-left corner stay.
    virtual void relayoutWindow(const NativeWindow& window) = 0;
    // Where the shown window is now, frame included: the person may have moved it.
    virtual ScreenRect windowFrame() = 0;
    virtual void destroyWindow() = 0;
    virtual void setControlText(int control, std::string_view text, Selection selection) = 0;
    // Marks a field with the reason, or takes its mark off when the reason is empty.
    virtual void markControl(int control, std::string_view reason) = 0;
    virtual void setFocus(int control, FocusReason reason) = 0;
    // Modal: returns when the person has dismissed the dialog.
    virtual void showMessage(const MessageDialog& dialog) = 0;
    virtual void beep() = 0;
    // One timerElapsed after `ms`; a new start replaces a pending one.
    virtual void startTimer(int ms) = 0;
    // Milliseconds of a steady clock, for timing the repeats of a held arrow.
    virtual std::int64_t clockMs() = 0;
    virtual void stopTimer() = 0;
    // Waits for native input and reports what came; the core calls it again until it has an event.
    virtual void waitForInput(InputSink& sink) = 0;
};

}  // namespace morvane
