// The window at each DPI under Wine: opened at the system's DPI (Wine's LogPixels, set before the
// program starts) and moved to a monitor of another DPI, it is laid out from the font measured
// there, as the core's conversion gives it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "framework/error_reporter.h"
#include "platform/win32/win32_backend.h"
#include "support/sample_files.h"
#include "support/scratch_directory.h"
#include "toolkit/geometry.h"
#include "ui/position_procedure.h"
#include "ui/position_window.h"
#include "win32/win32_geometry.h"
#include "win32/win32_person.h"

namespace morvane {
namespace {

using testing::ScratchDirectory;
using testing::Win32Person;
using testing::WriteBytes;

// Wine's MS Sans Serif, copied into the prefix, is a bitmap font: each DPI gets its nearest size,
// and none is taller than 20 pixels, so 192 DPI has 144's.
struct AtDpi {
    unsigned dpi;
    FontMetrics font;
    Size client;
};
constexpr AtDpi kAtDpi[] = {
    {96, {13, 323}, {249, 156}},
    {120, {16, 405}, {332, 192}},
    {144, {20, 483}, {374, 240}},
    {192, {20, 483}, {374, 240}},
};

// The child run's DPI: set by the parent test, which starts this program again at each DPI.
constexpr char kChildDpi[] = "MORVANE_TEST_DPI";

class Win32Dpi : public ::testing::Test {
protected:
    // Runs the program's window with the check, then closes it.
    void RunWindow(std::function<void()> check) {
        WriteBytes("c5ee.ini", testing::kFourValues);
        person.then(std::move(check)).then([] {
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
        });
        ErrorReporter errors;
        errors.Open();
        Main(backend, errors);
        person.finished();
        EXPECT_TRUE(person.done());
    }
    // The layout the core gives for the font the backend measures now, and that font.
    WindowLayout CoreLayout(FontMetrics& measured) {
        measured = backend.measureFont(kPositionWindow.font);
        return ComputeLayout(kPositionWindow, measured,
                             [&](std::string_view t) { return backend.textWidth(t); });
    }
    void ExpectLaidOutFor(const AtDpi& row) {
        SCOPED_TRACE(::testing::Message() << row.dpi << " DPI");
        EXPECT_EQ(backend.dpi(), row.dpi);
        FontMetrics measured;
        const WindowLayout layout = CoreLayout(measured);
        EXPECT_EQ(measured.height, row.font.height);
        EXPECT_EQ(measured.alphabetWidth, row.font.alphabetWidth);
        EXPECT_EQ(layout.client, row.client);
        testing::ExpectCoreGeometry(backend, layout);
        ExpectTheLowestValueShowsWhole(layout.controls[position_control::kXpos - 1]);
    }
    // The lowest value fills all 14 positions of the picture: it shows whole in the field's text
    // rectangle, with the caret at its end as while it is typed, and with the whole text selected.
    // That rectangle is the text area less its one-pixel edge and the indent, and no more: the
    // fonts that stand in for MS Sans Serif need every pixel of it at 96 DPI.
    void ExpectTheLowestValueShowsWhole(const ControlLayout& field_layout) {
        HWND field = backend.control(position_control::kXpos);
        const std::string lowest = "-2,147,483,648";
        for (const Selection selection : {Selection{14, 14}, Selection{0, 14}}) {
            backend.setControlText(position_control::kXpos, lowest, selection);
            RECT area;
            SendMessageW(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
            HDC dc = GetDC(field);
            HGDIOBJ old =
                SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(field, WM_GETFONT, 0, 0)));
            SIZE extent{};
            GetTextExtentPoint32A(dc, lowest.c_str(), static_cast<int>(lowest.size()), &extent);
            SelectObject(dc, old);
            ReleaseDC(field, dc);
            const LRESULT first = SendMessageW(field, EM_POSFROMCHAR, 0, 0);
            SCOPED_TRACE(::testing::Message()
                         << "text " << extent.cx << " px in " << area.left << ".." << area.right);
            EXPECT_EQ(area.right - area.left,
                      field_layout.textArea.width - 2 - field_layout.textIndent);
            EXPECT_LE(extent.cx, area.right - area.left) << "the text is wider than the field";
            EXPECT_GE(static_cast<short>(LOWORD(first)), area.left) << "the sign is out of view";
        }
    }

    ScratchDirectory dir;
    win32::Win32Backend backend;
    Win32Person person;
};

// Sets Wine's DPI for the programs started from now on, and puts the old value back at the end.
class LogPixels {
public:
    LogPixels() {
        DWORD size = sizeof old_;
        had_ = RegGetValueW(HKEY_CURRENT_USER, kKey, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &old_,
                            &size) == ERROR_SUCCESS;
    }
    ~LogPixels() {
        if (had_)
            set(old_);
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"LogPixels");
    }
    static void set(DWORD dpi) {
        RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"LogPixels", REG_DWORD, &dpi, sizeof dpi);
    }

private:
    static constexpr wchar_t kKey[] = L"Control Panel\\Desktop";
    DWORD old_ = 0;
    bool had_ = false;
};

// This test program again, running only the child test, at the DPI; its exit code.
DWORD RunChildAt(unsigned dpi) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command =
        L"\"" + std::wstring(self) + L"\" --gtest_filter=Win32Dpi.ChildOpensAtTheSystemDpi";
    SetEnvironmentVariableA(kChildDpi, std::to_string(dpi).c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    SetEnvironmentVariableA(kChildDpi, nullptr);
    if (!started) return ~DWORD{0};
    DWORD code = ~DWORD{0};
    if (WaitForSingleObject(process.hProcess, 60'000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

TEST_F(Win32Dpi, ChildOpensAtTheSystemDpi) {
    const char* wanted = std::getenv(kChildDpi);
    if (!wanted) GTEST_SKIP() << "run by OpensAtEachSystemDpi, at the DPI it sets";
    const unsigned dpi = static_cast<unsigned>(std::atoi(wanted));
    const AtDpi* row = nullptr;
    for (const AtDpi& r : kAtDpi)
        if (r.dpi == dpi) row = &r;
    ASSERT_NE(row, nullptr);
    RunWindow([&] { ExpectLaidOutFor(*row); });
}

TEST_F(Win32Dpi, OpensAtEachSystemDpi) {
    LogPixels logPixels;
    for (const AtDpi& row : kAtDpi) {
        LogPixels::set(row.dpi);
        EXPECT_EQ(RunChildAt(row.dpi), 0u) << "the window opened at " << row.dpi << " DPI";
    }
}

TEST_F(Win32Dpi, MovedToAMonitorOfEachDpiItIsLaidOutAgain) {
    RunWindow([&] {
        for (const AtDpi& row : kAtDpi) {
            RECT before;
            GetWindowRect(backend.window(), &before);
            // Where the system would put the window on the other monitor.
            RECT suggested{before.left + 10, before.top + 20, before.right, before.bottom};
            SendMessageW(backend.window(), WM_DPICHANGED, MAKEWPARAM(row.dpi, row.dpi),
                         reinterpret_cast<LPARAM>(&suggested));
            ExpectLaidOutFor(row);
            RECT after;
            GetWindowRect(backend.window(), &after);
            EXPECT_EQ(after.left, suggested.left) << row.dpi;
            EXPECT_EQ(after.top, suggested.top) << row.dpi;
        }
    });
}

}  // namespace
}  // namespace morvane
