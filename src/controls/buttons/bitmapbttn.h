#pragma once
// Buttons drawn entirely from pictures, one picture cell per button state:
// the start form's large New, Load, Last file and Layout buttons.
#include "controls/accessiblecontrol.h"
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <string>

class TWOX_Canvas;

enum TBitBtnKind {
    bkUpBtn,
    bkDesabledBtn,
    bkDownBtn,
    bkCheckedBtn,
    bkFlatBtn,
    bkOverBtn,
    bkPressedBtn,
    bkOverCheckedBtn,
};

// The base: a state, the held flag, and font colours for the mouse inside
// and outside. It draws nothing itself; its descendants draw the states.
class TC2_BttnComponent : public QWidget {
    Q_OBJECT
public:
    explicit TC2_BttnComponent(QWidget *parent = nullptr);

    TBitBtnKind BitBtnKind() const { return kind_; }
    void SetBitBtnKind(TBitBtnKind kind);
    virtual bool CheckedKind() const { return checkedKind_; }
    virtual void SetCheckedKind(bool checked);
    uint32_t ColorLeave() const { return colorLeave_; }
    void SetColorLeave(uint32_t colour);
    uint32_t ColorEnter() const { return colorEnter_; }
    void SetColorEnter(uint32_t colour) { colorEnter_ = colour; }
    // The font colour now: ColorEnter under the mouse, ColorLeave outside.
    uint32_t FontColor() const { return fontColor_; }

    // Paints the control in a state (the base paints nothing).
    virtual void DrawState(TWOX_Canvas &canvas, TBitBtnKind state, int pictureScale = 1);
    virtual TBitBtnKind GetState() const { return kind_; }
    // The state the control shows now; Paint draws it.
    TBitBtnKind Shown() const { return shown_; }
    bool Held() const { return held_; }
    void Paint(TWOX_Canvas &canvas, int pictureScale = 1);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

    // Shows a state without making it the current one.
    void Show(TBitBtnKind state);

    TBitBtnKind kind_ = bkUpBtn;
    TBitBtnKind shown_ = bkUpBtn;
    bool held_ = false;

private:
    bool checkedKind_ = false;
    uint32_t colorLeave_ = 0;
    uint32_t colorEnter_ = 0;
    uint32_t fontColor_ = 0;
};

// A state button from the picture resource BitName (cells of the control's
// size) or, without a name, from a four-cell strip Bitmap scaled to the
// control. With CheckedKind a click toggles it between normal and checked.
// A tab stop: the space bar or Enter press it as a left click does.
class TC2_BitmapBttn : public TC2_BttnComponent, public TAccessibleControl {
    Q_OBJECT
public:
    explicit TC2_BitmapBttn(QWidget *parent = nullptr);

    const std::string &BitName() const { return bitName_; }
    void SetBitName(const std::string &name);
    const QImage &Bitmap() const { return bitmap_; }
    // Copies the picture; a picture gives the control half its width and its
    // height. Repaints and raises OnChange.
    void SetBitmap(const QImage &bitmap);
    bool CheckedKind() const override { return ownChecked_; }
    void SetCheckedKind(bool checked) override;
    // The picture's transparent colour ($00BBGGRR), recorded only.
    uint32_t TransparentColor() const { return transparentColour_; }
    int32_t NotifyId() const { return notifyId_; }
    void SetNotifyId(int32_t id) { notifyId_ = id; }
    // The state of the button itself (the base's BitBtnKind is not drawn).
    TBitBtnKind GetState() const override { return state_; }
    void SetState(TBitBtnKind state);

    // The picture cell of a state, from BitName or from Bitmap.
    static int CellOf(TBitBtnKind state, bool fromName);
    void DrawState(TWOX_Canvas &canvas, TBitBtnKind state, int pictureScale = 1) override;

    QAccessible::Role AccessibleRole() const override { return QAccessible::Button; }
    // The pictures hold no text: the form names the button.
    QString AccessibleName() const override { return {}; }
    void AddAccessibleState(QAccessible::State &state) const override;
    QStringList AccessibleActions() const override;
    void DoAccessibleAction(const QString &name) override;

signals:
    void OnClick();
    void OnChange();
    // Never raised; kept for the windows that connect it.
    void OnBttnChecked();
    // Message 2010 to the parent after every left or right release.
    void ReleaseMessage(int32_t notifyId);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // The end of a press, inside or outside: the state, its picture (the
    // hover picture while the pointer is over it), message 2010.
    void Release(bool inside, bool pointerOver);
    void DrawFocus(TWOX_Canvas &canvas);
    bool keyHeld_ = false;
    std::string bitName_;
    QImage bitmap_;
    bool ownChecked_ = false;
    TBitBtnKind state_ = bkUpBtn;
    uint32_t transparentColour_ = 0x008080;
    int32_t notifyId_ = 0;
    bool clickArmed_ = false;
};
