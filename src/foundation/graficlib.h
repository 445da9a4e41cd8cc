#pragma once
// A picture strip: one bitmap file cut into a grid of equal cells, drawn one
// cell at a time. A missing or unreadable file leaves the strip empty; its
// cells then draw as grey boxes.
#include <QImage>

#include <cstdint>
#include <string>

class QPainter;

class TGraficLib {
public:
    TGraficLib(const std::string &fileName, int32_t cellWidth, int32_t cellHeight);

    // Copies the cell (column from 1, row from 0) to (x, y); a grey box of the
    // cell size when there is no such cell. The painter's brush is left grey
    // after a grey box.
    void DrawCell(QPainter &canvas, int32_t x, int32_t y, int32_t column, int32_t row) const;

    bool HasBitmap() const { return !Bitmap.isNull(); }

    std::string FileName;
    QImage Bitmap;
    int32_t CellWidth;
    int32_t CellHeight;
    int32_t Rows = 0;
    int32_t Columns = 0;
};
