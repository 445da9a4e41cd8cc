#pragma once
// Flat radio button: a 13-pixel circle with a dot and a caption. Buttons of
// the same parent and GroupIndex exclude each other. The space bar checks
// it as a click does; the arrow keys move to the group's previous or next
// button and check it; Tab reaches a group at its checked button.
#include "controls/buttons/indicator.h"

class TC2_RadioBttn : public TC2_IndicatorControl {
    Q_OBJECT
public:
    explicit TC2_RadioBttn(QWidget *parent = nullptr);

    bool Checked() const { return checked_; }
    // True first unchecks the checked buttons of the group; no event.
    void SetChecked(bool checked);
    int32_t GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int32_t index);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    void SetTabStop(bool tabStop) override;

    // The buttons of this one's group (same parent and GroupIndex), visible
    // ones only, top to bottom and left to right.
    std::vector<TC2_RadioBttn *> Group() const;

    void Paint(TWOX_Canvas &canvas);

    QAccessible::Role AccessibleRole() const override { return QAccessible::RadioButton; }
    void AddAccessibleState(QAccessible::State &state) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void MouseUp(QMouseEvent *event) override;
    void KeyUp() override;

private:
    // Checks the button by the user's hand; OnChange when it was not checked.
    void CheckByUser();
    // The end of a press; checks the button when it ended on it.
    void FinishPress(bool check);
    // Tab reaches the checked button of the group, or every button while none is checked.
    void UpdateGroupTabStops();

    bool checked_ = false;
    int32_t groupIndex_ = 0;
    bool transparent_ = true;
};
