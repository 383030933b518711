// The runtime window: routes native input to the control models and turns it into queued events.
#include "toolkit/runtime_window.h"

#include <algorithm>
#include <string>
#include <utility>

namespace morvane {

// The backend and the declaration are kept by reference, and each control points at its entry in
// the declaration, so both must outlive the window.
RuntimeWindow::RuntimeWindow(Backend& backend, const WindowDeclaration& declaration,
                             std::span<std::int32_t* const> bound)
    : backend_(backend), declaration_(declaration) {
    std::size_t nextBound = 0;
    for (const ControlDeclaration& decl : declaration.controls) {
        Control control{&decl, nullptr};
        // Only a control with a model factory uses up a bound variable, so the order of `bound`
        // follows those controls alone. When the variables run out, the remaining controls stay
        // without a model and are treated like plain text.
        if (decl.model && nextBound < bound.size()) control.model = decl.model(*bound[nextBound++]);
        controls_.push_back(std::move(control));
    }
}

RuntimeWindow::~RuntimeWindow() {
    if (open_) close();
}

void RuntimeWindow::open() {
    NativeWindow window = layOut();
    // layOut() has just set outer_, which the centring needs; the two lines cannot change places.
    window.position = CentredPosition(outer_, backend_.desktop());
    backend_.createWindow(window);
    open_ = true;
    // The marks come with the values, when the fields first show them.
    marks_.clear();
    // With no judged values left, the first field shown after opening is judged even if its value
    // is the same as before.
    judgedValues_.clear();
    workAreas_ = backend_.workAreas();
    post(EventKind::OpenWindow);
}

// Before the window is open the judge is only remembered; showText() then asks it when the fields
// are first shown.
void RuntimeWindow::judgeMarks(MarkJudge judge) {
    markJudge_ = judge;
    if (open_) this->judge(true);
}

namespace {

// Gives an empty reason for a control without a mark. The result refers into `marks` or to the
// static string, so it must not be used after that vector changes.
const std::string& ReasonFor(const std::vector<ControlMark>& marks, int control) {
    static const std::string none;
    for (const ControlMark& mark : marks) {
        if (mark.control == control) return mark.reason;
    }
    return none;
}

// The text that a paste of a requested value reads, in place of the system clipboard.
class RequestedValue : public Clipboard {
public:
    explicit RequestedValue(std::string_view value) : value_(value) {}
    // The cut keeps a requested value within the same limit as other text that arrives whole.
    std::string clipboardText() override { return value_.substr(0, kClipboardTextLimit); }
    void setClipboardText(std::string_view) override {}

private:
    std::string value_;
};

}  // namespace

// showText() calls this after every change of text or selection, so unless `always` is set it
// returns early when no shown value differs from the last judged ones.
void RuntimeWindow::judge(bool always) {
    if (!markJudge_ || !open_) return;
    std::vector<std::int32_t> shown;
    for (const Control& control : controls_) {
        if (control.model) shown.push_back(control.model->shownValue());
    }
    if (!always && shown == judgedValues_) return;
    judgedValues_ = std::move(shown);
    std::vector<ControlMark> marks = markJudge_({judgedValues_, workAreas_, metrics_});
    for (const Control& control : controls_) {
        const int number = control.declaration->number;
        const std::string& reason = ReasonFor(marks, number);
        // Comparing reasons covers new, changed and vanished marks alike: a vanished one is sent
        // as an empty reason. marks_ is replaced only after the loop, because the old reasons are
        // needed here.
        if (reason != ReasonFor(marks_, number)) backend_.markControl(number, reason);
    }
    marks_ = std::move(marks);
}

// Used both for opening and for a change of scale. It refreshes metrics_, layout_ and outer_ in
// that order, as each step builds on the one before. The position is left at its default; open()
// fills it in.
NativeWindow RuntimeWindow::layOut() {
    metrics_ = backend_.measureFont(declaration_.font);
    layout_ = ComputeLayout(declaration_, metrics_,
                            [this](std::string_view text) { return backend_.textWidth(text); });
    NativeWindow window{
        std::string(declaration_.caption), declaration_.font, {}, {}, layout_.client, {}};
    outer_ = backend_.outerSize(layout_.client);
    window.outer = outer_;
    const ControlDeclaration* lastPrompt = nullptr;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const ControlDeclaration& decl = *controls_[i].declaration;
        // The last prompt stays in force over other kinds of control, so two spin boxes in a row
        // are both named by the prompt before them.
        if (decl.kind == ControlKind::Prompt) lastPrompt = &decl;
        // A field is named by the prompt before it, so that a screen reader can say what it holds.
        const bool named = decl.kind == ControlKind::SpinBox && lastPrompt;
        const std::string_view name = named ? lastPrompt->text : decl.text;
        // Taking the model's text, not the bound value, keeps an edit in progress when the window
        // is laid out again.
        const std::string text =
            controls_[i].model ? controls_[i].model->text() : std::string(decl.text);
        window.controls.push_back({decl.number, decl.kind, layout_.controls[i], decl.justify, text,
                                   std::string(name), named ? lastPrompt->number : 0});
    }
    return window;
}

void RuntimeWindow::startLoop() {
    // The fields get their texts while the window is still hidden, so it appears already filled.
    display();
    const Size shownOuter = backend_.showWindow();
    shown_ = true;
    // A front-end that learns the frame only once the window is mapped moves it once to the centre.
    if (shownOuter != outer_) {
        outer_ = shownOuter;
        backend_.moveWindow(CentredPosition(outer_, backend_.desktop()));
    }
}

// Native input comes back through the private InputSink methods during the wait, and those post
// the events. Input such as a caret movement may post none, hence the loop.
Event RuntimeWindow::accept() {
    while (queue_.empty()) backend_.waitForInput(*this);
    const Event event = queue_.front();
    queue_.pop_front();
    return event;
}

void RuntimeWindow::post(EventKind kind, int control) { queue_.push_back({kind, control}); }

// An unknown number is ignored. A prompt passes the focus on to the next control that takes it.
void RuntimeWindow::select(int control) {
    const Control* target = find(control);
    if (!target) return;
    moveFocus(target->declaration->takesFocus() ? control : nextTabStop(control, +1),
              FocusReason::Program);
}

void RuntimeWindow::display() {
    for (Control& control : controls_) {
        if (!control.model) continue;
        // An unsaved edit is dropped here, also in the focused field.
        control.model->redisplay();
        showText(control);
    }
}

void RuntimeWindow::close() {
    // The timer and the held arrow go first, so that no repeat is left to step a control of a
    // destroyed window.
    backend_.stopTimer();
    heldArrow_.reset();
    backend_.destroyWindow();
    open_ = false;
    shown_ = false;
}

void RuntimeWindow::message(std::string_view caption, std::string_view text, StockIcon icon) {
    // 200 dialog units follow the window font: with an average width of 8 the text wraps at 200 *
    // 16 / 8 = 400 pixels.
    const int wrapWidth = DialogUnits(metrics_).x(200);
    backend_.showMessage(
        {std::string(caption), std::string(text), icon, wrapWidth, dialogReference()});
}

ScreenRect RuntimeWindow::dialogReference() {
    // Before startLoop() has shown the window the message refers to the desktop instead of the
    // hidden frame.
    return shown_ ? backend_.windowFrame() : backend_.desktop();
}

RuntimeWindow::Control* RuntimeWindow::find(int control) {
    const auto it = std::find_if(controls_.begin(), controls_.end(), [&](const Control& c) {
        return c.declaration->number == control;
    });
    return it == controls_.end() ? nullptr : &*it;
}

int RuntimeWindow::nextTabStop(int control, int direction) const {
    const int count = static_cast<int>(controls_.size());
    int index = 0;
    while (index < count && controls_[index].declaration->number != control) ++index;
    // An unknown number, as when nothing has the focus yet, starts just outside the list: the
    // first step forward then lands on index 0, the first step back on the last control.
    if (index == count) index = direction > 0 ? count - 1 : 0;
    for (int n = 1; n <= count; ++n) {
        // The added count corrects the negative remainder of C++: from index 0 of 5, a step back
        // gives -1, then 4. The last round returns to the start itself, so a sole tab stop is
        // found again.
        const int candidate = ((index + direction * n) % count + count) % count;
        if (controls_[candidate].declaration->takesFocus())
            return controls_[candidate].declaration->number;
    }
    return control;
}

// The old field is left, and its Accepted event queued, before the new one is entered. Events of
// the new field therefore always follow the store of the old one. Moving to the focused control
// does nothing, which keeps its edit and selection.
void RuntimeWindow::moveFocus(int control, FocusReason reason) {
    if (control == focused_) return;
    // A part of a notch belongs to the field it was turned over and must not count after the focus
    // goes elsewhere.
    if (control != wheelControl_) wheelDelta_ = 0;
    if (Control* old = find(focused_); old && old->model) {
        const bool stored = old->model->leave();
        showText(*old);
        if (stored) post(EventKind::Accepted, focused_);
    }
    focused_ = control;
    if (Control* now = find(control); now && now->model) {
        now->model->enter();
        showText(*now);
    }
    backend_.setFocus(control, reason);
}

// The control must have a model; callers check that first.
void RuntimeWindow::showText(const Control& control) {
    backend_.setControlText(control.declaration->number, control.model->text(),
                            control.model->selection());
    judge(false);
}

void RuntimeWindow::stepControl(int control, int direction, FocusReason reason) {
    Control* target = find(control);
    if (!target || !target->model) return;
    // Focusing first stores the edit of the field being left, so that its event comes before those
    // of this step.
    moveFocus(control, reason);
    const StepOutcome outcome = target->model->step(direction);
    showText(*target);
    // An edit stored by the step is reported before the change of value; a step that changes
    // nothing posts no NewSelection.
    if (outcome.stored) post(EventKind::Accepted, control);
    if (outcome.stepped) post(EventKind::NewSelection, control);
}

void RuntimeWindow::keyPressed(int control, const KeyPress& press) {
    switch (press.key) {
        case Key::Escape:
            // Only an event is queued: the window stays open, and the edit unstored, until the
            // program acts on it.
            post(EventKind::CloseWindow);
            return;
        case Key::Tab:
        case Key::BackTab:
            // Tab moves on from the focused control, not from the one that the key was reported
            // for.
            moveFocus(nextTabStop(focused_, press.key == Key::Tab ? +1 : -1),
                      FocusReason::Keyboard);
            return;
        default:
            break;
    }
    Control* target = find(control);
    if (!target) return;
    if (target->declaration->kind == ControlKind::Button) {
        if (PressesButton(press)) buttonPressed(control);
        return;
    }
    if (!target->model) return;
    // Up and Down are taken before the model sees them, with any modifier held.
    if (press.key == Key::Up || press.key == Key::Down) {
        stepControl(control, press.key == Key::Up ? +1 : -1, FocusReason::Keyboard);
        return;
    }
    // The backend serves as the clipboard here. A refused key changed nothing, so it only beeps
    // and the text is not sent again.
    switch (target->model->key(press, backend_)) {
        case KeyOutcome::Taken:
            showText(*target);
            break;
        case KeyOutcome::Refused:
            backend_.beep();
            break;
        case KeyOutcome::NotForText:
            break;
    }
}

void RuntimeWindow::textComposed(int control, std::string_view text) {
    // No field holds more than a few characters: a flood of composed text is not read to its end.
    for (const char32_t character : DecodeUtf8(text.substr(0, kClipboardTextLimit))) {
        if (const auto press = TypedCharacter(character)) keyPressed(control, *press);
    }
}

int RuntimeWindow::focusAt(Control& control, int index) {
    // The focused field already shows its edit form, so the index holds as it is.
    if (control.declaration->number == focused_) return index;
    const int before = static_cast<int>(control.model->text().size());
    moveFocus(control.declaration->number, FocusReason::Pointer);
    // Focusing turns the shown text into the edit form: a right-justified text grows on the left,
    // so an index counted from the right keeps its character.
    if (control.declaration->justify == Justify::Left) return index;
    // If the text grows from 4 to 6 characters, index 3 becomes 5, still one from the end.
    return index + static_cast<int>(control.model->text().size()) - before;
}

void RuntimeWindow::caretPlaced(int control, int index) {
    Control* target = find(control);
    if (!target || !target->model) return;
    // The anchor is kept for selectionDragged(), which changes only the caret end. Placing it also
    // replaces the selection of the whole text that entering the field made.
    dragAnchor_ = focusAt(*target, index);
    target->model->place({dragAnchor_, dragAnchor_});
    showText(*target);
}

void RuntimeWindow::selectionDragged(int control, int index) {
    Control* target = find(control);
    // dragAnchor_ is an index into the text of the field that was clicked, so a drag over a field
    // without the focus is ignored.
    if (!target || !target->model || control != focused_) return;
    target->model->place({dragAnchor_, index});
    showText(*target);
}

void RuntimeWindow::doubleClicked(int control, int index) {
    Control* target = find(control);
    if (!target || !target->model) return;
    target->model->selectWordAt(focusAt(*target, index));
    showText(*target);
}

// The value goes in as Ctrl+A and Ctrl+V from a clipboard of its own, so the field applies the
// same rules as to a user's paste and the system clipboard stays untouched.
void RuntimeWindow::valueRequested(int control, std::string_view value) {
    Control* target = find(control);
    if (!target || !target->model) return;
    moveFocus(control, FocusReason::Program);
    RequestedValue clipboard(value);
    target->model->key({Key::Character, U'a', kControl}, clipboard);
    const KeyOutcome outcome = target->model->key({Key::Character, U'v', kControl}, clipboard);
    showText(*target);
    if (outcome == KeyOutcome::Refused) backend_.beep();
}

void RuntimeWindow::arrowPressed(int control, int direction) {
    stepControl(control, direction, FocusReason::Pointer);
    // The press time is taken after the first step, so the delay before repeating does not include
    // the time that step took.
    heldArrow_ = Held{control, direction, backend_.clockMs(), 0};
    scheduleRepeat();
}

void RuntimeWindow::arrowReleased() {
    heldArrow_.reset();
    backend_.stopTimer();
}

// Needs a held arrow. For a press at 1000 ms the repeats are due at 1200, 1250 and 1300; a tick
// handled at 1230 leaves a wait of only 20 ms. When the due time has passed, the wait is 0.
void RuntimeWindow::scheduleRepeat() {
    const std::int64_t due = heldArrow_->pressedAt + kFirstRepeatMs +
                             std::int64_t{kRepeatIntervalMs} * heldArrow_->repeats;
    const std::int64_t wait = std::max<std::int64_t>(0, due - backend_.clockMs());
    backend_.startTimer(static_cast<int>(wait));
}

void RuntimeWindow::timerElapsed() {
    // A tick that arrives after the release finds no held arrow and is dropped.
    if (!heldArrow_) return;
    stepControl(heldArrow_->control, heldArrow_->direction, FocusReason::Pointer);
    ++heldArrow_->repeats;
    scheduleRepeat();
}

// One step a whole notch, as Up and Down step; a wheel that turns in finer steps adds them up. The
// field turned over takes the focus at once, so that a part of a notch is forgotten once the focus
// moves on.
void RuntimeWindow::wheelTurned(int control, int delta) {
    constexpr int kNotch = 120;
    Control* target = find(control);
    if (!target || !target->model || delta == 0) return;
    moveFocus(control, FocusReason::Pointer);
    // Far more than one turn gives: a flood of wheel events does not step on without end.
    delta = std::clamp(delta, -16 * kNotch, 16 * kNotch);
    // Turning back discards the part left over: 80 and 80 give one step with 40 left, and -50 then
    // counts from 0, not from 40.
    if (control != wheelControl_ || (wheelDelta_ > 0) != (delta > 0)) wheelDelta_ = 0;
    wheelControl_ = control;
    wheelDelta_ += delta;
    while (wheelDelta_ >= kNotch || wheelDelta_ <= -kNotch) {
        const int direction = wheelDelta_ > 0 ? +1 : -1;
        // Taking off one notch moves the sum towards 0, so the loop ends with less than a notch
        // left, in the same direction.
        wheelDelta_ -= direction * kNotch;
        stepControl(control, direction, FocusReason::Pointer);
    }
}

// A click on a button, or the space bar or Enter on the button that has the focus already.
void RuntimeWindow::buttonPressed(int control) {
    // The focus moves first, so that a changed field is stored and its Accepted event comes before
    // the button's.
    moveFocus(control, FocusReason::Pointer);
    post(EventKind::Accepted, control);
}

void RuntimeWindow::closeRequested() { post(EventKind::CloseWindow); }

void RuntimeWindow::scaleChanged() {
    if (!open_) return;
    backend_.relayoutWindow(layOut());
    // The shown values are the same, but the judge also receives the font metrics, which have just
    // changed.
    judge(true);
}

void RuntimeWindow::screensChanged() {
    if (!open_) return;
    workAreas_ = backend_.workAreas();
    // Judged regardless of the values, since the new work areas alone can change a mark.
    judge(true);
}

}  // namespace morvane
