/*
 * Paints one instrument row of a style onto a canvas, and shortens texts to fit their columns. The
 * row's text positions come from one of two column sets, as offsets from the left edge of the
 * rectangle. FitTextToWidth measures with the font the canvas holds at that moment, so the caller
 * has to set the font before it asks for a row.
 */
#include "styles/windows/styledraw.h"

#include "controls/controlstyle.h"
#include "foundation/colors.h"
#include "foundation/codepage.h"
#include "platform/canvas/canvas.h"
#include "styles/model/ownstyle.h"

#include <QString>

#include <algorithm>

namespace {

// Volume and Channel are right edges, since they are drawn right-aligned; the other columns are
// left edges.
struct TStyleRowColumns {
    int32_t Name, Volume, Channel, Sound, Lamp, Device;   // Device < 0: none
};

constexpr TStyleRowColumns StyleRowDialogColumns{20, 105, 135, 154, 280, 300};
constexpr TStyleRowColumns StyleRowMakerColumns{20, 70, 90, 100, 3, -1};

constexpr int32_t StyleRowNameWidth = 100, StyleRowDeviceWidth = 80, StyleRowSoundWidth = 120;
constexpr int32_t StyleRowLampSize = 10, StyleRowGap = 4;
constexpr uint8_t StyleRowDrumChannel = 9;

} // namespace

std::string FitTextToWidth(std::string_view text, int32_t width, TWOX_Canvas &canvas)
{
    // Whole characters go, so that a double-byte character is never cut.
    QString characters = ToQString(text);
    // The text goes back to bytes after each cut, because the canvas measures bytes in the
    // program's code page.
    std::string fitted(text);
    bool cut = false;
    while (characters.size() > 1 && canvas.TextWidth(fitted) > width) {
        characters.chop(1);
        // Blanks at the cut go too, so "Bass Drum" cut after "Bass " ends as "Bass." and not "Bass
        // .".
        while (characters.size() > 1 && characters.back().isSpace())
            characters.chop(1);
        fitted = FromQString(characters);
        cut = true;
    }
    return cut ? fitted + "." : fitted;
}

void DrawStyleInstrumentRow(TWOX_Canvas &canvas, const TControlColors &colours, const TStyleObject *style,
                            int columnSet, int index, bool selected, const TRect &rect)
{
    if (!style || index < 0 || size_t(index) >= style->Instruments.size())
        return;
    const TStyleInstr &instr = *style->Instruments[size_t(index)];
    // Any column set other than the dialog's is drawn with the maker's columns.
    const TStyleRowColumns &columns = columnSet == StyleRowColumnsDialog ? StyleRowDialogColumns : StyleRowMakerColumns;
    const int32_t x = rect.Left, y = rect.Top + 2;

    if (selected) {
        canvas.SetBrush(bsSolid, colours.Highlight);
        canvas.FillRect(rect);
        canvas.SetFontColor(colours.HighlightedText);
    } else {
        // An instrument without patterns is greyed, but a selected row takes the highlight colours
        // either way.
        canvas.SetFontColor(instr.Patterns.empty() ? colours.GrayText : colours.Text);
        canvas.SetBrush(bsSolid, colours.Base);
        canvas.FillRect(rect);
        canvas.SetPen(1, psSolid, colours.Text);
        canvas.MoveTo(rect.Left, rect.Bottom - 1);
        canvas.LineTo(rect.Right, rect.Bottom - 1);
    }
    const int32_t oldMode = canvas.SetBkMode(bkTransparent);
    const uint16_t oldAlign = canvas.SetTextAlign(taRight);
    const std::string volume = std::to_string(instr.Volume);
    canvas.TextOut(x + columns.Volume, y, volume);
    canvas.TextOut(x + columns.Channel, y, std::to_string(instr.Channel + 1));
    canvas.SetTextAlign(taLeft);
    // The name ends before the volume right of it; names in files are padded with blanks.
    const int32_t nameRoom = columns.Volume - canvas.TextWidth(volume) - StyleRowGap - columns.Name;
    std::string_view name = instr.Name;
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    // With a volume text 18 pixels wide, the dialog's set leaves 105 - 18 - 4 - 20 = 63 pixels, so
    // the 100 pixel limit does not come into play.
    canvas.TextOut(x + columns.Name, y, FitTextToWidth(name, std::min(StyleRowNameWidth, nameRoom), canvas));
    // A row without an instrument definition is drawn from an empty one and keeps its other
    // columns.
    const TInstrDef noInstrument;
    const TInstrDef &sound = instr.Instrument ? *instr.Instrument : noInstrument;
    if (columns.Device >= 0)
        canvas.TextOut(x + columns.Device, y, FitTextToWidth(sound.DeviceName, StyleRowDeviceWidth, canvas));
    // Channels count from 0, so 9 is shown as 10; on it the family name takes the place of the
    // instrument name.
    const std::string &soundName = instr.Channel == StyleRowDrumChannel ? sound.FamilyName : sound.InstrName;
    canvas.TextOut(x + columns.Sound, y, FitTextToWidth(soundName, StyleRowSoundWidth, canvas));
    // The caller gets its alignment and background mode back; font colour, pen and brush stay
    // changed.
    canvas.SetTextAlign(oldAlign);
    canvas.SetBkMode(oldMode);

    canvas.SetPen(1, psSolid, clGray);
    canvas.SetBrush(bsSolid, instr.Active ? clLime : clWhite);
    canvas.Ellipse(x + columns.Lamp, rect.Top + 4, x + columns.Lamp + StyleRowLampSize, rect.Top + 4 + StyleRowLampSize);
    canvas.SetBrushColor(clGray);
}
