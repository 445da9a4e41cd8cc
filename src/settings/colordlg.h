#pragma once
// The colour dialog: an RGB colour picked with three scroll bars (0 to 255)
// or from a grid of sixteen colours. Callers preset it with SetColor and
// read Color after OK; PickColour does both and places the dialog at the
// button that opened it, kept on that button's screen. Colours are
// $00BBGGRR values.
#include <QDialog>
#include <QWidget>

#include <cstdint>
#include <functional>

class QGroupBox;
class QLabel;
class QSlider;
class TC2_BitBttn;
class TWOX_Canvas;
struct TControlColors;

// The sixteen colours in four rows of four, one focused and chosen cell;
// the arrow keys and the mouse choose a cell.
class TDlgColorGrid : public QWidget {
    Q_OBJECT
public:
    explicit TDlgColorGrid(QWidget *parent);

    // The colour of a cell; black for an index outside 0 to 15.
    static uint32_t CellColor(int index);
    // The chosen cell, -1 before one was chosen.
    int ForegroundIndex() const { return index_; }
    void SetForegroundIndex(int index);
    QSize sizeHint() const override;
    // The cells, the chosen one framed in the highlight, the focus dotted.
    void Paint(TWOX_Canvas &canvas, const TControlColors &colours) const;

signals:
    void Changed(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRect CellRect(int index) const;
    int index_ = -1;
};

class TDlg_Color : public QDialog {
    Q_OBJECT
public:
    explicit TDlg_Color(QWidget *parent);

    // The panel and the three bars take the colour (a system colour code is
    // resolved to its RGB value).
    void SetColor(uint32_t colour);
    uint32_t Color() const { return colour_; }

    void ScrollRedChange();
    void ScrollGreenChange();
    void ScrollBlueChange();
    void ColorGridChange();

    // Where a dialog of that size goes: its bottom-right corner at the
    // anchor's top-left corner, moved into the screen's rectangle.
    static QPoint PositionAtAnchor(const QRect &anchor, const QSize &size, const QRect &screen);
    // Runs the dialog preset with colour, placed at anchor; on OK colour
    // takes the choice and the result is true.
    static bool PickColour(QWidget *anchor, uint32_t &colour);
    // Stands in for the modal run inside PickColour (tests).
    static std::function<int(TDlg_Color &)> RunDialog;

    QGroupBox *BackColorFrame;
    TDlgColorGrid *ColorGrid;
    QSlider *ScrollRed, *ScrollGreen, *ScrollBlue;
    QLabel *LabelRed, *LabelGreen, *LabelBlue;   // the values
    QLabel *redLabel, *greenLabel, *blueLabel;   // the captions
    QWidget *ColorPanel;
    TC2_BitBttn *OkBtn, *CancelBtn;

private:
    void BarChanged();
    uint32_t colour_ = 0;
};
