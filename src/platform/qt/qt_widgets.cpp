// Painting and mouse handling of the panel edge, the arrow buttons and the spin field.
#include "platform/qt/qt_widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyleOptionFrame>
#include <algorithm>
#include <utility>

namespace morvane::qt {

// Draws a sunken edge and arrow buttons, and turns what is done to a spin field into reports to an
// input sink. A press runs from an arrow button through the callbacks its field gave it to the
// sink, which is fetched anew for each action; while it is null, the report is dropped. The
// reporting methods leave the field's own text, caret and selection as they are. The field keeps
// its layout in the parent's coordinates, so positions inside it are taken relative to its bounds.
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
    // Drawn after the dark lines, so the light ones take the two corners they share.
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
    // A 16 by 12 button gives half 3. With direction +1, base is 1: the base's corners lie 3
    // pixels either side of the centre and 1 below it, the tip 1 above. Direction -1 turns this
    // over.
    const int half = std::max(1, std::min(r.width(), r.height()) / 4);
    const QPoint c = r.center();
    const int base = direction_ > 0 ? half / 2 : -half / 2;  // the arrow points away from its base
    const QPolygon arrow({QPoint(c.x() - half, c.y() + base), QPoint(c.x() + half, c.y() + base),
                          QPoint(c.x(), c.y() - base)});
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::ButtonText));
    painter.drawPolygon(arrow);
}

// Reports on the press itself, not on a completed click. Qt's default double-click handler calls
// this too, so the second of two quick clicks is also a press.
void ArrowButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    down_ = true;
    update();
    pressed_(direction_);
}

void ArrowButton::mouseReleaseEvent(QMouseEvent* event) {
    // Only a release that follows a reported press goes on. Qt sends it here even when the pointer
    // has left the button.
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

SpinField::SpinField(QWidget* parent, int number, const ControlLayout& layout, Justify justify,
                     std::function<InputSink*()> sink)
    : QLineEdit(parent), number_(number), layout_(layout), justify_(justify), sink_(sink) {
    const Rect& bounds = layout.bounds;
    setGeometry(bounds.x, bounds.y, bounds.width, bounds.height);
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setAlignment((justify == Justify::Right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    // Comes after the geometry and alignment are set, since the margins are measured from the
    // field's rectangle.
    placeText();
    const auto arrowPressed = [this](int direction) {
        if (InputSink* to = sink_()) to->arrowPressed(number_, direction);
    };
    const auto arrowReleased = [this] {
        if (InputSink* to = sink_()) to->arrowReleased();
    };
    // The buttons are the field's children and go with it, so the callbacks may hold its pointer.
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
    // For right-aligned text whose area ends 19 pixels before the field's right edge, with an
    // indent of 1 and a style frame of 2, the right margin is 20 - 2 - 2 - 4 = 12.
    setTextMargins(textLeft - inside.left() - kOwnMargin, 0,
                   textRight - (rect().right() - inside.right()) - kOwnMargin - caretRoom, 0);
}

// Acts as one whole click: the release follows the press at once, to the same sink.
void SpinField::step(int direction) {
    if (InputSink* to = sink_()) {
        to->arrowPressed(number_, direction);
        to->arrowReleased();
    }
}

void SpinField::placeCaret(int index) {
    if (InputSink* to = sink_()) to->caretPlaced(number_, index);
}

void SpinField::selectText(int anchor, int caret) {
    if (InputSink* to = sink_()) {
        // The anchor goes first, as a click would place it; the drag then carries the other end to
        // the caret.
        to->caretPlaced(number_, anchor);
        to->selectionDragged(number_, caret);
    }
}

void SpinField::requestValue(const QString& value) {
    if (InputSink* to = sink_()) to->valueRequested(number_, value.toStdString());
}

QRect SpinField::characterRect(int index) const {
    const QFontMetrics metrics = fontMetrics();
    const QString shown = text();
    const Rect& area = layout_.textArea;
    const int left = justify_ == Justify::Right
                         ? area.right() + 1 - layout_.textIndent - metrics.horizontalAdvance(shown)
                         : area.x + layout_.textIndent;
    // With 7-pixel digits, "120" right-aligned in an area whose right() is 140, indent 1, starts
    // at 141 - 1 - 21 = 119. In a field at x 100, index 1 is then at 19 + 7 = 26. An index at the
    // text's end gives a rectangle of no width there.
    const int x = left - layout_.bounds.x + metrics.horizontalAdvance(shown.left(index));
    const int y = (height() - metrics.height()) / 2;
    return QRect(x, y, metrics.horizontalAdvance(shown.mid(index, 1)), metrics.height());
}

void SpinField::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    // A new style can have a different frame, and margins worked out for the old one would shift
    // the text.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) placeText();
}

}  // namespace morvane::qt
