/*
 * Fills a combo box with the installed font families and paints the closed box and its list itself
 * instead of leaving them to the widget style. Both paths end in DrawItem: Paint calls it for the
 * current entry, and the list view's paint event calls it for the rows in the damaged area. The
 * left edge of the rectangle tells DrawItem which of the two layouts to use.
 */
#include "controls/edits/fontcombobox.h"

#include "controls/pictures/controlpictures.h"
#include "controls/flatpaint.h"
#include "foundation/codepage.h"
#include "platform/canvas/surfaces.h"

#include <QFontDatabase>
#include <QPaintEvent>

#include <algorithm>

namespace {

constexpr uint32_t MarkerGrey = 8421504;

// A "T" of one-pixel strokes with its top-left corner at (a, b).
void DrawT(TWOX_Canvas &canvas, int a, int b, uint32_t colour)
{
    canvas.SetPen(1, psSolid, colour);
    canvas.MoveTo(a, b);
    canvas.LineTo(a + 7, b);
    canvas.LineTo(a + 7, b + 3);
    // The stem is two strokes side by side at a + 3 and a + 4, the short strokes form the ends of
    // the bar, and the last one is the foot at b + 8.
    const int strokes[6][4] = {{a, b, a, b + 3},         {a + 1, b, a + 1, b + 1}, {a + 6, b, a + 6, b + 1},
                               {a + 3, b, a + 3, b + 8}, {a + 4, b, a + 4, b + 8}, {a + 1, b + 8, a + 6, b + 8}};
    for (const auto &s : strokes) {
        canvas.MoveTo(s[0], s[1]);
        canvas.LineTo(s[2], s[3]);
    }
}

}  // namespace

TFontComboBox::TFontComboBox(QWidget *parent) : QComboBox(parent)
{
    setMaxVisibleItems(8);
    // The combo box takes ownership of the view, so the view's pointer back to the box needs no
    // cleanup.
    setView(new TFontListView(this));
    CreateWnd();
}

void TFontComboBox::CreateWnd()
{
    QStringList families = QFontDatabase::families();
    // Compared without regard to case; otherwise names in small letters would follow all those in
    // capitals.
    std::sort(families.begin(), families.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Emptied first, so a repeated call does not double the entries. It also loses the earlier
    // choice, which a caller has to restore if it matters.
    clear();
    for (const QString &family : families) {
        addItem(family);
        // Rows of the design height, higher where the desktop's font needs it.
        setItemData(count() - 1, QSize(0, std::max(ItemHeight, fontMetrics().height() + 2)), Qt::SizeHintRole);
    }
    // Without any families the index is -1, which the painting code treats as an empty box.
    setCurrentIndex(count() > 0 ? 0 : -1);
}

bool TFontComboBox::IsTrueType(int index) const
{
    return index >= 0 && index < count() && QFontDatabase::isSmoothlyScalable(itemText(index));
}

void TFontComboBox::DrawMarker(TWOX_Canvas &canvas, int x, int y, uint32_t background)
{
    canvas.SetBrush(bsSolid, background);
    canvas.FillRect(TRect{x, y, x + 12, y + 12});
    DrawT(canvas, x, y, MarkerGrey);
    // The black T is drawn second and overlaps the grey one. Its offset of 4 and 3 puts its far
    // edges at x + 11 and y + 11, just within the 12 x 12 square.
    DrawT(canvas, x + 4, y + 3, 0x000000);
}

void TFontComboBox::DrawItem(TWOX_Canvas &canvas, int index, const TRect &r, uint32_t background, uint32_t textColour)
{
    // Filled before the index is checked, so a box without a current entry still gets its
    // background.
    canvas.SetBrush(bsSolid, background);
    canvas.FillRect(r);
    if (index < 0 || index >= count())
        return;
    SetControlFont(canvas, ControlFont(font()), textColour);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taTop);
    const std::string name = FromQString(itemText(index));
    // The 3 is a switch as well as a position: giving nameBox in Paint another left edge would
    // bring the list layout, with marker and indent, into the closed box.
    if (r.Left == 3) {
        canvas.TextOut(r.Left, r.Top, name);
        return;
    }
    if (IsTrueType(index))
        DrawMarker(canvas, r.Left + 2, r.Top + 2, background);
    // Fonts without a marker are indented too, so the names line up. The marker ends at r.Left +
    // 14, two pixels before the text.
    canvas.TextOut(r.Left + 16, r.Top, name);
}

// The closed box: a white field with the current name, framed, and the
// button face with its arrow on the right.
void TFontComboBox::Paint(TWOX_Canvas &canvas, int scale)
{
    const int W = width(), H = height(), button = 17;
    const TControlColors colours = ControlColors(this);
    // While the list is open the selection colour is withheld from the field; the focus mark at
    // the end tests hasFocus() alone.
    const bool focused = hasFocus() && !view()->isVisible();
    const uint32_t field = isEnabled() ? colours.Base : colours.Face;
    canvas.SetPen(1, psSolid, colours.Frame);
    canvas.SetBrush(bsSolid, field);
    canvas.Rectangle(0, 0, W, H);
    // The name on the selection colour while the box has the focus.
    const uint32_t back = focused ? colours.Highlight : field;
    const uint32_t text = focused ? colours.HighlightedText : isEnabled() ? colours.Text : colours.GrayText;
    // At width 150 the name ends at 131 and the button starts at 132, so a long background fill
    // does not run under the button.
    const TRect nameBox{3, 2, W - button - 2, H - 2};
    DrawItem(canvas, currentIndex(), nameBox, back, ReadableOn(text, back));
    // A face that is not installed has no entry: its name stands in the field as it is.
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        // The font, mode and alignment are set again because DrawItem returned before setting them
        // when there was no current entry.
        SetControlFont(canvas, ControlFont(font()), ReadableOn(text, back));
        canvas.SetBkMode(bkTransparent);
        canvas.SetTextAlign(taLeft | taTop);
        canvas.TextOut(nameBox.Left, nameBox.Top, FromQString(placeholderText()));
    }
    DrawFlatButton(canvas, W - button - 1, 1, button, H - 2, "", underMouse(), false, false, isEnabled(), colours,
                   scale);
    const uint32_t arrowColour =
        ReadableOn(isEnabled() ? colours.FaceText : colours.GrayText, ButtonFaceColour(colours, underMouse() ? 25 : 0));
    // With a width of 150 and a height of 21, cx is 140 and cy is 9, so the arrow spans x 137 to
    // 144 and y 8 to 12.
    const int cx = W - button / 2 - 2, cy = H / 2 - 1;
    const TPoint arrow[3] = {{cx - 3, cy - 1}, {cx + 4, cy - 1}, {cx, cy + 3}};
    canvas.SetPen(1, psSolid, arrowColour);
    canvas.SetBrush(bsSolid, arrowColour);
    canvas.Polygon(arrow);
    if (hasFocus())
        DrawFocusMark(canvas, TRect{0, 0, W, H}, colours.Highlight);
}

void TFontComboBox::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas, PictureScaleFor(devicePixelRatioF()));
}

TFontListView::TFontListView(TFontComboBox *box) : QListView(box), box_(box)
{
    // Lets the view measure one row for all. That holds because CreateWnd gives every row the same
    // height: a font 20 pixels high yields max(16, 22) = 22.
    setUniformItemSizes(true);
}

void TFontListView::paintEvent(QPaintEvent *event)
{
    // A scroll area's content is painted on its viewport; the view itself cannot be painted on
    // from this event.
    TVcl_Canvas canvas(viewport());
    const TControlColors colours = ControlColors(this);
    canvas.SetBrush(bsSolid, colours.Base);
    const QRect area = event->rect();
    canvas.FillRect(TRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1});
    for (int row = 0; row < box_->count(); ++row) {
        // The view shows the box's own model, so row numbers and box indexes match. visualRect
        // already includes the scrolling, so rows scrolled out of sight miss the area and are
        // skipped.
        const QRect r = visualRect(model()->index(row, 0));
        if (!r.intersects(area))
            continue;
        // This is the view's current row, which can differ from the box's current entry until the
        // user picks one.
        const bool current = currentIndex().row() == row;
        const uint32_t back = current ? colours.Highlight : colours.Base;
        box_->DrawItem(canvas, row, TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, back,
                       current ? colours.HighlightedText : colours.Text);
    }
}
