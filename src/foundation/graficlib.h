#pragma once
// A picture strip: one bitmap file cut into a grid of equal cells, drawn one
// cell at a time by the drawing surface (TWOX_Canvas::DrawCell). A missing or
// unreadable file leaves the strip empty; its cells then draw as grey boxes.
#include <QImage>

#include <cstdint>
#include <string>

class TGraficLib {
public:
    TGraficLib(const std::string &fileName, int32_t cellWidth, int32_t cellHeight);

    // The picture of the cell (column from 1, row from 0); a null image when
    // there is no such cell.
    QImage Cell(int32_t column, int32_t row) const;

    bool HasBitmap() const { return !Bitmap.isNull(); }

    std::string FileName;
    QImage Bitmap;
    int32_t CellWidth;
    int32_t CellHeight;
    int32_t Rows = 0;
    int32_t Columns = 0;
};
