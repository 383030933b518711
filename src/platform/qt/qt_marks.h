// A field's mark on Qt: its digits in the warning colour, the reason as tool tip and description.
#pragma once

#include <QLineEdit>
#include <string_view>

namespace morvane::qt {

// Marks the field with the reason, or takes the mark off when the reason is empty.
void MarkField(QLineEdit& field, std::string_view reason);

}  // namespace morvane::qt
