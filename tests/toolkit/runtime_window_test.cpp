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

class RuntimeWindowTest : public ::testing::Test {
protected:
    RuntimeWindowTest() : window(person, kPositionWindow, bound) {}

    std::vector<Event> Events(int count) {
        std::vector<Event> events;
        while (count-- > 0) events.push_back(window.accept());
        return events;
    }

    HeadlessBackend person;
    std::array<std::int32_t, 4> values{5, 5, 5, 5};
    std::array<std::int32_t*, 4> bound{&values[0], &values[1], &values[2], &values[3]};
    RuntimeWindow window;
};

TEST_F(RuntimeWindowTest, OpeningQueuesOpenWindowAndSelectSkipsThePanel) {
    window.open();
    EXPECT_EQ(window.accept(), (Event{EventKind::OpenWindow, 0}));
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
        person.press(Key::Escape);
        window.accept();
        forward.push_back(person.focus);
    }
    EXPECT_EQ(forward, (std::vector<int>{5, 7, 9, 10, 11, 3}));
    person.press(Key::BackTab).press(Key::Escape);
    window.accept();
    EXPECT_EQ(person.focus, control::kSave);
}

}  // namespace
}  // namespace morvane
