// The Qt widgets that draw the toolkit's controls: the panel's edge and the spin field with arrows.
#pragma once

#include <QLineEdit>
#include <QWidget>
#include <functional>

#include "toolkit/backend.h"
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
// text area, justified and indented as given, the arrows in their rectangles. What is done to it
// goes to the sink that `sink` gives, when there is one, as input of the field numbered `number`.
class SpinField : public QLineEdit {
public:
    SpinField(QWidget* parent, int number, const ControlLayout& layout, Justify justify,
              std::function<InputSink*()> sink);
    ArrowButton* upper() const { return upper_; }
    ArrowButton* lower() const { return lower_; }
    // What assistive technology asks, told to the core as the person's own input would be: a step
    // as a press and release of an arrow, the caret as a click at the character index, a selection
    // as that click and a drag to its other end, a value as a paste of it over the number.
    void step(int direction);
    void placeCaret(int index);
    void selectText(int anchor, int caret);
    void requestValue(const QString& value);
    // Where the character at the index is drawn, in the field's pixels, as the core placed the text.
    QRect characterRect(int index) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void placeText();

    int number_;
    ControlLayout layout_;
    Justify justify_;
    std::function<InputSink*()> sink_;
    ArrowButton* upper_;
    ArrowButton* lower_;
};

}  // namespace morvane::qt
