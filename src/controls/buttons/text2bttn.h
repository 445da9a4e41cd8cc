#pragma once
// A push button of the flat set: the bitmap face of DrawFlatButton with a
// centred caption, or a flat outline with cut corners and an aligned caption.
// The space bar, Enter and the accelerator press it as a click does.
#include "controls/basiccontrol.h"

class TC2_Text2Bttn : public TC2_BasicControl {
    Q_OBJECT
public:
    explicit TC2_Text2Bttn(QWidget *parent = nullptr);

    bool FlatButton() const { return flatButton_; }
    void SetFlatButton(bool flat);

    void Paint(TWOX_Canvas &canvas, int pictureScale = 1);
    // Room for the caption whole, with the frame and the focus mark.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role AccessibleRole() const override { return QAccessible::Button; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void MouseUp(QMouseEvent *event) override;
    void KeyUp() override;

private:
    bool flatButton_ = false;
};
