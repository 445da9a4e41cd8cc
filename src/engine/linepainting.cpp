// The line painter of the score engine: one laid-out line, staff by staff
// and bar by bar, with its brackets, headers, bar elements, the notes of
// every voice and the slurs that stay open past the line.
#include "engine/painting.h"
#include "engine/scorebase.h"

#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/notemap.h"
#include "platform/canvas/canvas.h"
#include "render/clefkeys.h"
#include "render/scorefonts.h"
#include "render/scorelines.h"
#include "engine/pitchspelling.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/counters.h"
#include "song/events/midimsg.h"
#include "song/document/part.h"
#include "song/events/slurs.h"
#include "document/song.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/maps/timesigmap.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int32_t BrindoGrey = 0x999999;

// The lines of a tablature-like staff: its strings.
int32_t TablatureLines(const TPrintTrackObject &track)
{
    return std::clamp<int32_t>(track.TabArray[0], 1, 8);
}

// Vertical geometry of a staff on the line, pixels.
struct TStaffGeometry {
    int32_t AreaTop = 0;      // upper edge of the staff's area
    int32_t AreaBottom = 0;
    int32_t Top = 0;          // top line
    int32_t LowerTop = 0;     // top line of the lower staff of a grand staff
    int32_t Bottom = 0;       // bottom line
    int32_t BarTop = 0;       // bar lines, joined with the connected staves
    int32_t BarBottom = 0;
};

TStaffGeometry GeometryOf(const TPageLineTrackObject &staff, int32_t yOffset, double zoom, double g)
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
    return dynamic_cast<TBarNotes *>(bars[size_t(barIndex)].get());
}

}  // namespace

bool TScoreBase::PaintLineHeader(TWOX_Canvas &canvas, const TBarPaintCall &call)
{
    const TPageLineObject *line = CurrentLine;
    if (!line || !line->Bars || !call.Staff || !call.Bar || !call.Staff->PrintTrack)
        return false;
    const int staffIndex = line->StaffIndexOf(call.Staff);
    const int barIndex = line->Bars->IndexOf(call.Bar);
    if (staffIndex < 0 || barIndex < 0)
        return false;
    const double zoom = Zoom;
    const int32_t areaTop = call.StaffTop - TruncUnits(call.Staff->yFirst * zoom);
    TLineStartValues v = LineStartValuesOf(*line, staffIndex, barIndex, areaTop, call.BarTop, call.BarBottom,
                                           !call.Title.empty(), nullptr);
    v.StaffTop = call.StaffTop;
    v.Name = call.Title;
    v.NameIndent = call.TitleIndent;
    // The lower part of a two-part staff where the line painter put it.
    v.Offsets[1] = call.Staff->ySec - call.Staff->PrintTrack->ActiveOffsets[2];
    PaintLineStart(canvas, call.XOffset + TruncUnits(call.Bar->X * zoom), v);
    return true;
}

void TScoreBase::PaintBarElementsHook(TWOX_Canvas &canvas, const TBarPaintCall &call)
{
    PaintBarElements(canvas, call);
}

void TScoreBase::ScanOpenSlurs(TOpenSlurScan &scan, const TPrintTrackObject &track, int32_t tick)
{
    if (scan.Frontier > tick) {
        scan.Open.clear();
        scan.Frontier = INT32_MIN;
    }
    const TTrackHeader *header = Song ? Song->Track(track.TrackNr) : nullptr;
    if (header && header->Parts)
        for (int p = 0; p < header->Parts->Count(); ++p) {
            const TPart &part = *header->Parts->Part(p);
            if (!part.Notes)
                continue;
            const int64_t from = int64_t(scan.Frontier) - part.PartStart;
            int c = from <= 0 ? 0 : part.Notes->LowerBound(int32_t(std::min<int64_t>(from, INT32_MAX)));
            for (; c < part.Notes->Count(); ++c) {
                const TMidiCounter &counter = *part.Notes->Counter(c);
                const int32_t start = part.PartStart + counter.Tick;
                if (start >= tick)
                    break;
                for (int m = 0; m < counter.Msgs.Count(); ++m) {
                    const TMidiMsg &note = *counter.Msgs.Msg(m);
                    if (note.EffectiveStatus() != 0x90 || !note.Attributes)
                        continue;
                    const auto *bow =
                        dynamic_cast<const TBogenAttribut *>(note.Attributes->GetAttribut(ArrangementNr, true, akBogen));
                    if (!bow || bow->TickDelta <= 0 || !DrumNoteMapped(track, note.Data1))
                        continue;
                    const int32_t end = int32_t(std::min<int64_t>(int64_t(start) + bow->TickDelta, INT32_MAX));
                    scan.Open.push_back({start, end, bow, &note});
                }
            }
        }
    std::erase_if(scan.Open, [tick](const TSlurStart &slur) { return slur.End < tick; });
    scan.Frontier = tick;
}

void TScoreBase::CarrySlursIn(const TPageLineObject &previous, TPageLineTrackObject &staff, int32_t x, int32_t top,
                              int32_t lowerTop)
{
    // Found from the notes alone, so that painting from any line (a later
    // page) carries in what a run from the score's start carries.
    const TPageLineObject &line = *CurrentLine;
    TPrintTrackObject &track = *staff.PrintTrack;
    if (!previous.Bars || previous.Bars->Count() == 0)
        return;
    const TBarInfoObject &first = *line.Bars->Bar(0);
    const int32_t lineStart = first.StartTick;
    auto scan = std::find_if(slurScans_.begin(), slurScans_.end(),
                             [&](const TOpenSlurScan &s) { return s.Track == &track; });
    if (scan == slurScans_.end())
        scan = slurScans_.insert(slurScans_.end(), TOpenSlurScan{&track, INT32_MIN, {}});
    ScanOpenSlurs(*scan, track, lineStart);

    // After a jump only the slurs starting on the line before go on.
    const bool jump = previous.Bars->Bar(previous.Bars->Count() - 1)->BarNumber + 1 != first.BarNumber;
    auto shownBefore = [&](int32_t tick) {
        if (!jump)
            return true;
        for (int b = 0; b < previous.Bars->Count(); ++b)
            if (tick >= previous.Bars->Bar(b)->StartTick && tick < previous.Bars->Bar(b)->EndTick())
                return true;
        return false;
    };
    // Notes drawn on this line open their slurs here themselves.
    std::vector<const TMidiMsg *> drawnHere;
    for (int v = 1; v <= TPageLineTrackObject::Voices; ++v)
        for (const auto &bar : staff.BarNotes(v))
            for (int i = 0; i < bar->Count(); ++i)
                if (bar->NoteItem(i)->Source)
                    drawnHere.push_back(bar->NoteItem(i)->Source);
    std::sort(drawnHere.begin(), drawnHere.end());

    struct TCarried {
        const TSlurStart *Slur;
        int List;
    };
    std::vector<TCarried> carried;
    const std::vector<TVoiceList> lists = VoiceListsOf(track);
    for (const TSlurStart &slur : scan->Open) {
        if (!shownBefore(slur.Start) || std::binary_search(drawnHere.begin(), drawnHere.end(), slur.Note))
            continue;
        // One slur per voice list that shows the note, as each drawn piece opens its own.
        for (const TVoiceList &list : lists)
            if (VoiceMatches(slur.Note->GetVoice(ArrangementNr), list.Voice, list.Loose))
                carried.push_back({&slur, list.List});
    }
    // In the order a run from the start opens them.
    std::stable_sort(carried.begin(), carried.end(), [](const TCarried &a, const TCarried &b) {
        if (a.Slur->Start != b.Slur->Start)
            return a.Slur->Start < b.Slur->Start;
        return a.List != b.List ? a.List < b.List : a.Slur->Note->Data1 > b.Slur->Note->Data1;
    });

    const bool grand = track.KeyType == 1;
    const bool mapped = track.KeyType == 8 || track.KeyType == 11 || track.KeyType == 12;
    const int32_t songBar = TimeSignatures ? TimeSignatures->BarAtTick(lineStart) : first.BarNumber;
    for (const TCarried &carry : carried) {
        const TSlurStart &slur = *carry.Slur;
        const bool lower = grand && carry.List >= 5;
        const uint8_t clef = grand ? (lower ? 2 : 0) : track.KeyType;
        // Its start note lies on an earlier line: where the slur runs through
        // a whole line, it keeps the height and side that note has alone.
        const uint8_t key = slur.Note->Data1;
        const int32_t written = mapped ? key : std::clamp(int32_t(key) + track.AbsTrans, 0, 127);
        const TNotenAttribut *look = slur.Note->Attributes->GetNotenAttribut(ArrangementNr);
        const int32_t step =
            mapped ? written : SpellPitch(written, StaffKeyAtBar(track, songBar), look && look->Sign != 0).Position;
        // The first voice of a staff turns its stems by position (alone on
        // its staff, as it mostly is); the others keep their fixed side.
        const int inStaff = (carry.List - 1) % 4;
        const int voiceCode = (track.Voices && inStaff != 0 ? inStaff : 9) + (lower ? 4 : 0);
        const uint8_t direction = PaintStemDirection(step, step, clef, carry.List >= 5 ? 4 : 0, voiceCode,
                                                     look && look->ChgDir);
        auto open = TRuntimeBogen::CreateFromBogen(*slur.Bow);
        open->SetStart(paintLineId_ - 1, step, direction, slur.End, slur.Start, lower ? lowerTop : top, x);
        open->StartTick2 = slur.Start;
        staff.LineSlurs.AddBogen(std::move(open));
    }
}

void TScoreBase::PaintLine(TWOX_Canvas &canvas, int32_t xOffset, int32_t yOffset, int32_t clipRight,
                           bool firstLineOfPage, bool printing, bool exporting, TPageLineObject &line,
                           const TLineInfoObject *lineInfo, const TPageLineObject *previousLine)
{
    (void)lineInfo;   // the staves carry the line info's offsets since the line was arranged
    if (!line.Bars || line.Bars->Count() == 0)
        return;
    TPaintScope scope(*this, canvas);
    NoteOffsetX = xOffset;
    CurrentLine = &line;
    canvas.SetROP2(r2CopyPen);
    paintLineId_ = line.FirstBar;
    // The scan for open slurs goes on from the line painted just before;
    // any other start (a new run, a reset) scans the song afresh.
    if (!previousLine || previousLine != slurScanLine_ || Song != slurScanSong_ ||
        ArrangementNr != slurScanArrangement_)
        slurScans_.clear();
    slurScanLine_ = &line;
    slurScanSong_ = Song;
    slurScanArrangement_ = ArrangementNr;
    const TPrintSectionData *section = Score ? Score->PrintSection.get() : nullptr;
    const int32_t remembered = Colors[1];
    const TBarInfoColl &bars = *line.Bars;
    const int shownStaves = [&] {
        int count = 0;
        for (int m = 0; m < line.StaffCount(); ++m)
            count += line.Staff(m)->Visible && line.Staff(m)->PrintTrack;
        return count;
    }();

    for (int m = 0; m < line.StaffCount(); ++m) {
        TPageLineTrackObject &staff = *line.Staff(m);
        if (!staff.Visible || !staff.PrintTrack)
            continue;
        TPrintTrackObject &track = *staff.PrintTrack;
        const double g = track.SmallNote ? 0.7 * Zoom : Zoom;
        const int32_t colour = track.IsBrindoTrack() ? BrindoGrey : remembered;
        Colors[0] = Colors[1] = Colors[2] = colour;
        CurrentStaff = m;
        const TStaffGeometry geometry = GeometryOf(staff, yOffset, Zoom, g);
        PaintBracket(canvas, track, geometry.BarTop, geometry.BarBottom, xOffset, shownStaves);

        const bool openStart = section && section->StartOpen && shownStaves == 1 &&
                               !(track.KeyType == 1 || track.KeyType == 9 || track.KeyType == 10 || track.KeyType == 15);
        if (!openStart)
            DrawBarLine(canvas, xOffset - RoundUnits(2 * Zoom), geometry.BarTop - RoundUnits(Zoom),
                        geometry.BarBottom + RoundUnits(Zoom), uint32_t(Colors[2]),
                        RoundUnits(PaintStyle().LineWidths.Thin * Zoom));

        int lastPainted = -1;
        bool numberShown = false;
        for (int b = 0; b < bars.Count(); ++b) {
            TBarInfoObject &bar = *bars.Bar(b);
            if (TruncUnits(bar.X * Zoom) > clipRight)
                break;
            if (bar.Ordinal < FirstPaintBar)
                continue;
            CurrentBar = &bar;
            const bool first = b == 0;
            const bool last = b == bars.Count() - 1;
            BarPosition = first ? bpFirst : last ? bpLast : bpMiddle;
            if (first) {
                staff.LineSlurs.ClearItems();
                if (previousLine)
                    CarrySlursIn(*previousLine, staff,
                                 xOffset + TruncUnits((int64_t(bar.X) + std::max(bar.Lead - 50, 0)) * Zoom),
                                 geometry.Top, geometry.LowerTop);
                CarryBellowsIn(previousLine, staff);
            }
            uint16_t style = 1028;
            int32_t barStart = 0;
            if (TimeSignatures)
                TimeSignatures->BarInfo(bar.BarNumber, style, barStart);
            TimeSignature = style;
            TBarPaintCall call;
            call.Staff = &staff;
            call.Bar = &bar;
            call.XOffset = xOffset;
            call.StaffTop = geometry.Top;
            call.StaffBottom = geometry.Bottom;
            call.BarTop = geometry.BarTop;
            call.BarBottom = geometry.BarBottom;
            call.Position = BarPosition;
            call.Printing = printing;
            call.Exporting = exporting;
            call.Number = ViewMode == vmBandSheet || ViewMode == vmLineEditor ? bar.BarNumber : bar.Ordinal;
            numberShown = BarNumberShown(section ? section->NumTyp : 0, b, numberShown);
            call.NumberShown = numberShown;
            call.PartName = PartNameAt(track, bar);
            if (first && ViewMode != vmLineEditor && section) {
                if (bar.Ordinal == 1) {
                    if (section->TAllways || section->TFirstPage) {
                        call.Title = track.TrackTitle;
                        call.TitleIndent = section->xFirstS;
                    }
                } else if (section->TAllways || (firstLineOfPage && section->TNextPage)) {
                    call.Title = track.ShortTitle;
                    call.TitleIndent = section->xNextPageS;
                }
            }
            if ((bar.ShowClef || bar.ShowKeySignature || bar.ShowTimeSignature || first) && ViewMode != vmStrip)
                PaintLineHeader(canvas, call);
            PaintBarElementsHook(canvas, call);
            if (TabList)
                TabList->ClearItems();
            PaintBarVoices(canvas, staff, b, geometry.Top, geometry.LowerTop, xOffset);
            if (track.KeyType == 9 || track.KeyType == 10 || track.KeyType == 11 || track.KeyType == 15)
                PaintTabLines(canvas, track, geometry.LowerTop, xOffset + TruncUnits(bar.X * Zoom),
                              xOffset + TruncUnits((int64_t(bar.X) + bar.TotalWidth) * Zoom));
            lastPainted = b;
        }
        // What stays open past the line's end continues on the next line;
        // at the end of the score it is closed here.
        staff.PendingSlurs.ClearItems();
        const int32_t lineEnd = bars.Bar(bars.Count() - 1)->EndTick();
        for (int i = 0; i < staff.LineSlurs.Count(); ++i)
            if (staff.LineSlurs.Bow(i)->TickEnd >= lineEnd)
                staff.PendingSlurs.AddBogen(TRuntimeBogen::CreateCopy(*staff.LineSlurs.Bow(i)));
        if (lastPainted >= 0 && staff.LineSlurs.Count() > 0 && track.KeyType != 8 && track.KeyType != 11) {
            const TBarInfoObject &bar = *bars.Bar(lastPainted);
            paintUpperTop_ = geometry.Top;
            PaintOpenSlurs(canvas, staff, xOffset + TruncUnits((int64_t(bar.X) + bar.TotalWidth) * Zoom),
                           bar.EndTick());
        }
    }
    Colors[0] = Colors[1] = Colors[2] = remembered;
    paintNextNotes_ = nullptr;
    paintNextBar_ = nullptr;
    CurrentLine = nullptr;
}

void TScoreBase::PaintTabLines(TWOX_Canvas &canvas, const TPrintTrackObject &track, int32_t top, int32_t left,
                               int32_t right)
{
    const uint32_t colour = uint32_t(Colors[2]);
    const int32_t width = std::max(1, RoundUnits(PaintStyle().LineWidths.Ledger * Zoom));
    const double g = track.SmallNote ? 0.7 * Zoom : Zoom;
    for (int32_t i = 0; i < TablatureLines(track); ++i) {
        const int32_t y = top + RoundUnits(i * 25 * g);
        // The ranges of the line's numbers, left to right.
        std::vector<std::pair<int32_t, int32_t>> gaps;
        for (int k = 0; TabList && k < TabList->Count(); ++k)
            if (TabList->TabItem(k)->Key == i + 1)
                gaps.emplace_back(TabList->TabItem(k)->Lower, TabList->TabItem(k)->Upper);
        std::sort(gaps.begin(), gaps.end());
        int32_t x = left;
        for (const auto &[lower, upper] : gaps) {
            if (lower > x)
                canvas.DrawLineWidth(x, y, std::min(lower, right - 1), y, colour, width);
            x = std::max(x, upper);
        }
        if (x < right - 1)
            canvas.DrawLineWidth(x, y, right - 1, y, colour, width);
    }
}

bool TScoreBase::BarNumberShown(uint8_t numTyp, int barIndex, bool previous)
{
    switch (numTyp) {
    case 0: return false;
    case 1: return true;
    case 2: return barIndex == 0;
    case 3: return barIndex % 4 == 0;
    default: return previous;   // any other value keeps the previous bar's choice
    }
}

void TScoreBase::PaintBracket(TWOX_Canvas &canvas, const TPrintTrackObject &track, int32_t top, int32_t bottom,
                              int32_t xOffset, int shownStaves)
{
    if ((ViewMode != vmPageEditor && ViewMode != vmLineEditor) || shownStaves < 2 || !(track.FromLast || track.ToNext))
        return;
    const TPrintSectionData *section = Score ? Score->PrintSection.get() : nullptr;
    const uint32_t colour = uint32_t(Colors[1]);
    canvas.SetFontSetting(PaintStyle().Fonts.Main);
    canvas.SetFontColor(colour);
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taBaseline);
    auto z = [&](double v) { return RoundUnits(v * Zoom); };
    int32_t barTop = top, barBottom = bottom;
    if (section && section->EndRound && !track.FromLast) {
        canvas.TextOut(xOffset - z(17), top - z(2), "!");
        barTop = top - z(6);
    }
    if (section && section->EndRound && !track.ToNext) {
        canvas.TextOut(xOffset - z(17), bottom + z(20), "\"");
        barBottom = bottom + z(8);
    }
    canvas.SetPen(1, psSolid, colour);
    canvas.SetBrush(bsSolid, colour);
    canvas.Rectangle(xOffset - z(16), barTop, xOffset - z(8), barBottom);
    canvas.SetBrushStyle(bsClear);
}

void TScoreBase::PaintBarVoices(TWOX_Canvas &canvas, TPageLineTrackObject &staff, int barIndex, int32_t top,
                                int32_t lowerTop, int32_t xOffset)
{
    TPrintTrackObject &track = *staff.PrintTrack;
    if (track.ShowNoteSymb == 1)
        return;
    const TBarInfoColl &bars = *CurrentLine->Bars;
    TBarInfoObject &bar = *bars.Bar(barIndex);
    TBarInfoObject *next = barIndex + 1 < bars.Count() ? bars.Bar(barIndex + 1) : nullptr;
    const TBarInfoObject *previous = barIndex > 0 ? bars.Bar(barIndex - 1) : nullptr;
    paintNextBar_ = next;
    paintFirstOnLine_ = barIndex == 0;
    // A tie leaving the last bar before a jump closes at its bar line; one
    // arriving after a jump starts at the bar's left edge.
    paintTieBeforeJump_ = next && next->BarNumber != bar.BarNumber + 1;
    paintTieAfterJump_ = previous && previous->BarNumber != bar.BarNumber - 1;
    const bool grand = track.KeyType == 1;
    const int lastVoice = grand ? 8 : 4;
    for (int v = 1; v <= lastVoice; ++v) {
        TBarNotes *notes = VoiceBarAt(staff, v, barIndex);
        if (!notes || notes->Count() == 0)
            continue;
        const int inStaff = (v - 1) % 4;   // 0..3 on its own staff
        int code = 9;
        if (track.Voices) {
            TBarNotes *partner = inStaff < 3 ? VoiceBarAt(staff, v + 1, barIndex) : nullptr;
            const bool partnerEmpty = inStaff == 3 || !partner || !HoldsNotes(*partner);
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
        CurrentBarNotes = notes;
        paintNextNotes_ = VoiceBarAt(staff, v, barIndex + 1);
        const uint8_t clef = grand ? (lower ? 2 : 0) : track.KeyType;
        const bool multiPart = track.KeyType == 9 || track.KeyType == 10 || track.KeyType == 15;
        PaintNotes(canvas, xOffset + TruncUnits(bar.X * Zoom), lower ? lowerTop : top, bar.StartTick, bar.EndTick(),
                   clef, multiPart ? lowerTop - top : 0, 0, code, staff);
    }
}
