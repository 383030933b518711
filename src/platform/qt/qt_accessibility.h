// What assistive technology is told of the window, its fields, its buttons and its messages.
#pragma once

#include <QString>
#include <QWidget>

#include "platform/qt/qt_widgets.h"

namespace morvane::qt {

// The window is a dialog; a field a focusable spin box with its text, caret, selection and value,
// whose arrows are no children of it (its Increase and Decrease step it as they do); a button a
// focusable push button; a message an alert. Installed once for the application.
void InstallAccessibility();

// The core gave the field a new text: its value is told as well, where the number changed (the
// text, caret and selection events come from QLineEdit itself).
void TellValueShown(SpinField& field, const QString& before);

// A message is up: it is told as an alert, with its text.
void TellAlert(QWidget& message);

}  // namespace morvane::qt
