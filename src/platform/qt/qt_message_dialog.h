// The modal message dialog: caption, stock icon, text wrapped at a width, one default OK button.
#pragma once

#include "toolkit/backend.h"

class QWidget;

namespace morvane::qt {

// Runs the dialog over `owner` (visible or not) until it is dismissed by OK, Enter, Esc or close.
void RunMessageDialog(QWidget* owner, const MessageDialog& message);

}  // namespace morvane::qt
