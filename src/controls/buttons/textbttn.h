#pragma once
// The most common push button of the dialogs: a caption on the bitmap button
// face, with the push button's behaviour (click, default and cancel buttons,
// modal results) of the glyph button it extends.
#include "controls/buttons/bitbttn.h"

class TC2_TextBttn : public TC2_BitBttn {
    Q_OBJECT
public:
    explicit TC2_TextBttn(QWidget *parent = nullptr);

    // Set, the button draws nothing of its own.
    bool FlatButton() const { return flatButton_; }
    void SetFlatButton(bool flat);

    void Paint(TWOX_Canvas &canvas, int pictureScale = 1) override;

private:
    bool flatButton_ = false;
};
