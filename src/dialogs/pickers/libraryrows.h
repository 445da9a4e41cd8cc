#pragma once
// Painters of list rows that show items of the instrument library (devices,
// families, instruments, controllers), shared by the dialogs that list them,
// and the item delegate through which a list widget draws its rows with one
// of them.
#include "platform/canvas/canvasdelegate.h"

#include <cstdint>
#include <functional>
#include <string>

class QFont;
struct TControlColors;
class TInstrFamily;
class TInstrFamilyList;
class TOutDevice;
class TWOX_Canvas;
struct TRect;

constexpr uint32_t LibraryRowColour = 14212832;    // a row not selected
constexpr uint32_t LibraryRowSelected = 0x808080;  // clGray
constexpr uint32_t DeviceRowSelected = 10526880;

// How the rows are drawn: the light colours above, or, in a dark palette,
// the palette's fields, their text, its highlight and frame; the text size in
// points and the factor by which the rows grow with the font.
struct TLibraryRowLook {
    uint32_t Ground = LibraryRowColour, Text = 0, Selected = LibraryRowSelected, SelectedText = 0,
             DeviceSelected = DeviceRowSelected, Line = 0;
    int Points = 8;
    double Scale = 1;
    bool Dark = false;
};
TLibraryRowLook LibraryRowLookOf(const TControlColors &palette, const QFont &font);
// The look of the rows being drawn: the one the delegate set for its list
// while it draws a row, the light one at 8 points otherwise.
const TLibraryRowLook &CurrentLibraryRowLook();

// The row-th family of that type of the device: its symbol and name; only
// the row's background when the device has fewer.
void DrawFamilyOfKindItem(TWOX_Canvas &canvas, const TRect &rect, bool selected, int row, const TOutDevice *device,
                          uint8_t famType);
// The row-th family of the list: its symbol and name.
void DrawFamilyListItem(TWOX_Canvas &canvas, const TRect &rect, bool selected, int row,
                        const TInstrFamilyList &families);
// One family's row: its symbol and name; only the background without a family.
void DrawFamilyRowItem(TWOX_Canvas &canvas, const TRect &rect, bool selected, const TInstrFamily *family);
// Entry row of the list's first family: a controller (type 3) with its range
// symbol, a sysex or combined-controller entry (types 4 and 8) by name, other
// types with an empty text.
void DrawFamilyEntryItem(TWOX_Canvas &canvas, const TRect &rect, bool selected, int row,
                         const TInstrFamilyList &families, uint8_t famType);
// Entry row of the device's first family of that type, drawn as above.
void DrawDeviceFamilyEntryItem(TWOX_Canvas &canvas, const TRect &rect, bool selected, int row,
                               const TOutDevice *device, uint8_t famType);
// The name of entry row of a melodic, drum, sysex or combined-controller
// family, 5 pixels from the left, in the given colours; only the background
// past the family's end.
void DrawFamilyEntryText(TWOX_Canvas &canvas, const TRect &rect, int row, const TInstrFamily *family,
                         uint32_t brushColour, uint32_t fontColour);
// An output device's row of the instrument picker: its picture, the port's
// kind (hardware or not), its name and its port's name.
void DrawDeviceRow(TWOX_Canvas &canvas, const TRect &rect, bool selected, const TOutDevice *device,
                   bool hardwarePort, const std::string &portText);

// Draws each row of a list widget through a painter on a surface of the
// row's size; the painter gets the row, its rectangle from (0, 0) and
// whether it is selected, and the row colours of the list's palette. The
// rows grow with the list's font from their height at the 8-point font.
class TLibraryRowDelegate : public TCanvasItemDelegate {
public:
    using TRowPainter = std::function<void(TWOX_Canvas &canvas, int row, const TRect &rect, bool selected)>;
    // growWithFont false: rows of a drawing of fixed size keep the height.
    TLibraryRowDelegate(QObject *parent, int rowHeight, TRowPainter painter, bool growWithFont = true);
    void PaintItem(TWOX_Canvas &canvas, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int rowHeight_;
    TRowPainter painter_;
    bool growWithFont_;
};
