// The seam between the windowing model and a real windowing system, in both directions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/clipboard.h"
#include "toolkit/declaration.h"
#include "toolkit/geometry.h"
#include "toolkit/input.h"

namespace morvane {

enum class StockIcon { Hand, Exclamation };

struct MessageDialog {
    std::string caption;
    std::string text;
    StockIcon icon = StockIcon::Hand;
    int wrapWidth = 0;  // pixels
};

struct NativeControl {
    int number = 0;
    ControlKind kind = ControlKind::Panel;
    Rect rect;  // client pixels
    std::string text;
    std::string accessibleName;
};

struct NativeWindow {
    std::string caption;
    FontDeclaration font;
    Point position;  // of the outer frame, on the screen
    Size outer;
    Size client;
    std::vector<NativeControl> controls;
};

// Native input, reported by the backend while the core waits for it.
class InputSink {
public:
    virtual ~InputSink() = default;
    virtual void keyPressed(int control, const KeyPress& press) = 0;
    virtual void caretPlaced(int control, Selection selection) = 0;
    virtual void arrowPressed(int control, int direction) = 0;
    virtual void arrowReleased() = 0;
    virtual void buttonPressed(int control) = 0;
    virtual void closeRequested() = 0;
    virtual void timerElapsed() = 0;
};

class Backend : public Clipboard {
public:
    virtual FontMetrics measureFont(const FontDeclaration& font) = 0;
    virtual int textWidth(std::string_view text) = 0;  // in the font last measured
    virtual ScreenRect desktop() = 0;
    virtual Size outerSize(Size client) = 0;

    virtual void createWindow(const NativeWindow& window) = 0;  // hidden
    virtual void showWindow() = 0;
    virtual void destroyWindow() = 0;
    virtual void setControlText(int control, std::string_view text, Selection selection) = 0;
    virtual void setFocus(int control) = 0;
    // Modal: returns when the person has dismissed the dialog.
    virtual void showMessage(const MessageDialog& dialog) = 0;
    virtual void beep() = 0;
    // One timerElapsed after `ms`; a new start replaces a pending one.
    virtual void startTimer(int ms) = 0;
    virtual void stopTimer() = 0;
    // Waits for native input and reports what came; the core calls it again until it has an event.
    virtual void waitForInput(InputSink& sink) = 0;
};

}  // namespace morvane
