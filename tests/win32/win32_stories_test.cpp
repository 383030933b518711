// The user stories on the Win32 front-end under Wine: real windows, input through the real message
// queue.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/win32_backend.h"
#include "platform/win32/win32_text.h"
#include "support/observed_backend.h"
#include "support/story_expectations.h"
#include "win32/win32_controls.h"
#include "win32/win32_person.h"

namespace morvane {
namespace {

using testing::Observed;
using testing::Story;

struct VirtualKey {
    WPARAM key = 0;
    std::vector<int> modifiers;  // keys held down with it
};

// BackTab shares VK_TAB with Tab; the overload for a KeyPress adds the Shift that tells them
// apart. A Character has no fixed key and gives 0, so that overload asks VirtualKeyOf instead.
WPARAM ToVirtualKey(Key key) {
    switch (key) {
        case Key::Backspace:
            return VK_BACK;
        case Key::Delete:
            return VK_DELETE;
        case Key::Insert:
            return VK_INSERT;
        case Key::Left:
            return VK_LEFT;
        case Key::Right:
            return VK_RIGHT;
        case Key::Home:
            return VK_HOME;
        case Key::End:
            return VK_END;
        case Key::Up:
            return VK_UP;
        case Key::Down:
            return VK_DOWN;
        case Key::Enter:
            return VK_RETURN;
        case Key::Tab:
        case Key::BackTab:
            return VK_TAB;
        case Key::Escape:
            return VK_ESCAPE;
        case Key::Character:
            break;
    }
    return 0;
}

// The key of the US layout that types the character.
WPARAM VirtualKeyOf(char32_t character) {
    // Letter keys have the codes of the capitals, whatever the case typed: c gives 'A' + 2, which
    // is 'C'.
    if (character >= U'a' && character <= U'z') return 'A' + (character - U'a');
    if (character == U'-') return VK_OEM_MINUS;
    if (character == U' ') return VK_SPACE;
    return character;  // a digit
}

// The modifiers are gathered in a list so that the same ones can be pressed and later released:
// BackTab gives VK_TAB with VK_SHIFT, even if the press does not name Shift.
VirtualKey ToVirtualKey(const KeyPress& press) {
    VirtualKey vk{
        press.key == Key::Character ? VirtualKeyOf(press.character) : ToVirtualKey(press.key), {}};
    if (press.held.shift || press.key == Key::BackTab) vk.modifiers.push_back(VK_SHIFT);
    if (press.held.control) vk.modifiers.push_back(VK_CONTROL);
    if (press.held.alt) vk.modifiers.push_back(VK_MENU);
    return vk;
}

// The thread's view of a modifier key, as GetKeyState reports it to the window procedures.
void HoldModifier(int key, bool down) {
    // The whole table is read first because SetKeyboardState replaces all 256 entries; the other
    // keys keep their state.
    BYTE state[256];
    GetKeyboardState(state);
    // The high bit means that the key is down.
    state[key] = down ? 0x80 : 0;
    SetKeyboardState(state);
}

// As Windows delivers a key held with Alt: WM_SYSKEYDOWN and the character as WM_SYSCHAR.
void PressWithAlt(WPARAM key, char32_t character) {
    // Bit 29 of lParam is the context code, set while Alt is held.
    constexpr LPARAM kAltDown = LPARAM{1} << 29;
    HWND focus = GetFocus();
    PostMessageW(focus, WM_SYSKEYDOWN, key, kAltDown);
    PostMessageW(focus, WM_SYSCHAR, character, kAltDown);
    PostMessageW(focus, WM_SYSKEYUP, key, kAltDown);
}

// As Windows delivers a key held with Ctrl and Alt: WM_KEYDOWN, with the character that
// TranslateMessage queued behind it. For a chord Wine queues the key's own character (a letter's
// control character); for AltGr the character that the layout composes.
void PressWithCtrlAlt(WPARAM key, char32_t queued) {
    // The character is posted first and the key then sent, so the window procedure handles
    // WM_KEYDOWN with WM_CHAR already waiting in the queue. Sending also bypasses the message
    // loop, so no TranslateMessage adds a second character for this key.
    HWND focus = GetFocus();
    PostMessageW(focus, WM_CHAR, queued, 0);
    SendMessageW(focus, WM_KEYDOWN, key, 0);
    PostMessageW(focus, WM_KEYUP, key, 0);
}

// Turns the calls of a story into steps of a Win32Person. The methods before run() only queue; the
// actions play later, from timer callbacks inside the program's message loops. They therefore
// capture their arguments by value, and look up focus and windows only when they play.
class Win32Driver : public testing::StoryDriver {
public:
    void type(const std::string& text) override {
        person_.then(
            [text] {
                // One message for each UTF-16 unit, so a character beyond the basic plane arrives
                // as two. All are posted before the program handles the first, so they go to the
                // window that has the focus when the step starts.
                for (const wchar_t c : win32::Widen(text))
                    PostMessageW(GetFocus(), WM_CHAR, static_cast<WPARAM>(c), 0);
            },
            30, "typing " + text);
    }
    void press(const KeyPress& key) override {
        const VirtualKey vk = ToVirtualKey(key);
        person_.then(
            [vk, key] {
                // The modifiers must still be down when the program handles the key, which for
                // posted messages is after this action has returned. That is why they are released
                // in a step of their own.
                for (const int modifier : vk.modifiers) HoldModifier(modifier, true);
                const char32_t c = key.character;
                const bool letter = c >= U'a' && c <= U'z';
                if (key.key == Key::Character && key.held.alt && key.held.control) {
                    // Ctrl with a letter makes a control character, counted from 1 for a: c gives
                    // 3. Other characters are queued as they are.
                    PressWithCtrlAlt(vk.key, letter ? c - U'a' + 1 : c);
                } else if (key.key == Key::Character && key.held.alt) {
                    PressWithAlt(vk.key, c);
                } else {
                    testing::PostKeyPress(vk.key);
                }
            },
            30, "a key press");
        // WM_TIMER is delivered only once no posted message is waiting, so the key posted by the
        // step before is taken from the queue before the modifiers go up.
        if (!vk.modifiers.empty()) {
            person_.then(
                [vk] {
                    for (const int modifier : vk.modifiers) HoldModifier(modifier, false);
                },
                30, "letting go of the modifiers");
        }
    }
    // AltGr holds Ctrl and Alt; here the layout composes the character on Q, which types q.
    void compose(char32_t character) override {
        // Both modifiers go down before the key, because PressWithCtrlAlt sends WM_KEYDOWN at once
        // and its handler may read their state.
        person_.then(
            [character] {
                HoldModifier(VK_CONTROL, true);
                HoldModifier(VK_MENU, true);
                PressWithCtrlAlt('Q', character);
            },
            30, "a character of AltGr");
        person_.then(
            [] {
                HoldModifier(VK_CONTROL, false);
                HoldModifier(VK_MENU, false);
            },
            30, "letting go of AltGr");
    }
    void wheel(int control, int notches) override {
        person_.then(
            [this, control, notches] {
                // Windows sends the wheel to the focus, with the pointer's place on the screen.
                RECT field;
                // The rectangle is in screen coordinates, as WM_MOUSEWHEEL wants them, so the
                // centre of the control needs no conversion.
                GetWindowRect(backend_.control(control), &field);
                const LPARAM at =
                    MAKELPARAM((field.left + field.right) / 2, (field.top + field.bottom) / 2);
                // The distance is the signed high word: one notch down is -120, stored as 0xFF88.
                // The cast to WORD keeps the sign bits from spilling beyond that word.
                PostMessageW(GetFocus(), WM_MOUSEWHEEL,
                             MAKEWPARAM(0, static_cast<WORD>(notches * WHEEL_DELTA)), at);
            },
            30, "the wheel over control " + std::to_string(control));
    }
    void click(int control) override {
        // Posted, so the step returns before the click is handled. A sent click would keep the
        // step open for as long as any modal dialog that it opened.
        person_.then([this, control] { PostMessageW(backend_.control(control), BM_CLICK, 0, 0); },
                     30, "a click on control " + std::to_string(control));
    }
    void holdArrow(int control, int direction, int milliseconds) override {
        person_.then(
            [this, control, direction] {
                PostMessageW(backend_.arrow(control, direction), WM_LBUTTONDOWN, MK_LBUTTON, 0);
            },
            30, "pressing an arrow");
        // Win32Person sets the next timer before it plays an action, so the hold is counted from
        // the moment when the press step starts.
        person_.then(
            [this, control, direction] {
                PostMessageW(backend_.arrow(control, direction), WM_LBUTTONUP, 0, 0);
            },
            static_cast<UINT>(milliseconds), "releasing an arrow");
    }
    void dismiss() override {
        person_.then(
            [this] {
                // The dialog is looked up by its window class when the step plays; this can happen
                // while the dialog's own modal loop runs, since that loop delivers the timer too.
                HWND dialog = FindWindowW(L"MorvaneMessage", nullptr);
                // A failed ASSERT leaves only this lambda: nothing is recorded or pressed, and the
                // later steps still play.
                ASSERT_NE(dialog, nullptr) << "no message dialog to dismiss";
                // The title and the text of the first STATIC child are read before the key is
                // posted, while the dialog still exists.
                seen_.dialogs.push_back({win32::Narrow(testing::WindowText(dialog)),
                                         win32::Narrow(testing::WindowText(
                                             FindWindowExW(dialog, nullptr, L"STATIC", nullptr)))});
                testing::PostKeyPress(VK_RETURN);
            },
            30, "dismissing the message");
    }
    void closeFromWindowManager() override {
        person_.then([this] { PostMessageW(backend_.window(), WM_CLOSE, 0, 0); }, 30,
                     "the window manager's close");
    }
    void setClipboard(const std::string& text) override {
        person_.then([this, text] { backend_.setClipboardText(text); }, 30,
                     "setting the clipboard");
    }
    void look(int control) override {
        person_.then(
            [this, control] {
                // Control 0 asks for the focus instead of a text: with the focus on the control
                // whose id is 3, the look is "focus 3".
                seen_.looks.push_back(
                    control ? win32::Narrow(testing::ShownText(backend_.control(control)))
                            : "focus " + std::to_string(GetDlgCtrlID(GetFocus())));
            },
            30, "a look at the window");
    }
    Observed run() override {
        // Queue the whole story before this call, which plays it while the program runs. Steps
        // left over afterwards mean that the program ended too early.
        testing::RunProgramOn(backend_, seen_);
        person_.finished();
        EXPECT_TRUE(person_.done()) << "the window closed before the person was done";
        return seen_;
    }

private:
    // Members are destroyed in reverse order, so person_ stops its pending timer while the backend
    // that its steps use still exists.
    testing::ObservedBackend<win32::Win32Backend> backend_;
    // Win32Person finds itself through a static pointer, so only one driver may be alive at a
    // time.
    testing::Win32Person person_;
    Observed seen_;
};

class Win32Stories : public ::testing::TestWithParam<Story> {};

TEST_P(Win32Stories, Play) { testing::PlayAndCheck<Win32Driver>(GetParam()); }

// Each story becomes a test of its own, with its own driver, window and result.
INSTANTIATE_TEST_SUITE_P(Win32, Win32Stories, ::testing::ValuesIn(testing::UserStories()),
                         testing::StoryName());

}  // namespace
}  // namespace morvane
