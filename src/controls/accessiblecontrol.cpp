/*
 * Connects the library's controls to Qt's accessibility. A factory wraps an object that is both a
 * QWidget and a TAccessibleControl in one adaptor, which asks the control for its name, value,
 * state, actions and number and leaves the rest to QAccessibleWidget. RegisterAccessibleControls
 * installs that factory, and Qt then calls it when an interface is wanted. The two notify
 * functions work the other way and report changes in a control to Qt.
 */
#include "controls/accessiblecontrol.h"

#include "controls/flatpaint.h"
#include "foundation/codepage.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

class TControlAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    TControlAccessible(QWidget *widget, TAccessibleControl *control)
        : QAccessibleWidget(widget, control->AccessibleRole()), control_(control)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name: {
            // A control without a name of its own is named by its hint.
            QString name = widget()->accessibleName();
            // The form's accessible name wins, then the control's own name, then the tool tip.
            if (name.isEmpty())
                name = control_->AccessibleName();
            return name.isEmpty() ? widget()->toolTip() : name;
        }
        case QAccessible::Value:
            return control_->AccessibleValue();
        case QAccessible::Description: {
            const QString given = widget()->accessibleDescription();
            return given.isEmpty() ? widget()->toolTip() : given;
        }
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The control adds to the state Qt has already filled in, so focus, enabled and similar
        // flags stay in place.
        control_->AddAccessibleState(state);
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the value interface is the second base and lies at another address
        // than the object's start, and Qt uses the void pointer as that interface without
        // adjusting it.
        if (type == QAccessible::ValueInterface && control_->HasNumber())
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QStringList actionNames() const override { return control_->AccessibleActions() + QAccessibleWidget::actionNames(); }

    void doAction(const QString &name) override
    {
        // The control runs a name from its own list while the widget is enabled; other names, and
        // listed ones on a disabled widget, go to Qt's handling.
        if (control_->AccessibleActions().contains(name) && widget()->isEnabled())
            control_->DoAccessibleAction(name);
        else
            QAccessibleWidget::doAction(name);
    }

    QVariant currentValue() const override { return control_->Number().Value; }
    void setCurrentValue(const QVariant &value) override
    {
        // A disabled control keeps its number, as it would against the user's own input.
        if (widget()->isEnabled())
            control_->SetNumber(value.toDouble());
    }
    QVariant maximumValue() const override { return control_->Number().Maximum; }
    QVariant minimumValue() const override { return control_->Number().Minimum; }
    QVariant minimumStepSize() const override { return control_->Number().Step; }

private:
    // The same object as widget(), seen through its other base; not owned here.
    TAccessibleControl *control_;
};

QAccessibleInterface *MakeControlAccessible(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    // TAccessibleControl is no QObject, so qobject_cast cannot reach it and a dynamic_cast is
    // needed.
    auto *control = dynamic_cast<TAccessibleControl *>(object);
    if (!widget || !control)
        return nullptr;
    // Qt takes over the new interface. The null returned above tells it to try other factories for
    // that object.
    return new TControlAccessible(widget, control);
}

}  // namespace

void RegisterAccessibleControls()
{
    // The initializer of a local static runs once, so later calls from further controls do not
    // install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(MakeControlAccessible);
        return true;
    }();
    (void)installed;
}

void NotifyAccessibleState(QWidget *control)
{
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    // These flags name the states that may have changed, not their new values; the current values
    // come from state().
    changed.checked = true;
    changed.pressed = true;
    changed.expanded = true;
    QAccessibleStateChangeEvent event(control, changed);
    QAccessible::updateAccessibility(&event);
}

void NotifyAccessibleValue(QWidget *control)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(control, QAccessible::ValueChanged);
    QAccessible::updateAccessibility(&event);
}

QString CaptionForReaders(const QString &caption)
{
    return ToQString(ShownCaption(caption).Whole());
}
