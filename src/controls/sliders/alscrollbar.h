#pragma once
// Owner-drawn scroll bar in five areas: two arrow buttons, two track parts
// and the thumb. Holding a button or the track repeats its step; the thumb
// is dragged.
#include "controls/accessiblecontrol.h"
#include "platform/canvas/canvas.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class TWOX_Canvas;

enum TALScrollbarArea { saBtnArrowDown, saBtnArrowUp, saTrackDown, saTrackUp, saScroller, saNone };
enum TScrollBarKind { sbHorizontal, sbVertical };

class TALScrollBar : public QWidget, public TAccessibleControl {
    Q_OBJECT
public:
    explicit TALScrollBar(QWidget *parent = nullptr);

    // The scroll code of an absolute position.
    static constexpr int scPosition = 4;
    static constexpr int FirstRepeat = 440;
    static constexpr int NextRepeat = 35;

    // Colours $00BBGGRR; each setter repaints.
    uint32_t BarColor = 0;
    uint32_t ArrowColor = 0;
    uint32_t BtnFaceColor;
    uint32_t BorderShadowColor = 0;
    uint32_t BorderHighLightColor = 0;
    void SetColors(uint32_t bar, uint32_t arrow, uint32_t face, uint32_t shadow, uint32_t highlight);

    bool mouseInControl() const { return mouseInControl_; }
    bool MouseIsDown() const { return mouseIsDown_; }
    TALScrollbarArea MouseDownAt() const { return mouseDownAt_; }
    TALScrollbarArea HotArea() const { return hotArea_; }

    TScrollBarKind Kind() const { return kind_; }
    void SetKind(TScrollBarKind kind);
    int ButtonWidth() const { return buttonWidth_; }
    void SetButtonWidth(int width);
    int ScrollerWidth() const { return scrollerWidth_; }
    void SetScrollerWidth(int width);
    int Max() const { return max_; }
    void SetMax(int max);
    int Min() const { return min_; }
    void SetMin(int min);
    int LargeChange() const { return largeChange_; }
    void SetLargeChange(int change);
    int SmallChange() const { return smallChange_; }
    void SetSmallChange(int change);
    int Position() const { return position_; }
    void SetPosition(int position);
    // Disabling moves Position to Min first.
    void SetEnabled(bool enabled);

    // Range and thumb for a list of total items of which the ones from first
    // are visible, pixelsPerItem each.
    void SetPageRange(int first, int total, int pixelsPerItem);
    // The thumb sized for a visible amount of the range.
    void SetScrollerWidthClipped(int amount);

    // Rectangles of the areas and the arrows (in each button's own coordinates).
    TRect AreaRect(TALScrollbarArea area) const;
    TALScrollbarArea AreaAt(int x, int y) const;
    int ButtonLength() const { return buttonLength_; }
    int BarLength() const { return kind_ == sbHorizontal ? width() : height(); }

    const QTimer &RepeatTimer() const { return timer_; }
    void TimerTick();

    // Fired before each area is drawn; clearing the flag skips the area.
    std::function<void(bool &paintOn, TALScrollbarArea area)> OnPaint;

    void Paint(TWOX_Canvas &canvas);

    QAccessible::Role AccessibleRole() const override { return QAccessible::ScrollBar; }
    QString AccessibleName() const override;
    QString AccessibleValue() const override { return QString::number(position_); }
    bool HasNumber() const override { return true; }
    TNumber Number() const override { return {double(position_), double(min_), double(max_), double(smallChange_)}; }
    void SetNumber(double value) override { SetPosition(int(value)); }

    void PaintArea(TWOX_Canvas &canvas, TALScrollbarArea area);

signals:
    void OnChange();
    // The handler may change the position it is given.
    void OnScroll(int scrollCode, int &scrollPos);
    void OnMouseIn();
    void OnMouseOut();
    void OnMouseMove(int x, int y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FullLayout();
    void ThumbLayout();
    void Step(TALScrollbarArea area);
    void DragThumbTo(QPoint p);
    void MouseMoveAt(QPoint p, bool buttonHeld, bool drag = true);
    void LeftDown(QPoint p, bool restartTimer);
    int Along(QPoint p) const { return kind_ == sbHorizontal ? p.x() : p.y(); }

    bool mouseInControl_ = false;
    bool mouseIsDown_ = false;
    QPoint last_;
    TALScrollbarArea mouseDownAt_ = saNone;
    TALScrollbarArea hotArea_ = saNone;
    std::array<std::array<TPoint, 3>, 2> arrows_{};
    std::array<TRect, 5> areas_{};
    int buttonLength_ = 18;
    int buttonWidth_ = 18;
    int scrollerWidth_ = 15;
    int max_ = 100;
    int min_ = 0;
    int largeChange_ = 5;
    int smallChange_ = 1;
    int position_ = 0;
    TScrollBarKind kind_ = sbHorizontal;
    QPoint grip_;
    QTimer timer_;
    TALScrollbarArea repeatArea_ = saNone;
    bool thumbShown_ = true;
};
