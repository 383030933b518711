// The runtime window's queue: which events a person's actions raise, and in which order.
#include "toolkit/runtime_window.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "ui/position_window.h"

namespace morvane {
namespace {

namespace control = position_control;

// Plays a scripted person against the window and checks what comes back on three sides: the events
// accept() hands out, the state the backend records and the values behind the fields. A test
// queues actions on person first and then calls accept(), which works through them. open() comes
// before the first accept(), which takes OpenWindow, and select() then sets the focus. Escape ends
// a script with CloseWindow, after which the same window goes on with the next script.
class RuntimeWindowTest : public ::testing::Test {
protected:
    RuntimeWindowTest() : window(person, kPositionWindow, bound) {}

    // Takes exactly count events and keeps CloseWindow if it is among them, so a test can check
    // the close and its place too.
    std::vector<Event> Events(int count) {
        std::vector<Event> events;
        while (count-- > 0) events.push_back(window.accept());
        return events;
    }
    // Opens the window with the focus in xpos, as the program does.
    void Open() {
        window.open();
        // Takes OpenWindow off the queue, so that the lists compared later hold only what the
        // person's actions raise.
        window.accept();
        window.select(control::kPanel);
    }
    // The events up to the close that the script ends with.
    std::vector<Event> EventsUntilClose() {
        std::vector<Event> events;
        // Only CloseWindow ends the loop, and it is left out of the result, so the script has to
        // hold something that closes the window.
        for (Event e = window.accept(); e.kind != EventKind::CloseWindow; e = window.accept())
            events.push_back(e);
        return events;
    }

    HeadlessBackend person;
    std::array<std::int32_t, 4> values{5, 5, 5, 5};
    // The window stores through these pointers, so a test reads the outcome in values: index 1 is
    // ypos and index 2 is width.
    std::array<std::int32_t*, 4> bound{&values[0], &values[1], &values[2], &values[3]};
    // Stays the last member: members are built in the order of declaration, and the window is
    // handed person and bound when it is built.
    RuntimeWindow window;
};

TEST_F(RuntimeWindowTest, OpeningQueuesOpenWindowAndSelectSkipsThePanel) {
    window.open();
    EXPECT_EQ(window.accept(), (Event{EventKind::OpenWindow, 0}));
    // The program gets OpenWindow while the window is still hidden.
    EXPECT_FALSE(person.shown);
    window.select(control::kPanel);
    EXPECT_EQ(person.focus, control::kXpos);
    window.select(4);
    EXPECT_EQ(person.focus, control::kYpos) << "a prompt passes the focus on to the next tab stop";
}

TEST_F(RuntimeWindowTest, ArrowRaisesNewSelectionAndTypingRaisesAcceptedOnLeaving) {
    window.open();
    window.accept();
    window.select(control::kPanel);
    // A hold of 0 ms is one step, so ypos goes from 5 to 6 and the 6 is left selected. The 9
    // replaces it, and the click on Save takes the focus away, which stores 9 and raises Accepted
    // for ypos ahead of the one for Save.
    person.holdArrow(control::kYpos, +1, 0).type("9").click(control::kSave).press(Key::Escape);
    EXPECT_EQ(Events(4), (std::vector<Event>{{EventKind::NewSelection, control::kYpos},
                                             {EventKind::Accepted, control::kYpos},
                                             {EventKind::Accepted, control::kSave},
                                             {EventKind::CloseWindow, 0}}));
    EXPECT_EQ(values, (std::array<std::int32_t, 4>{5, 9, 5, 5}));
}

TEST_F(RuntimeWindowTest, TabCyclesThroughTheTabStopsBothWays) {
    window.open();
    window.accept();
    window.select(control::kPanel);
    std::vector<int> forward;
    for (int i = 0; i < 6; ++i) {
        person.press(Key::Tab);
        // Tab raises no event here, so Escape gives accept() a CloseWindow to return with.
        person.press(Key::Escape);
        window.accept();
        forward.push_back(person.focus);
    }
    // From 3 the focus skips 4, 6 and 8, and the sixth Tab wraps from 11 back to 3.
    EXPECT_EQ(forward, (std::vector<int>{5, 7, 9, 10, 11, 3}));
    person.press(Key::BackTab).press(Key::Escape);
    window.accept();
    EXPECT_EQ(person.focus, control::kSave);
}

TEST_F(RuntimeWindowTest, ComposedTextIsTypedThroughTheCharacterPolicy) {
    window.open();
    window.accept();
    window.select(control::kPanel);
    person.compose("abc\xEF\xBC\x95").press(Key::Escape);  // "abc" and a fullwidth 5
    window.accept();
    // Counted by character: the text has four of them but six bytes in UTF-8.
    EXPECT_EQ(person.beeps, 4) << "each composed character is a keystroke, refused here";
    EXPECT_EQ(person.shownText(control::kXpos), "5");
    // The minus turns the selected 5 into -5 and keeps the selection, so the 7 replaces the digit
    // and leaves -7.
    person.compose("-7\t").press(Key::Escape);
    window.accept();
    EXPECT_EQ(person.beeps, 4) << "a control character in it is dropped, not refused";
    EXPECT_EQ(person.shownText(control::kXpos), "-7");
}

TEST_F(RuntimeWindowTest, ClicksPlaceTheCaretAndADoubleClickSelectsTheNumber) {
    window.open();
    window.accept();
    window.select(control::kPanel);
    // "5" shown unfocused in ypos: index 0 is before the 5, which stands at 13 in the edit form.
    person.click(control::kYpos).doubleClick(control::kWidth, 0).press(Key::Escape);
    window.accept();
    EXPECT_EQ(person.focus, control::kWidth);
    EXPECT_EQ(person.selections[control::kYpos], Selection{}) << "left: nothing selected";
    // A selection runs from its first index to one past its last, in a text of 14 characters: a
    // single digit is {13, 14}, and with the blanks it would be {0, 14}.
    EXPECT_EQ(person.selections[control::kWidth], (Selection{13, 14}))
        << "the number, not the blanks that fill the picture";
}

// Each repeat is timed from the press: a system whose timers come late does not slow the count.
// A value that assistive technology sets is the person's paste over the whole number: the field
// takes the focus and shows it, a value it cannot hold beeps and changes nothing, and it is stored
// when the focus leaves, as a typed value is.
TEST_F(RuntimeWindowTest, ARequestedValueIsPastedOverTheNumber) {
    Open();
    person.requestValue(control::kYpos, "42").then([&] {
        EXPECT_EQ(person.focus, control::kYpos);
        EXPECT_EQ(person.shownText(control::kYpos), "42");
    });
    // 3,000,000,000 is past 2,147,483,647, and the request is refused whole rather than cut to the
    // digits that fit.
    person.requestValue(control::kYpos, "3000000000").then([&] {
        EXPECT_EQ(person.shownText(control::kYpos), "42");
        EXPECT_EQ(person.beeps, 1);
    });
    person.requestValue(control::kYpos, "-12.9").then([&] {
        EXPECT_EQ(person.shownText(control::kYpos), "-12");
    });
    person.requestValue(control::kYpos, "none").then([&] {
        EXPECT_EQ(person.shownText(control::kYpos), "-12") << "no number, no change";
    });
    person.click(control::kSave).press(Key::Escape);
    // Four requests give one Accepted, because ypos keeps the focus through all of them and is
    // stored once, on the click.
    EXPECT_EQ(EventsUntilClose(), (std::vector<Event>{{EventKind::Accepted, control::kYpos},
                                                      {EventKind::Accepted, control::kSave}}));
    EXPECT_EQ(values, (std::array<std::int32_t, 4>{5, -12, 5, 5}));
    EXPECT_EQ(person.beeps, 1);
}

TEST(ArrowRepeat, KeepsItsCadenceFromThePressWhateverTheTimersLateness) {
    // The press steps at once, the first repeat falls due at 200 ms and the next ones every 50 ms.
    // A hold of 2000 ms thus gives 1 + 1 + 1800 / 50 = 38 steps. With late timers the repeat due
    // at 2000 may miss the release, hence 37. Counting each wait from the late timer before it
    // would give about 19 steps at a lateness of 49.
    const struct {
        int lateness;
        int holdMs;
        int minSteps;
        int maxSteps;
    } cases[] = {
        {0, 199, 1, 1},     {0, 200, 2, 2},     {0, 249, 2, 2},
        {0, 250, 3, 3},     {0, 2000, 38, 38},  {3, 2000, 37, 38},
        {10, 2000, 37, 38}, {25, 2000, 37, 38}, {49, 2000, 37, 38},
    };
    for (const auto& c : cases) {
        HeadlessBackend person;
        person.timerLateness = c.lateness;
        std::array<std::int32_t, 4> values{5, 5, 5, 5};
        std::array<std::int32_t*, 4> bound{&values[0], &values[1], &values[2], &values[3]};
        RuntimeWindow window(person, kPositionWindow, bound);
        window.open();
        window.accept();
        person.holdArrow(control::kYpos, +1, c.holdMs).press(Key::Escape);
        // The NewSelection events are dropped, as the steps are counted from the value.
        while (window.accept().kind != EventKind::CloseWindow) {
        }
        const int steps = values[1] - 5;
        EXPECT_GE(steps, c.minSteps) << "late by " << c.lateness << ", held " << c.holdMs;
        EXPECT_LE(steps, c.maxSteps) << "late by " << c.lateness << ", held " << c.holdMs;
    }
}

TEST_F(RuntimeWindowTest, TheWheelStepsTheFieldUnderItOneStepANotch) {
    // A notch is 120, and parts of one add up: 60 and 60 make a step, while four times 40 makes
    // one step with 40 left over.
    const struct {
        std::vector<int> deltas;
        int steps;
    } cases
        [] =
            {
                {{120}, 1},      {{120, 120}, 2}, {{-120}, -1},       {{240}, 2},
                {{60, 60}, 1},   {{60}, 0},       {{60, -60, 60}, 0}, {{40, 40, 40, 40}, 1},
                {{1 << 30}, 16},  // a flood is held to a few turns
            };
    Open();
    for (const auto& c : cases) {
        // The value is not reset between the rows, so each row is measured from where the one
        // before it ended.
        const std::int32_t before = values[2];
        for (const int delta : c.deltas) person.wheel(control::kWidth, delta);
        person.press(Key::Escape);
        const std::vector<Event> events = EventsUntilClose();
        EXPECT_EQ(values[2] - before, c.steps) << c.deltas.front();
        EXPECT_EQ(static_cast<int>(events.size()), c.steps < 0 ? -c.steps : c.steps)
            << "one NewSelection a step";
        // Without this click the 60 left by the sixth row would join the 60 that opens the seventh
        // and make a step there.
        person.click(control::kXpos);  // the focus leaves: a part of a notch is forgotten
    }
    person.wheel(control::kYpos, 120).press(Key::Escape);
    EXPECT_EQ(EventsUntilClose(), (std::vector<Event>{{EventKind::NewSelection, control::kYpos}}));
    EXPECT_EQ(person.focus, control::kYpos) << "the field turned over takes the focus";
    EXPECT_EQ(values[1], 6);
}

TEST_F(RuntimeWindowTest, TheFrontEndIsToldWhatMovedTheFocus) {
    Open();
    EXPECT_EQ(person.focusReason, FocusReason::Program);
    person.press(Key::Tab).press(Key::Escape);
    EventsUntilClose();
    EXPECT_EQ(person.focusReason, FocusReason::Keyboard);
    person.click(control::kWidth).press(Key::Escape);
    EventsUntilClose();
    EXPECT_EQ(person.focusReason, FocusReason::Pointer);
    person.press(Key::BackTab).press(Key::Escape);
    EventsUntilClose();
    EXPECT_EQ(person.focusReason, FocusReason::Keyboard);
    // Pressing the arrow of a field without the focus brings the focus there, and that counts as
    // the pointer's doing.
    person.holdArrow(control::kHeight, +1, 0).press(Key::Escape);
    EventsUntilClose();
    EXPECT_EQ(person.focusReason, FocusReason::Pointer);
}

TEST_F(RuntimeWindowTest, AFrameLearnedOnlyWhenShownMovesTheWindowOnceToTheCentre) {
    person.frameKnownBeforeShow = false;
    window.open();
    // Before the window is shown only the client size, 249 by 156, is there to centre by: (387,
    // 306).
    EXPECT_EQ(person.window.position, (Point{(1024 - 249) / 2, (768 - 156) / 2}));
    window.startLoop();
    EXPECT_EQ(person.moves, 1);
    // With the frame the window is 255 by 181, which moves it to (384, 293).
    EXPECT_EQ(person.window.position, (Point{(1024 - 255) / 2, (768 - 181) / 2}))
        << "centred by its outer size";
}

TEST_F(RuntimeWindowTest, ADialogIsCentredOnTheDesktopUntilTheWindowIsShownThenWhereTheWindowIs) {
    person.screen = {0, 0, 1000, 700};
    window.open();
    // Both answers are scripted ahead, one for each message() below.
    person.dismiss().dismiss();
    window.message("hidden", "", StockIcon::Hand);
    window.startLoop();
    person.window.position = {30, 40};  // the person moved it
    window.message("shown", "", StockIcon::Hand);
    // An ASSERT, since going on with fewer dialogs would index past the end.
    ASSERT_EQ(person.dialogs.size(), 2u);
    const ScreenRect hidden = person.dialogs[0].over;
    const ScreenRect shown = person.dialogs[1].over;
    EXPECT_EQ((std::array{hidden.left, hidden.top, hidden.right, hidden.bottom}),
              (std::array{0, 0, 1000, 700}));
    EXPECT_EQ((std::array{shown.left, shown.top, shown.right, shown.bottom}),
              (std::array{30, 40, 30 + 255, 40 + 181}));
}

TEST_F(RuntimeWindowTest, AtAnotherScaleTheWindowIsLaidOutAgainFromTheFontMeasuredThere) {
    window.open();
    window.startLoop();
    window.select(control::kWidth);
    const Point at = person.window.position;
    const FontMetrics doubled{26, 624};
    person.rescale(doubled).requestClose().dismiss();
    // open() queued this event and nothing has taken it yet, so it comes before the requested
    // close.
    EXPECT_EQ(window.accept(), (Event{EventKind::OpenWindow, 0}));
    EXPECT_EQ(window.accept(), (Event{EventKind::CloseWindow, 0}));
    // The expected layout comes from ComputeLayout itself: the test shows that the doubled metrics
    // reached the window, not that the layout's sums are right.
    const WindowLayout want = ComputeLayout(
        kPositionWindow, doubled, [&](std::string_view t) { return person.textWidth(t); });
    EXPECT_EQ(person.window.client, want.client);
    // The client size at the ordinary font, which rules out a window that was never laid out
    // again.
    EXPECT_NE(person.window.client, (Size{249, 156}));
    ASSERT_EQ(person.window.controls.size(), want.controls.size());
    for (std::size_t i = 0; i < want.controls.size(); ++i)
        EXPECT_EQ(person.window.controls[i].layout, want.controls[i]) << i;
    EXPECT_EQ(person.window.position, at) << "the place on the screen stays";
    EXPECT_EQ(person.focus, control::kWidth);
    EXPECT_EQ(person.timeline.back(), "laid out again");
    EXPECT_TRUE(person.scriptErrors.empty());
    // The dismiss() at the end of the script above answers this message.
    window.message("after", "", StockIcon::Hand);
    EXPECT_EQ(person.dialogs.back().wrapWidth, DialogUnits(doubled).x(200))
        << "a message wraps at the new font's dialog units";
}

}  // namespace
}  // namespace morvane
