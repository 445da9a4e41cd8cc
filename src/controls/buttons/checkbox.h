#pragma once
// Flat check box: a 13-pixel box with a tick or a cross, and a caption. The
// space bar toggles it as a click does.
#include "controls/buttons/indicator.h"

class TC2_CheckBox : public TC2_IndicatorControl {
    Q_OBJECT
public:
    explicit TC2_CheckBox(QWidget *parent = nullptr);

    bool Checked() const { return checked_; }
    // Stores the state and repaints when it changed; raises no event.
    void SetChecked(bool checked);
    bool Cross() const { return cross_; }
    void SetCross(bool cross);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);

    // Paints the control on the surface; paintEvent paints it on the widget.
    void Paint(TWOX_Canvas &canvas);

    QAccessible::Role AccessibleRole() const override { return QAccessible::CheckBox; }
    void AddAccessibleState(QAccessible::State &state) const override;
    QStringList AccessibleActions() const override;
    void DoAccessibleAction(const QString &name) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void MouseUp(QMouseEvent *event) override;
    void KeyUp() override;

private:
    // The end of a press: the tick toggled when it ended on the box, OnChange.
    void FinishPress(bool toggle);
    void DrawMark(TWOX_Canvas &canvas, int x, int y, uint32_t colour);
    bool checked_ = false;
    bool cross_ = false;
    bool transparent_ = true;
};
