/*
 * Finds which score element lies under a point, working on one bar of one staff. Each test scales
 * the unzoomed point to pixels, rebuilds the rectangle of every candidate from the bar's tick-to-x
 * mapping and the staff offsets, and compares the two. A match fills the shared hit record and
 * yields an ssm_ code; ssm_None means nothing matched. Bar, Staff, Line and Zoom are the common
 * state, so the tests must agree on which values are already in pixels and which still need
 * scaling. The note test also selects the pieces tied to the note it finds.
 */
#include "layout/elementhits.h"

#include "foundation/generalfuncs.h"
#include "foundation/tickresolution.h"
#include "layout/spacingtables.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "notation/macro.h"
#include "platform/canvas/canvas.h"
#include "song/events/collections.h"
#include "song/events/graficcollection.h"
#include "song/events/textcolls.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// In a TGlyphRect, Right and Bottom act as width and height, not as edges. A box {-5, -10, 20, 30}
// moved by (100, 200) becomes the edges 95, 190, 115, 220.
TRect Moved(const TGlyphRect &box, int32_t dx, int32_t dy)
{
    TRect r;
    InitRect(r, box.Left + dx, box.Top + dy, box.Left + dx + box.Right, box.Top + dy + box.Bottom);
    return r;
}

// Codes listed here get a rectangle stretched over all staves of the line in GlobalSymbols; other
// codes stay on their own staff.
bool IsBarWide(uint8_t code)
{
    switch (code) {
    case 110: case 111: case 126: case 127: case 130: case 131: case 153: case 240: return true;
    default: return false;
    }
}

// The clef constant of a note's hit rectangle; false for clefs without one.
bool ClefBase(uint8_t clef, bool lowerStaff, int32_t ySec, int32_t &k)
{
    switch (clef) {
    // Only this clef depends on the staff: on the lower one the constant moves down with ySec, so
    // ySec 120 gives 250 + 120 = 370.
    case 1: k = lowerStaff ? 250 + ySec : 370; return true;
    case 0: case 3: case 4: case 8: case 9: case 12: case 13: case 14: case 15: k = 370; return true;
    case 2: case 5: case 10: k = 250; return true;
    case 6: k = 310; return true;
    case 7: k = 290; return true;
    // k is left untouched here, so the caller must test the result before using it.
    default: return false;
    }
}

}  // namespace

// Computes a note's pixel rectangle and hands back the unzoomed x and staff y for the hit record.
// The y result is the staff's yFirst, not the height of the note head; the head's height goes into
// rect only.
void NoteHitRect(TBarInfoObject &bar, const TNoteItem &item, TRect &rect, double zoom, int32_t &y, int32_t &x,
                 int32_t lineTop, const TPageLineTrackObject &staff, int voice)
{
    auto T = [zoom](double v) { return int32_t(std::trunc(v * zoom)); };
    auto R = [zoom](double v) { return int32_t(std::nearbyint(v * zoom)); };
    x = bar.TickToX(item.Tick, false);
    // The two parts are truncated separately, which can differ by a pixel from scaling the sum: at
    // zoom 0.5 with a shifted x of 100 this gives -7 + 50 = 43, while 85 * 0.5 truncates to 42.
    const int32_t left = T(-15) + T(double(x) + item.HeadXShift);
    // Staff.Top and lineTop are already pixels, so only yFirst is scaled.
    int32_t top = T(staff.yFirst) + staff.Top - lineTop;
    const TPrintTrackObject *track = staff.PrintTrack;
    const uint8_t type = track ? track->KeyType : staff.ClefType;
    const bool grand = type == 1;
    // On a KeyType 1 track, voices 5 and up lie on the lower staff; on other types the voice has
    // no influence.
    const bool lower = grand && voice >= 5;
    // Fallback when there is no print track, also passed to ClefAtTick as its default. Types other
    // than 1 serve directly as the clef code.
    const uint8_t defaultClef = grand ? (lower ? 1 : 0) : type;
    int32_t shift = 0;
    bool onLower = false;
    const uint8_t clef =
        track ? track->ClefAtTick(true, lower, false, item.Tick, defaultClef, shift, onLower) : defaultClef;
    int32_t k = 0;
    if (ClefBase(clef, lower, staff.ySec, k)) {
        // The step is written where the note stands, octave lines included.
        const int32_t w = item.Step;
        // Each step raises the rectangle by 10 units. With k 370 and step 30 the offset is 370 -
        // 300 = 70 units below the staff origin. A clef without a constant leaves the rectangle at
        // the origin.
        top += R(k - 10.0 * w);
    }
    InitRect(rect, left, top, left + T(35), top + T(20));
    y = staff.yFirst;
}

// T truncates toward zero and R rounds to the nearest pixel, so they differ on fractions: at zoom
// 0.5, T(-15) is -7 but R(-15) is -8. Swapping one for the other shifts hit rectangles by a pixel.
int32_t TElementHitTest::T(double v) const { return int32_t(std::trunc(v * Zoom)); }
int32_t TElementHitTest::R(double v) const { return int32_t(std::nearbyint(v * Zoom)); }
// Already in pixels: add it after scaling, never inside T or R.
int32_t TElementHitTest::StaffDY() const { return Staff.Top - Line.Top; }
int32_t TElementHitTest::TickX(int32_t tick) { return Bar.TickToX(tick, false); }
// The bar is half open: start 960 with length 960 covers ticks 960 to 1919, so an element on a bar
// line belongs to the following bar. The sum is 64-bit so that a large start plus length cannot
// overflow.
bool TElementHitTest::InBar(int32_t tick) const
{
    return Bar.StartTick <= tick && int64_t(tick) < int64_t(Bar.StartTick) + Bar.Length;
}

// Tests part symbols, lyrics, free track texts and track symbols, in that order of priority. The
// first three groups return on their first match; the last keeps scanning. A null part skips the
// first two groups, but the track's text and symbol lists must exist. hit.Owner is set even when
// nothing matches.
uint8_t TElementHitTest::StaffElements(TWOX_Canvas &canvas, TElementHitServices &services,
                                       const TPrintSectionData &section, TScoreHitRec &hit, int32_t owner,
                                       const TStaffPart *part, int32_t printTrackIndex, TPrintTrackObject &printTrack,
                                       double py, double px)
{
    const int32_t hx = T(px), hy = T(py);
    hit.Owner = owner;
    if (part && part->Symbols) {
        const int32_t shift =
            printTrack.AbsTrans != 0 ? T(services.SemitoneShiftOffset(printTrack.AbsTrans)) : 0;
        for (int i = 0; i < part->Symbols->Count(); ++i) {
            TGraficCharCounter &s = *part->Symbols->Entry(i);
            // Part elements store ticks relative to the part, while track texts and track symbols
            // below use theirs unchanged.
            const int32_t t = part->StartTick + s.Tick;
            if (!InBar(t))
                continue;
            const int32_t x = TickX(t) + s.xDelta, y = Staff.yFirst + s.yPos;
            TGlyphRect box;
            s.GetGlyphRect(box, Zoom);
            // Only these character codes follow the transposition shift; other symbols keep their
            // height when AbsTrans is nonzero.
            const bool shifted = (s.Char >= 195 && s.Char <= 197) || (s.Char >= 222 && s.Char <= 231);
            const TRect r = Moved(box, T(x), T(y) + StaffDY() + (shifted ? shift : 0));
            if (PointInRect(r, hx, hy)) {
                hit.Tick = t;
                hit.Element = &s;
                hit.Text = std::string(1, char(s.Char));
                hit.List = part->Symbols;
                hit.ListIndex = i;
                hit.Track = printTrack.TrackNr;
                hit.Pos = s.yPos;
                hit.X = x;
                hit.Y = y;
                hit.TickX = TickX(t);
                return ssm_PartSymbol;
            }
        }
    }
    if (part && part->Lyrics && printTrack.Strophen) {
        for (int i = 0; i < part->Lyrics->Count(); ++i) {
            TStrCounter &s = *part->Lyrics->Item(i);
            const int32_t t = part->StartTick + s.Tick;
            if (!InBar(t))
                continue;
            const int32_t n = s.GetSuffixCode();
            // The height is truncated to whole pixels before the resolution correction: height 30
            // at zoom 1.5 is 45, and at 72 pixels per inch 45 * 96 / 72 = 60. The lower bound of 1
            // prevents division by zero.
            const int32_t size = int32_t(std::nearbyint(
                std::trunc(section.GetLyricFontHeight(n) * Zoom) * 96.0 / std::max(canvas.PixelsPerInch(), 1)));
            // The font must be set before the text is measured, because the rectangle is taken
            // from the canvas. The suffix code selects the font as well as the line height used
            // below.
            canvas.SetFont(section.GetLyricFontName(n), size, 0, section.GetLyricFontStyle(n));
            const TGlyphRect box = services.CenteredTextRect(canvas, s.GetText());
            const int32_t second = printTrack.KeyType == 1 ? printTrack.ySec : 0;
            // Unlike y in the other groups, yp is already zoomed, so it is not passed through T
            // again and has to be divided by Zoom for hit.Y.
            const int32_t yp = section.LyricLinesHeight(n, Zoom) + R(Staff.yFirst + Staff.yText + second);
            const int32_t x = TickX(t) + s.xDelta;
            if (PointInRect(Moved(box, T(x), yp + StaffDY()), hx, hy)) {
                hit.Tick = t;
                hit.Element = &s;
                hit.Text = s.GetText();
                hit.List = part->Lyrics;
                hit.ListIndex = i;
                hit.LyricLine = n;
                hit.Pos = s.Pos;
                hit.X = x;
                hit.Y = Zoom != 0 ? int32_t(std::nearbyint(yp / Zoom)) : 0;
                hit.TickX = TickX(t);
                return ssm_Lyric;
            }
        }
    }
    TStrCounterColl &texts = *printTrack.FreeTrackTextList;
    for (int i = 0; i < texts.Count(); ++i) {
        TStrCounter &s = *texts.Item(i);
        if (!InBar(s.Tick))
            continue;
        const int32_t x = TickX(s.Tick) + s.xDelta, y = Staff.yFirst + s.Pos;
        TGlyphRect box;
        if (s.Macro)
            box = {0, -R(s.Macro->Height), R(s.Macro->Width), R(s.Macro->Height)};
        else
            box = services.MeasureCodedText(canvas, s.GetText(), Zoom);
        if (PointInRect(Moved(box, T(x), T(y) + StaffDY()), hx, hy)) {
            hit.Tick = s.Tick;
            hit.Element = &s;
            hit.Text = s.GetText();
            hit.List = &texts;
            hit.ListIndex = i;
            hit.Track = printTrackIndex;
            hit.Pos = s.Pos;
            hit.XDelta = s.xDelta;
            hit.X = x;
            hit.Y = y;
            hit.TickX = TickX(s.Tick);
            return s.Macro ? ssm_MacroSymbol : ssm_TrackText;
        }
    }
    uint8_t result = ssm_None;
    TGraficCollection &symbols = *printTrack.TrackGraficList;
    for (int i = 0; i < symbols.Count(); ++i) {
        TGraficCharCounter &s = *symbols.Entry(i);
        if (!InBar(s.Tick))
            continue;
        const int32_t x = TickX(s.Tick) + s.xDelta;
        const bool clef = s.Char == 157 || s.Char == 158;
        // An octave line stands where the line's layout placed it.
        const bool octave = s.Char == 186 || s.Char == 187;
        const int32_t placed = octave ? Staff.OctaveLineY(s.Tick, s.yPos) : s.yPos;
        // The line's layout can report that an octave line has no place on this line; such a
        // symbol cannot be hit.
        if (placed == TPageLineTrackObject::OctaveLineNotHere)
            continue;
        // Clefs ignore yPos for placement and sit on the staff origin, or ySec below it when Val2
        // is 1. hit.Pos still reports yPos.
        const int32_t y = clef ? (s.Val2 == 1 ? Staff.yFirst + Staff.ySec : Staff.yFirst) : Staff.yFirst + placed;
        TGlyphRect box;
        s.GetGlyphRect(box, Zoom);
        TRect r = Moved(box, T(x), T(y) + StaffDY());
        // A glyph box may have a negative height; ordering the edges lets the point test work on
        // it.
        if (r.Bottom < r.Top)
            std::swap(r.Top, r.Bottom);
        if (PointInRect(r, hx, hy)) {   // the last symbol in the list wins
            hit.Tick = s.Tick;
            hit.Element = &s;
            hit.Text = std::string(1, char(s.Char));
            hit.List = &symbols;
            hit.ListIndex = i;
            hit.Track = printTrackIndex;
            hit.PartIndex = -1;
            hit.Pos = s.yPos;
            hit.X = x;
            hit.Y = y;
            hit.TickX = TickX(s.Tick);
            result = ssm_TrackSymbol;
        }
    }
    return result;
}

// Tests symbols that belong to the whole line instead of one track, returning the first match.
// Track, part and owner are reported as -1 for that reason, and Span and AreaTop describe the
// vertical extent the symbol covers.
uint8_t TElementHitTest::GlobalSymbols(TScoreHitRec &hit, TGraficCollection &symbols,
                                       const TPrintTrackObject &printTrack, double py, double px)
{
    const int32_t hx = T(px), hy = T(py);
    auto unzoomed = [this](int32_t pixels) { return Zoom != 0 ? int32_t(std::trunc(pixels / Zoom)) : 0; };
    for (int i = 0; i < symbols.Count(); ++i) {
        TGraficCharCounter &s = *symbols.Entry(i);
        if (!InBar(s.Tick))
            continue;
        const uint8_t code = s.Char;
        int32_t x;
        // Three anchors are possible: the symbol's own tick, the bar's right edge, or its left
        // edge for the remaining codes. Bar edges are pixels, so they are unzoomed here to let
        // T(x) scale all cases alike.
        if (code == 110 || code == 111 || code == 240)
            x = TickX(s.Tick) + s.xDelta;
        else if (code == 127 || code == 130 || code == 131 || code == 153)
            x = unzoomed(Bar.Right - Line.Left);
        else
            x = unzoomed(Bar.Left - Line.Left);
        TGlyphRect box;
        s.GetGlyphRect(box, Zoom);
        const bool chordLine = code >= 132 && code <= 136;
        const int32_t y = chordLine ? Staff.yFirst - Staff.yChord : Staff.yFirst + s.yPos;
        // Only the chord-line codes add the staff's offset within the line; the others are
        // measured from the line's top.
        TRect r = Moved(box, T(x), T(y) + (chordLine ? StaffDY() : 0));
        int32_t span = 0, areaTop;
        if (IsBarWide(code)) {
            if (Line.StaffCount() > 1) {
                const TPageLineTrackObject &first = *Line.Staff(0), &last = *Line.Staff(Line.StaffCount() - 1);
                // Distance in pixels from the first staff's origin to the last staff's bottom,
                // less its yNext. At zoom 1, bottom 900, line top 100, yFirst 50 and yNext 80 give
                // 900 - 150 - 80 = 670, and the rectangle becomes 750 high with the added 80.
                span = last.Bottom - (Line.Top + T(first.yFirst)) - T(last.yNext);
                r.Bottom = r.Top + span + T(80);
            } else {
                r.Bottom = r.Top + box.Bottom;
            }
            areaTop = Line.Top;
            if (code == 126 && Line.Bars && Line.Bars->Count() && Line.Bars->Bar(0) == &Bar) {
                // In the line's first bar, code 126 moves with the change in lead: lead 200 and
                // saved lead 100 give 200 - 100 - 70 = 30. x moves too, so hit.X matches the
                // rectangle.
                const int32_t extra = Bar.Lead - Bar.SavedLead - 70;
                r.Left += T(extra);
                r.Right += T(extra);
                x += extra;
            }
        } else {
            // Without Volten the rectangle collapses to zero height at its top edge.
            r.Bottom = printTrack.Volten ? r.Top + box.Bottom : r.Top;
            areaTop = Staff.Top;
        }
        if (PointInRect(r, hx, hy)) {
            hit.Tick = s.Tick;
            hit.Element = &s;
            hit.Text = std::string(1, char(code));
            hit.List = &symbols;
            hit.ListIndex = i;
            hit.Track = -1;
            hit.PartIndex = -1;
            hit.Owner = -1;
            hit.Pos = s.yPos;
            hit.X = x;
            hit.Y = y;
            hit.TickX = TickX(s.Tick);
            hit.Span = span;
            hit.AreaTop = areaTop;
            hit.LineLeft = Line.Left;
            return ssm_GlobalSymbol;
        }
    }
    return ssm_None;
}

// Chords are tested first, and karaoke text only when no chord matched. Both go through the same
// scan, which measures with the canvas font, so each font must be set just before its scan.
uint8_t TElementHitTest::ChordsAndKaraoke(TWOX_Canvas &canvas, TElementHitServices &services,
                                          const TPrintSectionData &section, int32_t owner, TScoreHitRec &hit,
                                          int32_t value, int32_t printTrackIndex, const TPrintTrackObject &printTrack,
                                          TStrCounterColl *karaoke, TStrCounterColl *chords, double py, double px)
{
    const int32_t hx = T(px), hy = T(py);
    const double ppi = std::max(canvas.PixelsPerInch(), 1);
    // Grid for assigning entries to bars. It is at least 1 because it is a divisor, and without
    // bars the value 1 leaves ticks unrounded.
    const int32_t s64 = std::max<int32_t>(Line.Bars ? Line.Bars->Metrics->Ticks.SixtyFourth : 1, 1);
    auto scan = [&](TStrCounterColl &list, uint8_t code, int32_t fontSize) -> uint8_t {
        for (int i = 0; i < list.Count(); ++i) {
            TStrCounter &e = *list.Item(i);
            // Rounding lets an entry just before a bar line count for the next bar: with a grid of
            // 60, tick 1915 becomes 1920. Only bar membership uses the rounded tick; x comes from
            // the original.
            const int32_t rounded = int32_t(std::nearbyint(double(e.Tick) / s64)) * s64;
            if (!InBar(rounded))
                continue;
            const bool chord = code == ssm_Chord;
            std::string text = e.GetText();
            int32_t y;
            if (chord) {
                const std::string shown = services.FormatChordText(text);
                // An empty formatting result falls back to the stored text, so there is still
                // something to measure and report.
                if (!shown.empty())
                    text = shown;
                y = Staff.yFirst - Staff.yChord;
            } else {
                y = Staff.yFirst + Staff.yText + (printTrack.KeyType == 1 ? Staff.ySec : 0) + e.yDelta;
            }
            const int32_t x = TickX(e.Tick) + e.xDelta;
            TGlyphRect box = services.CenteredTextRect(canvas, text);
            int32_t dx = 0, dy = 0;
            GetCounterAttrDelta(e, value, dx, dy);
            if (chord) {
                // The left edge lies 13 units plus 18 percent of the text width before the anchor:
                // width 100 at zoom 1 gives -13 - 18 = -31.
                box.Left = -R(13) + R(dx) - int32_t(std::nearbyint(0.18 * box.Right));
                box.Top = R(dy);
                // The marker is looked up in the stored text, since the formatted one may differ.
                if (printTrack.GitCH && e.GetText().find('@') != std::string::npos) {
                    box.Bottom += R(80);
                    // Reaches at least 80 units right of the anchor: with Left -31 at zoom 1 the
                    // width is 80 + 31 = 111, unless twice the font size is larger.
                    box.Right = std::max(2 * fontSize, R(80) - box.Left);
                } else {
                    // Top must be adjusted before Bottom is reduced, as both use the full height.
                    // A height of 50 raises the top by 5 and leaves 35.
                    box.Top -= int32_t(std::trunc(0.1 * box.Bottom));
                    box.Bottom = int32_t(std::trunc(0.7 * box.Bottom));
                }
            } else {
                box.Left = -box.Right / 2 + R(dx);
                box.Top = R(dy);
            }
            if (PointInRect(Moved(box, T(x), T(y) + StaffDY()), hx, hy)) {
                hit.Tick = e.Tick;
                hit.Element = &e;
                hit.Text = text;
                hit.List = &list;
                hit.ListIndex = i;
                hit.Pos = e.Pos;
                hit.XDelta = e.xDelta;
                hit.Track = printTrackIndex;
                hit.Owner = owner;
                hit.PartIndex = -1;
                hit.X = x;
                hit.Y = y;
                hit.TickX = TickX(e.Tick);
                hit.GripChord = chord ? printTrack.GitCH : 0;
                return code;
            }
        }
        return ssm_None;
    };
    uint8_t result = ssm_None;
    if (printTrack.Chords && chords) {
        const int32_t size = int32_t(std::nearbyint(std::trunc(section.CHigh * Zoom) * 96.0 / ppi));
        if (services.ChordsInMusicFont()) {
            const TFontSetting font = services.ChordSymbolFont();
            canvas.SetFont(font.Name, size, font.Color, font.Style);
        } else {
            canvas.SetFontDefaultCharset(section.MFonts, size, 0, section.MFontStyle);
        }
        result = scan(*chords, ssm_Chord, size);
    }
    if (result == ssm_None && printTrack.Lyrics && karaoke) {
        const int32_t size = int32_t(std::nearbyint(std::trunc(section.LHigh * Zoom) * 96.0 / ppi));
        canvas.SetFont(printTrack.WithHarmFont ? section.HarmFontName : section.MFonts, size, 0, section.MFontStyle);
        result = scan(*karaoke, ssm_Karaoke, size);
    }
    return result;
}

namespace {

// Adds the items of a tied note before or after the hit item, bar by bar.
class TTieChain {
public:
    TTieChain(TScoreHitRec &hit, uint8_t key) : hit_(hit), key_(key) {}

    // Backward: items of the key from start on that pass the tie on; true
    // when an item of the key without it ended the chain.
    bool Backward(TBarNoteObject &bar, int from, int32_t start)
    {
        for (int i = from; i >= 0; --i) {
            TNoteItem &item = *bar.NoteItem(i);
            // Other keys and items before the note's start are passed over without ending the
            // chain, so the walk goes on to earlier items.
            if (item.Key != key_ || item.SourceTick < start)
                continue;
            if (!item.HasFlag(nfTiedToNext))
                return true;
            Take(item);
        }
        return false;
    }
    // Forward: continuation pieces of the key up to the note's end; a hidden
    // item ends the chain.
    bool Forward(TBarNoteObject &bar, int from, int32_t end)
    {
        for (int i = from; i < bar.Count(); ++i) {
            TNoteItem &item = *bar.NoteItem(i);
            // Checked before the key, so a hidden item of another key ends the chain too.
            if (item.HasFlag(nfHidden))
                return true;
            if (item.HasFlag(nfTiedFromPrevious | nfLastPiece) && item.Key == key_ && item.SourceTick <= end)
                Take(item);
        }
        return false;
    }

private:
    void Take(TNoteItem &item)
    {
        item.Selected = 1;
        hit_.TieItems.push_back(&item);
    }
    TScoreHitRec &hit_;
    uint8_t key_;
};

}  // namespace

// Searches the voices of this bar and marks the note found as selected. Each voice stops at its
// first hit, but later voices are still searched, so the highest voice with a match determines the
// final record. A null part, or a bar that is not in the line, gives no hit.
uint8_t TElementHitTest::Notes(TScoreHitRec &hit, const TStaffPart *part, const TPrintTrackObject &printTrack,
                               double py, double px)
{
    if (!part || !Line.Bars)
        return ssm_None;
    const int n = Line.Bars->IndexOf(&Bar);
    if (n < 0)
        return ssm_None;
    const int32_t hx = T(px), hy = T(py);
    const int lastVoice = printTrack.KeyType == 1 ? 8 : 4;
    TPageLineTrackObject &staff = Staff;
    uint8_t result = ssm_None;
    for (int v = 1; v <= lastVoice; ++v) {
        auto &bars = staff.BarNotes(v);
        // A voice may hold fewer bars than the line; it is then skipped.
        if (size_t(n) >= bars.size())
            continue;
        TBarNoteObject &notes = *bars[size_t(n)];
        for (int i = 0; i < notes.Count(); ++i) {
            TNoteItem &item = *notes.NoteItem(i);
            if (item.HasFlag(nfHidden) || item.HasFlag(nfNoHitTest))
                continue;
            TRect r;
            int32_t x = 0, y = 0;
            NoteHitRect(Bar, item, r, Zoom, y, x, Line.Top, Staff, v);
            if (!PointInRect(r, hx, hy))
                continue;
            hit.Tick = item.Tick;
            // Voices are numbered 1 to 4 within each staff, so voice 6 is reported as 2.
            hit.ListIndex = v > 4 ? v - 4 : v;
            hit.List = part->Notes;
            hit.Element = nullptr;
            hit.NoteItem = &item;
            hit.Key = item.Source ? item.Source->Data1 : item.Key;
            hit.Track = printTrack.TrackNr;
            hit.PartIndex = -1;
            hit.X = x;
            hit.Y = y;
            hit.TickX = x;
            // Drops pieces gathered for a hit in an earlier voice, so the list fits the note now
            // recorded.
            hit.TieItems.clear();
            hit.HasTieItems = false;
            item.Selected = 1;
            if (part->Notes && item.HasFlag(nfTiedFromPrevious | nfLastPiece | nfTiedToNext)) {
                hit.HasTieItems = true;
                TTieChain chain(hit, item.Key);
                const TMidiMsg *on = nullptr, *off = nullptr;
                int32_t onTick = 0, offTick = 0;
                const bool found =
                    std::as_const(*part->Notes).FindNoteAtTick(item.Tick - part->StartTick, item.Key, on, off, onTick, offTick) == 1;
                if (item.HasFlag(nfTiedFromPrevious | nfLastPiece)) {
                    // If the lookup fails, the backward walk has no lower tick limit, and the
                    // forward walk below is bounded by the item's own end.
                    const int32_t start = found ? onTick + part->StartTick : 0;
                    bool ended = chain.Backward(notes, i - 1, start);
                    // An end found in the hit's own bar does not stop an item flagged
                    // nfTiedFromPrevious from searching earlier bars; an end found in one of those
                    // does.
                    for (int b = n - 1; b >= 0 && (!ended || item.HasFlag(nfTiedFromPrevious)); --b) {
                        TBarNoteObject &earlier = *bars[size_t(b)];
                        ended = chain.Backward(earlier, earlier.Count() - 1, start);
                        if (ended)
                            break;
                    }
                }
                if (item.HasFlag(nfTiedToNext)) {
                    const int32_t end = found ? offTick + part->StartTick : item.EndTick;
                    bool ended = chain.Forward(notes, i + 1, end);
                    for (size_t b = size_t(n) + 1; b < bars.size() && !ended; ++b)
                        ended = chain.Forward(*bars[b], 0, end);
                }
                // A piece without a source event borrows one from the first tied piece that has
                // it. hit.Key was set earlier and is not recomputed.
                if (!item.Source)
                    for (TNoteItem *piece : hit.TieItems)
                        if (piece->Source) {
                            item.Source = piece->Source;
                            break;
                        }
            }
            result = ssm_Noten;
            break;   // the first hit ends the voice
        }
    }
    return result;
}
