#pragma once
// Drop-down list of the installed font families. Outline (TrueType and other
// scalable) fonts are marked in the list with a small double "T".
#include <QComboBox>
#include <QListView>

#include <cstdint>

#include "foundation/generalfuncs.h"

class TWOX_Canvas;

class TFontComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TFontComboBox(QWidget *parent = nullptr);

    static constexpr int ItemHeight = 16;

    // The items become the system's font families, sorted, and the first is selected.
    void CreateWnd();
    // True for an outline font (the fonts the marker stands for).
    bool IsTrueType(int index) const;

    // Item i in the rectangle: the edit field of the closed box (r.Left 3)
    // shows the name alone; a list row the marker of an outline font at
    // (r.Left + 2, r.Top + 2) and the name at r.Left + 16. The brush is the
    // row's background.
    void DrawItem(TWOX_Canvas &canvas, int index, const TRect &r, uint32_t background, uint32_t textColour);
    // The 12 x 12 marker at (x, y) on the background colour.
    static void DrawMarker(TWOX_Canvas &canvas, int x, int y, uint32_t background);

    void Paint(TWOX_Canvas &canvas, int scale = 1);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The drop-down list of the font combo box, its rows drawn by DrawItem.
class TFontListView : public QListView {
    Q_OBJECT
public:
    explicit TFontListView(TFontComboBox *box);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TFontComboBox *box_;
};
