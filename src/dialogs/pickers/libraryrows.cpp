/*
 * Paints the rows of lists that show library devices, families and their entries.
 * TLibraryRowDelegate::PaintItem derives a look from the list's palette and font, publishes it
 * through currentRowLook, lets the dialog's painter draw on an image of the row and then copies
 * that image to the list. The helpers fetch the look through CurrentLibraryRowLook, so they match
 * the list only when called from within a painter. DrawFamilyEntryText stands apart, with colours
 * handed in by its caller. The exported painters fill the background before they check their data,
 * so a row without data still covers what was there.
 */
#include "dialogs/pickers/libraryrows.h"

#include "controls/controlstyle.h"
#include "controls/pictures/controlpictures.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/generalfuncs.h"
#include "foundation/globals.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/surfaces.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrfamily.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int32_t RowNameLeft = 25;

const TLibraryRowLook LightRowLook;
// Shared by all lists; it leaves LightRowLook only during PaintItem, when it points to a local of
// that call.
const TLibraryRowLook *currentRowLook = &LightRowLook;

// The row's ground, its text colour and the line along its bottom edge.
void BeginLibraryRow(TWOX_Canvas &canvas, const TRect &rect, bool selected)
{
    const TLibraryRowLook &c = CurrentLibraryRowLook();
    canvas.SetBrush(bsSolid, selected ? c.Selected : c.Ground);
    canvas.FillRect(rect);
    // Font, background mode and alignment stay set on the canvas, and DrawRowName draws with them.
    canvas.SetFont("Arial", c.Points, selected ? c.SelectedText : c.Text, 0);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taTop);
    canvas.DrawLine(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom - 1, c.Line);
}

void DrawRowSymbol(TWOX_Canvas &canvas, const TRect &rect, const QImage &symbol)
{
    if (symbol.isNull())
        return;
    const QImage shown = WithTransparentColour(symbol, clSilver);
    // Centres the symbol: 16 pixels in a row of 20 start 2 down. A symbol taller than the row
    // starts at its top edge instead of above it.
    const int32_t top = rect.Top + std::max(0, (rect.Bottom - rect.Top - shown.height()) / 2);
    canvas.StretchDraw(TRect{rect.Left + 2, top, rect.Left + 2 + shown.width(), top + shown.height()}, shown);
}

void DrawRowName(TWOX_Canvas &canvas, const TRect &rect, const std::string &name)
{
    const TLibraryRowLook &look = CurrentLibraryRowLook();
    canvas.TextOut(rect.Left + ScaledPixels(RowNameLeft, look.Scale), rect.Top + 2, name);
}

void DrawFamilyRow(TWOX_Canvas &canvas, const TRect &rect, const TInstrFamily &family)
{
    DrawRowSymbol(canvas, rect, family.CreateSymbolBitmap());
    DrawRowName(canvas, rect, family.FamName);
}

// Entry row of a family as the entry rows of controller and sysex lists show it.
void DrawEntryOfFamily(TWOX_Canvas &canvas, const TRect &rect, int row, const TInstrFamily &family,
                       uint8_t famType)
{
    const TInstrItem *entry = family.GetItem(row);
    if (!entry)
        return;
    if (famType == ftControllers) {
        if (const auto *ctrl = dynamic_cast<const TController *>(entry)) {
            // A ctNoValue controller gets no symbol, but its name keeps the same indent, so the
            // names stay in line.
            if (ctrl->CtrlType != TController::ctNoValue)
                DrawRowSymbol(canvas, rect, ctrl->CreateSymbolBitmap());
            DrawRowName(canvas, rect, ctrl->Name);
        }
        return;
    }
    DrawRowName(canvas, rect, famType == ftSysex || famType == ftCombiControllers ? entry->ItemName() : "");
}

} // namespace

TLibraryRowLook LibraryRowLookOf(const TControlColors &palette, const QFont &font)
{
    TLibraryRowLook c;
    c.Scale = FontScale(font);
    // Qt reports a point size of -1 for a font set in pixels, and the lower bound turns that into
    // 8.
    c.Points = std::max(8, int(std::lround(font.pointSizeF())));
    // A light palette takes only the text size and scale from the list; the colours remain the
    // defaults of TLibraryRowLook.
    if (!palette.Dark)
        return c;
    c.Dark = true;
    c.Ground = palette.Base;
    c.Text = ReadableOn(palette.Text, palette.Base);
    c.Selected = c.DeviceSelected = palette.Highlight;
    c.SelectedText = ReadableOn(palette.HighlightedText, palette.Highlight);
    c.Line = palette.Frame;
    return c;
}

const TLibraryRowLook &CurrentLibraryRowLook()
{
    // During a paint this refers to a local of PaintItem, so a painter must not keep the
    // reference.
    return *currentRowLook;
}

void DrawFamilyOfKindItem(TWOX_Canvas &canvas, const TRect &rect, bool selected, int row, const TOutDevice *device,
                          uint8_t famType)
{
    BeginLibraryRow(canvas, rect, selected);
    if (const TInstrFamily *family = device ? device->GetFamilyOfType(row, famType) : nullptr)
        DrawFamilyRow(canvas, rect, *family);
}

void DrawFamilyListItem(TWOX_Canvas &canvas, const TRect &rect, bool selected, int row,
                        const TInstrFamilyList &families)
{
    BeginLibraryRow(canvas, rect, selected);
    if (row >= 0 && row < families.Count())
        DrawFamilyRow(canvas, rect, *families.Family(row));
}

void DrawFamilyRowItem(TWOX_Canvas &canvas, const TRect &rect, bool selected, const TInstrFamily *family)
{
    BeginLibraryRow(canvas, rect, selected);
    if (family)
        DrawFamilyRow(canvas, rect, *family);
}

void DrawFamilyEntryItem(TWOX_Canvas &canvas, const TRect &rect, bool selected, int row,
                         const TInstrFamilyList &families, uint8_t famType)
{
    BeginLibraryRow(canvas, rect, selected);
    if (families.Count() > 0)
        DrawEntryOfFamily(canvas, rect, row, *families.Family(0), famType);
}

void DrawDeviceFamilyEntryItem(TWOX_Canvas &canvas, const TRect &rect, bool selected, int row,
                               const TOutDevice *device, uint8_t famType)
{
    BeginLibraryRow(canvas, rect, selected);
    if (const TInstrFamily *family = device ? device->GetFamilyOfType(0, famType) : nullptr)
        DrawEntryOfFamily(canvas, rect, row, *family, famType);
}

void DrawFamilyEntryText(TWOX_Canvas &canvas, const TRect &rect, int row, const TInstrFamily *family,
                         uint32_t brushColour, uint32_t fontColour)
{
    canvas.SetBrush(bsSolid, brushColour);
    canvas.FillRect(rect);
    if (!family)
        return;
    const uint8_t type = family->FamType;
    if (type != ftMelodic && type != ftDrums && type != ftSysex && type != ftCombiControllers)
        return;
    const TInstrItem *entry = family->GetItem(row);
    if (!entry)
        return;
    // Always 8 points: neither the size nor the colours follow CurrentLibraryRowLook here.
    canvas.SetFont("Arial", 8, fontColour, 0);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taLeft | taTop);
    canvas.TextOut(rect.Left + 5, rect.Top + 2, entry->ItemName());
}

void DrawDeviceRow(TWOX_Canvas &canvas, const TRect &rect, bool selected, const TOutDevice *device,
                   bool hardwarePort, const std::string &portText)
{
    const TLibraryRowLook &c = CurrentLibraryRowLook();
    canvas.SetBrush(bsSolid, selected ? c.DeviceSelected : c.Ground);
    canvas.FillRect(rect);
    canvas.DrawLine(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom - 1, c.Line);
    canvas.DrawLine(rect.Right - 1, rect.Top, rect.Right - 1, rect.Bottom, c.Line);
    // The frame lines are already drawn, so an empty row looks like part of the grid.
    if (!device)
        return;
    const int32_t column = selected ? 2 : 1;
    // Only vertical offsets scale. At scale 2 the device name has its lower edge at Top + 44 but
    // still starts at Left + 58.
    const auto at = [&c](int pixels) { return ScaledPixels(pixels, c.Scale); };
    if (DevicePictureStrip())
        canvas.DrawCell(*DevicePictureStrip(), rect.Left + 5, rect.Top + at(4), column, device->OutDev_SyId);
    if (LibraryPictureStrip())
        canvas.DrawCell(*LibraryPictureStrip(), rect.Left + 10, rect.Top + at(35), column, hardwarePort ? 6 : 5);
    canvas.SetFont("Arial", c.Points, selected ? c.SelectedText : c.Text, 0);
    canvas.SetBkMode(bkTransparent);
    // With taBottom the heights below are the lower edges of the text lines, unlike the other
    // rows, which use taTop.
    canvas.SetTextAlign(taLeft | taBottom);
    canvas.TextOut(rect.Left + 58, rect.Top + at(22), device->DevName);
    canvas.TextOut(rect.Left + 58, rect.Top + at(50), portText + ": ");
    canvas.TextOut(rect.Left + 58, rect.Top + at(64), FirstBytesWhole(device->DevSzPName, 22));
}

TLibraryRowDelegate::TLibraryRowDelegate(QObject *parent, int rowHeight, TRowPainter painter, bool growWithFont)
    : TCanvasItemDelegate(parent), rowHeight_(rowHeight), painter_(std::move(painter)), growWithFont_(growWithFont)
{
}

void TLibraryRowDelegate::PaintItem(TWOX_Canvas &canvas, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const QRect r = option.rect;
    // An empty std::function would throw when called, and an empty rectangle gives no image to
    // paint on.
    if (r.isEmpty() || !painter_)
        return;
    const qreal ratio = canvas.DevicePixelRatio();
    // Sized in device pixels to stay sharp: a 190 by 76 row at ratio 1.5 becomes 285 by 114. The
    // ratio set next lets the painter keep to logical pixels.
    QImage row(QSize(int(r.width() * ratio), int(r.height() * ratio)), QImage::Format_ARGB32_Premultiplied);
    row.setDevicePixelRatio(ratio);
    row.fill(Qt::white);
    const TLibraryRowLook colours = LibraryRowLookOf(ControlColors(option.palette), option.font);
    // The earlier look is kept and put back below, because colours dies with this call and an
    // outer paint may still need its own.
    const TLibraryRowLook *outer = std::exchange(currentRowLook, &colours);
    {
        // The block ends the canvas before the image is copied, so that all drawing on it is
        // finished.
        TBitmap_Canvas rowCanvas(&row);
        painter_(rowCanvas, index.row(), TRect{0, 0, r.width(), r.height()},
                 (option.state & QStyle::State_Selected) != 0);
    }
    currentRowLook = outer;
    canvas.DrawImage(r.left(), r.top(), row);
}

QSize TLibraryRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const double scale = growWithFont_ ? FontScale(option.font) : 1.0;
    // With growWithFont_ a height of 20 at font scale 1.25 becomes 25; without it the scale stays
    // 1.
    return {QStyledItemDelegate::sizeHint(option, index).width(), ScaledPixels(rowHeight_, scale)};
}
