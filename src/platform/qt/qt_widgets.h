// The Qt widgets that draw the toolkit's controls: the panel's edge and the spin field with arrows.
#pragma once

#include <QLineEdit>
#include <QWidget>
#include <functional>

namespace morvane::qt {

// A one-pixel sunken 3-D edge around its rectangle; the inside shows the window through.
class PanelEdge : public QWidget {
public:
    explicit PanelEdge(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One arrow button of a spin field; reports presses and releases, never takes the focus.
class ArrowButton : public QWidget {
public:
    ArrowButton(QWidget* parent, int direction, std::function<void(int)> pressed,
                std::function<void()> released);
    int direction() const { return direction_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int direction_;
    bool down_ = false;
    std::function<void(int)> pressed_;
    std::function<void()> released_;
};

// A single-line field with the arrow strip at its right end: max(12, H / 2) pixels wide, each
// arrow half the field's height. The text is right-aligned `indent` pixels from the strip.
class SpinField : public QLineEdit {
public:
    SpinField(QWidget* parent, const QRect& rect, int indent, std::function<void(int)> arrowPressed,
              std::function<void()> arrowReleased);
    ArrowButton* upper() const { return upper_; }
    ArrowButton* lower() const { return lower_; }

private:
    ArrowButton* upper_;
    ArrowButton* lower_;
};

}  // namespace morvane::qt
