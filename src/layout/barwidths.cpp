// Bar widths: space needs of events, symbols and texts, entry widths, text
// fitting, placing, stretching and the justification of a line.
#include "layout/barspacing.h"

#include "foundation/errors.h"
#include "foundation/tickresolution.h"
#include "layout/spacingtables.h"
#include "platform/canvas/canvas.h"
#include "song/events/graficcounter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// Halves go to the even neighbour in the default rounding mode: 2.5 becomes 2 and 3.5 becomes 4.
int32_t Round(double v) { return int32_t(std::nearbyint(v)); }
int32_t Trunc(double v) { return int32_t(std::trunc(v)); }

// Callers add up in 64 bits and narrow the result here, so a width that leaves the 32-bit range
// raises ERangeError instead of wrapping.
int32_t Fit32(int64_t v)
{
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw ERangeError(ErrorText(14264, "Überlauf in der Taktbreite: %1", std::to_string(v)));
    return int32_t(v);
}

// The width and length tables of a bar's metrics, by note-value class.
class TTables {
public:
    // Holds only a reference, so an instance must not outlive the metrics; the methods below
    // create it as a local.
    explicit TTables(const TLayoutMetrics &metrics) : m_(metrics) {}
    int32_t W(int32_t index) const
    {
        if (index < 0 || index >= int32_t(m_.Widths.size()))
            throw ERangeError(ErrorText(14265, "Notenwertklasse außerhalb der Breitentabelle: %1", std::to_string(index)));
        return m_.Widths[size_t(index)];
    }
    int32_t L(int32_t index) const
    {
        if (index < 0 || index >= int32_t(m_.Lengths.size()))
            throw ERangeError(ErrorText(14266, "Notenwertklasse außerhalb der Längentabelle: %1", std::to_string(index)));
        return m_.Lengths[size_t(index)];
    }
    // The fixed widths in slots 26 to 30 share one table with the note classes. The table
    // therefore needs at least 31 entries, or these getters throw through W.
    int32_t DotUnit() const { return W(30); }
    int32_t AccWidth() const { return W(28); }
    int32_t SignWidth() const { return W(26); }
    int32_t FirstSignWidth() const { return W(27); }
    int32_t Gap() const { return W(29); }

private:
    const TLayoutMetrics &m_;
};

}  // namespace

// ---- Collecting ----

void TBarInfoObject::AddSpaceNeed(int32_t tick, int32_t noteClass, int32_t lastTickOffset, int32_t accidentals,
                                  int32_t signKind, int32_t extent, int32_t markFlag, int32_t trailingMark)
{
    const TTables tables(*Metrics);
    // 99 has to be mapped before the range check, which would reject it.
    if (noteClass == 99)
        noteClass = 8;
    if (noteClass < 0 || noteClass > 30)
        throw ERangeError(ErrorText(14267, "Notenwertklasse außerhalb der Tabelle: %1", std::to_string(noteClass)));
    int32_t ornament = 0, marks = 0;
    switch (signKind) {
    case 0: break;
    case 3: case 4: case 7: case 8: case 19: case 20: marks = 1; break;
    case 22: ornament = 3; break;
    case 23: ornament = 4; break;
    default: ornament = 2; break;
    }
    if (markFlag)
        ++marks;
    if (trailingMark == 2)
        ++marks;
    // The argument is the offset of the last tick, counted from 0, so an offset of 95 gives a
    // length of 96.
    const int32_t length = Fit32(int64_t(lastTickOffset) + 1);

    // The index serves twice: it finds an entry with the same tick, or else the place to insert
    // before. A result of -1 means that the new tick goes to the end.
    const int at = Entries.IndexAtOrAfter(tick);
    if (at >= 0 && Entries.Entry(at)->Tick == tick) {
        TSpaceObject &p = *Entries.Entry(at);
        // The higher class wins. X holds the class width for now; PlaceBar later overwrites it
        // with a position in non-proportional layout.
        if (p.NoteClass < noteClass) {
            p.NoteClass = uint8_t(noteClass);
            p.X = tables.W(noteClass);
        }
        // The shortest length wins, because the next event follows it soonest: 96 and then 48
        // leaves 48. A stored 0 counts as not yet set.
        if (p.Length == 0 || p.Length > length)
            p.Length = length;
        // Maxima, not sums: equal needs from several calls at one tick take the room only once.
        p.OrnamentKind = std::max(p.OrnamentKind, ornament);
        p.MarkCount = std::max(p.MarkCount, marks);
        p.Accidentals = uint8_t(std::max<int32_t>(p.Accidentals, accidentals));
        // The sign of extent selects the side. Zero leaves both sides as they are, and a later
        // non-zero value replaces the earlier one.
        if (extent < 0)
            p.LeftExtent = extent;
        else if (extent > 0)
            p.RightExtent = extent;
        return;
    }
    auto e = std::make_unique<TSpaceObject>();
    e->Tick = tick;
    e->X = tables.W(noteClass);
    e->Length = length;
    e->NoteClass = uint8_t(noteClass);
    e->Accidentals = uint8_t(accidentals);
    e->OrnamentKind = ornament;
    e->MarkCount = marks;
    if (extent < 0)
        e->LeftExtent = extent;
    else
        e->RightExtent = extent;
    if (at < 0) {
        Entries.Add(std::move(e));
        return;
    }
    // The new entry splits the span of its predecessor, which now ends at the new tick: with a
    // predecessor at 0 and a new tick of 48, its length becomes 48. When appending, the
    // predecessor keeps its length.
    if (at > 0)
        Entries.Entry(at - 1)->Length = Fit32(int64_t(tick) - Entries.Entry(at - 1)->Tick);
    Entries.Insert(at, std::move(e));
}

// A text of the same tick and kind only raises the stored width. New texts are appended without
// sorting, and FitTexts compares list neighbours, so calls must come in ascending tick order.
void TBarInfoObject::AddTextWidth(int32_t tick, int32_t width, char textKind)
{
    for (int i = 0; i < Texts.Count(); ++i) {
        TSpaceObject *t = Texts.Entry(i);
        if (t->Tick != tick)
            continue;
        if (t->TextKind() == textKind) {
            if (width > t->Width)
                t->Width = t->X = width;
            return;
        }
        break;
    }
    auto t = std::make_unique<TSpaceObject>();
    t->Tick = tick;
    t->Length = 1;
    t->X = width;
    t->Width = width;
    t->NoteClass = uint8_t(textKind);
    Texts.Add(std::move(t));
}

// Affects only an existing entry at exactly this tick that has no right extent yet.
// ComputeEntryWidths adds the extent to the width, so this call has to come first.
void TBarInfoObject::SetMinRightExtent(int32_t tick)
{
    for (int i = 0; i < Entries.Count(); ++i) {
        TSpaceObject *e = Entries.Entry(i);
        if (e->Tick == tick) {
            if (e->RightExtent == 0)
                e->RightExtent = 13;
            return;
        }
    }
}

// The shift does not change the width here; JustifyLine applies it when the bars get their final
// widths.
void TBarInfoObject::TakeBarShift(const TGraficCharCounter &symbol) { BarShift = symbol.GetXDelta(); }

void TBarInfoObject::ApplyBarSettings(TGraficCharCounter &symbol, bool firstBar, bool engineSwitch)
{
    symbol.CacheBarInfo();
    ShowClef = uint8_t(symbol.BarInfoPlacement(firstBar || engineSwitch));
    ShowTimeSignature = uint8_t(symbol.BarChangePlacement(firstBar));
    ShowKeySignature = uint8_t(symbol.TuneChangePlacement(firstBar || engineSwitch));
    ShowBarNumber = symbol.ShowBarNrIsTwo();
    NewStartNumber = symbol.TakesNewStartBarNr();
    HasShiftDelta = symbol.HasDeltaToNextBar();
    ShiftDelta = symbol.DeltaToNextBar();
    BarEndOpen = symbol.BarEndOpenIsTwo();
    // Half the delta becomes extra width, with halves rounded to even: 7 gives 4 and 5 gives 2.
    // Without a delta ExtraWidth keeps its value.
    if (HasShiftDelta)
        ExtraWidth = Round(ShiftDelta / 2.0);
    BarSettings = symbol.BarInfo;
}

void TBarInfoObject::AddClefChangeAtEnd()
{
    // The glyph, a little under 50 units wide, and a gap to the bar line.
    constexpr int32_t Room = 60;
    if (ClefChangeAtEnd)
        return;
    ClefChangeAtEnd = true;
    Trail += Room;
    // The saved value must grow too, because bars with HasCourtesy reload Trail from it in
    // WidenBar, NarrowBar and ResetBars and would otherwise lose the room.
    SavedTrail += Room;
}

void TBarInfoObject::AddSymbolSpace(const TGraficCharCounter &symbol)
{
    // The room a clef change takes before a bar's first note: its glyph
    // stands 45 units left of its place, a little under 50 wide.
    const int32_t clefChangeRoom = 50 + std::max(0, -symbol.GetXDelta());
    TSpaceObject *e = nullptr;
    int index = 0;
    // The symbol acts on an entry that already exists at its tick; without one it has no effect.
    // The notes must therefore be collected before the symbols.
    for (int i = 0; i < Entries.Count() && !e; ++i)
        if (Entries.Entry(i)->Tick == symbol.Tick) {
            e = Entries.Entry(i);
            index = i;
        }
    if (!e)
        return;
    switch (symbol.Char) {
    // XDelta gives only the direction, LengthT the amount. ComputeEntryWidths uses a negative
    // value only for the first entry, where it enlarges LeadExtra; a positive one widens the entry
    // itself.
    case 155: e->ExtraSpace = symbol.GetXDelta() < 0 ? -symbol.LengthT : symbol.LengthT; break;
    case 157:
    case 158:
        // Unlike the maximum used for the other symbols, this adds up: two such symbols at one
        // tick raise the kind by 4.
        e->OrnamentKind += 2;
        // Only the first entry has no predecessor to provide the room. The minimum keeps the
        // larger demand, as the value is negative: an XDelta of -10 asks for -60, which later adds
        // 60 to LeadExtra.
        if (index == 0)
            e->ExtraSpace = std::min(e->ExtraSpace, -clefChangeRoom);
        break;
    case 180:
    case 181:
    case 183: e->OrnamentKind = std::max(e->OrnamentKind, 1); break;
    default: break;
    }
}

void TBarInfoObject::ApplySpacingSymbol(TGraficCharCounter &symbol, bool firstBar, bool engineSwitch)
{
    switch (symbol.Char) {
    case 126: AddLeadSpace(); break;
    case 127:
    case 153: AddLargeTrailSpace(); break;
    case 130: AddSmallTrailSpace(); break;
    case 137: TakeBarShift(symbol); break;
    case 138: ApplyBarSettings(symbol, firstBar, engineSwitch); break;
    case 155: case 157: case 158: case 180: case 181: case 183: AddSymbolSpace(symbol); break;
    default: break;
    }
}

// ---- Entry widths ----

void TBarInfoObject::ComputeEntryWidths(int32_t staffType)
{
    const TTables tables(*Metrics);
    // Bars of MergeKind 2 and up take no width of their own; PlaceBar sets them to 0 and
    // JustifyLine copies their position from the head bar.
    if (MergeKind >= 2)
        return;
    // Carried from one entry to the next: where an entry does not set it anew, the value of the
    // previous round is used for the left extent.
    int32_t c = 0;
    for (int i = 0; i < Entries.Count(); ++i) {
        TSpaceObject &e = *Entries.Entry(i);
        TSpaceObject *p = i > 0 ? Entries.Entry(i - 1) : nullptr;
        if (p) {
            // The previous note class nominally lasts beyond this entry, so its width is divided
            // by the ratio of nominal length to real distance. A nominal length of 96, a distance
            // of 48 and a width of 40 give ratio 2 and width 20, but never less than the
            // accidentals need.
            if (int64_t(p->Tick) + tables.L(p->NoteClass) > e.Tick) {
                const int32_t g = std::max(e.Tick - p->Tick, 1);
                const int32_t r = std::max(Round(double(tables.L(p->NoteClass)) / g), 1);
                const int32_t w = std::max(Round(double(tables.W(p->NoteClass)) / r), e.Accidentals * tables.DotUnit());
                p->Width = w;
                c = w;
                e.Width = tables.W(e.NoteClass);
            } else {
                e.Width = tables.W(e.NoteClass);
                if (e.Accidentals)
                    p->Width += e.Accidentals * tables.AccWidth();
            }
            // The sign needs a minimum distance from the previous entry, so that width is raised
            // to the minimum rather than increased by it.
            if (e.OrnamentKind == 1) {
                p->Width = std::max(p->Width, tables.SignWidth());
                if (e.Accidentals)
                    p->Width = std::max(p->Width, tables.SignWidth() + tables.AccWidth());
            } else if (e.OrnamentKind >= 2) {
                // The demand grows in steps with the kind. With a sign width of 20 and an
                // accidental width of 10, kind 2 needs 30, kind 3 needs 35 and kind 4 or more
                // needs 45.
                int32_t v = tables.SignWidth() + tables.AccWidth();
                if (e.OrnamentKind > 2)
                    v += tables.AccWidth() / 2;
                if (e.OrnamentKind > 3)
                    v += tables.AccWidth();
                p->Width = std::max(p->Width, v);
                if (e.Accidentals)
                    p->Width = std::max(p->Width, v + tables.AccWidth());
            }
            if (e.ExtraSpace > 0)
                e.Width += e.ExtraSpace;
        } else {
            int32_t v = LeadExtra;
            if (e.Accidentals)
                v = e.Accidentals * tables.DotUnit();
            if (e.OrnamentKind > 0) {
                v += tables.FirstSignWidth() / 3;
                if (e.Accidentals)
                    v += tables.AccWidth() / 2;
                if (e.OrnamentKind > 2)
                    v += tables.AccWidth() / 2;
                if (e.OrnamentKind > 3)
                    v += tables.AccWidth();
            }
            // Accidentals replace the starting value of v, so the maximum is needed to keep a
            // larger LeadExtra that was set before.
            LeadExtra = std::max(LeadExtra, v);
            c = v;
            e.Width = tables.W(e.NoteClass);
            // ExtraSpace is negative here, so subtracting it enlarges the lead: -60 adds 60.
            if (e.ExtraSpace < 0)
                LeadExtra = Fit32(int64_t(LeadExtra) - e.ExtraSpace);
            else if (e.ExtraSpace > 0)
                e.Width += e.ExtraSpace;
        }
        if (e.MarkCount > 0)
            e.Width = std::max(e.Width, tables.SignWidth());
        // Staff type 12 gets a fixed three quarters of the dot unit; elsewhere the dot unit is the
        // lower limit.
        c = staffType == 12 ? Round(0.75 * tables.DotUnit()) : std::max(c, tables.DotUnit());
        // Behind another entry the extent only signals that c must be added to that entry's width.
        // At the bar's start its own size counts and goes to LeadExtra.
        if (e.LeftExtent != 0) {
            if (p)
                p->Width += c;
            else if (e.LeftExtent < 0)
                LeadExtra = Fit32(int64_t(LeadExtra) - e.LeftExtent);
        }
        // Added after the minimum for marks, so the extent comes on top of it.
        if (e.RightExtent != 0)
            e.Width = Fit32(int64_t(e.Width) + e.RightExtent);
    }
}

// ---- Texts ----

int32_t TBarInfoObject::ProvisionalX(int32_t tick) const
{
    int64_t x = Lead;
    int64_t pw = 0, pl = 0, pt = StartTick;
    for (int i = 0; i < Entries.Count(); ++i) {
        const TSpaceObject &e = *Entries.Entry(i);
        if (e.Tick < tick) {
            x += e.Width;
        } else if (e.Tick == tick) {
            return Fit32(x);
        } else if (pw > 0 && pt != e.Tick) {
            // x already includes the previous entry's width, so that is taken off before the share
            // is added. With Lead 10 and an entry of width 40 and length 96 at the bar's start,
            // tick offset 48 gives 50 - 40 + 20 = 30. Lengths up to 1 are unusable as divisor and
            // are replaced by a thirty-second.
            const int64_t d = pl > 1 ? pl : std::max<int32_t>(Metrics->Ticks.ThirtySecond, 1);
            return Fit32(x - pw + Round(double(pw) / double(d) * double(tick - pt)));
        }
        pw = e.Width;
        pl = e.Length;
        pt = e.Tick;
    }
    const int64_t barEnd = int64_t(StartTick) + Length;
    // A last entry exactly at the bar's end leaves no span to interpolate over, and the division
    // below would be by zero.
    if (pt == barEnd)
        return Fit32(x);
    // Behind the last entry its width is spread up to the bar's end: with the entry at 96, the end
    // at 192 and width 40, tick 144 lies 20 before the end.
    return Fit32(x - Round(double(barEnd - tick) * (double(pw) / double(barEnd - pt))));
}

// Cuts source at partX, measured like ProvisionalX. The spacer takes what lies to the right and
// the sum of the widths stays the same: a source at 100 of width 60, cut at 130, leaves 30 for
// each. The spacer goes directly behind source to keep the tick order.
void TBarInfoObject::SplitOff(TSpaceObject &source, std::unique_ptr<TSpaceObject> spacer, int32_t partX)
{
    source.X = ProvisionalX(source.Tick);
    spacer->Width = Fit32(int64_t(source.Width) - (int64_t(partX) - source.X));
    source.Width = Fit32(int64_t(source.Width) - spacer->Width);
    Entries.Insert(Entries.IndexOf(&source) + 1, std::move(spacer));
}

namespace {

std::unique_ptr<TSpaceObject> SpacerFrom(const TSpaceObject &text, int32_t length)
{
    auto s = std::make_unique<TSpaceObject>();
    s->NoteClass = TSpaceObject::SpacerClass;
    s->Tick = text.Tick;
    s->X = text.X;
    s->OrnamentKind = text.LeftPart();
    s->MarkCount = text.RightPart();
    s->Length = length;
    return s;
}

}  // namespace

// Compares neighbouring texts and, where they come closer than the gap, widens an entry between
// them. Entries that start under neither text are cut at the text first, so that the added room
// does not move the left text. The entry widths must already be computed.
void TBarInfoObject::FitTexts()
{
    const TTables tables(*Metrics);
    if (MergeKind >= 2 || Texts.Count() == 0)
        return;
    TSpaceObject &first = *Texts.Entry(0);
    // A first text ahead of the bar is rounded to the sixty-fourth grid. If a sixty-fourth is 24
    // ticks, tick 190 becomes 192. The lower limit of 1 avoids a division by zero.
    if (first.Tick < StartTick) {
        const int32_t s64 = std::max<int32_t>(Metrics->Ticks.SixtyFourth, 1);
        first.Tick = Fit32(int64_t(std::nearbyint(double(first.Tick) / s64)) * s64);
    }
    first.X = ProvisionalX(first.Tick);
    // The kind of the first text decides for the whole list how widths are split around the tick:
    // '2' is centred, '5' reserves half on the right, '3' the full width on the right.
    const char kind = first.TextKind();
    for (int i = 0; i < Texts.Count(); ++i) {
        TSpaceObject &t = *Texts.Entry(i);
        if (kind == '2')
            t.OrnamentKind = t.MarkCount = t.Width / 2;
        else if (kind == '5')
            t.MarkCount = t.Width / 2;
        else if (kind == '3')
            t.MarkCount = t.Width;
    }
    // The first text would reach beyond the bar's left edge. With X 10, a left part of 25 and a
    // gap of 5, Lead grows by 20; later ProvisionalX calls start from the new Lead.
    if (first.X < first.LeftPart()) {
        Lead = Fit32(int64_t(Lead) + first.LeftPart() - first.X + tables.Gap());
        first.X = first.LeftPart();
    }
    for (int i = 1; i < Texts.Count(); ++i) {
        TSpaceObject &N = *Texts.Entry(i);
        const TSpaceObject &P = *Texts.Entry(i - 1);
        // Has to be computed anew for each text, because the previous rounds may have widened or
        // split entries.
        N.X = ProvisionalX(N.Tick);
        // Free space between the right edge of P and the left edge of N, negative when they
        // overlap. P at 50 with right part 20 and N at 80 with left part 15 give -5; with a gap of
        // 6 the need is 11.
        const int64_t room = (int64_t(N.X) - N.LeftPart()) - (int64_t(P.X) + P.RightPart());
        if (room >= tables.Gap())
            continue;
        const int32_t need = Fit32(tables.Gap() - room);
        TSpaceObject *SP = Entries.FindAtOrBefore(P.Tick);
        TSpaceObject *SN = Entries.FindAtOrBefore(N.Tick);
        // Null stands for both texts lying under the same entry, which must then be cut between
        // them.
        if (SN == SP)
            SN = nullptr;
        // No entry starts at or before P, so there is nothing that could be widened.
        if (!SP)
            continue;
        if (!SN) {
            // P begins inside the entry. Cutting there first makes A the part to widen; widening
            // the whole entry would also move P.
            if (SP->Tick < P.Tick) {
                auto a = SpacerFrom(P, SP->Length - (P.Tick - SP->Tick));
                // The raw pointer is taken before the move, which empties the unique_ptr; the list
                // owns the spacer from then on.
                TSpaceObject *A = a.get();
                SP->Length = P.Tick - SP->Tick;
                SplitOff(*SP, std::move(a), P.X);
                SP = A;
            }
            // The added 1 leaves a length of 1 when N lies exactly at the end of the entry's span.
            auto b = SpacerFrom(N, SP->Length - (N.Tick - SP->Tick) + 1);
            TSpaceObject *B = b.get();
            SP->Length = N.Tick - SP->Tick;
            SplitOff(*SP, std::move(b), N.X);
            // The split took B's width off SP; SP keeps it and gains the need.
            SP->Width = Fit32(int64_t(SP->Width) + need);
            N.X = Fit32(int64_t(N.X) + need);
            B->X = N.X;
        } else if (SN->Tick < N.Tick) {
            // N lies inside a later entry than P. The cut at N separates the part in front of N,
            // which can take the need, from the rest behind it.
            auto c = SpacerFrom(N, SN->Length - (N.Tick - SN->Tick));
            TSpaceObject *C = c.get();
            SplitOff(*SN, std::move(c), N.X);
            if (P.Tick < SN->Tick)
                SN->Width = Fit32(int64_t(SN->Width) + need);
            else
                SP->Width = Fit32(int64_t(SP->Width) + need);
            N.X = Fit32(int64_t(N.X) + need);
            C->X = N.X;
        } else {
            // An entry starts exactly at N, so only the side of P may need a cut. Room added
            // behind P moves N and everything after it.
            if (SP->Tick < P.Tick) {
                auto d = SpacerFrom(P, 1);
                TSpaceObject *D = d.get();
                SplitOff(*SP, std::move(d), P.X);
                D->Width = Fit32(int64_t(D->Width) + need);
                D->X = P.X;
            } else {
                SP->Width = Fit32(int64_t(SP->Width) + need);
            }
            N.X = ProvisionalX(N.Tick);
        }
    }
    TSpaceObject &Z = *Texts.Entry(Texts.Count() - 1);
    Z.X = ProvisionalX(Z.Tick);
    // Both sides of the comparison leave out LeadExtra. With a total of 200, the last text at 180,
    // a right part of 30 and a dot unit of 5, Trail grows by 15, and the bar then ends one dot
    // unit behind the text.
    const int64_t total = int64_t(Lead) + Entries.WidthSum() + Trail;
    if (total < int64_t(Z.X) + Z.RightPart() + tables.DotUnit())
        Trail = Fit32(Trail + Z.RightPart() - (total - Z.X) + tables.DotUnit());
}

// ---- Placing ----

void TBarInfoObject::UpdateTotalWidth()
{
    TotalWidth = Fit32(int64_t(Lead) + LeadExtra + ContentWidth + Trail + ExtraWidth);
}

// The first entry's X is the anchor and stays; the others follow from the widths.
void TBarInfoObject::RecomputeEntryX()
{
    for (int i = 1; i < Entries.Count(); ++i) {
        const TSpaceObject *p = Entries.Entry(i - 1);
        Entries.Entry(i)->X = Fit32(int64_t(p->X) + p->Width);
    }
}

// Returns the bar's right edge, which is the x for the next bar. A merged bar returns x unchanged
// and so takes no room.
int32_t TBarInfoObject::PlaceBar(int32_t x, bool proportional)
{
    if (MergeKind >= 2) {
        ContentWidth = TotalWidth = Lead = LeadExtra = Trail = 0;
        X = x;
        return x;
    }
    X = Fit32(int64_t(x) + 1);
    // Entry positions count from the start of the content, not from the bar's edge. In
    // proportional layout positions and ContentWidth are taken as they stand.
    if (!proportional) {
        int64_t sum = 0;
        for (int i = 0; i < Entries.Count(); ++i) {
            Entries.Entry(i)->X = Fit32(sum);
            sum += Entries.Entry(i)->Width;
        }
        ContentWidth = Fit32(sum);
    }
    // Even a bar without entries gets 50 units of content, so a ContentWidth of 0 marks a merged
    // bar after this call.
    ContentWidth = std::max(ContentWidth, 50);
    UpdateTotalWidth();
    return Fit32(int64_t(X) + TotalWidth);
}

// Spreads amount, which may be negative, over the entries by their lengths. The total changes by
// exactly amount, since Trail takes the rounding rest: 10 over three equal entries gives 3 each
// and 1 to Trail.
int32_t TBarInfoObject::StretchBar(int32_t amount)
{
    if (MergeKind >= 2)
        return X;
    const int64_t s = Entries.LengthSum();
    if (Entries.Count() && s != 0) {
        int64_t d = 0;
        for (int i = 0; i < Entries.Count(); ++i) {
            TSpaceObject *e = Entries.Entry(i);
            const int32_t inc = Round(e->Length * (double(amount) / double(s)));
            e->Width = Fit32(int64_t(e->Width) + inc);
            d += inc;
        }
        RecomputeEntryX();
        ContentWidth = Fit32(ContentWidth + d);
        Trail = Fit32(Trail + (amount - d));
    } else {
        ContentWidth = Fit32(int64_t(ContentWidth) + amount);
    }
    UpdateTotalWidth();
    return Fit32(int64_t(X) + TotalWidth);
}

// factor is width per tick. A target other than 0 sets the exact final width through StretchBar; 0
// keeps what the factor gives. Unlike PlaceBar, X is taken without the added 1.
int32_t TBarInfoObject::WidenBar(int32_t x, int32_t target, double factor)
{
    X = x;
    if (MergeKind < 2) {
        int32_t leadGain = 0, trailGain = 0;
        const int64_t s = Entries.LengthSum();
        if (Entries.Count() && s != 0) {
            // One seventeenth of the gain goes to the lead: 192 ticks at factor 0.5 gain 96, of
            // which 5 go to the lead and 91 to the entries.
            int32_t gain = Trunc(double(s) * factor);
            leadGain = gain / 17;
            gain -= leadGain;
            const double f = double(gain) / double(s);
            int64_t a = 0;
            if (Entries.Count() >= 2) {
                for (int i = 0; i < Entries.Count(); ++i) {
                    TSpaceObject *e = Entries.Entry(i);
                    const int32_t inc = Round(e->Length * f);
                    e->Width = Fit32(int64_t(e->Width) + inc);
                    a += inc;
                }
                RecomputeEntryX();
            } else {
                a = gain;
            }
            ContentWidth = Fit32(ContentWidth + a);
            trailGain = a - gain > 0 ? int32_t(a - gain) : 0;
        } else {
            leadGain = trailGain = Trunc(double(Length) * factor / 2);
        }
        // Reloading drops earlier changes of the trail, so it has to come before the new gain is
        // added.
        if (HasCourtesy)
            Trail = SavedTrail;
        Trail = Fit32(int64_t(Trail) + trailGain);
        Lead = Fit32(int64_t(Lead) + leadGain);
        UpdateTotalWidth();
        if (target != 0)
            StretchBar(Fit32(int64_t(target) - TotalWidth));
    }
    return Fit32(int64_t(X) + TotalWidth);
}

// The counterpart of WidenBar, with factor again positive. What the lower limits keep from being
// cut is only made up for when a target is given.
int32_t TBarInfoObject::NarrowBar(int32_t x, int32_t target, double factor)
{
    X = x;
    if (MergeKind < 2) {
        const int64_t s = Entries.LengthSum();
        if (Entries.Count() && s != 0) {
            const int32_t cut = Trunc(double(s) * factor);
            if (Entries.Count() >= 2) {
                int64_t removed = 0;
                for (int i = 0; i < Entries.Count(); ++i) {
                    TSpaceObject *e = Entries.Entry(i);
                    const int32_t r = Round(double(e->Length) * cut / double(s));
                    // An entry that would fall below 2 is left whole, not cut to the limit: width
                    // 5 with a cut of 4 stays 5.
                    if (int64_t(e->Width) - r >= 2) {
                        e->Width -= r;
                        removed += r;
                    }
                }
                RecomputeEntryX();
                ContentWidth = Fit32(ContentWidth - removed);
            } else {
                TSpaceObject *e = Entries.Entry(0);
                e->Width = int64_t(e->Width) - cut >= 2 ? e->Width - cut : 1;
                ContentWidth = Fit32(int64_t(ContentWidth) - cut);
            }
        } else {
            // No entries to shrink: lead and trail give up what widening
            // would add, the lead not below 0.
            const int32_t cut = Trunc(double(Length) * factor / 2);
            // A lead that is already negative stays as it is: 10 less 24 gives 0, but -3 remains
            // -3.
            Lead = std::max(Lead - cut, std::min(Lead, 0));
            Trail = Fit32(int64_t(Trail) - cut);
        }
        if (HasCourtesy)
            Trail = SavedTrail;
        UpdateTotalWidth();
        if (target != 0)
            StretchBar(Fit32(int64_t(target) - TotalWidth));
    }
    return Fit32(int64_t(X) + TotalWidth);
}

// Right is built from the truncated Left and the truncated width, so it can differ by a pixel from
// the next bar's Left. At zoom 0.5 and page left 0, a bar at 3 of width 3 ends at 2, while a bar
// at 6 starts at 3.
void TBarInfoObject::SetPageRect(int32_t pageLeft, double zoom, int32_t bottom, int32_t top)
{
    Left = Fit32(int64_t(pageLeft) + Trunc(zoom * X));
    Top = top;
    Right = Fit32(int64_t(Left) + Trunc(zoom * TotalWidth));
    Bottom = bottom;
}

// ---- The line ----

int32_t TBarInfoColl::PlaceBars(int32_t x)
{
    return PlaceBars(x, Count());
}

int32_t TBarInfoColl::PlaceBars(int32_t x, int count)
{
    for (int i = 0; i < std::min(count, Count()); ++i)
        x = Bar(i)->PlaceBar(x, SpacingMode == 1);
    return x;
}

// Spreads the difference between the line's end and width over the bars by their ticks. PlaceBars
// must have run, since the end is read from X and TotalWidth of the last unmerged bar.
void TBarInfoColl::JustifyLine(int32_t width, int32_t pageLeft, double zoom, int32_t bottom, int32_t top)
{
    if (Count() == 0)
        return;
    int64_t total = 0;
    TBarInfoObject *closing = nullptr;
    for (int i = 0; i < Count(); ++i) {
        TBarInfoObject *b = Bar(i);
        if (b->MergeKind > 1)
            continue;
        int64_t ticks = b->Length;
        // Ticks ahead of the first entry do not count in the bar with Ordinal 1: a length of 384
        // whose first entry starts 288 ticks in counts as 96.
        if (b->Ordinal == 1 && b->Entries.Count())
            ticks -= int64_t(b->Entries.First()->Tick) - b->StartTick;
        total += ticks;
        closing = b;
    }
    bool widen = false;
    double factor = 0;
    if (closing) {
        const int64_t end = int64_t(closing->X) + closing->TotalWidth;
        widen = end < width;
        const int64_t diff = widen ? width - end : end - width;
        // Width per tick: a line ending at 900 with a target of 1000 and 400 ticks gives 0.25.
        factor = total > 0 ? double(diff) / double(total) : 0;
    }
    int32_t pos = 0, carry = 0;
    TBarInfoObject *head = nullptr;
    for (int i = 0; i < Count(); ++i) {
        TBarInfoObject *b = Bar(i);
        if (b->MergeKind <= 1) {
            if (b == closing) {
                // The last unmerged bar receives whatever is left of the width, so it absorbs the
                // rounding of the bars before it, and also a pending carry.
                const int32_t target = Fit32(int64_t(width) - pos);
                pos = widen ? b->WidenBar(pos, target, factor) : b->NarrowBar(pos, target, factor);
            } else {
                pos = widen ? b->WidenBar(pos, 0, factor) : b->NarrowBar(pos, 0, factor);
                // The bar takes back the shift of the one before it. A shift of 10 makes that bar
                // 10 wider and this one 10 narrower, so only the bar line between them moves.
                if (carry != 0)
                    pos = b->StretchBar(-carry);
                if (b->BarShift != 0)
                    pos = b->StretchBar(b->BarShift);
            }
            carry = b->BarShift;
        } else if (head) {
            // Must come after the head bar has its final values, which the line order ensures.
            b->X = head->X;
            b->ContentWidth = head->ContentWidth;
            b->Lead = head->Lead;
        }
        if (b->MergeKind == 0)
            head = nullptr;
        b->SetPageRect(pageLeft, zoom, bottom, top);
        if (b->MergeKind == 1)
            head = b;
    }
}

// Places a single bar behind its predecessor; delta tells how far its end has moved. For an index
// outside the line both outputs are 0.
int32_t TBarInfoColl::PlaceBarAt(int32_t index, int32_t pageLeft, int32_t &delta, int32_t &end, double zoom,
                                 int32_t bottom, int32_t top)
{
    delta = 0;
    end = 0;
    if (index < 1 || index > Count())
        return Count();
    // Adds the parts instead of reading TotalWidth, which is out of date once the predecessor's
    // Trail has been cut below.
    auto sumOf = [](const TBarInfoObject &b) {
        return Fit32(int64_t(b.X) + b.ContentWidth + b.Lead + b.LeadExtra + b.Trail + b.ExtraWidth);
    };
    int32_t prevEnd = 0;
    if (index >= 2) {
        TBarInfoObject &p = *Bar(index - 2);
        if (p.HasCourtesy)
            p.Trail -= p.CourtesyWidth;
        prevEnd = sumOf(p);
    }
    TBarInfoObject &b = *Bar(index - 1);
    // Must be read before PlaceBar overwrites the position and the widths.
    const int32_t oldEnd = sumOf(b);
    end = b.PlaceBar(prevEnd, SpacingMode == 1);
    if (b.ContentWidth != 0 || index == 1)
        delta = end - oldEnd;
    else
        b.X = prevEnd;
    b.SetPageRect(pageLeft, zoom, bottom, top);
    return index;
}

// Recomputes each bar from its entry widths and then fits it back to its former total, so the bars
// around it need not move.
void TBarInfoColl::RefitBars()
{
    for (int i = 0; i < Count(); ++i) {
        TBarInfoObject &b = *Bar(i);
        const int32_t old = b.TotalWidth;
        const int32_t x = b.X;
        b.PlaceBar(x, false);
        // PlaceBar has moved X by 1 in unmerged bars; without this the bar would wander with each
        // refit.
        b.X = x;
        const int32_t now = b.TotalWidth;
        const int64_t s = b.Entries.LengthSum();
        // Merged bars have nothing to fit, and a length sum of 0 would be the divisor below.
        if (b.MergeKind > 1 || now == old || s == 0)
            continue;
        const double factor = std::abs(double(now) - old) / double(s);
        if (now > old)
            b.NarrowBar(b.X, old, factor);
        else
            b.WidenBar(b.X, old, factor);
    }
}

// Empties the bars for a new round of collecting, which must start from the saved lead and not
// from one that FitTexts or justification has enlarged.
void TBarInfoColl::ResetBars()
{
    for (int i = 0; i < Count(); ++i) {
        TBarInfoObject &b = *Bar(i);
        b.Entries.ClearItems();
        b.Texts.ClearItems();
        b.Lead = b.SavedLead;
        b.Trail = b.HasCourtesy ? b.SavedTrail : -9;
    }
}

// Repeats the copying of JustifyLine without changing widths or page rectangles. Merged bars ahead
// of the first head bar stay as they are.
void TBarInfoColl::CopyMergedBarPositions()
{
    const TBarInfoObject *head = nullptr;
    for (int i = 0; i < Count(); ++i) {
        TBarInfoObject &b = *Bar(i);
        if (b.MergeKind >= 2 && head) {
            b.X = head->X;
            b.ContentWidth = head->ContentWidth;
            b.Lead = head->Lead;
        }
        if (b.MergeKind == 1)
            head = &b;
    }
}

// In pixels, and meaningful only after SetPageRect has run for the last bar; an empty line gives
// 0.
int32_t TBarInfoColl::LineRight() const { return Count() ? Bar(Count() - 1)->Right : 0; }

namespace {

constexpr uint32_t BarMarkColour = 0xFF0000;

// Draws a line at the left edge of each bar and one at the right edge of the last. sign reverses
// the offsets h and ov but not oa: with h 20, f 1 and Left 100, x is 120 or 80.
void DrawMarks(const TBarInfoColl &bars, TWOX_Canvas &canvas, int32_t h, double f, int32_t oa, int32_t ov, int sign)
{
    auto mark = [&](int32_t pageX, const TBarInfoObject &b) {
        const int32_t x = sign * h + Trunc(f * pageX);
        const int32_t y1 = sign * ov + Round(f * b.Bottom);
        const int32_t y2 = oa + sign * ov + Round(f * b.Top);
        canvas.DrawLine(x, y1, x, y2, BarMarkColour);
    };
    for (int i = 0; i < bars.Count(); ++i)
        mark(bars.Bar(i)->Left, *bars.Bar(i));
    if (bars.Count())
        mark(bars.Bar(bars.Count() - 1)->Right, *bars.Bar(bars.Count() - 1));
}

}  // namespace

void TBarInfoColl::DrawBarMarks(TWOX_Canvas &canvas, int32_t h, double f, int32_t oa, int32_t ov) const
{
    DrawMarks(*this, canvas, h, f, oa, ov, 1);
}

void TBarInfoColl::DrawBarMarksShifted(TWOX_Canvas &canvas, int32_t h, double f, int32_t oa, int32_t ov) const
{
    DrawMarks(*this, canvas, h, f, oa, ov, -1);
}
