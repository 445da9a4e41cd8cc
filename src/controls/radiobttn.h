#pragma once
// Flat radio button: a 13-pixel circle with a dot and a caption. Buttons of
// the same parent and GroupIndex exclude each other.
#include "controls/basiccontrol.h"

class TC2_RadioBttn : public TC2_BasicControl {
    Q_OBJECT
public:
    explicit TC2_RadioBttn(QWidget *parent = nullptr);

    bool Checked() const { return checked_; }
    // True first unchecks the checked buttons of the group; no event.
    void SetChecked(bool checked);
    int32_t GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int32_t index) { groupIndex_ = index; }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);

    QSize sizeHint() const override;
    void Paint(TWOX_Canvas &canvas);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void MouseUp(QMouseEvent *event) override;

private:
    // Checks the button by the user's hand; OnChange when it was not checked.
    void CheckByUser();

    bool checked_ = false;
    int32_t groupIndex_ = 0;
    bool transparent_ = true;
};
