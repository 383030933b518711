// What a screen reader hears of the Win32 window, through the system's accessibility objects under
// Wine: each field named by the prompt before it, each button by its text.
#include <gtest/gtest.h>
#include <oleacc.h>
#include <windows.h>

#include <string>

#include "framework/error_reporter.h"
#include "platform/win32/win32_backend.h"
#include "platform/win32/win32_text.h"
#include "support/sample_files.h"
#include "support/scratch_directory.h"
#include "support/user_texts.h"
#include "ui/position_procedure.h"
#include "ui/position_window.h"
#include "win32/win32_controls.h"
#include "win32/win32_person.h"

namespace morvane {
namespace {

namespace control = position_control;
namespace text = testing::user_text;

// The name that the window's standard accessible object gives it.
std::string AccessibleName(HWND window) {
    IAccessible* accessible = nullptr;
    // On success this hands over a reference, which is released below. A failure is returned as
    // readable text, so the comparison in the test fails and shows what went wrong.
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                          __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&accessible))))
        return "(no accessible object)";
    VARIANT self;
    VariantInit(&self);
    // CHILDID_SELF in a VT_I4 asks for the name of the control itself, not of an element inside
    // it.
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    const HRESULT got = accessible->get_accName(self, &name);
    accessible->Release();
    // An object without a name may answer S_FALSE with a null string, which FAILED does not catch,
    // so the pointer is tested as well.
    if (FAILED(got) || !name) return "(no name)";
    const std::string narrow = win32::Narrow(name);
    // The caller owns the BSTR, so it is freed once its text has been copied.
    SysFreeString(name);
    return narrow;
}

TEST(Win32Accessibility, EachFieldIsNamedByItsPromptAndEachButtonByItsText) {
    // S_FALSE, for a thread already initialised, passes too and equally needs the CoUninitialize
    // at the end. The inner block destroys the backend and the person before that call.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    {
        const testing::ScratchDirectory dir;
        testing::WriteBytes("c5ee.ini", testing::kFourValues);
        win32::Win32Backend backend;
        testing::Win32Person person;
        person.then([&] {
            const struct {
                int control;
                std::string_view name;
            } named[] = {
                {control::kXpos, text::kControlTexts[0].text},
                {control::kYpos, text::kControlTexts[1].text},
                {control::kWidth, text::kControlTexts[2].text},
                {control::kHeight, text::kControlTexts[3].text},
                {control::kCancel, text::kControlTexts[4].text},
                {control::kSave, text::kControlTexts[5].text},
            };
            for (const auto& c : named) {
                EXPECT_EQ(AccessibleName(backend.control(c.control)), c.name)
                    << "control " << c.control;
            }
            // Escape closes the window, which lets Main return; it is posted, so it is handled
            // after this step's checks.
            testing::PostKeyPress(VK_ESCAPE);
        });
        ErrorReporter errors;
        errors.Open();
        Main(backend, errors);
        person.finished();
        EXPECT_TRUE(person.done());
    }
    CoUninitialize();
}

}  // namespace
}  // namespace morvane
