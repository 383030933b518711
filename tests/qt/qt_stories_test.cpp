// The user stories on the Qt front-end: real widgets on the offscreen platform, driven with QtTest.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_widgets.h"
#include "qt/qt_person.h"
#include "support/observed_backend.h"
#include "support/story_expectations.h"

namespace morvane {
namespace {

using testing::Observed;
using testing::Story;

// Turns the steps of a user story into Qt events and collects what the window shows. Each action
// of QtDriver queues a step on person_, so nothing reaches a widget until run() plays the program;
// run() then returns seen_, to which the steps have added. Because steps run later, they capture
// their arguments by value and look up widgets at that moment. QtKey carries a translated key
// press: the key, the modifiers and the text that the event must hold, which for a chord can
// differ from the key's character.
struct QtKey {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text = {};
};

Qt::Key ToQt(Key key) {
    switch (key) {
        case Key::Backspace:
            return Qt::Key_Backspace;
        case Key::Delete:
            return Qt::Key_Delete;
        case Key::Insert:
            return Qt::Key_Insert;
        case Key::Left:
            return Qt::Key_Left;
        case Key::Right:
            return Qt::Key_Right;
        case Key::Home:
            return Qt::Key_Home;
        case Key::End:
            return Qt::Key_End;
        case Key::Up:
            return Qt::Key_Up;
        case Key::Down:
            return Qt::Key_Down;
        case Key::Enter:
            return Qt::Key_Return;
        case Key::Tab:
            return Qt::Key_Tab;
        case Key::BackTab:
            return Qt::Key_Backtab;
        case Key::Escape:
            return Qt::Key_Escape;
        // A character has no fixed Qt key; the overload for a KeyPress handles it before it would
        // call this one.
        case Key::Character:
            break;
    }
    return Qt::Key_unknown;
}

// What X types for a chord: with Ctrl (and Alt or not) a letter types its control character and
// 3 types ESC; Ctrl+minus types US, Ctrl+Alt+minus the minus, Alt alone the character itself.
char32_t XText(const KeyPress& press) {
    const char32_t c = press.character;
    // A result of 0 stands for no text. Without Ctrl the character stays as it is, so Alt+3 gives
    // 3; Ctrl+Z gives 'z' - 'a' + 1 = 26, the control character 0x1A. Letters are expected in
    // lower case: a capital with Ctrl falls through to 0.
    if (!press.held.control) return c;
    if (c >= U'a' && c <= U'z') return c - U'a' + 1;
    if (c == U'3') return 0x1B;
    if (c == U'-') return press.held.alt ? c : 0x1F;
    return 0;
}

QtKey ToQt(const KeyPress& press) {
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // Qt reports Shift+Tab as Key_Backtab with Shift still held, so BackTab brings Shift even when
    // the press does not name it.
    if (press.held.shift || press.key == Key::BackTab) modifiers |= Qt::ShiftModifier;
    if (press.held.control) modifiers |= Qt::ControlModifier;
    if (press.held.alt) modifiers |= Qt::AltModifier;
    if (press.key == Key::Character) {
        // Qt names the key by its character in capitals; the text is what the chord types.
        const char32_t typed = XText(press);
        // Ctrl+Z becomes Key_Z, since 'Z' and Qt::Key_Z are both 0x5A, with the text 0x1A. A typed
        // 0 must become an empty string; converted like the others it would be a text of one null
        // character.
        return {static_cast<Qt::Key>(QChar::toUpper(press.character)), modifiers,
                typed ? QString::fromUcs4(&typed, 1) : QString()};
    }
    return {ToQt(press.key), modifiers};
}

class QtDriver : public testing::StoryDriver {
public:
    void type(const std::string& text) override {
        person_.then(
            [this, text] {
                for (const QChar c : QString::fromStdString(text)) {
                    if (c.unicode() < 0x80) {
                        QTest::keyClick(focused(), c.toLatin1());
                    } else {
                        // QtTest types only ASCII: other characters come as a key with their text.
                        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, c);
                        QApplication::sendEvent(focused(), &press);
                    }
                }
            },
            10, "typing " + text);
    }
    void press(const KeyPress& key) override {
        person_.then(
            [this, key] {
                const QtKey qt = ToQt(key);
                if (key.key != Key::Character)
                    return QTest::keyClick(focused(), qt.key, qt.modifiers);
                // QTest::keyClick would make up the text from the key and the modifiers; events
                // built by hand carry the text of XText instead.
                for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                    QKeyEvent event(type, qt.key, qt.modifiers, qt.text);
                    QApplication::sendEvent(focused(), &event);
                }
            },
            10, "a key press");
    }
    // Linux's AltGr is a key of its own: the composed character comes without Ctrl or Alt, named
    // by the character it types.
    void compose(char32_t character) override {
        person_.then(
            [this, character] {
                const QString text = QString::fromUcs4(&character, 1);
                for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                    QKeyEvent event(type, static_cast<Qt::Key>(QChar::toUpper(character)),
                                    Qt::NoModifier, text);
                    QApplication::sendEvent(focused(), &event);
                }
            },
            10, "a character of AltGr");
    }
    void click(int control) override {
        person_.then(
            [this, control] { QTest::mouseClick(backend_.control(control), Qt::LeftButton); }, 10,
            "a click on control " + std::to_string(control));
    }
    void wheel(int control, int notches) override {
        person_.then(
            [this, control, notches] {
                QWidget* field = backend_.control(control);
                const QPointF at = QRectF(field->rect()).center();
                // Qt counts a wheel turn in eighths of a degree and a usual notch is 15 degrees,
                // so one notch is 120 and -2 notches are -240.
                QWheelEvent turn(at, field->mapToGlobal(at), {}, {0, notches * 120}, Qt::NoButton,
                                 Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(field, &turn);
            },
            10, "the wheel over control " + std::to_string(control));
    }
    void holdArrow(int control, int direction, int milliseconds) override {
        auto arrow = [this, control, direction] {
            // The cast is unchecked: the control must be one of the number fields.
            auto* field = static_cast<qt::SpinField*>(backend_.control(control));
            return direction > 0 ? field->upper() : field->lower();
        };
        person_.then([arrow] { QTest::mousePress(arrow(), Qt::LeftButton); }, 10,
                     "pressing an arrow");
        // Press and release are separate steps so that the event loop runs between them and the
        // arrow can repeat. The delay counts from just before the press, as the person schedules
        // the next step ahead of the action.
        person_.then([arrow] { QTest::mouseRelease(arrow(), Qt::LeftButton); }, milliseconds,
                     "releasing an arrow");
    }
    void dismiss() override {
        person_.then(
            [this] {
                QWidget* modal = QApplication::activeModalWidget();
                ASSERT_NE(modal, nullptr) << "no message dialog to dismiss";
                // Read before Return is sent, because the key closes the dialog. A failed
                // assertion above leaves just this step, not the story.
                seen_.dialogs.push_back({modal->windowTitle().toStdString(),
                                         modal->findChild<QLabel*>("text")->text().toStdString()});
                QTest::keyClick(modal, Qt::Key_Return);
            },
            10, "dismissing the message");
    }
    void closeFromWindowManager() override {
        person_.then([this] { backend_.window()->close(); }, 10, "the window manager's close");
    }
    void setClipboard(const std::string& text) override {
        person_.then(
            [text] { QGuiApplication::clipboard()->setText(QString::fromStdString(text)); }, 10,
            "setting the clipboard");
    }
    void look(int control) override {
        person_.then(
            [this, control] {
                // Control 0 asks where the focus is: the name control-7 loses its first 8
                // characters and is noted as "focus 7".
                if (control == 0) {
                    const QString name = backend_.window()->focusWidget()->objectName();
                    seen_.looks.push_back("focus " + name.mid(8).toStdString());  // "control-N"
                } else {
                    auto* field = qobject_cast<QLineEdit*>(backend_.control(control));
                    seen_.looks.push_back(field->text().trimmed().toStdString());
                }
            },
            10, "a look at the window");
    }
    Observed run() override {
        testing::RunProgramOn(backend_, seen_);
        // The watchdog is relaxed as soon as the program has ended, since it would otherwise go on
        // waiting for that end. Steps still queued at this point had no window left to act on.
        person_.finished();
        EXPECT_TRUE(person_.done()) << "the window closed before the person was done";
        return seen_;
    }

private:
    QWidget* focused() const { return backend_.window()->focusWidget(); }

    // The readiness check in person_ refers to backend_, so backend_ must be declared first and
    // outlive it.
    testing::ObservedBackend<qt::QtBackend> backend_;
    testing::QtPerson person_{testing::OnTheScreen(backend_)};
    Observed seen_;
};

class QtStories : public ::testing::TestWithParam<Story> {};

TEST_P(QtStories, Play) { testing::PlayAndCheck<QtDriver>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Qt, QtStories, ::testing::ValuesIn(testing::UserStories()),
                         testing::StoryName());

}  // namespace
}  // namespace morvane
