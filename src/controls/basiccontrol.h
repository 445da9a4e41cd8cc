#pragma once
// Base of the flat controls that draw themselves: caption, alignment, the four
// colour slots, and the pressed and mouse-over states. Controls that take
// input are tab stops; the space bar presses them as the left mouse button
// does, and the caption's "&" letter (with Alt) presses them from anywhere in
// the window.
#include "controls/accessiblecontrol.h"
#include "controls/controlstyle.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

class TWOX_Canvas;

// Scoped: the drawing surface's text-alignment flags use the same short names.
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TC2_BasicControl : public QWidget, public TAccessibleControl {
    Q_OBJECT
public:
    explicit TC2_BasicControl(QWidget *parent = nullptr);

    // Presses the control as the space bar does (OnClick, then the release
    // of a left-button press on it); nothing when disabled or when keys do
    // not press it.
    void Click();

    QAccessible::Role AccessibleRole() const override { return QAccessible::Client; }
    QString AccessibleName() const override;
    QStringList AccessibleActions() const override;
    void DoAccessibleAction(const QString &name) override;

    // Caption in the program's code page; setting a different text repaints.
    // "&" marks the accelerator letter ("&&" is an "&").
    const std::string &Caption() const { return caption_; }
    virtual void SetCaption(const std::string &caption);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);

    // Reached by Tab (the default for controls that take input); without it
    // the control takes the focus only when clicked.
    bool TabStop() const { return tabStop_; }
    virtual void SetTabStop(bool tabStop);

    // Colour values $00BBGGRR; stored without repaint. Until they are set,
    // the slots follow the palette: text in the window text colour, hot in
    // the highlight, disabled in the grey text and the frame between window
    // and text. Text is always drawn readable on what it is written on.
    void SetColors(uint32_t textColour, uint32_t hotColour, uint32_t disabledColour, uint32_t frameColour);
    uint32_t TextColor() const;
    uint32_t HotColor() const;
    uint32_t DisabledColor() const;
    uint32_t FrameColor() const;
    // A form has set the slots.
    bool OwnColors() const { return frameColor_.has_value(); }

    bool Pressed() const { return pressed_; }
    bool MouseOver() const { return mouseOver_; }
    // The caption shown was shortened; the whole caption is the tool tip.
    bool CaptionElided() const { return captionElided_; }

signals:
    void OnChange();
    // A left-button release inside the control after a press on it, or the
    // space bar or accelerator pressing it; raised before the control's own
    // release handling.
    void OnClick();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

    // The control's own release handling, after OnClick.
    virtual void MouseUp(QMouseEvent *event);
    // The release of a press by the space bar or the accelerator, after
    // OnClick: the same as a left-button release inside the control. Controls
    // that a key does not press leave it empty.
    virtual void KeyUp();
    // Whether the space bar and the accelerator press the control.
    virtual bool PressedByKeys() const { return true; }

    // The background colour of the parent (the control's own when it has none).
    QColor ParentColor() const;
    TControlColors Colours() const { return ControlColors(this); }
    // Writes the caption with its baseline at y, without background, the
    // accelerator underlined, shortened with an ellipsis to room pixels
    // (the whole caption becomes the tool tip); with the focus, the focus
    // mark around it, clear of the text and inside the control (unless the
    // control marks its focus elsewhere).
    void DrawCaption(TWOX_Canvas &canvas, int x, int y, uint32_t colour, int room, bool markFocus = true);
    // Puts the control's font on the canvas in the colour.
    void UseFont(TWOX_Canvas &canvas, uint32_t colour);
    // The baseline of one line of caption centred on the control's height,
    // at least at the given row.
    int CaptionBaseline(int atLeast) const;

    bool pressed_ = false;
    bool mouseOver_ = false;

private:
    void GrabAccelerator();

    std::string caption_;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    bool clickArmed_ = false;
    bool keyArmed_ = false;
    bool tabStop_ = true;
    bool captionElided_ = false;
    int accelerator_ = 0;
    std::optional<uint32_t> textColor_, hotColor_, disabledColor_, frameColor_;
};
