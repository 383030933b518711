// What assistive technology hears of the Qt window, in process: the events of every change to a
// field, its text and value interfaces, the labels, the actions, the buttons' focus and the alerts.
#include <QtGui/private/qguiapplication_p.h>
#include <gtest/gtest.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <vector>

#include "framework/error_reporter.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_widgets.h"
#include "qt/qt_person.h"
#include "support/observed_backend.h"
#include "support/run_main.h"
#include "support/sample_files.h"
#include "support/scratch_directory.h"
#include "support/user_texts.h"
#include "toolkit/geometry.h"
#include "ui/position_procedure.h"
#include "ui/position_window.h"

namespace morvane {
namespace {

namespace control = position_control;
namespace text = testing::user_text;
using testing::WriteBytes;

// One accessibility event as assistive technology receives it.
struct Heard {
    QAccessible::Event type;
    QObject* object;
    QVariant value;  // of a value change, or the caret's position after a caret move
};

// Every accessibility event raised while it lives, as if a screen reader were listening.
class Ear {
public:
    Ear() {
        heard_ = &events;
        previous_ = QAccessible::installUpdateHandler(&Ear::Hear);
        Listening(true);
    }
    ~Ear() {
        Listening(false);
        QAccessible::installUpdateHandler(previous_);
        heard_ = nullptr;
    }
    Ear(const Ear&) = delete;
    Ear& operator=(const Ear&) = delete;

    bool heard(QAccessible::Event type, QObject* object) const {
        for (const Heard& h : events) {
            if (h.type == type && h.object == object) return true;
        }
        return false;
    }
    QVariant lastValue(QObject* object) const {
        QVariant value;
        for (const Heard& h : events) {
            if (h.type == QAccessible::ValueChanged && h.object == object) value = h.value;
        }
        return value;
    }
    // Where each caret move put the caret, in order.
    std::vector<int> caretMoves(QObject* object) const {
        std::vector<int> positions;
        for (const Heard& h : events) {
            if (h.type == QAccessible::TextCaretMoved && h.object == object)
                positions.push_back(h.value.toInt());
        }
        return positions;
    }
    std::vector<Heard> events;

private:
    // Qt raises accessibility events only while the platform says that assistive technology is
    // listening.
    static void Listening(bool listening) {
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(listening);
    }
    static void Hear(QAccessibleEvent* event) {
        if (!heard_) return;
        QVariant value;
        if (event->type() == QAccessible::ValueChanged) {
            value = static_cast<QAccessibleValueChangeEvent*>(event)->value();
        }
        if (event->type() == QAccessible::TextCaretMoved) {
            value = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
        }
        heard_->push_back({event->type(), event->object(), value});
    }
    static inline std::vector<Heard>* heard_ = nullptr;
    QAccessible::UpdateHandler previous_ = nullptr;
};

bool HeardTextChange(const Ear& ear, QObject* field) {
    return ear.heard(QAccessible::TextInserted, field) ||
           ear.heard(QAccessible::TextRemoved, field) || ear.heard(QAccessible::TextUpdated, field);
}

class QtAccessibility : public ::testing::Test {
protected:
    void RunMain() { testing::RunMainFor(backend, person); }
    QWidget* Focused() const { return backend.window()->focusWidget(); }
    qt::SpinField* Field(int number) const {
        return dynamic_cast<qt::SpinField*>(backend.control(number));
    }
    QAccessibleInterface* Accessible(QObject* object) const {
        return QAccessible::queryAccessibleInterface(object);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(Focused(), key, modifiers);
    }

    testing::ScratchDirectory dir;
    testing::ObservedBackend<qt::QtBackend> backend;
    testing::QtPerson person{testing::OnTheScreen(backend)};
};

// However the number changes, the field raises a text event and a value event with the new
// value, as Qt's own spin box does.
TEST_F(QtAccessibility, EveryChangeOfAFieldIsHeardAsTextAndValue) {
    WriteBytes("c5ee.ini", testing::kFourValues);
    const struct {
        const char* how;
        std::function<void()> act;
        qlonglong value;  // xpos after it, from 10
    } changes[] = {
        {"a digit typed over the selection", [this] { QTest::keyClicks(Focused(), "7"); }, 7},
        {"the Up key", [this] { Key(Qt::Key_Up); }, 11},
        {"the Down key", [this] { Key(Qt::Key_Down); }, 9},
        {"the wheel",
         [this] {
             QWidget* field = Field(control::kXpos);
             const QPointF at = field->rect().center();
             QWheelEvent wheel(at, field->mapToGlobal(at), {}, {0, 120}, Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(field, &wheel);
         },
         11},
        {"a paste",
         [this] {
             QGuiApplication::clipboard()->setText("42");
             Key(Qt::Key_V, Qt::ControlModifier);
         },
         42},
        {"a cut", [this] { Key(Qt::Key_X, Qt::ControlModifier); }, 0},
        {"the upper arrow",
         [this] { QTest::mouseClick(Field(control::kXpos)->upper(), Qt::LeftButton); }, 11},
    };
    for (const auto& change : changes) {
        person.then([&] {
            SCOPED_TRACE(change.how);
            qt::SpinField* field = Field(control::kXpos);
            Key(Qt::Key_A, Qt::ControlModifier);
            Ear ear;
            change.act();
            EXPECT_TRUE(HeardTextChange(ear, field));
            EXPECT_EQ(ear.lastValue(field).toLongLong(), change.value);
            EXPECT_EQ(Accessible(field)->valueInterface()->currentValue().toLongLong(),
                      change.value);
            // Back to 10 for the next change.
            Key(Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(Focused(), "10");
        });
    }
    person.then([&] { Key(Qt::Key_Escape); });
    RunMain();
}

// The caret and the selection are heard as they move, and read back through the text interface,
// whose characters are where the person sees them.
TEST_F(QtAccessibility, TheTextInterfaceReadsTheFieldsTextCaretAndSelection) {
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=1234\r\nypos=20\r\nwidth=300\r\nheight=400\r\n");
    person.then([&] {
        qt::SpinField* field = Field(control::kXpos);
        QAccessibleTextInterface* text = Accessible(field)->textInterface();
        ASSERT_NE(text, nullptr);
        const int count = text->characterCount();
        EXPECT_EQ(count, field->text().size());
        EXPECT_EQ(text->text(0, count).trimmed(), "1,234");
        EXPECT_EQ(text->text(count - 3, count), "234");
        Ear ear;
        Key(Qt::Key_Home);
        EXPECT_TRUE(ear.heard(QAccessible::TextCaretMoved, field));
        EXPECT_EQ(text->cursorPosition(), field->cursorPosition());
        EXPECT_EQ(text->selectionCount(), 0);
        Key(Qt::Key_End, Qt::ShiftModifier);
        EXPECT_TRUE(ear.heard(QAccessible::TextSelectionChanged, field));
        ASSERT_EQ(text->selectionCount(), 1);
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        EXPECT_EQ(start, field->selectionStart());
        EXPECT_EQ(end, field->selectionEnd());
        EXPECT_EQ(end, count);
        Key(Qt::Key_Home);
        ear.events.clear();
        Key(Qt::Key_A, Qt::ControlModifier);
        EXPECT_TRUE(ear.heard(QAccessible::TextSelectionChanged, field)) << "Ctrl+A";
        EXPECT_EQ(text->selectionCount(), 1);

        // The last digit ends where the core ends the text; a point on a digit finds it.
        const FontMetrics metrics = backend.measureFont(kPositionWindow.font);
        const ControlLayout parts =
            ComputeLayout(kPositionWindow, metrics, [&](std::string_view t) {
                return backend.textWidth(t);
            }).controls[control::kXpos - 1];
        const QRect last = text->characterRect(count - 1);
        const QRect before = text->characterRect(count - 2);
        const int window = backend.window()->mapToGlobal(QPoint(0, 0)).x();
        EXPECT_EQ(last.right() + 1 - window, parts.textArea.right() + 1 - parts.textIndent);
        EXPECT_EQ(before.right() + 1, last.left());
        EXPECT_GT(last.width(), 0);
        EXPECT_EQ(text->offsetAtPoint(before.center()), count - 2);
        Key(Qt::Key_Escape);
    });
    RunMain();
}

// A key that only moves the caret or the selection is heard as that, not as a change of the text
// that a screen reader would read out again.
TEST_F(QtAccessibility, MovingTheCaretOrTheSelectionIsNoChangeOfTheText) {
    WriteBytes("c5ee.ini", testing::kFourValues);
    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool caretMoves;  // from where the key before left it, as no selection changes
    } moves[] = {
        {"Home", Qt::Key_Home, Qt::NoModifier, true},
        {"Right", Qt::Key_Right, Qt::NoModifier, true},
        {"Shift+End", Qt::Key_End, Qt::ShiftModifier, false},
        {"End", Qt::Key_End, Qt::NoModifier, false},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, false},
    };
    person.then([&] {
        qt::SpinField* field = Field(control::kXpos);
        for (const auto& move : moves) {
            Ear ear;
            Key(move.key, move.modifiers);
            EXPECT_FALSE(HeardTextChange(ear, field)) << move.what;
            // Heard once, where the caret is, and not first at the end of the text.
            const std::vector<int> heard = ear.caretMoves(field);
            if (move.caretMoves) {
                EXPECT_EQ(heard, std::vector<int>{field->cursorPosition()}) << move.what;
            } else {
                EXPECT_TRUE(heard.empty()) << move.what;
            }
        }
        Key(Qt::Key_Escape);
    });
    RunMain();
}

// What assistive technology sets goes through the core as the person's own input: a value as a
// paste over the number, refused with the beep where the field cannot hold it, and stored as typed;
// the caret as a click and a selection as a drag.
TEST_F(QtAccessibility, AValueCaretOrSelectionSetFromOutsideIsTheCoresInput) {
    WriteBytes("c5ee.ini", testing::kFourValues);
    person.then([&] {
        qt::SpinField* ypos = Field(control::kYpos);
        QAccessibleInterface* field = Accessible(ypos);
        QAccessibleValueInterface* value = field->valueInterface();
        QAccessibleTextInterface* text = field->textInterface();
        Ear ear;
        value->setCurrentValue(42);
        EXPECT_EQ(value->currentValue().toLongLong(), 42);
        EXPECT_EQ(ear.lastValue(ypos).toLongLong(), 42);
        EXPECT_EQ(Focused(), ypos) << "the field set has the focus, as after a paste";
        EXPECT_EQ(backend.beeps, 0);
        const struct {
            QVariant requested;
            qlonglong shown;
            int beeps;
        } values[] = {
            {QVariant(3000000000.0), 42, 1},
            {QVariant(-2147483649LL), 42, 2},
            {QVariant(12.9), 12, 2},
            {QVariant(-2147483648LL), -2147483648LL, 2},
            {QVariant(QString("640")), 640, 2},
        };
        for (const auto& v : values) {
            value->setCurrentValue(v.requested);
            EXPECT_EQ(value->currentValue().toLongLong(), v.shown)
                << v.requested.toString().toStdString();
            EXPECT_EQ(backend.beeps, v.beeps) << v.requested.toString().toStdString();
        }
        const int count = text->characterCount();
        text->setCursorPosition(count - 1);
        EXPECT_EQ(text->cursorPosition(), count - 1);
        EXPECT_EQ(ypos->cursorPosition(), count - 1);
        EXPECT_EQ(text->selectionCount(), 0);
        text->setSelection(0, count - 2, count);
        ASSERT_EQ(text->selectionCount(), 1);
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        EXPECT_EQ(start, count - 2);
        EXPECT_EQ(end, count);
        EXPECT_EQ(ypos->selectedText(), "40");
        text->removeSelection(0);
        EXPECT_EQ(text->selectionCount(), 0);
        QTest::mouseClick(backend.control(control::kSave), Qt::LeftButton);
    });
    person.then([&] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
    RunMain();
    EXPECT_EQ(testing::ReadBytes("c5ee.ini"),
              "[Fieldbox]\r\nxpos=10\r\nypos=640\r\nwidth=300\r\nheight=400\r\n");
}

// Each prompt and its field name each other.
TEST_F(QtAccessibility, EachPromptAndItsFieldNameEachOther) {
    WriteBytes("c5ee.ini", testing::kFourValues);
    person.then([&] {
        for (const int number :
             {control::kXpos, control::kYpos, control::kWidth, control::kHeight}) {
            QAccessibleInterface* field = Accessible(backend.control(number));
            QAccessibleInterface* prompt = Accessible(backend.control(number - 1));
            SCOPED_TRACE(prompt->text(QAccessible::Name).toStdString());
            const auto labels = field->relations(QAccessible::Label);
            ASSERT_EQ(labels.size(), 1);
            EXPECT_EQ(labels[0].first->object(), backend.control(number - 1));
            const auto labelled = prompt->relations(QAccessible::Labelled);
            ASSERT_EQ(labelled.size(), 1);
            EXPECT_EQ(labelled[0].first->object(), backend.control(number));
            EXPECT_EQ(field->text(QAccessible::Name), prompt->text(QAccessible::Name));
        }
        Key(Qt::Key_Escape);
    });
    RunMain();
}

// Increase and Decrease step the value once each, as a click on an arrow does, and leave no
// repeat running; they are the field's only actions.
TEST_F(QtAccessibility, IncreaseAndDecreaseStepAsTheArrowsDo) {
    WriteBytes("c5ee.ini", testing::kFourValues);
    person.then([&] {
        QAccessibleInterface* field = Accessible(Field(control::kWidth));
        QAccessibleActionInterface* actions = field->actionInterface();
        ASSERT_NE(actions, nullptr);
        EXPECT_EQ(actions->actionNames(),
                  (QStringList{QAccessibleActionInterface::increaseAction(),
                               QAccessibleActionInterface::decreaseAction()}));
        actions->doAction(QAccessibleActionInterface::increaseAction());
        EXPECT_EQ(field->valueInterface()->currentValue().toLongLong(), 301);
        EXPECT_EQ(Focused(), Field(control::kWidth)) << "as a click on an arrow focuses the field";
    });
    // Longer than an arrow's hold before it repeats.
    person.then(
        [&] {
            QAccessibleInterface* field = Accessible(Field(control::kWidth));
            EXPECT_EQ(field->valueInterface()->currentValue().toLongLong(), 301);
            field->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
            field->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
            EXPECT_EQ(field->valueInterface()->currentValue().toLongLong(), 299);
            Key(Qt::Key_Escape);
        },
        800);
    RunMain();
}

// The buttons are focusable to assistive technology, hear the focus when the core moves it there,
// and press as a click does.
TEST_F(QtAccessibility, ButtonsAreFocusableHearTheFocusAndPress) {
    WriteBytes("c5ee.ini", testing::kFourValues);
    person.then([&] {
        QWidget* cancel = backend.control(control::kCancel);
        QAccessibleInterface* button = Accessible(cancel);
        EXPECT_EQ(button->role(), QAccessible::Button);
        EXPECT_EQ(button->text(QAccessible::Name).toStdString(), text::TextOf(control::kCancel));
        EXPECT_TRUE(button->state().focusable);
        EXPECT_FALSE(button->state().focused);
        Ear ear;
        for (int i = 0; i < 4; ++i) Key(Qt::Key_Tab);
        EXPECT_TRUE(ear.heard(QAccessible::Focus, cancel));
        EXPECT_TRUE(button->state().focused);
        EXPECT_EQ(button->actionInterface()->actionNames(),
                  QStringList{QAccessibleActionInterface::pressAction()});
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    });
    RunMain();
    EXPECT_EQ(backend.window(), nullptr) << "Cancel closed the window";
    EXPECT_EQ(testing::ReadBytes("c5ee.ini"), testing::kFourValues);
}

// A message is an alert, heard as it comes up, that reads its caption and its text.
TEST_F(QtAccessibility, MessagesAreAlertsWithTheirText) {
    std::unique_ptr<Ear> ear;
    person.then([&] {
        QWidget* message = QApplication::activeModalWidget();
        ASSERT_NE(message, nullptr);
        // Heard once it is placed, in its own loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ear->heard(QAccessible::Alert, message); }));
        QAccessibleInterface* alert = Accessible(message);
        EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
        EXPECT_EQ(alert->text(QAccessible::Name).toStdString(), text::NoValues().caption);
        EXPECT_EQ(alert->text(QAccessible::Description).toStdString(), text::NoValues().text);
        QTest::keyClick(message, Qt::Key_Return);
    });
    ear = std::make_unique<Ear>();
    RunMain();
}

}  // namespace
}  // namespace morvane
