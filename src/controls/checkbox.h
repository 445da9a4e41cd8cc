#pragma once
// Flat check box: a 13-pixel box with a tick or a cross, and a caption.
#include "controls/basiccontrol.h"

class TC2_CheckBox : public TC2_BasicControl {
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

    QSize sizeHint() const override;

    // Paints the control on the surface; paintEvent paints it on the widget.
    void Paint(TWOX_Canvas &canvas);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void MouseUp(QMouseEvent *event) override;

private:
    void DrawMark(TWOX_Canvas &canvas, int x, int y, uint32_t pen);
    bool checked_ = false;
    bool cross_ = false;
    bool transparent_ = true;
};
