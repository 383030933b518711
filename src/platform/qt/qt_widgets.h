// The Qt widgets that draw the toolkit's controls: the panel's edge and the spin field with arrows.
#pragma once

#include <QLineEdit>
#include <QWidget>
#include <functional>

#include "toolkit/declaration.h"
#include "toolkit/geometry.h"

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

// A single-line field with its arrow buttons, placed as the core's layout says: the text in the
// text area, justified and indented as given, the arrows in their rectangles.
class SpinField : public QLineEdit {
public:
    SpinField(QWidget* parent, const ControlLayout& layout, Justify justify,
              std::function<void(int)> arrowPressed, std::function<void()> arrowReleased);
    ArrowButton* upper() const { return upper_; }
    ArrowButton* lower() const { return lower_; }
    // One step as a press and release of an arrow makes it: through the core, which decides.
    void step(int direction);
    // Where the character at the index is drawn, in the field's pixels, as the core placed the text.
    QRect characterRect(int index) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void placeText();

    ControlLayout layout_;
    Justify justify_;
    std::function<void(int)> arrowPressed_;
    std::function<void()> arrowReleased_;
    ArrowButton* upper_;
    ArrowButton* lower_;
};

}  // namespace morvane::qt
