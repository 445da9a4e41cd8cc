#pragma once
// Header strip with five column captions above a plain list box: the user
// drags the four column borders and clicks a column to make it the sort
// column, flipping the sort direction. The header sorts nothing; the owning
// dialog reads the public fields in its OnMouseUp handler. A tab stop: Left,
// Right, Home and End move the focus mark (an underline) over the columns,
// and the space bar or Enter sort by its column as a click does.
#include "controls/accessiblecontrol.h"
#include "foundation/colors.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <string>

class TWOX_Canvas;

class TC2_ListBoxHeader : public QWidget, public TAccessibleControl {
    Q_OBJECT
public:
    explicit TC2_ListBoxHeader(QWidget *parent = nullptr);

    int HotColumn = -1;                             // 1..5, -1 none
    std::array<int, 4> Borders{180, 250, 430, 550};   // right edges of columns 1..4
    std::array<int, 5> CaptionPos{10, 190, 260, 440, 560};
    std::array<std::string, 5> Captions{"_Name", "_Size", "_Type", "_Data", "_Attr"};   // code page
    int SortColumn = 1;
    bool SortFlag = true;
    int DraggedBorder = -1;   // 2..5 for borders 1..4, -1 none
    uint32_t LineColor = 0x000000;
    uint32_t CornerColor = 0xC0C0C0;
    uint32_t ArrowColor = 0x0000FF;
    uint32_t HotColor = clHighlight;   // the underline of the column under the pointer
    uint32_t SpareColor = 0xFFFFFF;
    int LastDragX = 0;

    // Caption positions from the borders and the caption widths.
    void LayoutColumns();
    int ColumnAt(int x) const;
    // The border (2..5) within 2 pixels of the point, -1 for none.
    int BorderAt(int x, int y) const;
    // Left and right edge of a column's underline.
    int ColumnLeft(int column) const;
    int ColumnRight(int column) const;

    void Paint(TWOX_Canvas &canvas);

    QAccessible::Role AccessibleRole() const override { return QAccessible::ColumnHeader; }
    QString AccessibleName() const override { return {}; }
    // The sort column's caption.
    QString AccessibleValue() const override;

signals:
    void OnMouseUp();
    void OnMouseMove();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // The colours drawn with: the fields above on a light desktop, the
    // palette's on a dark one.
    struct TLooks {
        uint32_t Ground, Corner, Line, Text, Arrow;
    };
    TLooks Looks() const;
    int keyColumn_ = 1;   // the column the keyboard stands on
    void DragBorderTo(int x);
    void Highlight(TWOX_Canvas &canvas, int column, bool on);
};
