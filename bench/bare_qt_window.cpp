// The peer of the Linux startup benchmark: Morvane's window made of Qt's own widgets, nothing else.
// The same eleven controls (a panel, four prompts, four spin boxes, Cancel and Save) in the same
// font, placed in dialog units of it, in a centred window titled "Bare"; no settings file is read.
#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QWidget>
#include <climits>

namespace {

// Rounds to the nearest, as Windows' MulDiv does for the positive values used here.
int Scale(int value, int numerator, int denominator) {
    return (value * numerator + denominator / 2) / denominator;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int dpi = static_cast<int>(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
    QFont font("ms sans serif");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(Scale(8, dpi, 72));
    const QFontMetrics metrics(font);
    const int average =
        (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 +
         1) /
        2;
    const auto x = [&](int units) { return Scale(units, 2 * average, 8); };
    const auto y = [&](int units) { return Scale(units, metrics.height(), 8); };

    QWidget window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window.setWindowTitle("Bare");
    window.setFont(font);
    window.setFixedSize(x(166), y(96));
    auto* panel = new QFrame(&window);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(x(5), y(5), x(155), y(67));
    const char* const prompts[] = {
        "Fieldbox X position:", "Fieldbox Y position:", "Fieldbox Width:", "Fieldbox Height:"};
    const int values[] = {2400, -350, 120, 480};
    for (int row = 0; row < 4; ++row) {
        const int top = 14 + 13 * row;
        auto* prompt = new QLabel(prompts[row], &window);
        prompt->move(x(13), y(top));
        prompt->adjustSize();
        auto* spin = new QSpinBox(&window);
        spin->setRange(INT_MIN, INT_MAX);
        spin->setGroupSeparatorShown(true);
        spin->setAlignment(Qt::AlignRight);
        spin->setValue(values[row]);
        spin->setGeometry(x(91), y(top), x(60), y(10));
    }
    (new QPushButton("Cancel", &window))->setGeometry(x(5), y(76), x(45), y(14));
    (new QPushButton("Save", &window))->setGeometry(x(115), y(76), x(45), y(14));
    window.move(QGuiApplication::primaryScreen()->geometry().center() - window.rect().center());
    window.show();
    return application.exec();
}
