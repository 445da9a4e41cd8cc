/*
 * Turns one event of the list into coloured, labelled texts and draws it as a row on a canvas.
 * Paint drives it: Look picks colours and texts by the event's kind, asking ControllerText and
 * ProgramName where an instrument library can supply names, and PaintTexts then sets the texts out
 * from left to right, cutting what does not fit. The translated texts and the measured columns are
 * kept between rows, so Translate must have filled the texts before Look runs, and Paint measures
 * the columns again when the list's scale changes.
 */
#include "sequencer/eventlist/eventrowpaint.h"

#include "controls/controlstyle.h"
#include "dialogs/pickers/libraryrows.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/midibytes.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "notation/chords.h"
#include "platform/canvas/canvas.h"
#include "render/keytables.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrdef.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrlib.h"
#include "song/maps/keysigmap.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Colours as (red, green, blue).
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

// The ids Translate loads. Text gives an empty string for an id not in this list, so an id newly
// used in Look, ControllerText or MetaNameId has to be added here too.
constexpr int32_t RowTextIds[] = {6022, 6038, 6039, 6040, 6041, 6042, 6043, 6044, 6045, 6046, 6048, 6049, 6051,
                                  6053, 6054, 6055, 6056, 6057, 6058, 6059, 6060, 6061, 6062, 6063, 6064, 6065,
                                  6066, 6067, 6068, 6069, 6070, 6071, 6072, 6073, 6074, 6075, 6076, 6077, 6078,
                                  6079, 6080, 6083, 6085};

constexpr int32_t LongSysex = 15;   // longer messages show as text 6079
constexpr int32_t LongMeta = 31;    // data of this length or more shows as text 6079

// Types 1 to 7 and 127 have names of their own; the others share text 6068.
int32_t MetaNameId(uint8_t type)
{
    switch (type) {
    case 1: return 6022;
    case 2: return 6062;
    case 3: return 6065;
    case 4: return 6066;
    case 5: return 6085;
    case 6: return 6063;
    case 7: return 6064;
    case 127: return 6067;
    default: return 6068;
    }
}

// Converted at the first call and then kept, so measuring and drawing use the same bytes and the
// returned reference stays valid.
const std::string &RowEllipsis()
{
    static const std::string dots = Utf8ToCodePage("\u2026");
    return dots;
}

// The text shortened, by one character at least, until it and an ellipsis
// fit the room; the ellipsis alone when no character fits.
std::string CutRowText(TWOX_Canvas &canvas, std::string text, int32_t room)
{
    if (!text.empty())
        DropLastCharacter(text);
    // The text is measured together with the ellipsis. Each pass drops a character, so the loop
    // ends at the latest with an empty text, and the ellipsis is returned even if it is wider than
    // the room.
    while (!text.empty() && canvas.TextWidth(text + RowEllipsis()) > room)
        DropLastCharacter(text);
    return text + RowEllipsis();
}

}  // namespace

// The number stands at the left and is padded with spaces on its right up to the width: 5 at width
// 4 gives "5" and three spaces. A longer number is not cut to the width, but the buffer holds at
// most 23 characters.
std::string RowNumber(int32_t value, int width)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%-*d", width, int(value));
    return buffer;
}

TEventRowPainter::TEventRowPainter()
{
    Translate();
}

// Clears and reloads the whole table, so references obtained from Text earlier no longer hold
// after this call.
void TEventRowPainter::Translate()
{
    texts_.clear();
    for (int32_t id : RowTextIds)
        texts_[id] = TranslateE(id);
}

// Looks up without inserting, so an unknown id leaves the table as it is. The empty text is static
// because a reference to it is returned.
const std::string &TEventRowPainter::Text(int32_t id) const
{
    static const std::string none;
    auto it = texts_.find(id);
    return it == texts_.end() ? none : it->second;
}

// Each column is the width of a sample of everything that stands left of it, counted from the
// row's left edge. The font and height set here must match those in Paint, or the texts would not
// meet their columns.
void TEventRowPainter::Measure(TWOX_Canvas &canvas, double scale)
{
    scale_ = scale;
    canvas.SetFont(FontFace, 7, clBlack, 0);
    canvas.SetFontHeight(ScaledPixels(FontPixels, scale));
    columns_.BarRight = canvas.TextWidth("000:");
    columns_.BeatRight = canvas.TextWidth("000:10:");
    columns_.TickRight = canvas.TextWidth("000:10: 000");
    columns_.Label = canvas.TextWidth("000:10: 000-");
    columns_.TrackRight = canvas.TextWidth("000:10: 000-Symbol  ") + 4;
    columns_.Value1 = canvas.TextWidth("000:10: 000-Symbol 00") + 3;
    columns_.Value2 = canvas.TextWidth("000:10: 000-Symbol 00 Key100") + 3;
    columns_.Value3 = canvas.TextWidth("000:10: 000-Symbol 00 Key100Vel100/100-") + 7;
}

// Gives three separate texts because Paint aligns each at a column of its own. Bar 12, beat 3 and
// remainder 45 become "12:", "3:" and "045"; a remainder above 999 keeps all its digits.
void TEventRowPainter::PositionTexts(const TTapeSong &song, int32_t tick, std::string &bar, std::string &beat,
                                     std::string &rest)
{
    int32_t b = 0, bt = 0, r = 0;
    song.TaktArtList.TickToBarBeatTick(tick, b, bt, r);
    bar = std::to_string(b) + ":";
    beat = std::to_string(bt) + ":";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%03d", int(r));
    rest = buffer;
}

// Numbers 120 to 127 return their fixed texts first, so neither the library nor withNumber affects
// them. The other numbers use the name the library has for the track's device, and fall back to
// the bare number without one.
std::string TEventRowPainter::ControllerText(const TTapeSong &song, const TEditObj &row, const TInstrLib *library,
                                             bool withNumber) const
{
    const uint8_t number = row.Data1;
    const std::string value = RowNumber(row.Data2);
    switch (number) {
    case 120: return Text(6069);
    case 121: return Text(6070);
    case 122: return Text(6071) + " " + Text(6072) + " " + value;
    case 123: return Text(6073);
    case 124: return Text(6074);
    case 125: return Text(6075);
    case 126: return Text(6076) + " " + Text(6077) + " " + value;
    case 127: return Text(6078);
    default: break;
    }
    const TTrackHeader *header = song.Track(row.Track);
    std::optional<std::string> name;
    if (header && library && header->InstrDef)
        name = library->GetControllerName(header->InstrDef->DeviceName, number);
    // Without a track the number and value are shown whatever withNumber says.
    if (!header)
        return Text(6045) + " #" + RowNumber(number) + " = " + Text(6046) + ":" + value;
    // This form names the controller and its number but leaves the value out.
    if (withNumber)
        return name ? *name + " = " + Text(6045) + ":" + RowNumber(number) : Text(6045) + ":" + RowNumber(number);
    if (name)
        return *name + " = " + Text(6046) + ":" + value;
    return Text(6045) + " #" + RowNumber(number) + " = " + Text(6046) + ":" + value;
}

// Returns an empty text when the track, its instrument, the library or the part's controllers are
// missing, or the device is not resolved. Text 6040 is kept for a known device that has no such
// program.
std::string TEventRowPainter::ProgramName(const TTapeSong &song, const TEditObj &row, const TInstrLib *library) const
{
    const TTrackHeader *header = song.Track(row.Track);
    if (!library || !header || !header->InstrDef || !row.Part || !row.Part->Ctrls)
        return {};
    TInstrResolution found;
    // The comparison rests on the order of the enum: irWaves and the results after it give no
    // name.
    if (library->ResolveInstrDef(*header->InstrDef, found) >= irWaves || !found.Device)
        return {};
    // The bank selects in force where the program change is sent.
    const int32_t tick = row.Tick - row.Part->PartStart;
    // The search runs in ticks from the part's start: a row at tick 5000 in a part starting at
    // 3840 is looked up at 1160.
    const TMidiMsg *msb = nullptr;
    const TMidiMsg *lsb = nullptr;
    int32_t at = 0;
    row.Part->Ctrls->FindLastController(0, tick, msb, at);
    row.Part->Ctrls->FindLastController(32, tick, lsb, at);
    const bool drums = header->TrackType == 1;
    // A bank select that was not found counts as 0. A drum track searches with 2 instead of 1 and
    // takes the family's name below, not the instrument's.
    auto def = found.Device->FindInstrumentByProgram(row.Data1, drums ? 2 : 1, msb ? msb->Data2 : 0,
                                                     lsb ? lsb->Data2 : 0);
    if (!def)
        return Text(6040);
    return drums ? def->FamilyName : def->InstrName;
}

// Starts from black on white and lets each kind override what it needs. The colours are those of
// the light palette; Paint adapts them. Values left empty take no place in the row.
TEventRowLook TEventRowPainter::Look(const TTapeSong &song, const TEditObj &row, const TInstrLib *library) const
{
    TEventRowLook look;
    look.Font = clBlack;
    look.Brush = clWhite;
    switch (row.Kind) {
    case erNote:
        look.Label = Text(6061);
        look.Value1 = Text(6056) + " " + RowNumber(row.Data1);
        look.Value2 = Text(6057) + " " + RowNumber(row.Data2);
        look.ShowTrack = true;
        // A negative OffTick means no note-off, shown as text 6059. Otherwise the length is the
        // difference: on at 960, off at 1200 gives 240.
        if (row.OffTick >= 0) {
            if (row.OffVelocity != 0)
                look.Value2 += "/" + RowNumber(row.OffVelocity);
            look.Value3 = Text(6058) + " " + RowNumber(row.OffTick - row.Tick);
        } else
            look.Value3 = Text(6059);
        break;
    case erLoneOff:
    case erLoneOn:
        look.Brush = Rgb(255, 0, 0);
        look.Font = clWhite;
        look.Label = Text(6040);
        look.Value1 = Text(6056) + " " + RowNumber(row.Data1);
        look.Value2 = Text(6057) + " " + RowNumber(row.Data2);
        break;
    case erChord: {
        look.Brush = Rgb(224, 222, 216);
        // A remark among the chords ("creator: ...") shows as the text it is.
        look.Label = Text(IsRemarkText(row.Shown) ? 6022 : 6042);
        const std::string &text = row.Shown;
        // The part before '@' is shown, and text 6041 is added only if something follows it:
        // "Am@x" gives "Am +" and that text, "Am@" just "Am". Without '@' the position is npos and
        // substr keeps the whole text.
        const size_t at = text.find('@');
        look.Value1 = text.substr(0, at);
        if (at != std::string::npos && at + 1 < text.size())
            look.Value1 += " +" + Text(6041);
        break;
    }
    case erLyric:
        look.Brush = Rgb(128, 128, 128);
        look.Font = clWhite;
        look.Label = Text(6043);
        look.Value1 = row.Shown;
        break;
    case erPartSysex:
    case erSongSysex:
        look.Brush = Rgb(0, 255, 0);
        look.Label = Text(6055);
        // A length of 15 still shows the message itself, 16 shows text 6079.
        look.Value1 = row.Length > LongSysex ? Text(6079) : row.Shown;
        look.ShowTrack = row.Kind == erPartSysex;
        break;
    case erKey: {
        look.Brush = Rgb(0, 128, 128);
        look.Label = Text(6080) + " " + KeyNameOf(row.Data1, NoteBNamedH());
        break;
    }
    case erMeta:
        look.Brush = Rgb(0, 128, 128);
        look.Font = clWhite;
        look.Label = Text(6060);
        look.Value1 = Text(MetaNameId(row.MetaType));
        look.Value3 = row.Length >= LongMeta ? Text(6079) : row.Shown;
        // A shift other than zero makes PaintTexts place Value3 from the second value's column,
        // which is free here because Value2 stays empty.
        look.Value3Shift = 4;
        break;
    case erChannel:
    default:
        // Tempo rows are told apart before the status byte is looked at; their value comes from
        // Flags and they show no track.
        if (row.IsTempo()) {
            look.Brush = Rgb(255, 0, 0);
            look.Label = Text(6053);
            look.Value1 = Text(6046) + ":" + RowNumber(row.Flags);
            break;
        }
        look.ShowTrack = true;
        switch (StatusOf(row.Status)) {
        case 0xA0:
            look.Brush = Rgb(128, 255, 128);
            look.Label = Text(6048);
            look.Value1 = Text(6056) + ":" + RowNumber(row.Data1);
            look.Value2 = Text(6046) + ":" + RowNumber(row.Data2);
            break;
        case 0xB0:
            look.Brush = row.Data1 == 7 ? Rgb(0, 255, 255) : Rgb(255, 255, 128);
            look.Label = Text(6045);
            look.Value1 = ControllerText(song, row, library, false);
            break;
        case 0xC0:
            look.Brush = Rgb(0, 128, 0);
            look.Font = clWhite;
            look.Label = Text(6051);
            look.Value1 = ProgramName(song, row, library) + " = " + Text(6046) + ":" + RowNumber(row.Data1);
            break;
        case 0xD0:
            look.Brush = Rgb(128, 255, 128);
            look.Label = Text(6049);
            look.Value1 = Text(6046) + ":" + RowNumber(row.Data1);
            break;
        case 0xE0:
            look.Brush = Rgb(255, 0, 255);
            look.Label = Text(6044);
            // Data2 holds the upper seven bits. The centre, Data2 64 and Data1 0, is 64 * 128 -
            // 8192 = 0, and the range runs from -8192 to 8191.
            look.Value1 = Text(6046) + ": " + RowNumber(Combine14B(row.Data2, row.Data1) - 8192, 4);
            break;
        default:
            look.Label = Text(6054);
            look.ShowTrack = false;
            break;
        }
        break;
    }
    return look;
}

// Keeps the ground if the ink already reads on it. Otherwise it moves the ground in steps of a
// twentieth towards white or black, whichever contrasts more with the ink, and returns the first
// mix that reaches RowTextContrast, so the kind's colour changes as little as needed. If no step
// reaches it, the plain white or black is returned.
uint32_t TEventRowPainter::ReadableGround(uint32_t brush, uint32_t ink)
{
    if (ContrastRatio(ink, brush) >= RowTextContrast)
        return brush;
    const uint32_t away = ContrastRatio(ink, clWhite) >= ContrastRatio(ink, clBlack) ? clWhite : clBlack;
    for (int step = 1; step <= 20; ++step) {
        const uint32_t moved = MixColor(brush, away, step / 20.0);
        if (ContrastRatio(ink, moved) >= RowTextContrast)
            return moved;
    }
    return away;
}

void TEventRowPainter::Paint(TWOX_Canvas &canvas, const TTapeSong &song, const TEditObj &row, const TRect &rect,
                             bool selected, const TInstrLib *library)
{
    const TEventRowLook look = Look(song, row, library);
    // The kinds keep their colours; in a dark palette as deep tints of the
    // list's ground. The text reads on the row either way.
    const TLibraryRowLook &list = CurrentLibraryRowLook();
    // Must come before the columns and scale_ are used below. Measure also changes the canvas
    // font, which is set again further down.
    if (list.Scale != scale_)
        Measure(canvas, list.Scale);
    uint32_t brush = ReadableGround(look.Brush, look.Font), ink = look.Font;
    if (list.Dark) {
        // White marks a kind without a colour of its own, so it takes the list's ground untinted.
        brush = look.Brush == clWhite ? list.Ground : MixColor(look.Brush, list.Ground, 0.6);
        ink = list.Text;
    }
    // Comes after both palettes, so a selected row loses its kind's colour.
    if (selected) {
        brush = list.Dark ? list.Selected : clBlack;
        ink = clWhite;
    }
    // The ink is fitted only now that the brush is final, since selection and palette may have
    // changed both.
    canvas.SetFont(FontFace, 7, ReadableOn(ink, brush), 0);
    canvas.SetFontHeight(ScaledPixels(FontPixels, scale_));
    canvas.SetBrush(bsSolid, brush);
    canvas.FillRect(rect);
    canvas.SetBkMode(bkTransparent);
    const int32_t x = rect.Left;
    // The baseline leaves the font's descent above the row's line.
    const int32_t y = rect.Bottom - 1 - ScaledPixels(2, scale_);
    std::string bar, beat, rest;
    PositionTexts(song, row.Tick, bar, beat, rest);
    canvas.SetTextAlign(taRight | taBaseline);
    canvas.TextOut(x + columns_.BarRight, y, bar);
    canvas.TextOut(x + columns_.BeatRight, y, beat);
    canvas.TextOut(x + columns_.TickRight, y, rest);
    // The right limit is passed relative to x, like the columns: a row from 10 to 310 gives 298.
    PaintTexts(canvas, look, row.Track, x, y, rect.Right - x - 2);
    // Drawn after the fill, which would otherwise cover it, on the last pixel line inside the row.
    canvas.DrawLine(0, rect.Bottom - 1, rect.Right, rect.Bottom - 1, list.Dark ? list.Line : clBlack);
}

void TEventRowPainter::PaintTexts(TWOX_Canvas &canvas, const TEventRowLook &look, int32_t track, int32_t x,
                                  int32_t y, int32_t right) const
{
    // Each text at its column, or a gap after the text before it where that
    // runs longer: a long label or value never runs into the next. A text
    // that does not fit before the row's right edge, with room to mark what
    // follows it, is cut there with an ellipsis, and nothing follows it.
    const int32_t gap = canvas.TextWidth(" ");
    const int32_t mark = gap + canvas.TextWidth(RowEllipsis());
    // Empty values are left out, so the last entry is the last text really drawn and needs no room
    // for a mark after it. The pointers refer into look, which outlives them.
    std::vector<std::pair<const std::string *, int32_t>> values;
    for (const auto &[text, column] :
         {std::pair{&look.Value1, columns_.Value1}, std::pair{&look.Value2, columns_.Value2},
          std::pair{&look.Value3, look.Value3Shift ? columns_.Value2 + look.Value3Shift : columns_.Value3}})
        if (!text->empty())
            values.emplace_back(text, column);
    canvas.SetTextAlign(taLeft | taBaseline);
    const bool more = look.ShowTrack || !values.empty();
    const int32_t labelRoom = right - columns_.Label;
    // With nothing to follow, the label may use all the room. With 100 pixels of room and a mark
    // of 12, a label 95 wide is drawn whole when alone and cut when something follows.
    if (canvas.TextWidth(look.Label) > labelRoom - (more ? mark : 0)) {
        canvas.TextOut(x + columns_.Label, y, CutRowText(canvas, look.Label, labelRoom));
        return;
    }
    canvas.TextOut(x + columns_.Label, y, look.Label);
    int32_t end = columns_.Label + canvas.TextWidth(look.Label);
    if (look.ShowTrack) {
        const std::string number = std::to_string(track);
        // The number is right-aligned, so its own width is added to keep its left edge a gap clear
        // of a long label.
        const int32_t trackRight = std::max(columns_.TrackRight, end + gap + canvas.TextWidth(number));
        if (trackRight > right - (values.empty() ? 0 : mark)) {
            // The number is replaced as a whole, since a shortened one would read as another
            // track. The ellipsis fits because the label left room for the mark.
            canvas.TextOut(x + end + gap, y, RowEllipsis());
            return;
        }
        canvas.SetTextAlign(taRight | taBaseline);
        canvas.TextOut(x + trackRight, y, number);
        canvas.SetTextAlign(taLeft | taBaseline);
        end = trackRight;
    }
    // At each pass the text ending at end has left room for a mark, so an ellipsis can still
    // follow it if the next text does not fit.
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string &text = *values[i].first;
        // With a column at 200 and a gap of 4, a text ending at 150 leaves the value at 200, while
        // one ending at 210 pushes it to 214.
        int32_t at = std::max(values[i].second, end + gap);
        const bool last = i + 1 == values.size();
        if (canvas.TextWidth(text) <= right - at - (last ? 0 : mark)) {
            canvas.TextOut(x + at, y, text);
            end = at + canvas.TextWidth(text);
            continue;
        }
        // A column past the room: the mark follows the text before it.
        if (at + canvas.TextWidth(RowEllipsis()) > right)
            at = end + gap;
        canvas.TextOut(x + at, y, CutRowText(canvas, text, right - at));
        return;
    }
}
