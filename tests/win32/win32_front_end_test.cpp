// The Win32 front-end under Wine: real windows, input through the real message queue.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/error_reporter.h"
#include "platform/win32/win32_backend.h"
#include "store/position_store.h"
#include "support/observed_backend.h"
#include "support/scratch_directory.h"
#include "toolkit/geometry.h"
#include "ui/position_messages.h"
#include "ui/position_procedure.h"
#include "ui/position_window.h"
#include "win32/win32_person.h"

namespace morvane {
namespace {

namespace control = position_control;
using testing::ReadBytes;
using testing::ScratchDirectory;
using testing::Win32Person;
using testing::WriteBytes;

constexpr const char* kFour = "[Fieldbox]\r\nxpos=10\r\nypos=20\r\nwidth=300\r\nheight=400\r\n";

using ObservedBackend = testing::ObservedBackend<win32::Win32Backend>;

std::wstring Text(HWND hwnd) {
    wchar_t buffer[256] = {};
    GetWindowTextW(hwnd, buffer, 256);
    std::wstring text = buffer;
    text.erase(0, text.find_first_not_of(L' '));
    return text;
}

class Win32FrontEnd : public ::testing::Test {
protected:
    void RunMain() {
        ErrorReporter errors;
        errors.Open();
        Main(backend, errors);
        EXPECT_TRUE(person.done()) << "the window closed before the person was done";
        EXPECT_TRUE(errors.PROCNAMES.empty());
    }
    static void Key(WPARAM key) {
        PostMessageW(GetFocus(), WM_KEYDOWN, key, 0);
        PostMessageW(GetFocus(), WM_KEYUP, key, 0);
    }
    static void Type(const char* characters) {
        for (const char* c = characters; *c; ++c)
            PostMessageW(GetFocus(), WM_CHAR, static_cast<WPARAM>(*c), 0);
    }
    void Click(int number) { PostMessageW(backend.control(number), BM_CLICK, 0, 0); }
    static HWND Dialog() { return FindWindowW(L"MorvaneMessage", nullptr); }
    static void DismissDialog() { Key(VK_RETURN); }

    ScratchDirectory dir;
    ObservedBackend backend;
    Win32Person person;
};

RECT InClient(HWND parent, HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST_F(Win32FrontEnd, WindowAndControlsHaveTheCoresGeometry) {
    WriteBytes("c5ee.ini", kFour);
    person.then([&] {
        const FontMetrics metrics = backend.measureFont(kPositionWindow.font);
        const WindowLayout layout = ComputeLayout(
            kPositionWindow, metrics, [&](std::string_view t) { return backend.textWidth(t); });
        // Wine's bitmap MS Sans Serif, copied into the prefix, has the example metrics.
        EXPECT_EQ(metrics.height, 13);
        EXPECT_EQ(metrics.averageWidth(), 6);
        EXPECT_EQ(layout.client, (Size{249, 156}));
        EXPECT_EQ(layout.controls[2].x, 137);
        EXPECT_EQ(layout.controls[2].width, 90);
        EXPECT_EQ(layout.controls[10].x, 173);
        EXPECT_EQ(layout.controls[10].right(), 241);
        HWND window = backend.window();
        RECT client;
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, layout.client.width);
        EXPECT_EQ(client.bottom, layout.client.height);
        const LONG style = GetWindowLongW(window, GWL_STYLE);
        EXPECT_FALSE(style & WS_SYSMENU) << "no system menu, so no close box";
        EXPECT_FALSE(style & WS_THICKFRAME) << "not resizable";
        wchar_t caption[32];
        GetWindowTextW(window, caption, 32);
        EXPECT_STREQ(caption, L"Morvane");
        for (int n = 2; n <= 11; ++n) {
            const Rect want = layout.controls[n - 1];
            const RECT got = InClient(window, backend.control(n));
            const bool spin = n == 3 || n == 5 || n == 7 || n == 9;
            const int strip = spin ? std::max(12, want.height / 2) : 0;
            EXPECT_EQ(got.left, want.x) << n;
            EXPECT_EQ(got.top, want.y) << n;
            EXPECT_EQ(got.right, want.right() - strip) << n;
            EXPECT_EQ(got.bottom, want.bottom()) << n;
            if (spin) {
                const RECT upper = InClient(window, backend.arrow(n, +1));
                const RECT lower = InClient(window, backend.arrow(n, -1));
                EXPECT_EQ(upper.right, want.right()) << n;
                EXPECT_EQ(upper.bottom - upper.top, want.height / 2) << n;
                EXPECT_EQ(lower.top, want.y + want.height / 2) << n;
            }
        }
        Key(VK_ESCAPE);
    });
    RunMain();
}

TEST_F(Win32FrontEnd, FocusStartsInXposAndTabCycles) {
    WriteBytes("c5ee.ini", kFour);
    std::vector<int> order;
    auto record = [&] { order.push_back(GetDlgCtrlID(GetFocus())); };
    person.then(record);
    for (int i = 0; i < 6; ++i) person.then([] { Key(VK_TAB); }).then(record);
    person.then([] { Key(VK_ESCAPE); });
    RunMain();
    EXPECT_EQ(order, (std::vector<int>{3, 5, 7, 9, 10, 11, 3}));
}

TEST_F(Win32FrontEnd, TypedKeysARefusedKeyAndTheArrows) {
    WriteBytes("c5ee.ini", kFour);
    person.then([] { Type("1234x"); });
    person.then([&] {
        EXPECT_EQ(Text(backend.control(control::kXpos)), L"1,234");
        EXPECT_EQ(backend.beeps, 1);
        Key(VK_HOME);
        Type("-");
    });
    person.then([&] {
        EXPECT_EQ(Text(backend.control(control::kXpos)), L"-1,234");
        PostMessageW(backend.arrow(control::kYpos, +1), WM_LBUTTONDOWN, MK_LBUTTON, 0);
        PostMessageW(backend.arrow(control::kYpos, +1), WM_LBUTTONUP, 0, 0);
    });
    person.then([&] {
        EXPECT_EQ(Text(backend.control(control::kYpos)), L"21");
        EXPECT_EQ(GetFocus(), backend.control(control::kYpos))
            << "the arrow took the focus to its field";
        Key(VK_DOWN);
        Key(VK_DOWN);
    });
    person.then([&] {
        EXPECT_EQ(Text(backend.control(control::kYpos)), L"19");
        Click(control::kSave);
    });
    person.then([&] {
        ASSERT_NE(Dialog(), nullptr);
        DismissDialog();
    });
    RunMain();
    EXPECT_EQ(ReadBytes("c5ee.ini"),
              "[Fieldbox]\r\nxpos=-1234\r\nypos=19\r\nwidth=300\r\nheight=400\r\n");
}

TEST_F(Win32FrontEnd, SaveWritesShowsTheMessageThenCloses) {
    WriteBytes("c5ee.ini", kFour);
    person.then([] { Type("640"); });
    person.then([&] { Click(control::kSave); });
    person.then([&] {
        HWND dialog = Dialog();
        ASSERT_NE(dialog, nullptr);
        wchar_t caption[64];
        GetWindowTextW(dialog, caption, 64);
        EXPECT_STREQ(caption, L"INI file updated");
        EXPECT_EQ(ReadBytes("c5ee.ini"),
                  "[Fieldbox]\r\nxpos=640\r\nypos=20\r\nwidth=300\r\nheight=400\r\n");
        EXPECT_TRUE(IsWindowVisible(backend.window()));
        DismissDialog();
    });
    RunMain();
    ASSERT_EQ(backend.dialogs.size(), 1u);
    EXPECT_EQ(backend.dialogs[0].icon, StockIcon::Exclamation);
    EXPECT_EQ(backend.window(), nullptr);
}

TEST_F(Win32FrontEnd, CancelAndEscWriteNothing) {
    for (bool cancel : {true, false}) {
        WriteBytes("c5ee.ini", kFour);
        person.then([] { Type("99"); });
        person.then([&] { cancel ? Click(control::kCancel) : Key(VK_ESCAPE); });
        RunMain();
        EXPECT_EQ(ReadBytes("c5ee.ini"), kFour);
        EXPECT_TRUE(backend.dialogs.empty());
    }
}

TEST_F(Win32FrontEnd, NoValuesMessageComesFirstWhenTheFileIsMissing) {
    person.then([&] {
        ASSERT_NE(Dialog(), nullptr);
        DismissDialog();
    });
    RunMain();
    EXPECT_EQ(backend.windowVisibleAtDialog, std::vector<bool>{false});
    EXPECT_EQ(backend.dialogs[0].caption, position_message::kNoValuesCaption);
    EXPECT_EQ(backend.dialogs[0].icon, StockIcon::Hand);
    EXPECT_FALSE(std::filesystem::exists("c5ee.ini"));
}

TEST_F(Win32FrontEnd, ReadOnlyFileGivesTheFailureMessageAndStaysUnchanged) {
    WriteBytes("c5ee.ini", kFour);
    testing::MakeReadOnly("c5ee.ini");
    person.then([&] { Click(control::kSave); });
    person.then([] { DismissDialog(); });
    person.then([] { Key(VK_ESCAPE); });
    RunMain();
    ASSERT_EQ(backend.dialogs.size(), 1u);
    EXPECT_EQ(backend.dialogs[0].caption, position_message::kNotWrittenCaption);
    EXPECT_EQ(ReadBytes("c5ee.ini"), kFour);
}

}  // namespace
}  // namespace morvane
