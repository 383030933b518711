// The marks on real Qt widgets, on three screens of the offscreen platform: the screens as the core
// gets them, the digits' colour, the tool tip and the accessible description, and the mark gone
// at once when the field shows a value on a screen.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include "framework/error_reporter.h"
#include "platform/qt/qt_backend.h"
#include "qt/qt_person.h"
#include "support/run_main.h"
#include "support/scratch_directory.h"
#include "toolkit/warning_colour.h"
#include "ui/position_procedure.h"
#include "ui/position_window.h"

namespace morvane {
namespace {

namespace control = position_control;
using testing::QtPerson;
using testing::ReadBytes;
using testing::ScratchDirectory;
using testing::WriteBytes;

// Plays a queued script against the running program and checks the marks from inside its loop. A
// test writes the stored file, queues steps with person.then and calls RunMain, which returns when
// the program has ended; what shows on the window must therefore be checked within a step, and the
// written file after RunMain. ExpectMark reads a field's colour, tool tip and description
// together, so that they cannot disagree. The backend is declared before the person, whose
// readiness check keeps a reference to it.
class QtMarks : public ::testing::Test {
protected:
    void RunMain() { testing::RunMainFor(backend, person); }
    QLineEdit* Field(int number) const { return qobject_cast<QLineEdit*>(backend.control(number)); }
    QString Description(int number) const {
        return QAccessible::queryAccessibleInterface(Field(number))->text(QAccessible::Description);
    }
    // The field's mark as a person and a screen reader meet it: the colour of its digits, its tool
    // tip, its accessible description.
    void ExpectMark(int number, const std::string& reason) {
        QLineEdit* field = Field(number);
        const QColor base = field->palette().color(QPalette::Base);
        const QColor text = field->palette().color(QPalette::Text);
        // The warning colour depends on the field's own background, so the expected one is worked
        // out from Base and not written down as a constant.
        const Rgb warning = WarningColour({base.red(), base.green(), base.blue()});
        if (reason.empty()) {
            EXPECT_EQ(text, backend.window()->palette().color(QPalette::Text)) << number;
        } else {
            EXPECT_EQ(text, QColor(warning.red, warning.green, warning.blue)) << number;
            EXPECT_GE(ContrastRatio({text.red(), text.green(), text.blue()},
                                    {base.red(), base.green(), base.blue()}),
                      4.5);
        }
        EXPECT_EQ(field->toolTip().toStdString(), reason) << number;
        EXPECT_EQ(Description(number).toStdString(), reason) << number;
    }
    void Type(const char* keys) { QTest::keyClicks(backend.window()->focusWidget(), keys); }

    ScratchDirectory dir;
    testing::WorkAreasCounted<qt::QtBackend> backend;
    QtPerson person{testing::OnTheScreen(backend)};
};

TEST_F(QtMarks, TheCoreGetsEveryScreensWorkAreaInDevicePixels) {
    std::vector<std::array<int, 4>> areas;
    // Right and bottom are exclusive. The third screen starts at 1280 and has 1280 x 720 of Qt's
    // pixels at a ratio of 2, so it ends at 1280 + 2560 = 3840 and at 1440. Sorting makes the
    // order of the report irrelevant.
    for (const ScreenRect& a : backend.workAreas())
        areas.push_back({a.left, a.top, a.right, a.bottom});
    std::sort(areas.begin(), areas.end());
    EXPECT_EQ(areas, (std::vector<std::array<int, 4>>{
                         {-1024, 0, 0, 768}, {0, 0, 1280, 1024}, {1280, 0, 3840, 1440}}))
        << "the screen of twice the density in its device pixels";
}

TEST_F(QtMarks, AnXposLeftOfBothScreensIsMarkedUntilItShowsAValueOnTheLeftScreen) {
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=-2400\r\nypos=100\r\nwidth=300\r\nheight=400\r\n");
    // -2400 plus the width of 300 ends at -2100, short of the left screen's edge at -1024. -500 to
    // -200 lies on that screen, and the mark must go while the focus is still in the field.
    person.then([&] {
        ExpectMark(control::kXpos,
                   "Off every screen: the screens span x -1024 to 3839, y 0 to 1439.");
        ExpectMark(control::kYpos, "");
        ExpectMark(control::kWidth, "");
        Type("-500");
        ExpectMark(control::kXpos, "");
        QTest::keyClick(backend.window()->focusWidget(), Qt::Key_Escape);
    });
    RunMain();
}

TEST_F(QtMarks, AMinimizedYposMarksOnlyYposAndSaveWritesWhatTheFieldsShow) {
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=100\r\nypos=-32000\r\nwidth=300\r\nheight=400\r\n");
    person.then([&] {
        ExpectMark(control::kXpos, "");
        ExpectMark(control::kYpos,
                   "Stored while minimized: the screens span x -1024 to 3839, y 0 to 1439.");
        ExpectMark(control::kHeight, "");
        // The click opens Save's message, whose loop runs inside this step; the next step is what
        // dismisses it.
        QTest::mouseClick(backend.control(control::kSave), Qt::LeftButton);
    });
    person.then([] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
    RunMain();
    EXPECT_EQ(ReadBytes("c5ee.ini"),
              "[Fieldbox]\r\nxpos=100\r\nypos=-32000\r\nwidth=300\r\nheight=400\r\n");
}

TEST_F(QtMarks, AChangedWorkAreaHasTheCoreAskForTheScreensAgain) {
    WriteBytes("c5ee.ini", "[Fieldbox]\r\nxpos=100\r\nypos=100\r\nwidth=300\r\nheight=400\r\n");
    int before = 0;
    person.then([&] {
        // Counted here and not before RunMain, so that the questions asked at start-up stay out of
        // the difference. The signal is emitted with the geometry unchanged: the announcement
        // alone must bring one more question.
        before = backend.asked;
        QScreen* screen = QGuiApplication::primaryScreen();
        emit screen->availableGeometryChanged(screen->availableGeometry());
    });
    person.then([&] {
        EXPECT_EQ(backend.asked, before + 1);
        QTest::keyClick(backend.window()->focusWidget(), Qt::Key_Escape);
    });
    RunMain();
}

}  // namespace
}  // namespace morvane
