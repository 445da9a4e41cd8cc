#pragma once
// Flat group box: a rounded frame in BorderColor starting 6 pixels below the
// top, with the caption written over its top edge.
#include <QGroupBox>

#include <cstdint>
#include <string>

class TWOX_Canvas;
struct TRect;

// A frame one pixel wide around the box in the border colour, filled with
// the fill colour, its corners cut along 45 degrees by cut pixels (outside
// the cut the outside colour); colours $00BBGGRR. Straight edges are boxes
// and the cuts filled triangles, so the frame is as sharp at any scale.
void PaintCutFrame(TWOX_Canvas &canvas, const TRect &box, int cut, uint32_t fill, uint32_t border, uint32_t outside);
// The frame of group boxes, panels and their kin from (0, top) to (w, h)
// with corners cut by 3 pixels, the look of a rounded rectangle whose corners
// short strokes cut.
void PaintFlatFrame(TWOX_Canvas &canvas, int w, int h, int top, uint32_t colour, uint32_t border, uint32_t outside);

class TC2_WOXGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TC2_WOXGroupBox(QWidget *parent = nullptr);

    void SetCaption(const std::string &caption);   // code-page text
    uint32_t BorderColor() const { return borderColor_; }
    void SetBorderColor(uint32_t colour);          // $00BBGGRR

    // Hides every child control, from the last to the first.
    void HideAllControls();

    // Paints the box on the surface; paintEvent paints it on the widget.
    void Paint(TWOX_Canvas &canvas);

signals:
    void OnChange();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    uint32_t borderColor_ = 0;
};

// Flat panel: the group box's rounded frame from the top edge, no caption.
class TC2_WOXPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit TC2_WOXPanel(QWidget *parent = nullptr);

    uint32_t BorderColor() const { return borderColor_; }
    void SetBorderColor(uint32_t colour);   // $00BBGGRR

    void Paint(TWOX_Canvas &canvas);

signals:
    void OnChange();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    uint32_t borderColor_ = 0;
};
