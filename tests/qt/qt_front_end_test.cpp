// The Qt front-end on real widgets (offscreen platform), driven as a person would with QtTest.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "framework/error_reporter.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_widgets.h"
#include "qt/qt_person.h"
#include "store/position_store.h"
#include "support/observed_backend.h"
#include "support/scratch_directory.h"
#include "toolkit/geometry.h"
#include "ui/position_messages.h"
#include "ui/position_procedure.h"
#include "ui/position_window.h"

namespace morvane {
namespace {

namespace control = position_control;
using testing::QtPerson;
using testing::ReadBytes;
using testing::ScratchDirectory;
using testing::WriteBytes;

constexpr const char* kFour = "[Fieldbox]\r\nxpos=10\r\nypos=20\r\nwidth=300\r\nheight=400\r\n";

using ObservedBackend = testing::ObservedBackend<qt::QtBackend>;

class QtFrontEnd : public ::testing::Test {
protected:
    void RunMain() {
        ErrorReporter errors;
        errors.Open();
        Main(backend, errors);
        EXPECT_TRUE(person.done()) << "the window closed before the person was done";
        EXPECT_TRUE(errors.PROCNAMES.empty());
    }
    QWidget* Focused() const { return backend.window()->focusWidget(); }
    QLineEdit* Field(int number) const { return qobject_cast<QLineEdit*>(backend.control(number)); }
    void Type(const char* keys) { QTest::keyClicks(Focused(), keys); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(Focused(), key, modifiers);
    }
    void Click(int number) { QTest::mouseClick(backend.control(number), Qt::LeftButton); }
    static void DismissDialog(Qt::Key key = Qt::Key_Return) {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        QTest::keyClick(modal, key);
    }

    ScratchDirectory dir;
    ObservedBackend backend;
    QtPerson person;
};

TEST_F(QtFrontEnd, WidgetsHaveTheCoresGeometry) {
    WriteBytes("c5ee.ini", kFour);
    person.then([&] {
        const FontMetrics metrics = backend.measureFont(kPositionWindow.font);
        const WindowLayout layout = ComputeLayout(
            kPositionWindow, metrics, [&](std::string_view t) { return backend.textWidth(t); });
        QWidget* window = backend.window();
        EXPECT_EQ(window->windowTitle(), "Morvane");
        EXPECT_EQ(window->size(), QSize(layout.client.width, layout.client.height));
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "fixed size";
        EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(window->windowFlags() & Qt::WindowSystemMenuHint);
        for (int n = 1; n <= 11; ++n) {
            const Rect r = layout.controls[n - 1];
            EXPECT_EQ(backend.control(n)->geometry(), QRect(r.x, r.y, r.width, r.height))
                << "control " << n;
        }
        auto* field = static_cast<qt::SpinField*>(Field(control::kXpos));
        const int strip = std::max(12, field->height() / 2);
        EXPECT_EQ(field->upper()->geometry(),
                  QRect(field->width() - strip, 0, strip, field->height() / 2));
        EXPECT_EQ(field->lower()->geometry().top(), field->height() / 2);
        EXPECT_EQ(field->alignment() & Qt::AlignRight, Qt::AlignRight);
        EXPECT_EQ(field->accessibleName(), "Fieldbox X position:");
        EXPECT_EQ(Field(control::kHeight)->accessibleName(), "Fieldbox Height:");
        EXPECT_EQ(backend.control(control::kSave)->accessibleName(), "Save");
        Key(Qt::Key_Escape);
    });
    RunMain();
}

TEST_F(QtFrontEnd, FocusStartsInXposAndTabCycles) {
    WriteBytes("c5ee.ini", kFour);
    std::vector<QString> order;
    person.then([&] {
        order.push_back(Focused()->objectName());
        for (int i = 0; i < 6; ++i) {
            Key(Qt::Key_Tab);
            order.push_back(Focused()->objectName());
        }
        Key(Qt::Key_Backtab);
        order.push_back(Focused()->objectName());
        Key(Qt::Key_Escape);
    });
    RunMain();
    EXPECT_EQ(order, (std::vector<QString>{"control-3", "control-5", "control-7", "control-9",
                                           "control-10", "control-11", "control-3", "control-11"}));
}

TEST_F(QtFrontEnd, TypingRefusedKeysSignsBackspaceAndPaste) {
    WriteBytes("c5ee.ini", kFour);
    person.then([&] {
        Type("1234");
        EXPECT_EQ(Field(control::kXpos)->text().trimmed(), "1,234");
        Type("x.");
        EXPECT_EQ(backend.beeps, 2);
        EXPECT_EQ(Field(control::kXpos)->text().trimmed(), "1,234");
        Key(Qt::Key_Home);
        Type("-");
        EXPECT_EQ(Field(control::kXpos)->text().trimmed(), "-1,234");
        Key(Qt::Key_End);
        Key(Qt::Key_Backspace);
        EXPECT_EQ(Field(control::kXpos)->text().trimmed(), "-1,230");
        EXPECT_EQ(Field(control::kXpos)->cursorPosition(), 13) << "the caret follows the core";
        Key(Qt::Key_Tab);
        QGuiApplication::clipboard()->setText("4,096");
        Key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Field(control::kYpos)->text().trimmed(), "4,096");
        Click(control::kSave);
    });
    person.then([] { DismissDialog(); });
    RunMain();
    EXPECT_EQ(ReadBytes("c5ee.ini"),
              "[Fieldbox]\r\nxpos=-1230\r\nypos=4096\r\nwidth=300\r\nheight=400\r\n");
}

TEST_F(QtFrontEnd, HoldingTheUpperArrowCountsUpAtTheSetPace) {
    WriteBytes("c5ee.ini", kFour);
    auto upper = [&] { return static_cast<qt::SpinField*>(Field(control::kYpos))->upper(); };
    QElapsedTimer held;
    qint64 heldMs = 0;
    person.then([&] {
        QTest::mousePress(upper(), Qt::LeftButton);
        held.start();
        EXPECT_EQ(Field(control::kYpos)->text().trimmed(), "21") << "one step at once";
        EXPECT_EQ(Focused(), Field(control::kYpos));
    });
    person.then(
        [&] {
            EXPECT_EQ(Field(control::kYpos)->text().trimmed(), "21") << "no repeat before 200 ms";
        },
        150);
    person.then(
        [&] {
            QTest::mouseRelease(upper(), Qt::LeftButton);
            heldMs = held.elapsed();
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
        Type("640");
        Click(control::kSave);
    });
    person.then([&] {
        ASSERT_EQ(backend.dialogs.size(), 1u);
        EXPECT_EQ(ReadBytes("c5ee.ini"),
                  "[Fieldbox]\r\nxpos=640\r\nypos=20\r\nwidth=300\r\nheight=400\r\n")
            << "written before the message";
        auto* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "INI file updated");
        EXPECT_EQ(dialog->findChild<QLabel*>("text")->text().toStdString(),
                  position_message::kWrittenText);
        EXPECT_EQ(dialog->findChild<QLabel*>("text")->width(), backend.dialogs[0].wrapWidth);
        auto* ok = dialog->findChild<QPushButton*>();
        EXPECT_EQ(ok->text(), "OK");
        EXPECT_TRUE(ok->isDefault());
        EXPECT_TRUE(backend.window()->isVisible()) << "the window is still up behind the message";
        DismissDialog(Qt::Key_Escape);
    });
    RunMain();
    EXPECT_EQ(backend.window(), nullptr) << "the window closed after OK";
}

TEST_F(QtFrontEnd, CancelEscAndTheWindowManagersCloseWriteNothing) {
    const std::function<void()> ways[] = {
        [&] { Click(control::kCancel); },
        [&] { Key(Qt::Key_Escape); },
        [&] { backend.window()->close(); },
    };
    for (const auto& close : ways) {
        WriteBytes("c5ee.ini", kFour);
        person.then([&] {
            Type("99");
            close();
        });
        RunMain();
        EXPECT_EQ(ReadBytes("c5ee.ini"), kFour);
        EXPECT_TRUE(backend.dialogs.empty());
        EXPECT_EQ(backend.window(), nullptr);
    }
}

TEST_F(QtFrontEnd, NoValuesMessageComesBeforeAnyWindow) {
    person.then([&] {
        auto* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Morvane - No values retrieved");
        EXPECT_FALSE(dialog->findChild<QLabel*>("icon")->pixmap().isNull());
        DismissDialog();
    });
    RunMain();
    ASSERT_EQ(backend.windowVisibleAtDialog, std::vector<bool>{false});
    EXPECT_EQ(backend.dialogs[0].icon, StockIcon::Hand);
    EXPECT_FALSE(std::filesystem::exists("c5ee.ini"));
}

}  // namespace
}  // namespace morvane
