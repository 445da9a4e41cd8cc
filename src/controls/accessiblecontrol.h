#pragma once
// What a control tells screen readers: each control kind of the library
// implements this, and one accessibility interface serves them all (role,
// name from the caption, value, state, and the press, toggle, increase and
// decrease actions).
#include <QAccessible>
#include <QString>
#include <QStringList>

class QWidget;

class TAccessibleControl {
public:
    virtual ~TAccessibleControl() = default;

    virtual QAccessible::Role AccessibleRole() const = 0;
    // The caption as shown (without its "&"); a form's accessibleName wins.
    virtual QString AccessibleName() const = 0;
    virtual QString AccessibleValue() const { return {}; }
    // Adds what the control knows (checkable, checked, expanded, ...).
    virtual void AddAccessibleState(QAccessible::State &) const {}
    // QAccessibleActionInterface's names (pressAction, toggleAction, ...).
    virtual QStringList AccessibleActions() const { return {}; }
    virtual void DoAccessibleAction(const QString &) {}

    // A number the user sets (sliders, number fields); without one the
    // control has no value interface.
    struct TNumber {
        double Value = 0, Minimum = 0, Maximum = 0, Step = 1;
    };
    virtual bool HasNumber() const { return false; }
    virtual TNumber Number() const { return {}; }
    virtual void SetNumber(double) {}
};

// Makes the library's interfaces known to Qt (once; every accessible control
// calls it when it is made).
void RegisterAccessibleControls();

// Tells screen readers that the control's state (checked, pressed, expanded)
// or its value changed.
void NotifyAccessibleState(QWidget *control);
void NotifyAccessibleValue(QWidget *control);

// The caption without its accelerator marks.
QString CaptionForReaders(const QString &caption);
