#pragma once
// The start page in the main window's client area while no song is shown: the
// program's light form colour on a light desktop, the desktop's window colour
// on a dark one, drawn through the drawing surface.
#include <QWidget>

#include <cstdint>

class TWOX_Canvas;

// The start page's colour ($00BBGGRR) for a palette.
uint32_t StartPageColor(const QPalette &palette);

class TStartPage : public QWidget {
public:
    explicit TStartPage(QWidget *parent);
    void Paint(TWOX_Canvas &canvas);

protected:
    void paintEvent(QPaintEvent *event) override;
};
