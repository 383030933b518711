// Painting and mouse handling of the panel edge, the arrow buttons and the spin field.
#include "platform/qt/qt_widgets.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cstdint>
#include <limits>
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

namespace {

QRect Within(const Rect& part, const Rect& bounds) {
    return QRect(part.x - bounds.x, part.y - bounds.y, part.width, part.height);
}

}  // namespace

SpinField::SpinField(QWidget* parent, const ControlLayout& layout, Justify justify,
                     std::function<void(int)> arrowPressed, std::function<void()> arrowReleased)
    : QLineEdit(parent), layout_(layout), justify_(justify) {
    const Rect& bounds = layout.bounds;
    setGeometry(bounds.x, bounds.y, bounds.width, bounds.height);
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setAlignment((justify == Justify::Right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    placeText();
    upper_ = new ArrowButton(this, +1, arrowPressed, arrowReleased);
    lower_ = new ArrowButton(this, -1, arrowPressed, arrowReleased);
    upper_->setGeometry(Within(layout.upperArrow, bounds));
    lower_->setGeometry(Within(layout.lowerArrow, bounds));
}

// QLineEdit sets its text inside the style's frame, then its margins, then a margin of its own on
// each side, and a right-aligned text keeps four pixels more after it for its caret. The margins
// are what is left of the core's text area and indent once those are taken off, so that the text
// stands where the core placed it in every style.
void SpinField::placeText() {
    constexpr int kOwnMargin = 2;  // QLineEdit's, on each side of its text
    constexpr int kCaretRoom = 4;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect inside = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const Rect& bounds = layout_.bounds;
    const bool right = justify_ == Justify::Right;
    const int textLeft = layout_.textArea.x - bounds.x + (right ? 0 : layout_.textIndent);
    const int textRight =
        bounds.right() - layout_.textArea.right() + (right ? layout_.textIndent : 0);
    const int caretRoom = right ? kCaretRoom : 0;
    setTextMargins(textLeft - inside.left() - kOwnMargin, 0,
                   textRight - (rect().right() - inside.right()) - kOwnMargin - caretRoom, 0);
}

void SpinField::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) placeText();
}

namespace {

class AccessibleSpinField : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleSpinField(SpinField* field)
        : QAccessibleWidget(field, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = true;
        state.editable = true;
        return state;
    }
    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value) return field()->text().trimmed();
        return QAccessibleWidget::text(type);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    // The number the field shows, its separators left out.
    QVariant currentValue() const override {
        QString digits = field()->text();
        digits.remove(',').remove(' ');
        return digits.toLongLong();
    }
    // The field's text is the core's to change: a value set from outside is not taken.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return std::numeric_limits<std::int32_t>::max(); }
    QVariant minimumValue() const override { return std::numeric_limits<std::int32_t>::min(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    SpinField* field() const { return static_cast<SpinField*>(widget()); }
};

QAccessibleInterface* AccessibleFor(const QString&, QObject* object) {
    if (auto* field = dynamic_cast<SpinField*>(object)) return new AccessibleSpinField(field);
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->isWindow() && widget->objectName() == "morvane") {
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    }
    return nullptr;
}

}  // namespace

void InstallAccessibility() {
    static bool installed = false;
    if (std::exchange(installed, true)) return;
    QAccessible::installFactory(&AccessibleFor);
}

}  // namespace morvane::qt
