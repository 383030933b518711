// The Qt key translation: each key event is reported with the modifiers held, a chord of Ctrl, Alt
// or both as its key whatever it types, and AltGr's composed characters as typed, without them.
#include "platform/qt/qt_key_translation.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <optional>

namespace morvane {
namespace {

using qt::TranslateKey;

KeyPress K(Key key, Modifiers held = {}) { return {key, 0, held}; }
KeyPress C(char32_t character, Modifiers held = {}) { return {Key::Character, character, held}; }

TEST(QtKeyTranslation, KeysComeWithTheirModifiersAndChordsAsTheirKey) {
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const struct {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::optional<KeyPress> want;
    } cases[] = {
        {"a digit", Qt::Key_3, Qt::NoModifier, "3", C(U'3')},
        {"Alt+3, which Qt gives the text 3", Qt::Key_3, alt, "3", C(U'3', kAlt)},
        {"Alt+A", Qt::Key_A, alt, "a", C(U'a', kAlt)},
        {"Ctrl+minus, whose text is a control character", Qt::Key_Minus, ctrl, "\x1f",
         C(U'-', kControl)},
        {"Ctrl+Z", Qt::Key_Z, ctrl, "\x1a", C(U'z', kControl)},
        {"Ctrl+3, which types nothing", Qt::Key_3, ctrl, "", C(U'3', kControl)},
        {"Ctrl+Shift+V", Qt::Key_V, ctrl | Qt::ShiftModifier, "\x16",
         C(U'v', {.shift = true, .control = true})},
        // Ctrl+Alt is a chord like the others, whatever X types for it: a control character, or
        // the key's own character.
        {"Ctrl+Alt+3, which X gives ESC", Qt::Key_3, ctrl | alt, "\x1b", C(U'3', kControlAlt)},
        {"Ctrl+Alt+A, which X gives ^A", Qt::Key_A, ctrl | alt, "\x01", C(U'a', kControlAlt)},
        {"Ctrl+Alt+minus, which X gives the minus", Qt::Key_Minus, ctrl | alt, "-",
         C(U'-', kControlAlt)},
        {"Ctrl+Alt+Shift+Q, whose text is its own letter", Qt::Key_Q,
         ctrl | alt | Qt::ShiftModifier, "Q",
         C(U'q', {.shift = true, .control = true, .alt = true})},
        // Where Ctrl+Alt is AltGr (as on Windows) the layout composes a character of another key.
        {"Ctrl+Alt as Windows' AltGr: the composed character, typed", Qt::Key_Q, ctrl | alt, "@",
         C(U'@')},
        {"Linux's AltGr, which holds neither", Qt::Key_At, Qt::GroupSwitchModifier, "@", C(U'@')},
        {"Ctrl+F5, a key that types nothing", Qt::Key_F5, ctrl, "", std::nullopt},
        {"Alt on its own", Qt::Key_Alt, alt, "", std::nullopt},
        {"Alt+Backspace", Qt::Key_Backspace, alt, "", K(Key::Backspace, kAlt)},
        {"Ctrl+Enter", Qt::Key_Return, ctrl, "\r", K(Key::Enter, kControl)},
    };
    for (const auto& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
        const auto press = TranslateKey(event);
        ASSERT_EQ(press.has_value(), c.want.has_value()) << c.what;
        if (!press) continue;
        EXPECT_EQ(press->key, c.want->key) << c.what;
        EXPECT_EQ(press->character, c.want->character) << c.what;
        EXPECT_EQ(press->held, c.want->held) << c.what;
    }
}

}  // namespace
}  // namespace morvane
