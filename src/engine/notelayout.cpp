// The note layout: a placed line staff by staff and bar by bar, the walk
// over one staff part of a bar, rests, single chords with their stems,
// ledger lines, articulations and tablature numbers.
#include "engine/notelayout.h"

#include "engine/barnotes.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/notemap.h"
#include "render/articulations.h"
#include "render/rests.h"
#include "render/tabnumbers.h"
#include "song/events/attributekinds.h"
#include "song/events/slurs.h"
#include "song/maps/timesigmap.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr uint32_t MarkedBlue = 0xFF0000;
constexpr uint32_t UnknownRed = 0x0000FF;
// A note of an accordion chord played in the other bellows direction.
constexpr uint32_t OtherBellowsGreen = 0x008000;

bool IsRestItem(const TNoteItem &item) { return item.HasFlag(nfHidden); }

// The sideways shift of a chord by its first non-zero xDelta, in units.
int32_t XDeltaShift(int32_t d)
{
    if (d >= 1 && d <= 3)
        return 10 * d;
    if (d > 3)
        return -(10 * d - 30);
    return 0;
}

// The last item index of the chord that starts at index.
int ChordEnd(const TBarNotes &notes, int index)
{
    int last = index;
    while (last + 1 < notes.Count() && notes.Item(last + 1)->Tick == notes.Item(index)->Tick)
        ++last;
    return last;
}

// Whether a voice bar holds anything but rests.
bool HoldsNotes(const TBarNoteObject &notes)
{
    for (int i = 0; i < notes.Count(); ++i)
        if (!notes.NoteItem(i)->HasFlag(nfHidden))
            return true;
    return false;
}

TBarNotes *VoiceBarAt(TPageLineTrackObject &staff, int voice, int barIndex)
{
    auto &bars = staff.BarNotes(voice);
    if (barIndex < 0 || size_t(barIndex) >= bars.size())
        return nullptr;
    return AsBarNotes(bars[size_t(barIndex)].get());
}

}  // namespace

// ---- Shared helpers ----

int32_t TNotePaint::TickX(int32_t tick) const
{
    const int32_t units = Bar ? Bar->TickToX(tick, Proportional) : 0;
    return LineX + TruncUnits((units - 10) * Zoom);
}

uint32_t NoteColour(const TNoteItem &item, uint32_t colour)
{
    if (item.Selected)
        return MarkedBlue;
    if (item.Key == 255)
        return UnknownRed;
    return colour;
}

uint8_t StemDirectionFor(int32_t highest, int32_t lowest, int32_t staffType, int baseVoice, int voiceValue,
                         bool chgDir)
{
    const int32_t m = MiddleLinePosition(staffType == 10 ? 0 : staffType);
    uint8_t direction;
    if (staffType == 12)
        direction = lowest < m ? sdUp : sdDown;
    else if (highest < m)
        direction = sdUp;
    else if (lowest >= m)
        direction = sdDown;
    else
        direction = m - lowest < highest - m ? sdDown : sdUp;
    if (chgDir)
        direction = direction == sdDown ? sdUpInverted : sdDownInverted;
    const bool automatic = (voiceValue >= 9 && voiceValue <= 11) || (voiceValue >= 13 && voiceValue <= 15);
    if (!automatic)
        direction = (voiceValue == baseVoice || voiceValue == baseVoice + 2) ? sdUp : sdDown;
    return direction;
}

uint8_t TNoteLayout::StemDirection(int32_t highest, int32_t lowest, int32_t staffType, int baseVoice, int voiceValue,
                                   bool chgDir)
{
    return StemDirectionFor(highest, lowest, staffType, baseVoice, voiceValue, chgDir);
}

void StemExtent(TStemGroupRec &group, int i, int32_t staffY, int32_t stemLength, double g, uint8_t clefType)
{
    // Positions count from the clef's reference less the 20 units between a
    // head's baseline and its centre; the tip always reaches the middle line.
    const int32_t r = ClefRowOf(clefType).RefY - 20;
    auto y = [&](int32_t step) { return r - 10 * step; };
    const int32_t middle = staffY + RoundUnits(40 * g);
    if (IsStemUp(group.StemDirection[i])) {
        group.StemStartY[i] = staffY + RoundUnits((y(group.BottomStep[i]) + 8 + (group.BottomDisplaced[i] ? 6 : 0)) * g);
        group.StemEndY[i] = std::min(staffY + RoundUnits((y(group.TopStep[i]) - stemLength + 8) * g), middle);
    } else {
        group.StemStartY[i] = staffY + RoundUnits((y(group.TopStep[i]) + 12 - (group.TopDisplaced[i] ? 6 : 0)) * g);
        group.StemEndY[i] = std::max(staffY + RoundUnits((y(group.BottomStep[i]) + stemLength + 8) * g), middle);
    }
}

void TabStringAndFret(const std::array<uint8_t, 9> &tuning, const TNoteItem &item, int32_t transpose,
                      int32_t &string, int32_t &fret)
{
    const int32_t n = std::clamp<int32_t>(tuning[0], 1, 8);
    const int32_t key = int32_t(item.Key) + transpose;
    const int32_t t = ItemTab(item);
    const int32_t shift = t < n ? t : (2 * n < t ? 1 : 0);
    for (int32_t s = 1; s <= n; ++s)
        if (tuning[size_t(s)] <= key) {
            string = std::min(s + shift, n);
            fret = key - tuning[size_t(string)];
            if (fret < 0)
                fret = -1;
            return;
        }
    string = n;
    fret = -1;
}

int32_t TablatureLines(const TPrintTrackObject &track)
{
    return std::clamp<int32_t>(track.TabArray[0], 1, 8);
}

TStaffGeometry StaffGeometryOf(const TPageLineTrackObject &staff, int32_t yOffset, double zoom, double g)
{
    const TPrintTrackObject &track = *staff.PrintTrack;
    TStaffGeometry s;
    s.AreaTop = yOffset + TruncUnits(staff.yOffset * zoom);
    s.AreaBottom = yOffset + TruncUnits((int64_t(staff.yOffset) + staff.StaffHeight) * zoom);
    s.Top = yOffset + TruncUnits((int64_t(staff.yOffset) + staff.yFirst) * zoom);
    s.LowerTop = s.Top;
    switch (track.KeyType) {
    case 1:
        s.LowerTop = s.Top + TruncUnits(staff.ySec * g);
        s.Bottom = s.LowerTop + TruncUnits(80 * g);
        break;
    case 8: {
        const int32_t lines = track.nMapLine;
        s.Bottom = s.Top + TruncUnits((lines <= 2 ? 40 : lines == 3 || lines == 5 ? 80 : 60) * g);
        break;
    }
    case 11:
        s.Bottom = s.Top + TruncUnits((TablatureLines(track) - 1) * 25 * g);
        break;
    case 9: case 10: case 15:
        // A note staff with its tablature below.
        s.LowerTop = s.Top + TruncUnits(staff.ySec * g);
        s.Bottom = s.LowerTop + TruncUnits((TablatureLines(track) - 1) * 25 * g);
        break;
    default:
        s.Bottom = s.Top + TruncUnits(80 * g);
        break;
    }
    s.BarTop = track.FromLast ? s.AreaTop : s.Top;
    s.BarBottom = track.ToNext ? s.AreaBottom : s.Bottom;
    return s;
}

// ---- The line ----

TNoteLayout::TNoteLayout(const TScoreSetup &setup) : setup_(setup) {}

TNoteLayout::~TNoteLayout() = default;

void TNoteLayout::Add(TNoteDrawing drawing)
{
    out_->Drawings.push_back(std::move(drawing));
}

TRange TNoteLayout::RangeFrom(uint32_t first) const
{
    return TRange{first, uint32_t(out_->Drawings.size()) - first};
}

uint32_t TNoteLayout::AddGroup(const TStemGroupRec &group)
{
    out_->Groups.push_back(group);
    return uint32_t(out_->Groups.size() - 1);
}

void TNoteLayout::LayOut(TPageLineObject &line, int32_t xOffset, int32_t yOffset, int32_t clipRight,
                         const TLineStart &start, TLineDrawing &drawing)
{
    // Laid out anew into the room of the lists: a line made again after a
    // change takes the room of the line it replaces (TScorePages::Relayout).
    std::vector<TNoteDrawing> drawings = std::move(drawing.Drawings);
    std::vector<TStemGroupRec> groups = std::move(drawing.Groups);
    std::vector<TStaffDrawing> staves = std::move(drawing.Staves);
    drawing = TLineDrawing{};
    drawings.clear();
    groups.clear();
    for (TStaffDrawing &staff : staves) {
        std::vector<TBarDrawing> bars = std::move(staff.Bars);
        bars.clear();
        staff = TStaffDrawing{};
        staff.Bars = std::move(bars);
    }
    drawing.Drawings = std::move(drawings);
    drawing.Groups = std::move(groups);
    drawing.Staves = std::move(staves);
    drawing.X = xOffset;
    drawing.Y = yOffset;
    drawing.ClipRight = clipRight;
    drawing.Staves.resize(size_t(line.StaffCount()));
    out_ = &drawing;
    line_ = &line;
    lineX_ = xOffset;
    lineId_ = line.FirstBar;
    const TPrintSectionData *section = setup_.Score ? setup_.Score->PrintSection.get() : nullptr;
    const TScoreLineWidths &settings = setup_.RenderContext().Settings.LineWidths;
    widths_ = section ? SectionLineWidths(settings, *section) : settings;
    if (!line.Bars || line.Bars->Count() == 0)
        return;
    int shownStaves = 0;
    size_t items = 0;
    for (int m = 0; m < line.StaffCount(); ++m) {
        const TPageLineTrackObject &staff = *line.Staff(m);
        if (!staff.Visible || !staff.PrintTrack)
            continue;
        ++shownStaves;
        for (int v = 1; v <= TPageLineTrackObject::Voices; ++v)
            for (const auto &bar : staff.BarNotes(v))
                items += bar ? size_t(bar->Count()) : 0;
    }
    // A line of notes makes one drawing and more an item (a head or rest,
    // and some stems, ledgers, ties and beams), about as many as the line
    // before: the list is made once for a little more rather than grown by
    // copying.
    drawing.Drawings.reserve(size_t(double(items) * drawingsPerItem_ * 1.1) + 16);
    drawing.Groups.reserve(size_t(double(items) * groupsPerItem_ * 1.1) + 16);
    for (int m = 0; m < line.StaffCount(); ++m) {
        TPageLineTrackObject &staff = *line.Staff(m);
        if (!staff.Visible || !staff.PrintTrack)
            continue;
        staffIndex_ = m;
        LayOutStaff(staff, m, xOffset, yOffset, clipRight, shownStaves, start);
    }
    if (items > 0) {
        drawingsPerItem_ = std::clamp(double(drawing.Drawings.size()) / double(items), 1.0, 8.0);
        groupsPerItem_ = std::clamp(double(drawing.Groups.size()) / double(items), 0.1, 4.0);
    }
    line_ = nullptr;
    out_ = nullptr;
}

void TNoteLayout::LayOutStaff(TPageLineTrackObject &staff, int staffIndex, int32_t xOffset, int32_t yOffset,
                              int32_t clipRight, int shownStaves, const TLineStart &start)
{
    (void)staffIndex;
    (void)shownStaves;
    TPrintTrackObject &track = *staff.PrintTrack;
    const double zoom = setup_.Zoom;
    const double g = track.SmallNote ? 0.7 * zoom : zoom;
    colour_ = lineColour_ = track.IsBrindoTrack() ? uint32_t(BrindoGrey) : uint32_t(setup_.Colors[1]);
    const TStaffGeometry geometry = StaffGeometryOf(staff, yOffset, zoom, g);
    const TBarInfoColl &bars = *line_->Bars;
    const TTrackStart *trackStart = start.Of(&track);
    TStaffDrawing &out = StaffOut();
    out.Bars.assign(size_t(bars.Count()), TBarDrawing{});
    bellowsIn_ = trackStart && trackStart->BellowsPushed;
    bellows_ = TBellowsRun{};
    openSlurs_.clear();

    int lastPainted = -1;
    for (int b = 0; b < bars.Count(); ++b) {
        TBarInfoObject &bar = *bars.Bar(b);
        if (TruncUnits(bar.X * zoom) > clipRight)
            break;
        if (bar.Ordinal < setup_.FirstPaintBar)
            continue;
        bar_ = &bar;
        const bool first = b == 0;
        if (first) {
            openSlurs_.clear();
            CarrySlursIn(trackStart, staff,
                         xOffset + TruncUnits((int64_t(bar.X) + std::max(bar.Lead - 50, 0)) * zoom), geometry.Top,
                         geometry.LowerTop);
        }
        // The bars of a multi-bar rest show no rests of their own.
        if (bar.MergeKind >= 1) {
            lastPainted = b;
            continue;
        }
        timeSignature_ = setup_.TimeSignatures ? bar.Signature : uint16_t(1028);
        TBarDrawing &barOut = out.Bars[size_t(b)];
        // A bar showing a repeat or beat-mark symbol: its bellows bar is drawn
        // with the symbol, before the notes.
        if (track.KeyType == 12 &&
            BarShowsNoteSymbol(staff, bar, trackStart ? trackStart->PreviousBar : TPreviousLineBar{}, first)) {
            const uint32_t from = uint32_t(out_->Drawings.size());
            SymbolBellows(staff, bar, xOffset, geometry.Top);
            barOut.SymbolBellows = RangeFrom(from);
        }
        tabList_.ClearItems();
        const uint32_t notesFrom = uint32_t(out_->Drawings.size());
        LayOutBarVoices(staff, b, geometry.Top, geometry.LowerTop, xOffset);
        barOut.Notes = RangeFrom(notesFrom);
        if (track.KeyType == 9 || track.KeyType == 10 || track.KeyType == 11 || track.KeyType == 15) {
            const uint32_t tabFrom = uint32_t(out_->Drawings.size());
            LayOutTabLines(track, geometry.LowerTop, xOffset + TruncUnits(bar.X * zoom),
                           xOffset + TruncUnits((int64_t(bar.X) + bar.TotalWidth) * zoom), lineColour_);
            barOut.TabLines = RangeFrom(tabFrom);
        }
        lastPainted = b;
    }
    // What stays open past the line's end continues on the next line; at the
    // end of the score it is closed here.
    if (lastPainted >= 0 && !openSlurs_.empty() && track.KeyType != 8 && track.KeyType != 11) {
        const TBarInfoObject &bar = *bars.Bar(lastPainted);
        upperTop_ = geometry.Top;
        const uint32_t from = uint32_t(out_->Drawings.size());
        AddOpenSlurs(staff, xOffset + TruncUnits((int64_t(bar.X) + bar.TotalWidth) * zoom));
        out.LineEnd = RangeFrom(from);
    }
    if (track.KeyType == 12)
        out_->BellowsAtEnd[&track] = BellowsAtLineEnd(staff, bellowsIn_);
    bar_ = nullptr;
}

void TNoteLayout::LayOutTabLines(const TPrintTrackObject &track, int32_t top, int32_t left, int32_t right,
                                 uint32_t colour)
{
    const double zoom = setup_.Zoom;
    const int32_t width = std::max(1, RoundUnits(widths_.Ledger * zoom));
    const double g = track.SmallNote ? 0.7 * zoom : zoom;
    for (int32_t i = 0; i < TablatureLines(track); ++i) {
        const int32_t y = top + RoundUnits(i * 25 * g);
        // The ranges of the line's numbers, left to right.
        std::vector<std::pair<int32_t, int32_t>> gaps;
        for (int k = 0; k < tabList_.Count(); ++k)
            if (tabList_.TabItem(k)->Key == i + 1)
                gaps.emplace_back(tabList_.TabItem(k)->Lower, tabList_.TabItem(k)->Upper);
        std::sort(gaps.begin(), gaps.end());
        int32_t x = left;
        for (const auto &[lower, upper] : gaps) {
            if (lower > x)
                Add(TTabLineDrawing{x, std::min(lower, right - 1), y, width, colour});
            x = std::max(x, upper);
        }
        if (x < right - 1)
            Add(TTabLineDrawing{x, right - 1, y, width, colour});
    }
}

void TNoteLayout::LayOutBarVoices(TPageLineTrackObject &staff, int barIndex, int32_t top, int32_t lowerTop,
                                  int32_t xOffset)
{
    TPrintTrackObject &track = *staff.PrintTrack;
    if (track.ShowNoteSymb == 1)
        return;
    const TBarInfoColl &bars = *line_->Bars;
    TBarInfoObject &bar = *bars.Bar(barIndex);
    TBarInfoObject *next = barIndex + 1 < bars.Count() ? bars.Bar(barIndex + 1) : nullptr;
    const TBarInfoObject *previous = barIndex > 0 ? bars.Bar(barIndex - 1) : nullptr;
    nextBar_ = next;
    firstOnLine_ = barIndex == 0;
    // A tie leaving the last bar before a jump closes at its bar line; one
    // arriving after a jump starts at the bar's left edge.
    tieBeforeJump_ = next && next->BarNumber != bar.BarNumber + 1;
    tieAfterJump_ = previous && previous->BarNumber != bar.BarNumber - 1;
    const bool grand = track.KeyType == 1;
    const int lastVoice = grand ? 8 : 4;
    for (int v = 1; v <= lastVoice; ++v) {
        TBarNotes *notes = VoiceBarAt(staff, v, barIndex);
        if (!notes || notes->Count() == 0)
            continue;
        const int inStaff = (v - 1) % 4;   // 0..3 on its own staff
        int code = 9;
        if (track.Voices) {
            // The first voice turns by position when no other voice of its
            // half holds notes.
            bool partnerEmpty = true;
            for (int other = v + 1; inStaff == 0 && other < v + 4; ++other)
                partnerEmpty = partnerEmpty && !staff.VoiceHoldsNotes(other, barIndex);
            if (inStaff == 0)
                code = partnerEmpty ? 9 : 0;
            else if (!HoldsNotes(*notes))
                continue;   // an empty voice shows no rests of its own
            else
                code = inStaff;
        }
        if (v >= 5)
            code += 4;
        const bool lower = grand && v >= 5;
        nextNotes_ = VoiceBarAt(staff, v, barIndex + 1);
        const TBarClefs clefs = grand ? TBarClefs(lower ? 2 : 0) : StaffClefsIn(track, bar.StartTick, bar.EndTick());
        const bool multiPart = track.KeyType == 9 || track.KeyType == 10 || track.KeyType == 15;
        (void)xOffset;   // heads stand at the bar info's tick positions, which hold the bar's x
        barClefs_ = clefs.Changes.empty() ? nullptr : &clefs;
        LayOutNotes(*notes, lower ? lowerTop : top, bar.StartTick, bar.EndTick(), clefs.Start,
                    multiPart ? lowerTop - top : 0, code, staff);
        barClefs_ = nullptr;
    }
    nextNotes_ = nullptr;
    nextBar_ = nullptr;
}

// ---- The walk over a bar ----

void TNoteLayout::LayOutNotes(TBarNotes &notes, int32_t staffY, int32_t startTick, int32_t endTick, uint8_t clefType,
                              int32_t secondPartOffset, int voiceCode, TPageLineTrackObject &staff)
{
    if (!bar_ || !staff.PrintTrack || notes.Count() == 0)
        return;
    TPrintTrackObject &track = *staff.PrintTrack;
    TNotePaint paint;
    paint.Staff = &staff;
    paint.Track = &track;
    paint.Section = setup_.Score ? setup_.Score->PrintSection.get() : nullptr;
    paint.Notes = &notes;
    paint.NextNotes = nextNotes_;
    paint.Bar = bar_;
    paint.NextBar = nextBar_;
    paint.Proportional = setup_.SpacingMode == 1;
    paint.LineX = lineX_;
    paint.StaffY = staffY;
    paint.StartTick = startTick;
    paint.EndTick = endTick;
    paint.ClefType = clefType;
    paint.StaffType = track.KeyType;
    paint.SecondOffset = secondPartOffset;
    paint.VoiceCode = voiceCode;
    paint.Zoom = setup_.Zoom;
    paint.Small = track.SmallNote;
    paint.G = paint.Small ? 0.7 * setup_.Zoom : setup_.Zoom;
    paint.Colour = colour_;
    paint.FirstOnLine = firstOnLine_;
    paint.TieBeforeJump = tieBeforeJump_;
    paint.TieAfterJump = tieAfterJump_;
    paint.ShortStems = track.NoteMap && track.NoteMap->ShortNeck && track.MapTyp != 0;
    paint.StemLength = paint.ShortStems ? 60 : 70;
    paint.RestsShown = true;
    paint.LowerPartCode = track.KeyType == 1 && clefType == 2 ? 4 : 0;

    Add(TCopyPenDrawing{});   // each note in its own colour
    notes.First();
    paint.Position = startTick;
    const TPrintSectionData *section = paint.Section;
    const bool pickup = (setup_.Auft || (section && section->Auft)) && bar_->Ordinal == 1;
    // Each step moves the position on; a step that cannot ends the bar.
    while (paint.Position < endTick) {
        TNoteItem *item = notes.CurrentItem();
        if (!item)
            break;
        const int32_t before = paint.Position;
        const int indexBefore = notes.Index();
        if (paint.Position < item->Tick) {
            paint.Position = item->Tick;   // an empty stretch: nothing to draw
            continue;
        }
        // A clef change inside the bar holds from its note on.
        if (barClefs_)
            paint.ClefType = barClefs_->At(item->Tick);
        uint8_t groupKind = bkPlain;
        uint8_t code = notes.BeamCode(groupKind, section, track.SingleNote);
        // A short rest where a beam may start opens the beam group.
        if (code == dcRest &&
            ((section && section->NBInBeam && section->NBInStart) || groupKind == bkSixteenthTriplets ||
             groupKind == bkEighthTriplets) &&
            item->ValueCode > vcQuintuplet && item->ValueCode != NoValueCode && groupKind <= 11) {
            code = dcBeamStart;
        }
        switch (code) {
        case dcRest:
            if (pickup) {
                // A pickup bar shows its notes only.
                paint.Position = item->EndTick + 1;
                SeekTo(paint, paint.Position);
                break;
            }
            LayOutRestItem(paint);
            break;
        case dcSingle:
            LayOutChord(paint);
            break;
        case dcBeamStart:
            LayOutBeamGroup(paint);
            break;
        case dcTupletStart:
            LayOutTupletGroup(paint, groupKind);
            break;
        default:
            paint.Position = endTick;
            break;
        }
        if (paint.Position <= before && notes.Index() == indexBefore) {
            // Nothing moved on: step past the item so that the walk always ends.
            paint.Position = std::max(before + 1, item->EndTick + 1);
            SeekTo(paint, paint.Position);
        }
    }
    // One bellows bar a staff: the first voice list draws it.
    if (track.KeyType == 12 && (voiceCode == 9 || voiceCode == 0))
        BarBellows(paint);
}

void TNoteLayout::SeekTo(TNotePaint &paint, int32_t tick)
{
    TBarNotes &notes = *paint.Notes;
    for (int i = 0; i < notes.Count(); ++i)
        if (notes.Item(i)->Tick >= tick) {
            notes.SetIndex(i);
            return;
        }
    notes.SetIndex(notes.Count() - 1);
    notes.Next();   // past the end: no current item
}

// ---- Rests ----

bool ExtraVoicePausesInBeat(const TPageLineTrackObject &staff, int restVoice, int barIndex, const TNoteItem &rest)
{
    if (restVoice < 0 || restVoice >= TPageLineTrackObject::Voices || barIndex < 0)
        return false;
    const auto &own = staff.BarNotes(restVoice + 1);
    const TBarNotes *notes = size_t(barIndex) < own.size() ? AsBarNotes(own[size_t(barIndex)].get()) : nullptr;
    if (!notes)
        return false;
    const int beat = notes->BeatIndexOf(rest.Tick);
    const int64_t beatStart = notes->BeatStartOf(beat), beatEnd = beatStart + notes->BeatLengthOf(beat);
    const int64_t end = int64_t(rest.EndTick) + 1;
    // A rest of a whole beat or more, or one across a beat's start, stays.
    if (rest.Tick < beatStart || end > beatEnd || (rest.Tick == beatStart && end == beatEnd))
        return false;
    // So does a rest opening a figure that the voice's notes play to the
    // beat's end, unless the voice already rests before it: the figure's
    // rest, not a pause.
    if (rest.Tick == beatStart) {
        bool pausing = false;
        int64_t filled = end;
        for (int i = 0; i < notes->Count(); ++i) {
            const TNoteItem &item = *notes->NoteItem(i);
            const bool note = !item.HasFlag(nfHidden) && item.Key != 0;
            if (item.Tick < rest.Tick) {
                pausing = !note;
            } else if (item.Tick > rest.Tick && filled < beatEnd) {
                if (!note || item.Tick > filled)
                    break;
                filled = std::max<int64_t>(filled, int64_t(item.EndTick) + 1);
            }
        }
        if (!pausing && filled >= beatEnd)
            return false;
    }
    const int first = restVoice < 4 ? 1 : 5;
    for (int voice = first; voice < first + 4; ++voice) {
        if (voice == restVoice + 1)
            continue;
        const auto &bars = staff.BarNotes(voice);
        if (size_t(barIndex) >= bars.size() || !bars[size_t(barIndex)])
            continue;
        const TBarNoteObject &other = *bars[size_t(barIndex)];
        for (int i = 0; i < other.Count(); ++i) {
            const TNoteItem &item = *other.NoteItem(i);
            if (item.Tick > rest.EndTick)
                break;
            if (!item.HasFlag(nfHidden) && item.Key != 0 && item.EndTick >= rest.Tick)
                return true;
        }
    }
    return false;
}

// A third or fourth voice's rest that the stems of the other voices' chord
// struck with it would push three spaces or more off its place stands beside
// that chord instead, right of its heads and stems, where the others let it
// there, when the chord hangs no flag beside its stems (nor holds a whole
// note's wide head) and the room to the next note of the staff holds the
// rest. Returns the shift right (pixels) and sets offset to the place
// beside; 0 where it stays.
int32_t TNoteLayout::RestBesideChord(TNotePaint &paint, const TNoteItem &rest, int barIndex, int32_t &offset)
{
    const double g = paint.G;
    // Rests that hang from or sit on a line keep their place.
    if (rest.ValueCode <= vcHalf || rest.ValueCode == vcHalfTriplet || std::abs(offset) < TruncUnits(60 * g))
        return 0;
    const TPageLineTrackObject &staff = *paint.Staff;
    const int first = paint.VoiceCode < 4 ? 1 : 5;
    int64_t next = int64_t(rest.EndTick) + 1;
    bool struck = false;
    for (int voice = first; voice < first + 4; ++voice) {
        const auto &bars = staff.BarNotes(voice);
        if (size_t(barIndex) >= bars.size() || !bars[size_t(barIndex)])
            continue;
        const TBarNoteObject &notes = *bars[size_t(barIndex)];
        for (int i = 0; i < notes.Count(); ++i) {
            const TNoteItem &item = *notes.NoteItem(i);
            if (item.HasFlag(nfHidden) || item.Key == 0)
                continue;
            if (item.Tick == rest.Tick) {
                // A flag hangs from the stem beside the rest's place, or a
                // whole note's wide head reaches there.
                if ((item.ValueCode > vcQuarter && item.ValueCode != vcQuarterTriplet && item.ValueCode < NoValueCode) ||
                    item.ValueCode <= vcWhole)
                    return 0;
                struck = true;
            } else if (item.Tick > rest.Tick) {
                next = std::min<int64_t>(next, item.Tick);
            }
        }
    }
    if (!struck)
        return 0;
    // Past the heads and the stems (the rest stands a little right of its
    // x), then the rest's body and a gap to the next note's heads.
    const int32_t shift = TruncUnits(28 * g);
    const int32_t nextX = next <= paint.Notes->BarEnd ? paint.TickX(int32_t(next))
                                                      : paint.LineX + TruncUnits((int64_t(paint.Bar->X) +
                                                                                  paint.Bar->TotalWidth) * paint.Zoom);
    if (paint.TickX(rest.Tick) + shift + TruncUnits(34 * g) > nextX)
        return 0;
    int32_t beside = 0;
    if (!staff.InnerRestOffset(paint.VoiceCode, g, paint.ClefType, beside, rest.Tick, size_t(barIndex),
                               rest.ValueCode, rest.Length(), setup_.Ticks().DottedQuarter, true) ||
        std::abs(beside) >= std::abs(offset))
        return 0;
    offset = beside;
    return shift;
}

bool TNoteLayout::RestShown(TNotePaint &paint, const TNoteItem &rest, int32_t &offset, int32_t &shift)
{
    offset = 0;
    shift = 0;
    if (!paint.RestsShown)
        return false;
    const int v = paint.VoiceCode;
    if ((v >= 9 && v <= 11) || (v >= 13 && v <= 15))
        return true;
    TPageLineTrackObject &staff = *paint.Staff;
    const int barIndex = line_ && line_->Bars ? line_->Bars->IndexOf(paint.Bar) : -1;
    // A third or fourth voice's rest stands clear of all the others.
    if (v <= 7 && v % 4 >= 2) {
        if (barIndex < 0 || ExtraVoicePausesInBeat(staff, v, barIndex, rest) ||
            !staff.InnerRestOffset(v, paint.G, paint.ClefType, offset, rest.Tick, size_t(barIndex),
                                                   rest.ValueCode, rest.Length(), setup_.Ticks().DottedQuarter))
            return false;
        shift = RestBesideChord(paint, rest, barIndex, offset);
        return true;
    }
    // Voices are 0-based there: voice code v is voice list v + 1. A rest of
    // the first voice keeps clear of the next voice that holds notes.
    const int own = v == paint.LowerPartCode ? v : v - 1;
    const int other = v == paint.LowerPartCode ? staff.RestPartnerOf(v, barIndex) : own + 1;
    if (other + 1 > TPageLineTrackObject::Voices)
        return false;
    auto &otherBars = staff.BarNotes(other + 1);
    if (barIndex < 0 || size_t(barIndex) >= otherBars.size())
        return v == paint.LowerPartCode;
    const bool merge = staff.RestOffset(v, v == own ? other : own, paint.G, paint.ClefType, offset, rest.Tick,
                                        paint.Notes, setup_.Ticks().DottedQuarter);
    if (v == paint.LowerPartCode)
        return true;
    if (v == paint.LowerPartCode + 1)
        return merge;
    return false;
}

void TNoteLayout::LayOutRestItem(TNotePaint &paint)
{
    TBarNotes &notes = *paint.Notes;
    TNoteItem &rest = *notes.CurrentItem();
    int32_t offset = 0, shift = 0;
    if (RestShown(paint, rest, offset, shift))
        AddRestGlyph(paint, rest, offset, shift);
    paint.Position = rest.EndTick + 1;
    SeekTo(paint, paint.Position);
}

void TNoteLayout::AddRestGlyph(TNotePaint &paint, const TNoteItem &rest, int32_t offset, int32_t shift)
{
    TBarNotes &notes = *paint.Notes;
    uint8_t code = rest.ValueCode;
    const bool swing = setup_.SwingOn || (paint.Section && paint.Section->SwingOn);
    if (swing && code == vcQuarterTriplet) {
        notes.LocateBeat(rest.Tick);
        if (notes.BeatKindAt(rest.Tick) == bkEighthTriplets && notes.OnBeat(rest.Tick))
            code = vcEighth;
    }
    TRestDrawing d;
    d.Drawn.Item = &rest;
    d.X = paint.TickX(rest.Tick);
    d.NextX = paint.TickX(rest.EndTick + 1);
    d.Centred = rest.Tick <= notes.BarStart && rest.EndTick + 1 >= notes.BarEnd;
    if (d.Centred) {
        // Midway between the bar's edges, the glyph's width (about 24 units)
        // centred there; a bar that opens with a clef, key or time signature
        // counts from where they end, and one ending with courtesy signs up
        // to them.
        const TBarInfoObject &bar = *paint.Bar;
        const bool header = paint.FirstOnLine || bar.ShowClef || bar.ShowKeySignature || bar.ShowTimeSignature;
        const int32_t start = setup_.RenderContext().Layout.Values.BarStartSpace;
        const int32_t signs = header ? std::max(0, bar.SavedLead - start) : 0;
        const int32_t courtesy = bar.HasCourtesy ? std::max(0, bar.CourtesyWidth) : 0;
        const int32_t left = paint.LineX + TruncUnits((int64_t(bar.X) + signs) * paint.Zoom);
        const int32_t right =
            paint.LineX + TruncUnits((int64_t(bar.X) + std::max(signs, bar.TotalWidth - courtesy)) * paint.Zoom);
        d.NextX = (left + right) / 2 - RoundUnits(12 * paint.G) - d.X;
    }
    if (shift != 0 && !d.Centred) {
        d.X += shift;
        d.NextX += shift;
    }
    d.Colour = NoteColour(rest, paint.Colour);
    d.Y = paint.StaffY + offset;
    d.Placement = uint8_t(offset == 0 ? 9 : paint.VoiceCode);
    d.Code = code;
    d.Offset = offset;
    d.G = paint.G;
    d.Small = paint.Small;
    d.MapLines = paint.Track->nMapLine;
    d.Kind = paint.StaffType == 8 ? TRestDrawing::Drum : paint.ClefType == 11 ? TRestDrawing::Tab : TRestDrawing::Staff;
    Add(d);
}

// ---- Single chords ----

TChordShape TNoteLayout::ChordShapeAt(TNotePaint &paint, int first)
{
    TBarNotes &notes = *paint.Notes;
    TChordShape shape;
    shape.First = first;
    shape.Last = ChordEnd(notes, first);
    shape.Highest = 0;
    shape.Lowest = 255;
    int32_t xDelta = 0;
    bool any = false;
    for (int i = shape.First; i <= shape.Last; ++i) {
        TNoteItem &item = *notes.Item(i);
        if (item.Source)
            item.CacheAttributes(setup_.ArrangementNr);
        shape.End = std::max(shape.End, item.EndTick);
        if (IsRestItem(item) || item.HasFlag(nfNoHitTest))
            continue;
        any = true;
        shape.ValueCode = item.ValueCode;
        if (!shape.ChgDir && ItemChgDir(item))
            shape.ChgDir = true;
        if (item.Step > shape.Highest) {
            shape.Highest = item.Step;
            shape.HighestDisplaced = item.HeadXShift != 0;
        }
        if (item.Step < shape.Lowest) {
            shape.Lowest = item.Step;
            shape.LowestDisplaced = item.HeadXShift != 0;
        }
        if (item.HeadXShift != 0)
            shape.Displaced = true;
        if (xDelta == 0)
            xDelta = ItemXDelta(item);
    }
    shape.IsRest = !any;
    if (!any) {
        shape.ValueCode = notes.Item(first)->ValueCode;
        shape.Highest = shape.Lowest = MiddleLinePosition(paint.ClefType);
    }
    shape.X = paint.TickX(notes.Item(first)->Tick) + RoundUnits(XDeltaShift(xDelta) * paint.Zoom);
    // Heads moved aside for another voice's unison: the head drawing moves
    // them; the stem goes with them.
    shape.StemX = shape.X;
    for (int i = shape.First; i <= shape.Last; ++i)
        if (notes.Item(i)->HeadShift == 2 && !IsRestItem(*notes.Item(i)))
            shape.StemX = shape.X + RoundUnits(26 * paint.Zoom);
    uint8_t direction = notes.StemOf(first);
    for (int i = first; direction == 0 && i <= shape.Last; ++i)
        direction = notes.StemOf(i);
    if (direction == 0) {
        // Not decided by the stem pass: by the positions, or by the voice.
        const int base = paint.VoiceCode >= 4 && paint.VoiceCode <= 7 ? 4 : 0;
        direction = StemDirectionFor(shape.Highest, shape.Lowest, paint.ClefType, base, paint.VoiceCode, shape.ChgDir);
    }
    shape.Direction = direction;
    return shape;
}

void TNoteLayout::AddLedgers(TNotePaint &paint, const TChordShape &shape)
{
    if (paint.Tablature() || shape.IsRest)
        return;
    TBarNotes &notes = *paint.Notes;
    TLedgerRange above, below;
    const TNoteItem *previous = nullptr;
    for (int i = shape.First; i <= shape.Last; ++i) {
        const TNoteItem &item = *notes.Item(i);
        if (IsRestItem(item) || item.HasFlag(nfNoHitTest))
            continue;
        CollectLedgerLines(above, below, item, previous, paint.ClefType, 0);
        previous = &item;
    }
    const TNoteItem *first = notes.Item(shape.First);
    if (above.Mode)
        Add(TLedgerDrawing{{first, nullptr}, shape.X, paint.StaffY, above, true, paint.ClefType, paint.G, paint.Colour});
    if (below.Mode)
        Add(TLedgerDrawing{{first, nullptr}, shape.X, paint.StaffY, below, false, paint.ClefType, paint.G, paint.Colour});
}

void TNoteLayout::LayOutChord(TNotePaint &paint)
{
    TBarNotes &notes = *paint.Notes;
    const TChordShape shape = ChordShapeAt(paint, notes.Index());
    if (shape.IsRest) {
        LayOutRestItem(paint);
        return;
    }
    AddLedgers(paint, shape);
    TStemGroupRec group;
    group.LastStem = group.FirstStem = 1;
    group.Direction = shape.Direction;
    group.StemDirection[1] = shape.Direction;
    group.StemX[1] = shape.StemX;
    group.StemCode[1] = shape.ValueCode;
    group.TopStep[1] = shape.Highest;
    group.BottomStep[1] = shape.Lowest;
    group.TopDisplaced[1] = shape.HighestDisplaced;
    group.BottomDisplaced[1] = shape.LowestDisplaced;
    StemExtent(group, 1, paint.StaffY, FlaggedChordStemLength(paint, shape.First, shape.ValueCode), paint.G,
               paint.ClefType);
    const uint32_t g = AddGroup(group);
    if (!paint.Tablature() && shape.ValueCode > vcWhole && shape.ValueCode != NoValueCode)
        Add(TStemDrawing{{notes.Item(shape.First), nullptr}, g, 1, paint.Small, paint.Colour, paint.Zoom, paint.G});
    // Eighths and shorter alone carry flags.
    const uint8_t v = shape.ValueCode;
    const bool flagged = v == vcDottedEighth || v == vcEighth || v == vcEighthTriplet || v == vcDottedSixteenth ||
                         v == vcSixteenth || v == vcSixteenthTriplet || v == vcDottedThirtySecond ||
                         v == vcThirtySecond || v == vcSixtyFourth || v == vc128th;
    LayOutChordHeads(paint, shape.First, shape.Last, shape.X, shape.Direction, flagged);
    if (paint.Tablature() || paint.MultiPart())
        AddTabNumbers(paint, shape.First, shape.Last, shape.X, shape.Direction, !paint.MultiPart(), true);
    notes.SetIndex(shape.First);
    AddChordMarks(paint, g, 1);
    paint.Position = shape.End + 1;
    SeekTo(paint, paint.Position);
}

int32_t TNoteLayout::FlaggedChordStemLength(TNotePaint &paint, int first, uint8_t valueCode)
{
    if (paint.Tablature())
        return paint.StemLength;
    const int at = paint.Notes->Index();
    paint.Notes->SetIndex(first);
    bool chgArtDir = false;
    uint8_t articulation = 0;
    paint.Notes->ChordMarks(chgArtDir, articulation);
    paint.Notes->SetIndex(at);
    return FlaggedStemLength(valueCode, articulation, paint.StemLength);
}

void TNoteLayout::AddChordMarks(TNotePaint &paint, uint32_t group, int stem)
{
    bool chgArtDir = false;
    uint8_t articulation = 0;
    if (paint.Notes->ChordMarks(chgArtDir, articulation) && articulation != 0 && !paint.Tablature())
        Add(TArticulationDrawing{{paint.Notes->CurrentItem(), nullptr}, group, stem, paint.StaffY, chgArtDir,
                                 articulation, paint.ClefType, paint.Colour, paint.Zoom, paint.Small});
}

void TNoteLayout::LayOutChordHeads(TNotePaint &paint, int first, int last, int32_t headX, uint8_t direction,
                                   bool flagged)
{
    TBarNotes &notes = *paint.Notes;
    TPrintTrackObject &track = *paint.Track;
    bool displaced = false;
    for (int i = first; i <= last; ++i)
        displaced = displaced || notes.Item(i)->HeadXShift != 0;
    const bool chord = last > first;
    // On accordion staves the chord's first note sets its bellows direction;
    // notes written in the other direction stand out in green.
    const bool accordion = paint.StaffType == 12;
    std::optional<bool> chordPushed;
    for (int i = first; i <= last; ++i) {
        TNoteItem &item = *notes.Item(i);
        if (IsRestItem(item) || item.HasFlag(nfNoHitTest))
            continue;
        uint32_t colour = NoteColour(item, paint.Colour);
        if (accordion) {
            if (item.Source)
                item.CacheAttributes(setup_.ArrangementNr);
            const bool pushed = item.NoteAttr && item.NoteAttr->ChgPress;
            if (!chordPushed)
                chordPushed = pushed;
            else if (pushed != *chordPushed && colour == paint.Colour)
                colour = OtherBellowsGreen;
        }
        if (item.HasFlag(nfNoteStart | nfTiedFromPrevious) && !paint.Tablature()) {
            const size_t slursBefore = openSlurs_.size();
            LayOutSlur(paint, item, headX, direction);
            // A slur over the note runs above a stem-down head: a turn or a
            // mordent keeps clear of its arc.
            const bool underSlur = !openSlurs_.empty() || openSlurs_.size() != slursBefore;
            THeadDrawing head;
            head.Drawn.Item = &item;
            head.X = headX;
            head.StaffY = paint.StaffY;
            head.ValueCode = item.ValueCode;
            TNoteHeadContext &context = head.Context;
            context.StaffKind = paint.ClefType;
            context.StemDirection = direction;
            context.Colour = colour;
            if (track.MapTyp != 0 && track.NoteMap) {
                context.NoteMap = track.NoteMap.get();
                context.MapValue = item.Source ? track.NoteMap->FindMapValue(item.Source->Data1) : nullptr;
            }
            context.AlternateScore = track.AlternateScoreFlag() != 0;
            context.HeadChars = setup_.RenderContext().Settings.HeadChars;
            context.Zoom = paint.Zoom;
            context.DisplacedHeads = displaced ? 1 : 0;
            context.Small = paint.Small;
            if (underSlur && !IsStemUp(direction))
                context.OrnamentRoom = 24;
            Add(head);
        }
        if (item.HasFlag(nfTiedFromPrevious) && item.Tick <= notes.BarStart &&
            (paint.FirstOnLine || paint.TieAfterJump))
            LayOutTieFromPrevious(paint, item, headX, direction);
        if (item.HasFlag(nfTiedToNext))
            LayOutTieToNext(paint, item, headX, direction, chord, flagged);
    }
}

// ---- Tablature numbers ----

void TNoteLayout::AddTabNumbers(TNotePaint &paint, int first, int last, int32_t x, uint8_t direction, bool stem,
                                bool flagged)
{
    TBarNotes &notes = *paint.Notes;
    const TPrintTrackObject &track = *paint.Track;
    const TPrintSectionData *section = paint.Section;
    static const std::string Arial = "Arial";
    const std::string *face = section && !section->TABFontName.empty() ? &section->TABFontName : &Arial;
    const int32_t size = std::max(1, TruncUnits((section && section->TABHigh > 0 ? section->TABHigh : 22) * paint.G));
    const uint8_t style = section ? section->TABStyle : 0;
    const int32_t strings = std::clamp<int32_t>(track.TabArray[0], 1, 8);
    const int32_t accidentalWidth = setup_.RenderContext().Layout.Widths[28];
    // One voice's stems stand below the tablature; of several voices the
    // stems up stand above it. (Below a note staff, whose notes show the
    // rhythm, the callers ask for no stems.)
    const bool automatic = (paint.VoiceCode >= 9 && paint.VoiceCode <= 11) || paint.VoiceCode >= 13;
    const bool below = automatic || !IsStemUp(direction);
    const int32_t tabY = paint.StaffY + (paint.MultiPart() ? paint.SecondOffset : 0);
    int32_t extreme = 0;
    uint8_t valueCode = NoValueCode;
    std::array<bool, 9> used{};
    for (int i = first; i <= last; ++i) {
        const TNoteItem &item = *notes.Item(i);
        if (IsRestItem(item) || item.HasFlag(nfNoHitTest))
            continue;
        int32_t string = strings, fret = -1;
        TabStringAndFret(track.TabArray, item, track.Transpose, string, fret);
        // Chord notes come from the highest down: a string taken by a higher
        // note passes the note on to the next lower string.
        while (fret >= 0 && used[size_t(string)] && string < strings) {
            ++string;
            fret = int32_t(item.Key) + track.Transpose - track.TabArray[size_t(string)];
        }
        used[size_t(string)] = true;
        valueCode = item.ValueCode;
        // A piece tied from before repeats no number.
        if (!item.HasFlag(nfTiedFromPrevious)) {
            Add(TTabFretDrawing{{&item, nullptr}, x, tabY, fret, string - 1, item.ValueCode, paint.G, face, size,
                                NoteColour(item, paint.Colour), style});
            const TTabExtent extent = TabFretExtent(fret, -1, paint.G, item, accidentalWidth);
            tabList_.AddRange(string, x - extent.Left, x + extent.Right);
        }
        // The chord's stem starts at its string nearest the stem side.
        if (extreme == 0 || (below ? string > extreme : string < extreme))
            extreme = string;
    }
    if (stem && extreme > 0 && valueCode != NoValueCode)
        Add(TTabStemDrawing{{notes.Item(first), nullptr}, x + RoundUnits(12 * paint.G), tabY, uint8_t(below ? 1 : 2),
                            extreme - 1, strings, valueCode, flagged, paint.G, paint.Colour});
}
