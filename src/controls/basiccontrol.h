#pragma once
// Base of the flat controls that draw themselves: caption, alignment, the four
// colour slots, and the pressed and mouse-over states.
#include <QWidget>

#include <cstdint>
#include <string>

class TWOX_Canvas;

// Scoped: the drawing surface's text-alignment flags use the same short names.
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TC2_BasicControl : public QWidget {
    Q_OBJECT
public:
    explicit TC2_BasicControl(QWidget *parent = nullptr);

    // Caption in the program's code page; setting a different text repaints.
    const std::string &Caption() const { return caption_; }
    virtual void SetCaption(const std::string &caption);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);

    void SetTabStop(bool tabStop);

    // Colour values $00BBGGRR; stored without repaint.
    void SetColors(uint32_t textColour, uint32_t hotColour, uint32_t disabledColour, uint32_t frameColour);
    uint32_t TextColor() const { return textColor_; }
    uint32_t HotColor() const { return hotColor_; }
    uint32_t DisabledColor() const { return disabledColor_; }
    uint32_t FrameColor() const { return frameColor_; }

    bool Pressed() const { return pressed_; }
    bool MouseOver() const { return mouseOver_; }

signals:
    void OnChange();
    // A left-button release inside the control after a press on it; raised
    // before the control's own release handling.
    void OnClick();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

    // The control's own release handling, after OnClick.
    virtual void MouseUp(QMouseEvent *event);

    // The background colour of the parent (the control's own when it has none).
    QColor ParentColor() const;
    // Writes the caption with its baseline at y, without background; with the
    // focus, framed by a dotted mark in the given colour ($00BBGGRR).
    void DrawCaption(TWOX_Canvas &canvas, int x, int y, uint32_t colour);
    // The same for a text in place of the caption (a shortened caption).
    void DrawCaptionText(TWOX_Canvas &canvas, const std::string &text, int x, int y, uint32_t colour);
    // Puts the control's font on the canvas in the colour.
    void UseFont(TWOX_Canvas &canvas, uint32_t colour);

    bool pressed_ = false;
    uint32_t textColor_ = 0x000000;
    uint32_t hotColor_ = 0x000080;
    uint32_t disabledColor_ = 0x808080;
    uint32_t frameColor_ = 0x525252;
    bool mouseOver_ = false;

private:
    std::string caption_;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    bool clickArmed_ = false;
};
