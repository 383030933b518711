// Main and its controller: the position window from building to disposal.
#include "ui/position_procedure.h"

#include <array>

#include "framework/window_controller.h"
#include "store/position_store.h"
#include "ui/position_messages.h"
#include "ui/position_window.h"
#include "ui/toolbox_visibility.h"

namespace morvane {
namespace {

namespace message = position_message;

// Runs the position window from opening to shutdown. Main keeps the four values in one local
// struct, binds the window to their addresses and gives the controller the same struct, so the
// store reads into and writes from the variables the fields edit. The controller wraps its base
// class's steps, calling each base step and acting on its outcome or on the current event. A
// failed read and a successful save both end by posting CloseWindow.
class PositionController : public WindowController {
public:
    PositionController(RuntimeWindow& window, ToolboxPosition& position, ErrorReporter& errors)
        : WindowController(window), position_(position), errors_(errors) {}

    Outcome Initialise() override {
        // Entered ahead of the base step, so the name is on record even when that step ends the
        // start early.
        errors_.EnterProcedure("Main");
        const Outcome outcome = WindowController::Initialise();
        if (outcome != Outcome::GoOn) return outcome;
        FIRSTFIELD = position_control::kPanel;
        ERRORS = &errors_;
        AddCloseButton(position_control::kCancel, Response::Cancelled);
        window().open();
        if (!PositionStore::Read(position_)) {
            window().message(message::kNoValuesCaption, message::kNoValuesText, StockIcon::Hand);
            window().post(EventKind::CloseWindow);
        }
        return outcome;
    }

    Outcome HandleAccepted() override {
        const Outcome outcome = WindowController::HandleAccepted();
        // Other accepted controls get the base handling alone; a failed write does not alter the
        // returned outcome.
        if (currentEvent().control == position_control::kSave) {
            const WriteResult written = PositionStore::Write(position_);
            if (written) {
                window().message(message::kWrittenCaption, message::kWrittenText,
                                 StockIcon::Exclamation);
                window().post(EventKind::CloseWindow);
            } else {
                // The window stays open with the user's values, so that Save can be tried again.
                window().message(message::kNotWrittenCaption,
                                 message::NotWrittenText(written.reason), StockIcon::Hand);
            }
        }
        return outcome;
    }

    Outcome ShutDown() override {
        const Outcome outcome = WindowController::ShutDown();
        // A repeated call stops here, so one EnterProcedure is not answered by two LeaveProcedure
        // calls.
        if (outcome == Outcome::AlreadyRun) return outcome;
        errors_.LeaveProcedure();
        return outcome;
    }

private:
    ToolboxPosition& position_;
    ErrorReporter& errors_;
};

}  // namespace

void Main(Backend& backend, ErrorReporter& errors) {
    ToolboxPosition position{};
    // ToolboxMarks reads the shown values by index in this same order; reordering them would put
    // marks on the wrong fields.
    const std::array<std::int32_t*, 4> bound{&position.xpos, &position.ypos, &position.width,
                                             &position.height};
    RuntimeWindow window(backend, kPositionWindow, bound);
    window.judgeMarks(&ToolboxMarks);
    {
        // The inner block destroys the controller before the window and the values it refers to.
        PositionController controller(window, position, errors);
        controller.Run();
    }
}

}  // namespace morvane
