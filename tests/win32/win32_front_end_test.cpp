// What only the Win32 front-end can tell, under Wine: native styles, pixel geometry against the
// core's rectangles, and the native message dialog's place.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/error_reporter.h"
#include "platform/win32/win32_backend.h"
#include "platform/win32/win32_text.h"
#include "store/position_store.h"
#include "support/observed_backend.h"
#include "support/sample_files.h"
#include "support/scratch_directory.h"
#include "support/user_texts.h"
#include "toolkit/geometry.h"
#include "ui/position_procedure.h"
#include "ui/position_window.h"
#include "win32/win32_controls.h"
#include "win32/win32_geometry.h"
#include "win32/win32_person.h"

namespace morvane {
namespace {

namespace control = position_control;
namespace text = testing::user_text;
using testing::ReadBytes;
using testing::ScratchDirectory;
using testing::Win32Person;
using testing::WriteBytes;

constexpr const char* kFour = testing::kFourValues;

using ObservedBackend = testing::ObservedBackend<win32::Win32Backend>;

// Each test queues its steps with person.then and then calls RunMain, so the steps act on the
// backend while the window is open. The directory is declared first and so outlives the backend
// and the person.
class Win32FrontEnd : public ::testing::Test {
protected:
    void RunMain() {
        ErrorReporter errors;
        errors.Open();
        Main(backend, errors);
        // Checks placed in a step count only if that step ran, so a window that closes early has
        // to fail the test here.
        person.finished();
        EXPECT_TRUE(person.done()) << "the window closed before the person was done";
        EXPECT_TRUE(errors.PROCNAMES.empty());
    }
    static void Key(WPARAM key) { testing::PostKeyPress(key); }
    // Posts the characters straight to the window that has the focus at this moment, without key
    // messages. Plain ASCII is assumed, as each char becomes one WM_CHAR.
    static void Type(const char* characters) {
        for (const char* c = characters; *c; ++c)
            PostMessageW(GetFocus(), WM_CHAR, static_cast<WPARAM>(*c), 0);
    }
    // Posted, not sent: a sent click on Save would not return to the step until the message dialog
    // it opens had closed, and no later step could look at that dialog.
    void Click(int number) { PostMessageW(backend.control(number), BM_CLICK, 0, 0); }
    // Searches the top-level windows by class and gives null when no message is open, so the tests
    // assert the handle before they use it.
    static HWND Dialog() { return FindWindowW(L"MorvaneMessage", nullptr); }
    // Return goes to whatever has the focus, so the dialog must be open and hold the focus when
    // this is called.
    static void DismissDialog() { Key(VK_RETURN); }

    ScratchDirectory dir;
    ObservedBackend backend;
    Win32Person person;
};

TEST_F(Win32FrontEnd, WindowAndControlsHaveTheCoresGeometry) {
    WriteBytes("c5ee.ini", kFour);
    person.then([&] {
        // The expected layout is computed from the backend's own font and text widths, so the
        // comparison below tests where the controls are placed, while the fixed numbers test the
        // measuring.
        const FontMetrics metrics = backend.measureFont(kPositionWindow.font);
        const WindowLayout layout = ComputeLayout(
            kPositionWindow, metrics, [&](std::string_view t) { return backend.textWidth(t); });
        // Wine's bitmap MS Sans Serif, copied into the prefix, has the example metrics.
        EXPECT_EQ(metrics.height, 13);
        EXPECT_EQ(metrics.averageWidth(), 6);
        EXPECT_EQ(layout.client, (Size{249, 156}));
        // Control n is at index n - 1, so this is control 3, which spans 137 to 227. Control 11
        // spans 173 to 241, which leaves 8 pixels to the client's right edge at 249.
        EXPECT_EQ(layout.controls[2].bounds.x, 137);
        EXPECT_EQ(layout.controls[2].bounds.width, 90);
        EXPECT_EQ(layout.controls[10].bounds.x, 173);
        EXPECT_EQ(layout.controls[10].bounds.right(), 241);
        testing::ExpectCoreGeometry(backend, layout);
        HWND window = backend.window();
        const LONG style = GetWindowLongW(window, GWL_STYLE);
        EXPECT_FALSE(style & WS_SYSMENU) << "no system menu, so no close box";
        EXPECT_FALSE(style & WS_THICKFRAME) << "not resizable";
        RECT outer;
        GetWindowRect(window, &outer);
        // The outer rectangle, with frame and caption, is what gets centred; using the client size
        // would give another position.
        const Point centred = CentredPosition({outer.right - outer.left, outer.bottom - outer.top},
                                              backend.desktop());
        EXPECT_EQ(outer.left, centred.x) << "centred by its outer size";
        EXPECT_EQ(outer.top, centred.y);
        EXPECT_EQ(win32::Narrow(testing::WindowText(window)), text::kWindowCaption);
        testing::ExpectProgramIcon(window);
        for (const text::ControlText& shown : text::kControlTexts) {
            EXPECT_EQ(win32::Narrow(testing::WindowText(backend.control(shown.control))),
                      shown.text);
        }
        Key(VK_ESCAPE);
    });
    RunMain();
}

TEST_F(Win32FrontEnd, SaveWritesShowsTheMessageThenCloses) {
    WriteBytes("c5ee.ini", kFour);
    // The typed number replaces the 10 of xpos, the field that has the focus when the window
    // opens, as the file read below shows.
    person.then([] { Type("640"); });
    person.then([&] { Click(control::kSave); });
    person.then([&] {
        HWND dialog = Dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(win32::Narrow(testing::WindowText(dialog)), text::Written().caption);
        testing::ExpectProgramIcon(dialog);
        EXPECT_FALSE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW)
            << "found by the window's taskbar button";
        // Finds the first STATIC child, which holds the message; the BUTTON below is found the
        // same way.
        EXPECT_EQ(
            win32::Narrow(testing::WindowText(FindWindowExW(dialog, nullptr, L"STATIC", nullptr))),
            text::Written().text);
        EXPECT_EQ(
            win32::Narrow(testing::WindowText(FindWindowExW(dialog, nullptr, L"BUTTON", nullptr))),
            text::kOk);
        // Read while the dialog is still open, which proves that the values are written before the
        // message is shown.
        EXPECT_EQ(ReadBytes("c5ee.ini"),
                  "[Fieldbox]\r\nxpos=640\r\nypos=20\r\nwidth=300\r\nheight=400\r\n");
        EXPECT_TRUE(IsWindowVisible(backend.window()));
        RECT outer;
        GetWindowRect(dialog, &outer);
        // The rectangle the dialog was asked to centre on, as the observed backend recorded it. It
        // must equal the window's outer rectangle, and the dialog's own place is then derived from
        // it.
        const ScreenRect over = backend.dialogs[0].over;
        RECT window;
        GetWindowRect(backend.window(), &window);
        EXPECT_EQ((std::array{over.left, over.top, over.right, over.bottom}),
                  (std::array<int, 4>{window.left, window.top, window.right, window.bottom}))
            << "the dialog is centred on the window";
        const Point at =
            CentredPosition({outer.right - outer.left, outer.bottom - outer.top}, over);
        EXPECT_EQ(outer.left, at.x);
        EXPECT_EQ(outer.top, at.y);
        DismissDialog();
    });
    RunMain();
    // Checked after Main has returned: saving showed just one message, and the window is gone.
    ASSERT_EQ(backend.dialogs.size(), 1u);
    EXPECT_EQ(backend.dialogs[0].icon, StockIcon::Exclamation);
    EXPECT_EQ(backend.window(), nullptr);
}

// A text set on a field from outside, as a screen reader sets a value through the system's
// accessibility services, goes through the core as a paste over the number: a value the field
// cannot hold beeps and changes nothing, and what is taken is saved.
TEST_F(Win32FrontEnd, AValueSetFromOutsideGoesThroughTheCore) {
    WriteBytes("c5ee.ini", kFour);
    person.then([&] {
        HWND ypos = backend.control(control::kYpos);
        // Sent, not posted, so the core has dealt with the text by the time the next line reads
        // the field.
        SendMessageW(ypos, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"42"));
        EXPECT_EQ(testing::ShownText(ypos), L"42");
        EXPECT_EQ(GetFocus(), ypos) << "the field set has the focus, as after a paste";
        // 3000000000 is above 2147483647, the highest 32-bit signed value, so the field keeps 42.
        // The single beep also shows that setting 42 was accepted silently.
        SendMessageW(ypos, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"3000000000"));
        EXPECT_EQ(testing::ShownText(ypos), L"42");
        EXPECT_EQ(backend.beeps, 1);
        Click(control::kSave);
    });
    person.then([&] { DismissDialog(); });
    RunMain();
    EXPECT_EQ(ReadBytes("c5ee.ini"),
              "[Fieldbox]\r\nxpos=10\r\nypos=42\r\nwidth=300\r\nheight=400\r\n");
}

TEST_F(Win32FrontEnd, TheNoValuesMessageShownAloneHasATaskbarButtonWithTheIcon) {
    // No c5ee.ini is written in this test, so there are no values to show and the message comes up
    // without the main window.
    person.then([&] {
        HWND dialog = Dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(win32::Narrow(testing::WindowText(dialog)), text::NoValues().caption);
        // IsWindowVisible is false for a null handle too, so this holds whether the window is
        // hidden or was not created.
        EXPECT_FALSE(IsWindowVisible(backend.window())) << "no window of the program behind it";
        EXPECT_TRUE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW);
        testing::ExpectProgramIcon(dialog);
        DismissDialog();
    });
    RunMain();
}

TEST_F(Win32FrontEnd, ADoubleClickSelectsTheNumberAndInputMethodCharactersGoThroughTheCore) {
    WriteBytes("c5ee.ini", kFour);
    person.then([&] {
        HWND field = backend.control(control::kWidth);
        // The messages follow the order the system uses for a double click: down, up, double
        // click, up. The point (2, 2) is at the field's left corner, away from the right-aligned
        // number.
        PostMessageW(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        PostMessageW(field, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        PostMessageW(field, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
        PostMessageW(field, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    });
    person.then([&] {
        HWND field = backend.control(control::kWidth);
        EXPECT_EQ(GetFocus(), field);
        DWORD from = 0;
        DWORD to = 0;
        SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                     reinterpret_cast<LPARAM>(&to));
        // The picture has 14 positions and 300 fills the last three, so the selection runs from 14
        // - 3 = 11 to 14.
        EXPECT_EQ(from, 11u) << "the number, not the blanks that fill the picture";
        EXPECT_EQ(to, 14u);
        // The letter and the fullwidth digit are each refused with a beep, and only the 7 is
        // taken, replacing the selected 300. That gives the two beeps and the lone 7 checked in
        // the next step.
        PostMessageW(field, WM_IME_CHAR, L'a', 0);
        PostMessageW(field, WM_IME_CHAR, 0xFF15, 0);  // a fullwidth 5
        PostMessageW(field, WM_IME_CHAR, L'7', 0);
    });
    person.then([&] {
        EXPECT_EQ(backend.beeps, 2);
        EXPECT_EQ(testing::ShownText(backend.control(control::kWidth)), L"7");
        Key(VK_ESCAPE);
    });
    RunMain();
}

}  // namespace
}  // namespace morvane
