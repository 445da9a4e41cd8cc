#pragma once
// The grid of the sixteen standard colours: one row of cells, the chosen one
// framed. A click or the arrow keys choose a cell and report its index; each
// cell is an entry of its own for screen readers, named by its colour.
#include "controls/drawnparts.h"

#include <QWidget>

#include <cstdint>

class TWOX_Canvas;

class TColorGrid : public QWidget, public TDrawnParts {
    Q_OBJECT
public:
    static constexpr int CellCount = 16;

    explicit TColorGrid(QWidget *parent = nullptr);

    // The colour of a cell ($00BBGGRR); 0 for an index outside 0..15.
    static uint32_t ColorGridColor(int index);
    // The cell of a colour, -1 when none has it.
    static int IndexOfColor(uint32_t colour);

    int Index() const { return index_; }
    // Frames the cell (-1 none) without reporting it.
    void SetIndex(int index);
    void Paint(TWOX_Canvas &canvas) const;

    std::vector<TDrawnPart> DrawnParts() const override;
    void PressDrawnPart(int id) override;

signals:
    // The user chose the cell.
    void Changed(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QRect CellRect(int index) const;
    void Choose(int index);

    int index_ = -1;
};
