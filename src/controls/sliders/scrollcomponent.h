#pragma once
// A slider with a bitmap knob, tick marks and an optional LED value window
// at its start: horizontal, vertical (maximum at the top) or a round-knob
// bar. A click on the LED window counts by one and repeats while the button
// is held; a click elsewhere moves the knob to the pointer, and a drag
// follows it. Every release of the left or right button sends the value.
// The arrow keys move it by one, Page Up and Page Down by an eighth of the
// range, Home and End to its ends; each key that moves it tells OnMouseUp
// and sends the value as a click does.
#include "controls/accessiblecontrol.h"
#include "controls/displays/ledcontrols.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>

enum TScrollKind { gkHorizontalBar, gkVerticalBar, gkHorizontalRound };

class TScrollComponent : public QWidget, public TAccessibleControl {
    Q_OBJECT
public:
    explicit TScrollComponent(QWidget *parent = nullptr);

    TScrollKind ScrollKind() const { return kind_; }
    // The round kind switches the LED off.
    void SetScrollKind(TScrollKind kind);
    int32_t MaxValue() const { return maxValue_; }
    // Ignored when equal; never below MinValue; 5 LED digits from 1000 on; a
    // value above the new maximum is lowered to it.
    void SetMaxValue(int32_t value);
    int32_t MinValue() const { return minValue_; }
    // Ignored when equal; never above MaxValue; the value becomes the minimum.
    void SetMinValue(int32_t value);
    int32_t NilValue() const { return nilValue_; }
    // The value that stands for no value; its LED shows 0.
    void SetNilValue(int32_t value);
    bool LEDVisible() const { return ledVisible_; }
    // Cannot be switched on for the round kind.
    void SetLEDVisible(bool visible);
    bool BtnColor() const { return btnColor_; }
    void SetBtnColor(bool useButtonFace);
    // The track background when BtnColor is off ($00BBGGRR).
    uint32_t Color() const { return colour_; }
    void SetColor(uint32_t colour);
    const QImage &Bitmap() const { return bitmap_; }
    // A knob face for the round kind; widens the control to twice its width
    // when narrower and gives it its height.
    void SetBitmap(const QImage &bitmap);
    TNumberBase NumBase() const { return numBase_; }
    void SetNumBase(TNumberBase base);
    int32_t LedDigits() const { return ledDigits_; }
    // 3 or 5, stored without repaint; the next MaxValue change recomputes
    // it. Other counts, which the LED windows cannot show, are ignored.
    void SetLedDigits(int32_t digits)
    {
        if (digits == 3 || digits == 5)
            ledDigits_ = digits;
    }
    int32_t NotifyId() const { return notifyId_; }
    void SetNotifyId(int32_t id) { notifyId_ = id; }

    // Moves the knob to the value without clipping and without an event.
    void SetValue(int32_t value);
    int32_t GetValue() const { return value_; }

    // Pixels of the track and its tick count, as the last paint left them.
    int32_t TrackLength() const;
    int32_t Ticks() const;
    // The value under a pixel offset along the control, clipped to the bounds.
    int32_t ValueAtPos(int32_t x, int32_t y) const;

    // The repeat timer of an LED click (260 ms, then 60 ms) and one of its
    // ticks, which tests drive by hand.
    const QTimer &RepeatTimer() const { return timer_; }
    void TimerTick();

    void Paint(TWOX_Canvas &canvas, int pictureScale = 1);

    QAccessible::Role AccessibleRole() const override { return QAccessible::Slider; }
    QString AccessibleName() const override { return {}; }
    QString AccessibleValue() const override;
    QStringList AccessibleActions() const override;
    void DoAccessibleAction(const QString &name) override;
    bool HasNumber() const override { return true; }
    TNumber Number() const override { return {double(value_), double(minValue_), double(maxValue_), 1}; }
    // A value set by the user: moved as a key moves it, the release told and the value sent.
    void SetNumber(double value) override;

signals:
    // Each repeat step of an LED click that changed the value.
    void LEDValueChanged();
    void OnMouseUp(Qt::MouseButton button);
    // While a horizontal or round slider is dragged with one button alone.
    void OnMouseMove();
    // Message 2000 to the parent: a button was released (or the wheel
    // turned); the notification identifier and the value.
    void ValueMessage(int32_t notifyId, int32_t value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // The value a key asks for (INT32_MIN for another key), not yet clipped.
    int32_t KeyTarget(int key) const;
    bool FiveDigits() const { return ledDigits_ >= 5; }
    bool OnLed(int32_t x, int32_t y) const;
    uint32_t Background() const;
    void DrawTrack(TWOX_Canvas &canvas, int scale, int32_t ticks);
    // Offset of the knob along the track for the value, kept on the track.
    int32_t KnobOffset(int32_t value, int32_t length) const;

    TScrollKind kind_ = gkHorizontalBar;
    int32_t maxValue_ = 127;
    int32_t minValue_ = 0;
    int32_t nilValue_ = 255;
    bool ledVisible_ = true;
    bool btnColor_ = false;
    uint32_t colour_;
    QImage bitmap_;
    TNumberBase numBase_ = nb_zero;
    int32_t value_ = 0;
    int32_t step_ = 1;
    bool ledClick_ = false;
    int32_t notifyId_ = 0;
    int32_t ledDigits_ = 3;
    QTimer timer_;
};
