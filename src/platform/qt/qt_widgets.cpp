// Painting and mouse handling of the panel edge, the arrow buttons and the spin field.
#include "platform/qt/qt_widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyleOptionFrame>
#include <algorithm>
#include <utility>

namespace morvane::qt {

PanelEdge::PanelEdge(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void PanelEdge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

ArrowButton::ArrowButton(QWidget* parent, int direction, std::function<void(int)> pressed,
                         std::function<void()> released)
    : QWidget(parent),
      direction_(direction),
      pressed_(std::move(pressed)),
      released_(std::move(released)) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void ArrowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(r, palette().color(QPalette::Button));
    painter.setPen(palette().color(down_ ? QPalette::Dark : QPalette::Light));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(palette().color(down_ ? QPalette::Light : QPalette::Dark));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    const int half = std::max(1, std::min(r.width(), r.height()) / 4);
    const QPoint c = r.center();
    const int base = direction_ > 0 ? half / 2 : -half / 2;  // the arrow points away from its base
    const QPolygon arrow({QPoint(c.x() - half, c.y() + base), QPoint(c.x() + half, c.y() + base),
                          QPoint(c.x(), c.y() - base)});
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::ButtonText));
    painter.drawPolygon(arrow);
}

void ArrowButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    down_ = true;
    update();
    pressed_(direction_);
}

void ArrowButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !down_) return;
    down_ = false;
    update();
    released_();
}

SpinField::SpinField(QWidget* parent, const QRect& rect, int indent,
                     std::function<void(int)> arrowPressed, std::function<void()> arrowReleased)
    : QLineEdit(parent) {
    setGeometry(rect);
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setContextMenuPolicy(Qt::NoContextMenu);
    const int strip = std::max(12, rect.height() / 2);
    const int half = rect.height() / 2;
    setTextMargins(0, 0, strip + indent, 0);
    upper_ = new ArrowButton(this, +1, arrowPressed, arrowReleased);
    lower_ = new ArrowButton(this, -1, arrowPressed, arrowReleased);
    upper_->setGeometry(rect.width() - strip, 0, strip, half);
    lower_->setGeometry(rect.width() - strip, half, strip, half);
}

}  // namespace morvane::qt
