#pragma once
// A push button of the flat set: the bitmap face of DrawFlatButton with a
// centred caption, or a flat outline with cut corners and an aligned caption.
#include "controls/basiccontrol.h"

class TC2_Text2Bttn : public TC2_BasicControl {
    Q_OBJECT
public:
    explicit TC2_Text2Bttn(QWidget *parent = nullptr);

    bool FlatButton() const { return flatButton_; }
    void SetFlatButton(bool flat);

    void Paint(TWOX_Canvas &canvas, int pictureScale = 1);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void MouseUp(QMouseEvent *event) override;

private:
    bool flatButton_ = false;
};
