/*
 * Adjusts the window colour in a check row's style option so that the outline derived from it
 * stands out from the list's ground.
 */
#include "controls/lists/checkrows.h"

#include "controls/controlstyle.h"
#include "foundation/colors.h"

namespace {

constexpr double MarkContrast = 3.0;

// The outline the widget style draws an item's check box with.
QColor StyleOutline(const QColor &window)
{
    return window.darker(140).lighter(110);
}

} // namespace

QColor CheckOutlineWindow(const QColor &window, const QColor &ground)
{
    const uint32_t base = WinFromColor(ground);
    // Tests the outline derived from a window colour, not that colour itself.
    const auto reads = [&](const QColor &w) { return ContrastRatio(WinFromColor(StyleOutline(w)), base) >= MarkContrast; };
    if (reads(window))
        return window;
    // Toward white on a dark ground, toward black on a light one.
    const uint32_t extreme = ContrastRatio(clWhite, base) >= ContrastRatio(clBlack, base) ? clWhite : clBlack;
    // Moves in steps of 5 percent and returns the first colour that passes, so the shift is no
    // larger than needed; step 20 is the extreme itself.
    for (int step = 1; step <= 20; ++step) {
        const QColor moved = ColorFromWin(MixColor(WinFromColor(window), extreme, step / 20.0));
        if (reads(moved))
            return moved;
    }
    return ColorFromWin(extreme);
}

void TCheckRowDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base call fills in the features and palette read below, so it must come first.
    QStyledItemDelegate::initStyleOption(option, index);
    if (!(option->features & QStyleOptionViewItem::HasCheckIndicator))
        return;
    option->palette.setColor(QPalette::Window, CheckOutlineWindow(option->palette.color(QPalette::Window),
                                                                  option->palette.color(QPalette::Base)));
}
