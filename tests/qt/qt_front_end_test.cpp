// What only the Qt front-end can tell, on real widgets (offscreen platform): native flags, pixel
// geometry against the core's rectangles, timing, the native dialog, input methods and drops.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <array>
#include <cstdlib>
#include <filesystem>

#include "framework/error_reporter.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_widgets.h"
#include "qt/qt_person.h"
#include "store/position_store.h"
#include "support/observed_backend.h"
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
using testing::QtPerson;
using testing::ReadBytes;
using testing::ScratchDirectory;
using testing::WriteBytes;

// The starting file for tests that don't need special numbers: xpos 10, ypos 20, width 300 and
// height 400. The expected texts, such as "21" after one step up or ypos=20 in a saved file, are
// worked out from these.
constexpr const char* kFour = testing::kFourValues;

using ObservedBackend = testing::ObservedBackend<qt::QtBackend>;

// Runs the program's own Main against a real Qt backend while a scripted person acts on it. A test
// writes c5ee.ini if it wants one, queues its steps with person.then, and calls RunMain last,
// because no window or dialog exists until Main runs. The steps capture the test's locals by
// reference, so those locals must live until RunMain returns. What the run left behind, such as
// the saved file, is checked after that.
class QtFrontEnd : public ::testing::Test {
protected:
    void RunMain() {
        ErrorReporter errors;
        errors.Open();
        Main(backend, errors);
        person.finished();
        // Main can return while steps are still queued, and their checks would then be skipped
        // silently. This check turns such a run into a failure.
        EXPECT_TRUE(person.done()) << "the window closed before the person was done";
        EXPECT_TRUE(errors.PROCNAMES.empty());
    }
    // Asks the window for its focus child rather than asking the application, so the answer does
    // not depend on the window being the active one. The window must exist: after Main has closed
    // it, backend.window() is null.
    QWidget* Focused() const { return backend.window()->focusWidget(); }
    // Gives null for a control that is not a line edit, such as a prompt or a button, so use it
    // with the four value fields only.
    QLineEdit* Field(int number) const { return qobject_cast<QLineEdit*>(backend.control(number)); }
    void Type(const char* keys) { QTest::keyClicks(Focused(), keys); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(Focused(), key, modifiers);
    }
    void Click(int number) { QTest::mouseClick(backend.control(number), Qt::LeftButton); }
    // Needs a modal dialog to be up at the moment it runs. A failed ASSERT leaves this helper
    // only, and the calling step goes on. Return is the usual key; the save test passes Escape to
    // show that it closes the message as well.
    static void DismissDialog(Qt::Key key = Qt::Key_Return) {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        QTest::keyClick(modal, key);
    }

    // The order of these members matters. The directory is made first and destroyed last, so it
    // outlasts the backend and the person, and the person's initializer needs a backend that is
    // already constructed.
    ScratchDirectory dir;
    ObservedBackend backend;
    QtPerson person{testing::OnTheScreen(backend)};
};

TEST_F(QtFrontEnd, WidgetsHaveTheCoresGeometry) {
    WriteBytes("c5ee.ini", kFour);
    person.then([&] {
        // Computes the expected layout here from the same window description, font metrics and
        // text widths the backend reports, so the comparison holds for whatever font the machine
        // has and no pixel numbers are fixed in the test.
        const FontMetrics metrics = backend.measureFont(kPositionWindow.font);
        const WindowLayout layout = ComputeLayout(
            kPositionWindow, metrics, [&](std::string_view t) { return backend.textWidth(t); });
        QWidget* window = backend.window();
        EXPECT_EQ(window->windowTitle().toStdString(), text::kWindowCaption);
        for (const text::ControlText& shown : text::kControlTexts) {
            QWidget* widget = backend.control(shown.control);
            // A text control may be either a label or a push button. One of the two casts must
            // succeed, and the text is then read from that one.
            const auto* prompt = qobject_cast<QLabel*>(widget);
            const auto* button = qobject_cast<QPushButton*>(widget);
            ASSERT_TRUE(prompt || button) << "control " << shown.control;
            EXPECT_EQ((prompt ? prompt->text() : button->text()).toStdString(), shown.text);
        }
        EXPECT_EQ(window->size(), QSize(layout.client.width, layout.client.height));
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "fixed size";
        EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(window->windowFlags() & Qt::WindowSystemMenuHint);
        // Controls are numbered from 1 but the layout's array starts at 0, so control n is found
        // at index n - 1.
        for (int n = 1; n <= 11; ++n) {
            const Rect r = layout.controls[n - 1].bounds;
            EXPECT_EQ(backend.control(n)->geometry(), QRect(r.x, r.y, r.width, r.height))
                << "control " << n;
        }
        auto* field = static_cast<qt::SpinField*>(Field(control::kXpos));
        // Here kXpos - 1 is the array index of the field itself. In the TextOf calls below, the
        // same expression is the control number of the prompt that stands before the field.
        const ControlLayout& parts = layout.controls[control::kXpos - 1];
        const QPoint origin = field->pos();
        // An arrow's geometry is relative to its field, while the layout's rectangles are relative
        // to the window. Adding the field's position brings both to the same origin.
        auto onWindow = [&](QWidget* arrow) { return arrow->geometry().translated(origin); };
        const Rect up = parts.upperArrow;
        const Rect down = parts.lowerArrow;
        EXPECT_EQ(onWindow(field->upper()), QRect(up.x, up.y, up.width, up.height));
        EXPECT_EQ(onWindow(field->lower()), QRect(down.x, down.y, down.width, down.height));
        // The alignment may carry a vertical flag too, so the right flag is masked out before it
        // is compared.
        EXPECT_EQ(field->alignment() & Qt::AlignRight, Qt::AlignRight);
        EXPECT_EQ(field->accessibleName().toStdString(), text::TextOf(control::kXpos - 1))
            << "a field is named by its prompt";
        EXPECT_EQ(Field(control::kHeight)->accessibleName().toStdString(),
                  text::TextOf(control::kHeight - 1));
        Key(Qt::Key_Escape);
    });
    RunMain();
}

TEST_F(QtFrontEnd, HoldingTheUpperArrowCountsUpAtTheSetPace) {
    WriteBytes("c5ee.ini", kFour);
    // Looks the arrow up at each call, since the window that holds it does not exist yet when this
    // lambda is made.
    auto upper = [&] { return static_cast<qt::SpinField*>(Field(control::kYpos))->upper(); };
    QElapsedTimer held;
    qint64 heldMs = 0;
    person.then([&] {
        // Timed from before the press, as the arrow's repeats are: a press handled slowly must not
        // shorten the hold that the count is checked against.
        held.start();
        QTest::mousePress(upper(), Qt::LeftButton);
        // The text is trimmed because a field holds blanks beside its number. The file gives 20,
        // so a single step shows 21.
        EXPECT_EQ(Field(control::kYpos)->text().trimmed(), "21") << "one step at once";
        EXPECT_EQ(Focused(), Field(control::kYpos));
    });
    person.then(
        [&] {
            // A busy machine may run this late, when the first repeat is due.
            if (held.elapsed() < 200) {
                EXPECT_EQ(Field(control::kYpos)->text().trimmed(), "21")
                    << "no repeat before 200 ms";
            }
        },
        150);
    person.then(
        [&] {
            // Released before the clock is read, so a repeat that arrives while the release is
            // handled still falls within heldMs and the upper limit stays fair.
            QTest::mouseRelease(upper(), Qt::LeftButton);
            heldMs = held.elapsed();
            // Saving puts the final count in the file, where it can be read once the window is
            // gone.
            Click(control::kSave);
        },
        850);
    person.then([] { DismissDialog(); });
    RunMain();
    // One step at once, one at 200 ms, then one every 50 ms; a busy machine may only delay them.
    const int most = 1 + 1 + static_cast<int>((heldMs - 200) / 50);
    ToolboxPosition saved;
    PositionStore::Read(saved);
    const int steps = saved.ypos - 20;
    EXPECT_LE(steps, most);
    EXPECT_GE(steps, 10) << "held for " << heldMs << " ms";
}

TEST_F(QtFrontEnd, SaveWritesTheTypedValueShowsTheMessageThenCloses) {
    WriteBytes("c5ee.ini", kFour);
    person.then([&] {
        // The keys go to whatever has the focus, so this also shows that the X field has it when
        // the window opens. The file must end up with 640, not 10640 or 64010, so typing has to
        // replace the old number whole.
        Type("640");
        Click(control::kSave);
    });
    person.then([&] {
        ASSERT_EQ(backend.dialogs.size(), 1u);
        // Read while the message is still up, which proves the order: the file is complete before
        // the person is told so.
        EXPECT_EQ(ReadBytes("c5ee.ini"),
                  "[Fieldbox]\r\nxpos=640\r\nypos=20\r\nwidth=300\r\nheight=400\r\n")
            << "written before the message";
        auto* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle().toStdString(), text::Written().caption);
        EXPECT_EQ(dialog->findChild<QLabel*>("text")->text().toStdString(), text::Written().text);
        EXPECT_EQ(dialog->findChild<QLabel*>("text")->width(), backend.dialogs[0].wrapWidth);
        auto* ok = dialog->findChild<QPushButton*>();
        EXPECT_EQ(ok->text().toStdString(), text::kOk);
        EXPECT_TRUE(ok->isDefault());
        EXPECT_TRUE(backend.window()->isVisible()) << "the window is still up behind the message";
        const QRect frame = backend.window()->frameGeometry();
        const ScreenRect over = backend.dialogs[0].over;
        // The right and bottom of the ScreenRect lie one past the last pixel, whereas a QRect
        // built from two points includes both. A rectangle from left 100 to right 400 becomes
        // columns 100 to 399, which is 300 wide.
        EXPECT_EQ(QRect(QPoint(over.left, over.top), QPoint(over.right - 1, over.bottom - 1)),
                  frame)
            << "the dialog is centred on the window";
        // The frame, with any title bar and border, is what gets centred, so the outer size goes
        // into the calculation and the outer corner is compared.
        const QRect outer = dialog->frameGeometry();
        const Point at = CentredPosition({outer.width(), outer.height()}, over);
        EXPECT_EQ(outer.topLeft(), QPoint(at.x, at.y));
        DismissDialog(Qt::Key_Escape);
    });
    RunMain();
    EXPECT_EQ(backend.window(), nullptr) << "the window closed after OK";
}

TEST_F(QtFrontEnd, NoValuesMessageComesBeforeAnyWindow) {
    // No c5ee.ini is written in this test, so the first thing to appear is the message and not the
    // window.
    person.then([&] {
        auto* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle().toStdString(), text::NoValues().caption);
        EXPECT_FALSE(dialog->findChild<QLabel*>("icon")->pixmap().isNull());
        DismissDialog();
    });
    RunMain();
    // Comparing the whole vector checks two things: there was exactly one dialog, and no window
    // was visible when it came up. It also guards the dialogs[0] on the next line.
    ASSERT_EQ(backend.windowVisibleAtDialog, std::vector<bool>{false});
    EXPECT_EQ(backend.dialogs[0].icon, StockIcon::Hand);
    EXPECT_FALSE(std::filesystem::exists("c5ee.ini"));
}

TEST_F(QtFrontEnd, InputMethodTextGoesThroughTheCoreAndDropsAreRefused) {
    WriteBytes("c5ee.ini", kFour);
    person.then([&] {
        QLineEdit* field = Field(control::kXpos);
        // Sends text the way an input method delivers it, as one commit rather than as key
        // presses. sendEvent returns after the event is handled, so the field can be checked
        // straight away.
        auto commit = [&](const QString& text) {
            QInputMethodEvent event;
            event.setCommitString(text);
            QApplication::sendEvent(field, &event);
        };
        // Three letters and a full-width five make four characters, hence four beeps. The
        // full-width digit is refused like the letters, and the 10 stays as it was.
        commit(QString::fromUtf8("abc\uFF15"));
        EXPECT_EQ(field->text().trimmed(), "10");
        EXPECT_EQ(backend.beeps, 4) << "every composed character is refused";
        // The refused text must also have left the selection alone: this commit replaces the 10
        // whole, giving -7.
        commit("-7");
        EXPECT_EQ(field->text().trimmed(), "-7");

        // The dropped text ends in digits, so a field that took only the acceptable part of it
        // would show a change too. The data has to outlive both events, which merely point to it.
        QMimeData dropped;
        dropped.setText("hello20");
        QDragEnterEvent enter(field->rect().center(), Qt::CopyAction, &dropped, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        EXPECT_FALSE(enter.isAccepted());
        // Sent although the enter event was refused, so that the field's own handling of a drop is
        // tested and not just the refusal beforehand.
        QDropEvent drop(field->rect().center(), Qt::CopyAction, &dropped, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(field, &drop);
        EXPECT_EQ(field->text().trimmed(), "-7") << "a drop changes nothing";
        Click(control::kSave);
    });
    person.then([] { DismissDialog(); });
    RunMain();
    EXPECT_EQ(ReadBytes("c5ee.ini"),
              "[Fieldbox]\r\nxpos=-7\r\nypos=20\r\nwidth=300\r\nheight=400\r\n");
}

// Tab to a button shows its focus frame in every style Qt has here: its picture changes. A click
// that moves the focus away takes the window out of keyboard mode, as Qt's own would.
TEST_F(QtFrontEnd, ButtonsShowTheKeyboardFocusInEveryStyle) {
    // The name is kept, not the pointer, because setStyle deletes the application's previous
    // style.
    const QString original = QApplication::style()->name();
    for (const QString& style : QStyleFactory::keys()) {
        SCOPED_TRACE(style.toStdString());
        QApplication::setStyle(style);
        // Each style gets a directory of its own and a complete run of Main, so the window is
        // built under that style and starts from the same four values.
        const ScratchDirectory fresh;
        WriteBytes("c5ee.ini", kFour);
        // Paints the control into an image, so that two states can be compared pixel by pixel.
        const auto picture = [&](int number) { return backend.control(number)->grab().toImage(); };
        QImage cancel;
        QImage save;
        person.then([&] {
            // Both pictures are taken before the first Tab, while the focus is still in the X
            // field, and serve as the unfocused state for the comparisons below.
            cancel = picture(control::kCancel);
            save = picture(control::kSave);
            // Starting from the X field, the fourth Tab reaches Cancel and the fifth reaches Save.
            for (int i = 0; i < 4; ++i) Key(Qt::Key_Tab);
            EXPECT_EQ(Focused(), backend.control(control::kCancel));
            EXPECT_NE(picture(control::kCancel), cancel) << "Cancel shows the focus";
            Key(Qt::Key_Tab);
            EXPECT_EQ(Focused(), backend.control(control::kSave));
            EXPECT_NE(picture(control::kSave), save) << "Save shows the focus";
            EXPECT_EQ(picture(control::kCancel), cancel) << "and Cancel no longer does";
            QTest::mouseClick(Field(control::kXpos), Qt::LeftButton);
            Key(Qt::Key_Escape);
        });
        RunMain();
    }
    // The style belongs to the whole application, so without this the tests that follow in the
    // same process would run in the last style tried.
    QApplication::setStyle(original);
}

// The accessibility tree from the window down: a dialog, fields that are focusable spin boxes with
// a value and the prompt's name, and nothing without a role or a name of its own.
TEST_F(QtFrontEnd, AssistiveTechnologySeesADialogWithFocusableValuedFields) {
    // The lowest 32-bit value is included to show that it reaches the accessibility interface
    // unchanged, along with values of four, two and one digits.
    WriteBytes("c5ee.ini",
               "[Fieldbox]\r\nxpos=-2147483648\r\nypos=20\r\nwidth=1024\r\nheight=4\r\n");
    person.then([&] {
        // Qt keeps the interfaces it returns here in a cache and owns them, so the test must not
        // delete them.
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(backend.window());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->role(), QAccessible::Dialog);
        EXPECT_EQ(window->text(QAccessible::Name).toStdString(), text::kWindowCaption);
        // Each field is named by its prompt, the control before it.
        const struct {
            int control;
            qlonglong value;
        } fields[] = {{control::kXpos, -2147483648LL},
                      {control::kYpos, 20},
                      {control::kWidth, 1024},
                      {control::kHeight, 4}};
        for (const auto& f : fields) {
            const std::string_view name = text::TextOf(f.control - 1);
            SCOPED_TRACE(name);
            QAccessibleInterface* field = QAccessible::queryAccessibleInterface(Field(f.control));
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->role(), QAccessible::SpinBox);
            EXPECT_EQ(field->text(QAccessible::Name).toStdString(), name);
            EXPECT_TRUE(field->state().focusable);
            // Nothing has been pressed yet, so the focus is where the window put it at the start:
            // in the X field and in no other.
            EXPECT_EQ(field->state().focused, f.control == control::kXpos);
            EXPECT_EQ(field->parent()->object(), backend.window());
            EXPECT_EQ(field->childCount(), 0) << "the arrows are not in the tree";
            QAccessibleValueInterface* value = field->valueInterface();
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value->currentValue().toLongLong(), f.value);
            EXPECT_EQ(value->minimumValue().toLongLong(), -2147483648LL);
            EXPECT_EQ(value->maximumValue().toLongLong(), 2147483647LL);
        }
        // Client is the role Qt gives a plain widget that has none of its own. Such a child
        // without a name would be noise to a screen reader, and the panel is the one exception
        // allowed.
        for (int i = 0; i < window->childCount(); ++i) {
            QAccessibleInterface* child = window->child(i);
            const bool unnamedFiller =
                child->role() == QAccessible::Client && child->text(QAccessible::Name).isEmpty();
            const bool panel = child->object() == backend.control(control::kPanel);
            EXPECT_TRUE(panel || !unnamedFiller) << child->object()->objectName().toStdString();
        }
        Key(Qt::Key_Escape);
    });
    RunMain();
}

// The lowest value fills all 14 positions of the picture: it shows whole, from its sign to its
// last digit, with the caret at either end, so no part of it is scrolled out of view.
TEST_F(QtFrontEnd, TheLowestValueShowsWhole) {
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=-2147483648\r\nypos=20\r\nwidth=1\r\nheight=4\r\n");
    person.then([&] {
        // Adds the screen's scale to any failure, as 96 times the pixel ratio: a ratio of 1.5 is
        // reported as 144 DPI.
        SCOPED_TRACE(::testing::Message()
                     << 96 * QGuiApplication::primaryScreen()->devicePixelRatio() << " DPI");
        QLineEdit* field = Field(control::kXpos);
        const QString text = field->text();
        const auto caretAt = [&](int position) {
            field->setCursorPosition(position);
            field->grab();  // the field scrolls its text as it paints
            return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        };
        const int start = caretAt(0);
        const int end = caretAt(static_cast<int>(text.size()));
        // The caret's place is measured in the visible field. If the text had to scroll, both ends
        // would be squeezed into the field's width and their distance would be less than the
        // text's full advance.
        EXPECT_EQ(end - start, field->fontMetrics().horizontalAdvance(text))
            << "with the caret at the end the sign scrolls away: " << text.toStdString();
        EXPECT_EQ(caretAt(0), start) << "and back";
        Key(Qt::Key_Escape);
    });
    RunMain();
}

// Where the person sees a field's digits end, in the window's pixels: one past the right-most column
// of the text area with ink in the digits' rows, the last character's right bearing added back.
double InkEnd(QLineEdit& field, const Rect& textArea) {
    const QImage image = field.grab().toImage();
    const double scale = image.devicePixelRatio();
    // The image is in device pixels, while the field and the text area are in logical ones. At a
    // scale of 2, logical column 50 is device column 100.
    const auto device = [&](int logical) { return static_cast<int>(logical * scale); };
    const QPoint origin = field.pos();
    // Ink is told from the field's base on the channel where the two differ most, so that a
    // marked field's warning colour is found as black is.
    const QColor ink = field.palette().color(QPalette::Text);
    const QColor base = field.palette().color(QPalette::Base);
    const auto channels = [](const QColor& c) { return std::array{c.red(), c.green(), c.blue()}; };
    const std::array inkChannels = channels(ink);
    const std::array baseChannels = channels(base);
    // Black on white differs by 255 on every channel, so red, the first, is kept. For pure red on
    // white the red channel does not differ at all, and green is chosen.
    std::size_t telling = 0;
    for (std::size_t c = 1; c < 3; ++c) {
        if (std::abs(baseChannels[c] - inkChannels[c]) >
            std::abs(baseChannels[telling] - inkChannels[telling])) {
            telling = c;
        }
    }
    const auto isInk = [&](const QColor& pixel) {
        // 0 is the base colour and 1 the full ink, whichever of the two is lighter, since the
        // signs cancel. With base 255 and ink 0, a pixel of 90 gives 0.65 and counts, while one of
        // 100 gives 0.61 and does not, so faint smoothed edges are passed over.
        const double towardInk = double(baseChannels[telling] - channels(pixel)[telling]) /
                                 (baseChannels[telling] - inkChannels[telling]);
        return towardInk > 0.62;
    };
    // Rows of the digits only, away from the field's edges above and below.
    const int middle = device(textArea.y - origin.y() + textArea.height / 2);
    const int reach = device(field.fontMetrics().ascent() / 3);
    // Goes from right to left, so the first ink met is the end of the number. The 1 is added
    // before scaling and taken off after: with a last logical column of 99 at scale 2, the scan
    // starts at 199, where scaling 99 itself would start at 198 and miss a column.
    for (int x = device(textArea.right() + 1 - origin.x()) - 1;
         x >= device(textArea.x - origin.x()); --x) {
        for (int y = middle - reach; y <= middle + reach; ++y) {
            if (isInk(image.pixelColor(x, y))) {
                // The right edge of column x is x + 1. At scale 2 with the field at 10, ink in
                // column 179 ends at 10 + 180 / 2 = 100, before the bearing is added.
                return origin.x() + (x + 1) / scale +
                       field.fontMetrics().rightBearing(field.text().back());
            }
        }
    }
    // No ink was found in those rows. The value lies left of the window, so the caller's
    // comparison fails.
    return -1;
}

// A right-justified number ends one horizontal dialog unit inside the field's text area, in every
// style, as the exe draws it: the longest number and a short one, in fields without the focus (and
// so without a caret or a selection).
TEST_F(QtFrontEnd, TheDigitsEndTheirIndentInsideTheTextArea) {
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=1\r\nypos=-2147483648\r\nwidth=20\r\nheight=4\r\n");
    const QString original = QApplication::style()->name();
    person.then([&] {
        const FontMetrics metrics = backend.measureFont(kPositionWindow.font);
        const WindowLayout layout = ComputeLayout(
            kPositionWindow, metrics, [&](std::string_view t) { return backend.textWidth(t); });
        for (const QString& style : QStyleFactory::keys()) {
            SCOPED_TRACE(style.toStdString());
            // Unlike the focus test, this changes the style under an open window, so the digits
            // must keep their place in widgets that are already built. The layout comes from the
            // font alone and is computed once.
            QApplication::setStyle(style);
            // Y holds the longest number and Width a short one. X is left out because it has the
            // focus.
            for (const int number : {control::kYpos, control::kWidth}) {
                const ControlLayout& parts = layout.controls[number - 1];
                // The comparison below relies on the indent being one horizontal unit, so a
                // different one stops the step here.
                ASSERT_EQ(parts.textIndent, DialogUnits(metrics).x(1));
                QLineEdit* field = Field(number);
                // Within half a pixel, where the screen's scale puts the text between two.
                EXPECT_NEAR(InkEnd(*field, parts.textArea),
                            parts.textArea.right() + 1 - parts.textIndent, 0.5)
                    << field->text().toStdString();
            }
        }
        QApplication::setStyle(original);
        Key(Qt::Key_Escape);
    });
    RunMain();
}

TEST_F(QtFrontEnd, ADoubleClickSelectsTheNumberNotTheBlanks) {
    WriteBytes("c5ee.ini", kFour);
    person.then([&] {
        QLineEdit* field = Field(control::kWidth);
        // With no point given, QTest clicks the middle of the field. The selected text is compared
        // untrimmed on purpose, since a single blank in it must fail the test.
        QTest::mouseDClick(field, Qt::LeftButton);
        EXPECT_EQ(Focused(), field);
        EXPECT_EQ(field->selectedText(), "300");
        Key(Qt::Key_Escape);
    });
    RunMain();
}

}  // namespace
}  // namespace morvane
