#pragma once
// Hardware-look controls: the seven-segment number painter, the LED number
// field that counts with the mouse buttons, and the LED level meter.
#include "controls/accessiblecontrol.h"
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <string>

class TWOX_Canvas;

enum TLEDKind { gkHorizontalLED, gkVerticalLED };
// nb_zero and nb_none show the value in decimal, nb_one value + 1, nb_hex in
// hexadecimal (2 digits in a 3-digit field, 4 otherwise).
enum TNumberBase { nb_none, nb_zero, nb_one, nb_hex };

// A field of digits cells with its top-left corner at (x, y): the field in
// backColour, the number's seven-segment digits in digitColour ($00BBGGRR),
// each 5 x 9 pixels with 2 pixels between them, right-aligned at a fixed
// start so that short numbers stand roughly centred. A minus sign is the
// middle bar; characters other than 0-9 and A-F show the middle bar too.
void DrawLedNumber(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t number, TNumberBase base, int32_t digits,
                   uint32_t backColour, uint32_t digitColour);
// The text the field shows for the number.
std::string LedNumberText(int32_t number, TNumberBase base, int32_t digits);

// A black number field: the left button counts down, the right button up,
// and a held button repeats every 60 ms with a growing step (1, 3, 5, ...).
// The wheel counts by one. The number itself is not clipped by its setter.
// A tab stop: the arrow keys count by one, Page Up and Page Down by ten,
// Home and End go to the bounds, each telling OnMouseUp as the button that
// counts that way does.
class TLEDNumComponent : public QWidget, public TAccessibleControl {
    Q_OBJECT
public:
    explicit TLEDNumComponent(QWidget *parent = nullptr);

    TLEDKind Kind() const { return kind_; }
    void SetKind(TLEDKind kind);
    int32_t MaxValue() const { return maxValue_; }
    void SetMaxValue(int32_t value) { maxValue_ = value; }
    int32_t MinValue() const { return minValue_; }
    void SetMinValue(int32_t value) { minValue_ = value; }
    void SetTabStop(bool tabStop);

    // Stores the number and repaints, also when it is unchanged.
    void SetLedValue(int32_t value);
    int32_t GetLedValue() const { return value_; }

    // The repeat timer (60 ms while a button is held) and one of its ticks,
    // which tests drive by hand.
    const QTimer &RepeatTimer() const { return timer_; }
    void TimerTick();
    int32_t Step() const { return step_; }

    void Paint(TWOX_Canvas &canvas);

    QAccessible::Role AccessibleRole() const override { return QAccessible::SpinBox; }
    QString AccessibleName() const override { return {}; }
    QString AccessibleValue() const override { return QString::number(value_); }
    QStringList AccessibleActions() const override;
    void DoAccessibleAction(const QString &name) override;
    bool HasNumber() const override { return true; }
    TNumber Number() const override { return {double(value_), double(minValue_), double(maxValue_), 1}; }
    void SetNumber(double value) override;

signals:
    // Every button release, before the repeat timer stops.
    void OnMouseUp(Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    TLEDKind kind_ = gkHorizontalLED;
    int32_t maxValue_ = 127;
    int32_t minValue_ = 0;
    int32_t value_ = 0;
    int32_t step_ = 1;
    QTimer timer_;
};

// A bar of LED segments lit up to a level; a dialog lights it with ShowLevel
// when activity arrives and lets it fall with DecayLevel from a timer. The
// level is kept, so a repaint shows it as it was.
class TLEDComponent : public QWidget, public TAccessibleControl {
    Q_OBJECT
public:
    explicit TLEDComponent(QWidget *parent = nullptr);

    TLEDKind Kind() const { return kind_; }
    void SetKind(TLEDKind kind);
    // The level that lights the whole bar; a maximum of 0 or less lights nothing.
    int32_t MaxValue() const { return maxValue_; }
    void SetMaxValue(int32_t value);

    // Lights the bar up to the value (0..MaxValue); never switches segments off.
    void ShowLevel(int32_t value);
    // Switches count segments off from the top; returns the new level.
    int32_t DecayLevel(int32_t count);
    void ClearLevel();
    // The highest lit segment, 0 for none.
    int32_t Level() const { return level_; }
    // Segments (n = (length - 6) div 2) and the warning threshold (n x 0.7).
    int32_t SegmentCount() const;
    int32_t WarningSegment() const;

    void Paint(TWOX_Canvas &canvas);

    QAccessible::Role AccessibleRole() const override { return QAccessible::ProgressBar; }
    QString AccessibleName() const override { return {}; }
    QString AccessibleValue() const override { return QString::number(level_); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TLEDKind kind_ = gkHorizontalLED;
    int32_t maxValue_ = 127;
    int32_t level_ = 0;
};
