#pragma once
// A number field with up and down buttons in the flat look: integer or real
// values with bounds and an increment. A held button repeats at a rate that
// depends on the range. Typed text is clipped to the bounds when the field
// is left or Enter is pressed, not while typing. The arrow keys step as the
// buttons do, Page Up and Page Down by ten steps.
#include "controls/basiccontrol.h"
#include "foundation/generalfuncs.h"

#include <QTimer>

class QLineEdit;

class TC2_SpinEdit : public TC2_BasicControl {
    Q_OBJECT
public:
    explicit TC2_SpinEdit(QWidget *parent = nullptr);

    double Value() const { return value_; }
    // Clipped to the bounds; rounded (halves to even) in integer mode; the
    // text is rewritten, the caret kept. No event.
    void SetValue(double value);
    bool FloatValue() const { return floatValue_; }
    void SetFloatValue(bool floatValue) { floatValue_ = floatValue; }
    double MinValue() const { return minValue_; }
    // A value below the new minimum becomes it (the text is not rewritten).
    void SetMinValue(double value);
    double MaxValue() const { return maxValue_; }
    // A value above the new maximum becomes it (the text is not rewritten).
    void SetMaxValue(double value);
    double Increment() const { return increment_; }
    // In integer mode rounded, and 0 becomes 1.
    void SetIncrement(double value);
    bool FlatButton() const { return flatButton_; }
    void SetFlatButton(bool flat);

    QLineEdit *Edit() const { return edit_; }
    // The field's colour: the frame slot when a form set the colours, else
    // the palette's field colour.
    uint32_t FillColor() const;
    bool UpHot() const { return upHot_; }
    bool DownHot() const { return downHot_; }
    bool Repeating() const { return repeating_; }

    // The repeat timer (200 ms after the press, then 60, 80 or 120 ms by the
    // maximum) and one of its ticks, which tests drive by hand.
    const QTimer &RepeatTimer() const { return timer_; }
    void TimerTick();

    void Paint(TWOX_Canvas &canvas, int pictureScale = 1);

    QAccessible::Role AccessibleRole() const override { return QAccessible::SpinBox; }
    QString AccessibleName() const override { return {}; }
    QString AccessibleValue() const override;
    QStringList AccessibleActions() const override;
    void DoAccessibleAction(const QString &name) override;
    bool HasNumber() const override { return true; }
    TNumber Number() const override { return {value_, minValue_, maxValue_, increment_}; }
    // A value set by a screen reader: clipped and written, then OnChange.
    void SetNumber(double value) override;
    QSize sizeHint() const override { return QSize(60, 21); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void MouseUp(QMouseEvent *event) override;
    bool PressedByKeys() const override { return false; }

private:
    int ButtonX() const;
    TRect UpperHalf() const;
    TRect LowerHalf() const;
    void UpdateHot(QPoint p);
    // One step by the increment in the direction, not past the bounds.
    void StepBy(int direction);
    void Step();
    // The typed text cleaned and converted; 0 for an empty text.
    double TypedNumber() const;
    // The number as the field shows it.
    std::string Text(double value) const;
    void WriteText(double value);
    void EditKeyReleased(QKeyEvent *event);
    // Leaving the field or Enter: the typed number, clipped.
    void CommitTyped();

    QLineEdit *edit_;
    double value_ = 0;
    bool floatValue_ = false;
    double minValue_ = 0;
    double maxValue_ = 10;
    double increment_ = 1;
    bool flatButton_ = false;
    bool upHot_ = false;
    bool downHot_ = false;
    bool repeating_ = false;
    QTimer timer_;
};
