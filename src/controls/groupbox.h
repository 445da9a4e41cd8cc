#pragma once
// Flat group box: a rounded frame in BorderColor starting 6 pixels below the
// top, with the caption written over its top edge.
#include <QGroupBox>

#include <cstdint>
#include <string>

class TWOX_Canvas;

// The fill inside (1, 1)-(w - 2, h - 2), then a rounded rectangle from
// (0, top) to (w, h) with a 6 x 6 corner ellipse, its corners cut by short
// diagonal strokes in the border colour ($00BBGGRR).
void PaintFlatFrame(TWOX_Canvas &canvas, int w, int h, int top, uint32_t colour, uint32_t border);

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
