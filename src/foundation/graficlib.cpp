#include "foundation/graficlib.h"

#include <QFileInfo>

namespace {

// Cells along one side: the cell size is stretched so that the cells fill the
// side exactly; a side shorter than one cell gives no cells.
void DeriveGrid(int32_t side, int32_t &cellSize, int32_t &count)
{
    if (cellSize <= 0 || side < cellSize)
        return;
    count = side / cellSize;
    cellSize = side / count;
}

}  // namespace

TGraficLib::TGraficLib(const std::string &fileName, int32_t cellWidth, int32_t cellHeight)
    : FileName(fileName), CellWidth(cellWidth), CellHeight(cellHeight)
{
    const QString path = QString::fromStdString(fileName);
    if (!QFileInfo(path).isFile() || !Bitmap.load(path))
        return;
    DeriveGrid(Bitmap.width(), CellWidth, Columns);
    DeriveGrid(Bitmap.height(), CellHeight, Rows);
}

QImage TGraficLib::Cell(int32_t column, int32_t row) const
{
    if (Bitmap.isNull() || row < 0 || row >= Rows || column < 1 || column > Columns)
        return {};
    return Bitmap.copy((column - 1) * CellWidth, row * CellHeight, CellWidth, CellHeight);
}
