#pragma once
// Item delegates that paint the items of a Qt view through the drawing
// surface. The view lends its painter for each item; the delegate draws on a
// surface over it (TLent_Canvas), and the painter leaves the item as it came.
// Tests hand PaintItem a recording surface. Header only: the canvas library
// links no widgets, the windows that show views do.
#include "platform/canvas/surfaces.h"

#include <QStyledItemDelegate>

class TCanvasItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const final
    {
        TLent_Canvas canvas(painter);
        PaintItem(canvas, option, index);
    }

    // The item in option.rect, in the coordinates of the view's viewport.
    virtual void PaintItem(TWOX_Canvas &canvas, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const = 0;
};
