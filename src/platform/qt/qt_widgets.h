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

protected:
    void changeEvent(QEvent* event) override;

private:
    void placeText();

    ControlLayout layout_;
    Justify justify_;
    ArrowButton* upper_;
    ArrowButton* lower_;
};

// What assistive technology is told of the window and its fields: the window is a dialog, and a
// field a focusable spin box with a value, whose arrows are no children of it (the value
// interface steps it). Installed once for the application.
void InstallAccessibility();

}  // namespace morvane::qt
