#pragma once
// Rows of a list with check boxes whose boxes show, checked or not: the
// widget style outlines an item's box with a shade of the window colour,
// which on a dark desktop all but vanishes on the list's ground (and on a
// light one reads under 2:1). The delegate hands the style a window colour
// whose outline stands out from the ground at least 3:1.
#include <QStyledItemDelegate>

class TCheckRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// The window colour whose shade (the style's outline) reads at least 3:1 on
// the ground; the palette's own when it does already.
QColor CheckOutlineWindow(const QColor &window, const QColor &ground);
