// A marked field on real Win32 controls, under Wine on its one screen: the digits' colour that the
// window gives the edit control, the tool tip, and the mark gone as soon as the field shows a
// value on the screen. (Wine's annotation service takes no description, so the accessible
// description is not read back here.)
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <commctrl.h>

#include <string>

#include "framework/error_reporter.h"
#include "platform/win32/win32_backend.h"
#include "support/run_main.h"
#include "support/scratch_directory.h"
#include "toolkit/warning_colour.h"
#include "ui/position_procedure.h"
#include "ui/position_window.h"
#include "ui/toolbox_visibility.h"
#include "win32/win32_controls.h"
#include "win32/win32_person.h"

namespace morvane {
namespace {

namespace control = position_control;
using testing::ReadBytes;
using testing::ScratchDirectory;
using testing::Win32Person;
using testing::WriteBytes;

// The steps are queued first and run inside RunMain, as the marks exist only while the window is
// open. The backend is wrapped to count in asked how often the work areas are requested.
class Win32Marks : public ::testing::Test {
protected:
    void RunMain() { testing::RunMainFor(backend, person); }
    // The text colour that the window gives the field when it draws.
    COLORREF DigitColour(int number) {
        HWND field = backend.control(number);
        HDC dc = GetDC(field);
        // The window is sent the message an edit control sends before it draws, and its answer is
        // read from the device context. No painting is needed, but the colour must be fetched
        // before the context is released.
        SendMessageW(backend.window(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(field));
        const COLORREF colour = GetTextColor(dc);
        ReleaseDC(field, dc);
        return colour;
    }
    // The tool tip's text for the field, empty when it has no tool.
    std::wstring TipOf(int number) {
        wchar_t text[256] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        // A tool is identified by the owning window together with its id, and here the id is the
        // field's own handle.
        tool.hwnd = backend.window();
        tool.uId = reinterpret_cast<UINT_PTR>(backend.control(number));
        tool.lpszText = text;
        if (!SendMessageW(backend.markTooltip(), TTM_GETTOOLINFOW, 0,
                          reinterpret_cast<LPARAM>(&tool)))
            return L"";
        // The 256 is the size of the buffer in characters and must match the array above.
        SendMessageW(backend.markTooltip(), TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
        return text;
    }
    int Tips() {
        return static_cast<int>(SendMessageW(backend.markTooltip(), TTM_GETTOOLCOUNT, 0, 0));
    }
    // Widens byte by byte, which is right only for ASCII text such as the reasons compared here.
    static std::wstring Wide(const std::string& text) {
        return std::wstring(text.begin(), text.end());
    }
    static void Type(const char* characters) {
        for (const char* c = characters; *c; ++c)
            PostMessageW(GetFocus(), WM_CHAR, static_cast<WPARAM>(*c), 0);
    }

    ScratchDirectory dir;
    testing::WorkAreasCounted<win32::Win32Backend> backend;
    Win32Person person;
};

TEST_F(Win32Marks, AMinimizedYposIsDrawnInTheWarningColourWithItsReasonUntilAValueOnTheScreen) {
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=100\r\nypos=-32000\r\nwidth=300\r\nheight=400\r\n");
    const COLORREF plain = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF base = GetSysColor(COLOR_WINDOW);
    // The warning colour is derived from the window background, so the expected value is worked
    // out from the system's colours and holds under any colour scheme.
    const Rgb warning = WarningColour({GetRValue(base), GetGValue(base), GetBValue(base)});
    person.then([&] {
        const std::vector<ScreenRect> screens = backend.workAreas();
        ASSERT_EQ(screens.size(), 1u) << "Wine's one screen";
        // Judges the same four values as the file holds, so the tool tip can be compared with the
        // core's full text whatever the screen's size.
        const std::string reason = JudgeToolbox({100, -32000, 300, 400}, screens,
                                                backend.measureFont(kPositionWindow.font))
                                       .ypos;
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the screen's extent open.
        ASSERT_EQ(reason.rfind("Stored while minimized: the screens span x 0 to ", 0), 0u)
            << reason;
        EXPECT_EQ(DigitColour(control::kYpos), RGB(warning.red, warning.green, warning.blue));
        EXPECT_EQ(DigitColour(control::kXpos), plain);
        // One tool in all: ypos is marked and xpos, at 100, is not.
        EXPECT_EQ(Tips(), 1);
        EXPECT_EQ(TipOf(control::kYpos), Wide(reason));
        // Tab moves the focus from xpos to ypos, so the next step types there; the 2 replaces the
        // whole stored number.
        testing::PostKeyPress(VK_TAB);
    });
    person.then([] { Type("2"); });
    person.then([&] {
        EXPECT_EQ(testing::ShownText(backend.control(control::kYpos)), L"2");
        // The focus is still in ypos here, so the mark must have gone on typing, not on leaving
        // the field.
        EXPECT_EQ(DigitColour(control::kYpos), plain) << "before the field is left";
        EXPECT_EQ(Tips(), 0);
        PostMessageW(backend.control(control::kSave), BM_CLICK, 0, 0);
    });
    // Return dismisses the message that follows the save, after which the window closes.
    person.then([] { testing::PostKeyPress(VK_RETURN); });
    RunMain();
    EXPECT_EQ(ReadBytes("c5ee.ini"),
              "[Fieldbox]\r\nxpos=100\r\nypos=2\r\nwidth=300\r\nheight=400\r\n");
}

TEST_F(Win32Marks, AnXposRightOfTheScreenNamesTheScreensExtent) {
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=2400\r\nypos=100\r\nwidth=300\r\nheight=400\r\n");
    person.then([&] {
        const std::vector<ScreenRect> screens = backend.workAreas();
        ASSERT_EQ(screens.size(), 1u);
        const ScreenRect s = screens[0];
        // The right and bottom edges lie just outside the screen, so the text names the last pixel
        // inside: a right edge of 1024 reads as 1023.
        EXPECT_EQ(TipOf(control::kXpos),
                  Wide("Off every screen: the screens span x " + std::to_string(s.left) + " to " +
                       std::to_string(s.right - 1) + ", y " + std::to_string(s.top) + " to " +
                       std::to_string(s.bottom - 1) + "."));
        EXPECT_EQ(Tips(), 1);
        testing::PostKeyPress(VK_ESCAPE);
    });
    RunMain();
}

TEST_F(Win32Marks, AChangeOfTheDisplayOrOfTheWorkAreaHasTheCoreAskForTheScreensAgain) {
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=100\r\nypos=100\r\nwidth=300\r\nheight=400\r\n");
    person.then([&] {
        // The screens may have been asked for while the window opened, so only the increase from
        // here on is compared.
        const int before = backend.asked;
        SendMessageW(backend.window(), WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, 0);
        EXPECT_EQ(backend.asked, before) << "another setting";
        SendMessageW(backend.window(), WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
        EXPECT_EQ(backend.asked, before + 1);
        // Tells the window of a 1024 by 768 display with 32 bits per pixel; the real screen stays
        // as it is. The count is now two up, one for the work area and one for this.
        SendMessageW(backend.window(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768));
        EXPECT_EQ(backend.asked, before + 2);
        testing::PostKeyPress(VK_ESCAPE);
    });
    RunMain();
}

}  // namespace
}  // namespace morvane
