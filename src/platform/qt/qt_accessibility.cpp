// The accessible interfaces of the window's controls and its messages. Whatever assistive
// technology asks to change goes through the core, as the person's own input does, or is not taken.
#include "platform/qt/qt_accessibility.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPushButton>
#include <cstdint>
#include <limits>
#include <utility>

namespace morvane::qt {
namespace {

// The number a field's text shows, its separators left out.
qlonglong ValueOf(QString text) {
    text.remove(',').remove(' ');
    return text.toLongLong();
}

class AccessibleSpinField : public QAccessibleWidget,
                            public QAccessibleValueInterface,
                            public QAccessibleTextInterface {
public:
    explicit AccessibleSpinField(SpinField* field)
        : QAccessibleWidget(field, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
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

    // Increase and Decrease press and release an arrow; the focus is the core's to move, so
    // there is no action that sets it.
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override {
        if (name == increaseAction()) field()->step(+1);
        if (name == decreaseAction()) field()->step(-1);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    QVariant currentValue() const override { return ValueOf(field()->text()); }
    // Through the core, which takes or refuses it as the person's paste of the number. A floating
    // point value, as AT-SPI gives every value, is written in digits: the paste would read 3e+09
    // as 3.
    void setCurrentValue(const QVariant& value) override {
        const int type = value.typeId();
        const bool fraction = type == QMetaType::Double || type == QMetaType::Float;
        field()->requestValue(fraction ? QString::number(value.toDouble(), 'f', 6)
                                       : value.toString());
    }
    QVariant maximumValue() const override { return std::numeric_limits<std::int32_t>::max(); }
    QVariant minimumValue() const override { return std::numeric_limits<std::int32_t>::min(); }
    QVariant minimumStepSize() const override { return 1; }

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0 || !field()->hasSelectedText()) return;
        *start = field()->selectionStart();
        *end = field()->selectionEnd();
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    int cursorPosition() const override { return field()->cursorPosition(); }
    QString text(int start, int end) const override {
        return field()->text().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(field()->text().size()); }
    QRect characterRect(int offset) const override {
        const QRect rect = field()->characterRect(offset);
        return QRect(field()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return field()->cursorPositionAt(field()->mapFromGlobal(point));
    }
    QString attributes(int offset, int* start, int* end) const override {
        *start = offset;
        *end = offset;
        return {};
    }
    // The caret and the selection go through the core as a click and a drag would; a field has
    // one selection, and the whole number always shows.
    void addSelection(int start, int end) override { field()->selectText(start, end); }
    void removeSelection(int index) override {
        if (index == 0) field()->placeCaret(field()->cursorPosition());
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0) field()->selectText(start, end);
    }
    void setCursorPosition(int position) override { field()->placeCaret(position); }
    void scrollToSubstring(int, int) override {}

private:
    SpinField* field() const { return static_cast<SpinField*>(widget()); }
};

// Reachable by the core's focus, as Tab reaches it, though Qt's own focus never goes there.
class AccessibleButton : public QAccessibleWidget {
public:
    explicit AccessibleButton(QPushButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = true;
        return state;
    }
    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return static_cast<QPushButton*>(widget())->text();
        }
        return QAccessibleWidget::text(type);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // A click, which the core hears as the press of the button.
    void doAction(const QString& name) override {
        if (name == pressAction()) static_cast<QPushButton*>(widget())->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// A message box read as an alert: its caption is its name, its text its description.
class AccessibleMessage : public QAccessibleWidget {
public:
    explicit AccessibleMessage(QWidget* message)
        : QAccessibleWidget(message, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Description) {
            if (const auto* text = widget()->findChild<QLabel*>("text")) return text->text();
        }
        return QAccessibleWidget::text(type);
    }
};

QAccessibleInterface* AccessibleFor(const QString&, QObject* object) {
    if (auto* field = dynamic_cast<SpinField*>(object)) return new AccessibleSpinField(field);
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (widget->isWindow() && widget->objectName() == "morvane") {
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    }
    if (widget->isWindow() && widget->objectName() == "message") {
        return new AccessibleMessage(widget);
    }
    auto* button = qobject_cast<QPushButton*>(widget);
    if (button && widget->window()->objectName() == "morvane") return new AccessibleButton(button);
    return nullptr;
}

}  // namespace

void InstallAccessibility() {
    static bool installed = false;
    if (std::exchange(installed, true)) return;
    QAccessible::installFactory(&AccessibleFor);
}

void TellValueShown(SpinField& field, const QString& before) {
    const qlonglong value = ValueOf(field.text());
    if (value == ValueOf(before)) return;
    QAccessibleValueChangeEvent event(&field, value);
    QAccessible::updateAccessibility(&event);
}

void TellAlert(QWidget& message) {
    QAccessibleEvent event(&message, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

}  // namespace morvane::qt
