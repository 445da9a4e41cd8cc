#pragma once
// Gradient caption bar: in flat mode (Grafic) a bar of one colour, dark when
// its panel is active and lighter when not; otherwise a horizontal colour
// gradient, from the caption colours or from Color to Color2.
#include "controls/accessiblecontrol.h"
#include <QWidget>

#include <cstdint>
#include <string>

class TWOX_Canvas;

class TWOXFarbverlauf : public QWidget, public TAccessibleControl {
    Q_OBJECT
public:
    QAccessible::Role AccessibleRole() const override { return QAccessible::TitleBar; }
    QString AccessibleName() const override;

    explicit TWOXFarbverlauf(QWidget *parent = nullptr);

    // Colours $00BBGGRR; system colours are converted before the gradient
    // reads their channels. Each setter asks for a paint (update).
    uint32_t Color() const { return color_; }
    void SetColor(uint32_t colour);
    uint32_t Color2() const { return color2_; }
    void SetColor2(uint32_t colour);
    bool Active() const { return active_; }
    void SetActive(bool active);
    const std::string &Caption() const { return caption_; }   // code page
    void SetCaption(const std::string &caption);
    bool Grafic() const { return grafic_; }
    void SetGrafic(bool grafic);
    bool Roundet() const { return roundet_; }
    void SetRoundet(bool roundet);
    // The gradient runs from Color to Color2 instead of the caption colours.
    bool OwnColors = false;

    // The colour of gradient column i of a bar w wide from start to end.
    static uint32_t GradientColumn(uint32_t start, uint32_t end, int i, int w);

    void Paint(TWOX_Canvas &canvas);

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void Changed();
    void WriteCaption(TWOX_Canvas &canvas, int y, uint32_t colour, bool bold);
    void CutCorners(TWOX_Canvas &canvas);

    uint32_t color_;
    uint32_t color2_ = 0x000000;
    bool active_ = true;
    std::string caption_;
    bool grafic_ = false;
    bool roundet_ = false;
    bool pressed_ = false;
};
