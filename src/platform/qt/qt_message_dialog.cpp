// A QDialog laid out as a message box, with the text wrapped at exactly the requested width,
// centred by its outer size on the rectangle the core gave.
#include "platform/qt/qt_message_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/qt/qt_accessibility.h"
#include "platform/qt/qt_frame.h"

namespace morvane::qt {

void RunMessageDialog(QWidget* owner, const MessageDialog& message) {
    QDialog dialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint);
    dialog.setObjectName("message");
    dialog.setWindowTitle(QString::fromStdString(message.caption));
    dialog.setWindowModality(Qt::ApplicationModal);

    auto* icon = new QLabel(&dialog);
    icon->setObjectName("icon");
    const QStyle::StandardPixmap standard = message.icon == StockIcon::Hand
                                                ? QStyle::SP_MessageBoxCritical
                                                : QStyle::SP_MessageBoxWarning;
    const int iconSize = dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    icon->setPixmap(dialog.style()->standardIcon(standard).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);

    auto* text = new QLabel(QString::fromStdString(message.text), &dialog);
    text->setObjectName("text");
    text->setWordWrap(true);
    text->setFixedWidth(message.wrapWidth);
    text->setTextFormat(Qt::PlainText);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText("OK");
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(text);
    auto* column = new QVBoxLayout(&dialog);
    column->addLayout(row);
    column->addWidget(buttons, 0, Qt::AlignHCenter);
    column->setSizeConstraint(QLayout::SetFixedSize);

    ok->setFocus();
    // Placed once it is up, inside its own loop: its frame is known only then, and an OK pressed
    // meanwhile ends the loop as it should.
    QTimer::singleShot(0, &dialog, [&dialog, &message] {
        // Told as soon as it is up: the wait for its frame runs events of its own.
        TellAlert(dialog);
        const Point position = CentredPosition(OuterSizeOnceMapped(dialog), message.over);
        dialog.move(position.x, position.y);
    });
    dialog.exec();
}

}  // namespace morvane::qt
