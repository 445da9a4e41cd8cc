#pragma once
// The small slider that lives while a zoom button is held: the form creates it
// beside the button, hands it the press, and follows the thumb through its
// messages until the button is released.
#include "controls/basiccontrol.h"

class TC2_EasyScroller : public TC2_BasicControl {
    Q_OBJECT
public:
    explicit TC2_EasyScroller(QWidget *parent = nullptr);

    bool HorizStyle() const { return horizStyle_; }
    // Horizontal 80 x 16 or vertical 16 x 80.
    void SetHorizStyle(bool horizontal);

    // The range and the thumb placed for the value (0..68 pixels along the
    // track); a range without width puts the thumb at its start.
    void SetRangeInt(int32_t min, int32_t max, int32_t value);
    void SetRangeFloat(double min, double max, double value);
    // The point of the press within the zoom button.
    void SetMouseStart(int32_t x, int32_t y);
    // Fill, frame, thumb and text colours ($00BBGGRR); the text colour is unused.
    void SetColors(uint32_t fill, uint32_t frame, uint32_t thumb, uint32_t text);

    // The value at the thumb, within the range.
    double ScrollValue() const;
    // The number becomes the thumb offset as it is.
    void SetScrollValue(double thumb) { thumb_ = thumb; }
    double Thumb() const { return thumb_; }

    // Where the platform refuses to move the pointer (Wayland) the thumb
    // follows the pointer's distance from the press point instead.
    bool MovesPointer() const { return movesPointer_; }
    void SetMovesPointer(bool moves) { movesPointer_ = moves; }

    // The press, as the form hands it over from its zoom button: takes the
    // mouse and puts the pointer on the thumb. globalPos is the pointer.
    void MouseDown(Qt::MouseButton button, QPoint globalPos);

    void Paint(TWOX_Canvas &canvas);

    QAccessible::Role AccessibleRole() const override { return QAccessible::Slider; }
    QString AccessibleValue() const override { return QString::number(ScrollValue()); }

signals:
    // Message 2102: the thumb moved while dragging (its offset rounded).
    void ThumbMessage(int32_t offset);
    // Message 2101: the button was released; the form removes the slider
    // (later, not from inside this signal).
    void EndMessage();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void MouseUp(QMouseEvent *event) override;
    bool PressedByKeys() const override { return false; }

private:
    void SetRange(double min, double max, double value);

    bool horizStyle_ = true;
    double thumb_ = 45;
    double min_ = 0;
    double max_ = 68;
    bool realRange_ = false;
    bool skipMove_ = true;
    int32_t startX_ = 0;
    int32_t startY_ = 0;
    uint32_t fill_ = 0xDAD7D2;
    uint32_t frame_ = 0x6E6D6A;
    uint32_t thumbColour_ = 0x6E6D6A;
    bool movesPointer_;
    QPoint pressPoint_;
    double pressThumb_ = 0;
};
