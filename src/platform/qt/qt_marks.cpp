// The mark drawn through the field's palette: the text colour only, against the field's own base.
#include "platform/qt/qt_marks.h"

#include <QColor>
#include <QPalette>

#include "toolkit/warning_colour.h"

namespace morvane::qt {

// Sets or clears a field's mark in one pass: the reason decides the text colour, then serves as
// tool tip and accessible description, so an empty reason clears all three.
void MarkField(QLineEdit& field, std::string_view reason) {
    const QString text = QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size()));
    QPalette palette = field.palette();
    if (reason.empty()) {
        const QWidget* parent = field.parentWidget();
        // The colour comes back from the parent, or from the default palette without one, because
        // the field's own colour before marking is not kept.
        palette.setColor(QPalette::Text,
                         (parent ? parent->palette() : QPalette()).color(QPalette::Text));
    } else {
        const QColor base = palette.color(QPalette::Base);
        const Rgb warning = WarningColour({base.red(), base.green(), base.blue()});
        palette.setColor(QPalette::Text, QColor(warning.red, warning.green, warning.blue));
    }
    field.setPalette(palette);
    field.setToolTip(text);
    field.setAccessibleDescription(text);
}

}  // namespace morvane::qt
