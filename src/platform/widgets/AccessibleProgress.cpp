/*
 * Presents an ordinary widget to assistive technology as a progress bar. setAccessibleProgress()
 * stores the state in dynamic properties of the widget and announces changes; a factory registered
 * with QAccessible builds a ProgressInterface for widgets marked this way. The interface keeps no
 * copy but reads the properties whenever it is asked, so the two sides share nothing else.
 */
#include "AccessibleProgress.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

const char* const IsProgress = "accessibleProgress";
const char* const Value = "accessibleProgressValue";
const char* const Maximum = "accessibleProgressMaximum";
const char* const Text = "accessibleProgressText";

class ProgressInterface final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressInterface(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::ProgressBar)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt asks for the value methods by type through this cast; without this branch they would
        // not be found.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return widget()->property(Text).toString();
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return widget()->property(Value); }
    // The value is shown, not chosen.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return widget()->property(Maximum); }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.0; }
};

QAccessibleInterface* progressInterfaceFor(const QString&, QObject* object)
{
    // Null lets Qt go on to its other factories, so unmarked widgets keep their usual interface.
    // Qt caches the interface it gets, which is why the mark has to be there before the first
    // request.
    if (object && object->isWidgetType() && object->property(IsProgress).toBool())
        return new ProgressInterface(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

void setAccessibleProgress(QWidget& widget, double value, double maximum, const QString& text)
{
    // The static initialiser runs once, so later calls do not register the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(progressInterfaceFor);
        return true;
    }();
    (void)factoryInstalled;
    // A property not yet set reads as 0 or as empty text, so a first call with 0, 0 and no text
    // would look unchanged; testing the mark as well lets it through.
    const bool changed = widget.property(Value).toDouble() != value
                         || widget.property(Maximum).toDouble() != maximum
                         || widget.property(Text).toString() != text
                         || !widget.property(IsProgress).toBool();
    if (!changed)
        return;
    widget.setProperty(IsProgress, true);
    widget.setProperty(Value, value);
    widget.setProperty(Maximum, maximum);
    widget.setProperty(Text, text);
    // Sent after the properties are stored, because a listener may read the value back while it
    // handles the event.
    QAccessibleValueChangeEvent event(&widget, value);
    QAccessible::updateAccessibility(&event);
}
