// The header of a staff before a bar's notes: start bar line, clefs and the
// brace of a two-part staff, the track name, the key signature or the
// naturals cancelling the previous key, and the time signature.
#include "engine/painting.h"
#include "engine/scorebase.h"

#include "layout/barspacing.h"
#include "layout/lineinfos.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "layout/spacingtables.h"
#include "platform/canvas/canvas.h"
#include "render/clefkeys.h"
#include "render/keytables.h"
#include "render/scorelines.h"
#include "render/timesigs.h"
#include "song/document/track.h"
#include "song/events/attributekinds.h"
#include "song/maps/keysigmap.h"
#include "song/maps/timesigmap.h"
#include "document/song.h"
#include "document/songscores.h"

#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

int32_t Trunc(double v) { return TruncUnits(v); }
int32_t Round(double v) { return RoundUnits(v); }

// In types 9, 10 and 15 the tablature hangs below a note staff, so the header paints two clefs;
// type 11 is a tablature alone and gets one.
bool IsTablatureType(uint8_t type) { return type == 9 || type == 10 || type == 11 || type == 15; }

int32_t StringCount(const TPrintTrackObject &track) { return track.TabArray[0]; }

}  // namespace

// Gathers what PaintLineStart needs, so that the painter never looks at the page line itself.
// Distances stay unscaled here and are multiplied by the zoom when painting. A staff or bar index
// outside the line returns the values as they were constructed.
TScoreBase::TLineStartValues TScoreBase::LineStartValuesOf(const TPageLineObject &line, int staffIndex, int barIndex,
                                                           int32_t y, int32_t barLineTop, int32_t barLineBottom,
                                                           bool showName, const TLineInfoObject *lineInfo) const
{
    TLineStartValues v;
    const TPageLineTrackObject *staff = line.Staff(staffIndex);
    if (!staff || !line.Bars || barIndex < 0 || barIndex >= line.Bars->Count())
        return v;
    const TBarInfoObject &bar = *line.Bars->Bar(barIndex);
    const TPrintTrackObject *track = staff->PrintTrack;
    const TPrintSectionData *section = Score ? Score->PrintSection.get() : nullptr;
    v.Y = y;
    v.ShowClef = bar.ShowClef != 0;
    v.ShowTimeSignature = bar.ShowTimeSignature != 0;
    v.ShowName = showName;
    v.FirstBar = barIndex == 0;
    v.ShowKey = bar.ShowKeySignature != 0;
    if (TimeSignatures)
        v.TimeSignature = bar.Signature;
    v.Track = track;
    // The staff index counts the staves of this line, so it can't index the line infos; the entry
    // is found by comparing track addresses. Offset 0 later shifts the staff's top and offset 1
    // its second staff.
    if (lineInfo && line.PrintTracks && track) {
        // Line infos hold one entry per print track.
        for (int i = 0; i < line.PrintTracks->Count(); ++i)
            if (line.PrintTracks->Track(i) == track) {
                TLineOffsets offsets;
                lineInfo->GetSingleOffsets(i, offsets);
                v.Offsets = offsets;
            }
    }
    v.BarNumber = bar.BarNumber;
    v.HeaderWidth = bar.Lead;
    // A line's first bar looks back at the song bar before it, so that a key
    // dropped at the line break shows its naturals where room was made for them.
    v.PreviousBarNumber = barIndex > 0 ? line.Bars->Bar(barIndex - 1)->BarNumber
                                       : (bar.PreviousBarNumber >= 1 ? bar.PreviousBarNumber : -1);
    // The first test wins: the only bar of a one-bar line counts as first, not last, and so its
    // header is laid out from the left edge.
    v.BarPosition = barIndex == 0 ? bpFirst : barIndex == line.Bars->Count() - 1 ? bpLast : bpMiddle;
    v.BarLineTop = barLineTop;
    v.BarLineBottom = barLineBottom;
    v.InGroup = line.StaffCount() > 1 && track && (track->FromLast || track->ToNext);
    // Looks at the line's first bar, not at the bar asked for, so all bars of the opening line
    // agree on the full title and the first indent. Later lines take the short title.
    const bool scoreStart = line.Bars->Count() > 0 && line.Bars->Bar(0)->Ordinal == 1;
    // An indent of zero or more set on the score base overrides the section's value; a negative
    // one means not set.
    if (section)
        v.NameIndent = scoreStart ? (NameIndentFirst >= 0 ? NameIndentFirst : section->xFirstS)
                                  : (NameIndentNext >= 0 ? NameIndentNext : section->xNextPageS);
    if (track)
        v.Name = scoreStart ? track->TrackTitle : track->ShortTitle;
    v.StartTick = bar.StartTick;
    v.BarSettings = bar.BarSettings;
    // Bar 0 has no bar before it in this line, so a gap at the end of the line above is not looked
    // at.
    if (barIndex > 0) {
        const TBarInfoObject &before = *line.Bars->Bar(barIndex - 1);
        v.PreviousGap = before.BarSettings && before.BarSettings->TakeDeltaToNextBar != 0;
    }
    v.OnlyDrumOrHarmonica = line.AllStavesDrumOrHarmonica();
    int partner = -1;
    v.PairBrace = ViewMode == vmPageEditor ? BracePartOf(line, staffIndex, &partner) : 0;
    // Only the two ends of a brace have a partner index to work with; a middle staff, part 3, must
    // not reach the lookups below.
    if (v.PairBrace == 1 || v.PairBrace == 2) {
        // Ordering the indexes gives both ends the same positive distance, whichever staff was
        // asked for. With staff tops at 40 and 240 the distance is 200, and half the brace is (200
        // + 80) / 2 = 140, the 80 being the lower staff's own height.
        const TPageLineTrackObject &a = *line.Staff(std::min(staffIndex, partner));
        const TPageLineTrackObject &b = *line.Staff(std::max(staffIndex, partner));
        const int32_t distance = (b.yOffset + b.yFirst) - (a.yOffset + a.yFirst);
        v.PairBraceHalf = (distance + 80) / 2;
    }
    return v;
}

// Tells which part of a keyboard brace a staff carries: 0 none, 1 the upper end, 2 the lower end,
// 3 a staff between them. It widens from the staff to its joined neighbours, drops the hidden ones
// and tests the rest. The index in other means something only for parts 1 and 2.
uint8_t KeyboardBracePart(const TTapeSong *song, const TPageLineObject &line, int staffIndex, int *other)
{
    // The track of a shown one-staff note staff on a keyboard, organ or accordion program.
    auto keyboardTrack = [&](const TPageLineTrackObject *staff) -> const TTrackHeader * {
        if (!staff || !staff->Visible || !staff->PrintTrack || !song)
            return nullptr;
        const TPrintTrackObject &track = *staff->PrintTrack;
        if (StaffHasSecondStaff(track.KeyType) || StaffHasTablature(track.KeyType) || track.KeyType == 8 ||
            track.KeyType == 12)
            return nullptr;
        const TTrackHeader *header = song->Track(track.TrackNr);
        // Counted from zero, channel 9 is General MIDI percussion, and program 24 is the first
        // guitar. The limit of 23 therefore also lets through the chromatic percussion programs 8
        // to 15.
        if (!header || header->MidiChannel == 9 || header->SetupByte > 23)
            return nullptr;
        return header;
    };
    // The two hands of one keyboard, as the import joins them.
    auto hands = [&](const TPageLineTrackObject *upper, const TPageLineTrackObject *lower) {
        const TTrackHeader *a = keyboardTrack(upper), *b = keyboardTrack(lower);
        return a && b && AreKeyboardHands(*song, *a, *b, false);
    };
    if (staffIndex < 0 || staffIndex >= line.StaffCount())
        return 0;
    const TPageLineTrackObject *staff = line.Staff(staffIndex);
    // A hidden staff carries no brace. Past this test the staff itself is sure to be in the shown
    // list below, so that list is never empty.
    if (!staff || !staff->PrintTrack || !staff->Visible)
        return 0;
    // The staves joined with this one into a system part, hidden ones
    // among them, and the shown ones of those.
    auto joined = [&](int upper) {
        // Both sides must agree: the upper staff points down and the lower one points up. One flag
        // alone does not join them.
        const TPageLineTrackObject *a = line.Staff(upper), *b = line.Staff(upper + 1);
        return a && b && a->PrintTrack && b->PrintTrack && a->PrintTrack->ToNext && b->PrintTrack->FromLast;
    };
    // Hidden staves still pass the join on. If staves 2, 3 and 4 are joined and 3 is hidden,
    // asking for 4 gives the range 2 to 4 and the shown list {2, 4}, which become neighbours.
    int first = staffIndex, last = staffIndex;
    while (first > 0 && joined(first - 1))
        --first;
    while (last + 1 < line.StaffCount() && joined(last))
        ++last;
    std::vector<int> shown;
    for (int i = first; i <= last; ++i)
        if (line.Staff(i)->Visible)
            shown.push_back(i);
    // A keyboard's hands, and a third staff of the same program beside them.
    bool keyboard = shown.size() >= 2 && shown.size() <= 3;
    bool pair = false;
    // Every shown staff must be a keyboard track with the first one's program. The first pass
    // tests the first staff itself, so a null there ends the loop before a later pass reads its
    // SetupByte.
    for (size_t i = 0; keyboard && i < shown.size(); ++i) {
        const TTrackHeader *a = keyboardTrack(line.Staff(shown[i]));
        keyboard = a && a->SetupByte == keyboardTrack(line.Staff(shown.front()))->SetupByte;
        pair = pair || (i + 1 < shown.size() && hands(line.Staff(shown[i]), line.Staff(shown[i + 1])));
    }
    // Three staves of one program are not enough: at least two neighbours among them must be a
    // pair of hands.
    if (shown.size() == 3 && keyboard && !pair)
        keyboard = false;
    // For two staves the hands test alone decides and replaces the loop's result.
    if (shown.size() == 2)
        keyboard = hands(line.Staff(shown[0]), line.Staff(shown[1]));
    int partner = -1;
    uint8_t part = 0;
    // The brace runs between the outermost shown staves. For {2, 3, 4}, staff 2 gets part 1 with
    // partner 4, staff 4 gets part 2 with partner 2, and staff 3 gets part 3 with partner -1.
    if (keyboard && staffIndex == shown.front()) {
        partner = shown.back();
        part = 1;
    } else if (keyboard && staffIndex == shown.back()) {
        partner = shown.front();
        part = 2;
    } else if (keyboard) {
        part = 3;
    }
    if (other)
        *other = part ? partner : -1;
    return part;
}

// Paints one staff's header with x as the bar's left edge. In the line's first bar, key and time
// signature are placed from the left; in later bars they are placed back from the right end of the
// header width, next to the notes.
void TScoreBase::PaintLineStart(TWOX_Canvas &canvas, int32_t x, const TLineStartValues &v)
{
    TPaintScope scope(*this, canvas);
    if (!v.Track)
        return;
    const TPrintTrackObject &track = *v.Track;
    const TPrintSectionData *section = Score ? Score->PrintSection.get() : nullptr;
    const double z = Zoom;
    // A small staff shrinks its symbols to 70 percent, while horizontal distances keep the full
    // zoom so that its header lines up with those of the other staves. At zoom 2, s is 1.4.
    const double s = track.SmallNote ? z * 0.7 : z;
    const uint32_t noteColour = uint32_t(paintColors_[1]);
    const uint32_t barColour = uint32_t(paintColors_[2]);
    const int32_t w = Round(v.HeaderWidth * z);
    // A given staff top is taken as it is; otherwise the track's and the line's offsets are added
    // to Y. The sum is made in 64 bits so that two large offsets can't overflow.
    const int32_t top = v.StaffTop ? *v.StaffTop : v.Y + Trunc((int64_t(track.ActiveOffsets[0]) + v.Offsets[0]) * z);
    const int32_t second = v.Offsets[1];
    const int32_t ySec = track.ActiveOffsets[2];

    // The clefs are looked up at the bar's start tick, so a clef change earlier in the score shows
    // here. The type found also steers the name and the key below.
    const THeaderClefs clefs = HeaderClefsAt(track, v.StartTick);
    const uint8_t t = clefs.Type;
    // Height of the tablature, with 25 units between neighbouring strings: six strings give 5 * 25
    // = 125. It stays 0 for other staves, so the sums below can add it freely.
    const int32_t h = IsTablatureType(t) ? (StringCount(track) - 1) * 25 : 0;

    // A start bar line after a gap, or before a key change inside the line.
    int32_t d = 0;
    const bool noteStaves = section && section->PrintTrackList && section->PrintTrackList->HasNoteStaff();
    // A key change gets its own bar line only if the score has a note staff to show the key on.
    // The shift d then moves the clefs clear of that line, by 12 at zoom 1.5.
    if (v.PreviousGap || (v.ShowKey && !v.FirstBar && noteStaves)) {
        const int32_t width = section ? Round(section->BarLW * z) : 1;
        const TPaintingItem item(canvas, PaintedAt(pkBarLine, CurrentBar));
        DrawBarLine(canvas, x + Trunc(8 * z), v.BarLineTop, v.BarLineBottom, barColour, width);
        d = Trunc(8 * z);
    }

    if (v.ShowClef) {
        // The brace part passes through only in the line's first bar; a clef repeated inside the
        // line is painted without a brace.
        auto clef = [&](uint8_t type, int32_t cx, int32_t cy, bool first, int32_t bracePart, int32_t half,
                        int32_t height) {
            const TPaintingItem item(canvas, PaintedAt(pkClef, &track));
            PaintClef(canvas, cx, cy, true, type, first && bracePart != 0, bracePart, half, v.InGroup, height, s,
                      noteColour, track.SmallNote);
        };
        switch (t) {
        case 1: {
            // Half the span from the top of the upper staff to the bottom of the lower one. With
            // ySec 160 and no extra offset it is (160 + 80) / 2 = 120. Both clef calls pass the
            // same half, so the two brace parts meet.
            const int32_t half = (ySec + 80 + second) / 2;
            clef(clefs.Upper, x + d, top, v.FirstBar, 1, half, 0);
            clef(clefs.Lower, x + d, top + Round((ySec + second) * s), v.FirstBar, 2, half, 80);
            break;
        }
        case 9:
        case 15: {
            // The same sum with the tablature's height in place of the 80: with ySec 160 and six
            // strings, (160 + 125) / 2 = 142 in whole units.
            const int32_t half = (ySec + h + second) / 2;
            clef(t == 9 ? 3 : 0, x + d, top, v.FirstBar, 1, half, 80);
            clef(t, x + d, top + Round((ySec + second) * z), v.FirstBar, 2, half, h);
            break;
        }
        case 10: {
            const int32_t half = (ySec + second + h) / 2;
            clef(2, x + d, top, v.FirstBar, 1, half, 0);
            clef(10, x + d, top + Round((ySec + second) * z), v.FirstBar, 2, half, h);
            break;
        }
        case 11: clef(11, x + d, top + Round(h * z), false, 0, h, h); break;
        case 8: {
            const int32_t r = track.nMapLine == 1 || track.nMapLine == 2 ? Round(44 * z)
                              : track.nMapLine == 4                      ? Round(32 * z)
                                                                         : Round(23 * z);
            // The map clef stays at the bar's edge whatever the start bar line.
            // The clef painter centres the percussion clef on a five-line
            // staff itself; fewer lines raise it further.
            const uint8_t type = track.MapTyp == 3 ? 0 : t;
            clef(type, x, top - r + (type == 8 ? Round(23 * z) : 0), false, 0, 0, 0);
            break;
        }
        default:
            // Ends of a brace over two separate staves. Part 3 goes to the plain clef, as the
            // brace passes it by.
            if (v.PairBrace == 1 || v.PairBrace == 2)
                clef(t, x + d, top, v.FirstBar, v.PairBrace, v.PairBraceHalf, v.PairBrace == 2 ? 80 : 0);
            else
                clef(t, x + d, top, false, 0, 0, 0);
            break;
        }
    }

    if (v.ShowName && ViewMode == vmPageEditor && section && !v.Name.empty()) {
        const int32_t size = Trunc(section->TkNHigh * z);
        canvas.SetFontDefaultCharset(section->TkNFontName, size, noteColour, section->TkNStyle);
        // Text on a printer or a PDF page is measured on the screen reference
        // surface: it takes the same font.
        const uint8_t kind = canvas.CanvasKind();
        if ((kind == ckPrinter || kind == ckPDF) && Canvas && Canvas != &canvas)
            Canvas->SetFontDefaultCharset(section->TkNFontName, size, noteColour, section->TkNStyle);
        canvas.SetTextAlign(taLeft | taTop);
        canvas.SetBkMode(bkTransparent);
        // The name is centred on the whole system part rather than on its top staff. With ySec 160
        // at zoom 1, type 1 moves it down 80, and a six-string tablature below a note staff moves
        // it (160 - 80 + 125) / 2, cut to 102.
        int32_t ref = top;
        if (t == 1)
            ref = top + Trunc((ySec + second) * z) / 2;
        else if (t == 9 || t == 10 || t == 15)
            ref = top + Trunc((ySec + second - 80 + h) * z / 2);
        else if (t == 8 && (track.nMapLine == 1 || track.nMapLine == 2))
            ref = top - Round(20 * z);
        else if (t == 8 && track.nMapLine == 4)
            ref = top - Round(10 * z);
        // The indent is measured leftwards from the bar's edge and scaled by Scale2, not by the
        // zoom used for the rest of the header.
        canvas.TextOut(x - Trunc(v.NameIndent * Scale2), ref + Round(section->TkNHigh * z) / 2, v.Name);
    }

    // The key, or the naturals (key + 16) cancelling the key of the bar before.
    uint8_t k = 0;
    if (v.ShowKey) {
        if (Keys) {
            k = StaffKeyAtBar(track, v.BarNumber);
            // Naturals are wanted only where this bar has no key and an earlier bar is known. A
            // previous key of 3 becomes 19; the test below 16 keeps a value that already stands
            // for naturals from being raised twice.
            if (k == 0 && v.PreviousBarNumber >= 0) {
                const uint8_t before = StaffKeyAtBar(track, v.PreviousBarNumber);
                if (before != 0 && before < 16)
                    k = uint8_t(before + 16);
            }
        } else {
            // Without a key map one key holds throughout, so there is nothing to cancel.
            k = Song ? Song->TuneList.GetFirstKey() : DefaultKey;
        }
    }
    // These types show no key. Clearing k before the width is taken also lets the time signature
    // close up as if no key were there.
    if (t == 8 || t == 11 || t == 12)
        k = 0;

    const int32_t clefSpace = RenderContext().Layout.Values.ClefSpace;
    const int32_t timeSpace = RenderContext().Layout.Values.TimeSignatureSpace;
    const int32_t keyWidth = KeySignatureWidth(k);
    const bool first = v.BarPosition == bpFirst;
    // The anchor for key and time signature. In a later bar without clef, with w 120, key width
    // 30, time space 40 and zoom 1, it is x + 113. The key starts at 113 - 89 = 24 and ends at 54,
    // and the time signature lands at 113 - 72 + 22 = 63.
    const int32_t e = first ? x + Trunc((clefSpace - 6) * z) : x + w - Trunc((v.ShowClef ? 22 : 7) * z);
    if (v.ShowKey && k != 0) {
        int32_t kx;
        if (!first)
            kx = e - Trunc((keyWidth + 19 + (v.ShowTimeSignature ? timeSpace : 0)) * z);
        else
            kx = v.ShowClef ? e : x + Trunc(15 * z);
        const TPaintingItem item(canvas, PaintedAt(pkKeySignature, &track));
        if (t == 1) {
            PaintKeySignature(canvas, kx, top, k, 0, s, noteColour, track.SmallNote);
            PaintKeySignature(canvas, kx, top + Trunc((ySec + second) * s), k, 2, s, noteColour, track.SmallNote);
        } else {
            PaintKeySignature(canvas, kx, top, k, t, s, noteColour, track.SmallNote);
        }
    }

    if (v.ShowTimeSignature && ViewMode != vmStrip) {
        const bool keyShown = v.ShowKey && k != 0;
        int32_t tx;
        if (first) {
            if (v.ShowClef)
                tx = keyShown ? e + Trunc((keyWidth - 8) * z) : e - Trunc(3 * z);
            else
                tx = keyShown ? x + Trunc((keyWidth + 6) * z) : x + Trunc(3 * z);
        } else {
            tx = e - Trunc((timeSpace + (keyShown ? 32 : 36)) * z);
        }
        // The extra 22 is left out only in the first bar of a line made up wholly of drum and
        // harmonica staves.
        if (!(first && v.OnlyDrumOrHarmonica))
            tx += Trunc(22 * z);
        const TPaintingItem item(canvas, PaintedAt(pkTimeSignature, &track));
        PaintTimeSignature(canvas, tx, top, second, track, v.BarPosition, v.TimeSignature, true, v.BarSettings);
    }
}

// Paints the signature on one track's staff or staves, with y as the top of the first. The low
// byte holds the numerator and the high byte the denominator, so 0x0403 is 3/4.
void TScoreBase::PaintTimeSignature(TWOX_Canvas &canvas, int32_t x, int32_t y, int32_t secondOffset,
                                    const TPrintTrackObject &track, uint8_t barPosition, uint16_t timeSignature,
                                    bool atLineStart, const TBarInfoAttribut *barSettings)
{
    TPaintScope scope(*this, canvas);
    const TPrintSectionData *section = Score ? Score->PrintSection.get() : nullptr;
    const double z = Zoom;
    const double s = track.SmallNote ? z * 0.7 : z;
    const uint32_t colour = uint32_t(paintColors_[1]);
    const uint8_t n = uint8_t(timeSignature & 0xFF);
    const uint8_t d = uint8_t(timeSignature >> 8);
    // Common time for 4/4, cut time for 2/2; every other signature as numbers.
    uint8_t symbol = 0;
    bool allaBreve = section && section->AllaBreveOn;
    // A bar can overrule the section: 0 leaves the section's choice, 2 turns the symbols on, and
    // other values turn them off.
    if (barSettings && barSettings->AllaBreve != 0)
        allaBreve = barSettings->AllaBreve == 2;
    if (allaBreve) {
        if (n == 4 && d == 4)
            symbol = tsCommonTime;
        else if (n == 2 && d == 2)
            symbol = tsCutTime;
    }
    auto draw = [&](int32_t at, uint8_t code) { DrawTimeSignatureNumber(canvas, x, at, code, s, colour, track.SmallNote); };
    auto numbers = [&](int32_t numeratorY, int32_t denominatorY) {
        draw(numeratorY, n);
        draw(denominatorY, d);
    };
    const int32_t ySec = track.ActiveOffsets[2];
    switch (track.KeyType) {
    case 1: {
        const int32_t lower = Trunc((ySec + secondOffset) * s);
        // A symbol is placed 16 below the staff's top, but numbers take negative offsets, because
        // the two kinds of glyph are anchored differently. Both staves repeat the signature.
        if (symbol) {
            draw(y + Trunc(16 * s), symbol);
            draw(y + Trunc((ySec + secondOffset + 16) * s), symbol);
        } else {
            numbers(y - Trunc(65 * s), y - Trunc(24 * s));
            numbers(y + lower - Trunc(64 * s), y + lower - Trunc(24 * s));
        }
        return;
    }
    case 8: {
        // Only the numbers follow the raised position of a staff with fewer lines; a symbol stays
        // tied to y.
        int32_t yd = y;
        if (track.nMapLine == 1 || track.nMapLine == 2)
            yd = y - Round(20 * s);
        else if (track.nMapLine == 4)
            yd = y - Round(8 * s);
        if (symbol)
            draw(y + Trunc(16 * s), symbol);
        else
            numbers(yd - Trunc(65 * s), yd - Trunc(24 * s));
        return;
    }
    case 11: {
        struct TRow { int32_t D, N; };
        // One row per string count, D for the denominator and N for the numerator, relative to the
        // top string. Six strings use {3, -48}, which puts the numbers 51 apart.
        static const TRow Rows[] = {{-64, -106}, {-48, -90}, {-40, -80}, {-27, -67},
                                    {-10, -60},  {3, -48},   {28, -48},  {40, -22}};
        const int32_t strings = StringCount(track);
        const TRow row = strings >= 1 && strings <= 8 ? Rows[strings - 1] : TRow{3, 13};
        const int32_t dy = y + Round(row.D * s);
        if (symbol) {
            // The lift counts from the denominator's position, not from y: with six strings the
            // symbol ends up 3 + 36 = 39 below the top string.
            const int32_t lift = strings == 2 ? 38 : strings == 3 || strings == 4 ? 42 : 36;
            draw(dy + Trunc(lift * s), symbol);
        } else {
            numbers(y + Trunc(row.N * s), dy);
        }
        return;
    }
    case 12:
        // Moves the signature left at the two outer ends of a line: in the first bar when painted
        // in the header, in the last bar when painted elsewhere. The case then goes on to the
        // common drawing below.
        if ((atLineStart && barPosition == bpFirst) || (!atLineStart && barPosition == bpLast))
            x -= Trunc(44 * z);
        break;
    default: break;
    }
    if (symbol)
        draw(y + Trunc(16 * s), symbol);
    else
        numbers(y - Trunc(65 * s), y - Trunc(24 * s));
}
