// Bar widths: space needs, entry widths, text fitting, placing and the
// justification of a line; two justified lines compared with golden dumps.
#include "foundation/errors.h"
#include "foundation/tickresolution.h"
#include "layout/barspacing.h"
#include "layout/layoutdump.h"
#include "layout/spacingtables.h"
#include "platform/canvas/recordingcanvas.h"
#include "song/events/graficcounter.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int32_t Q = 96;
// Packed as AddBar expects: numerator in the low byte, denominator in the high byte.
constexpr uint16_t FourFour = 4 | (4 << 8);
constexpr uint16_t ThreeFour = 3 | (4 << 8);

// Standard widths: quarter 64, eighth 51, sixteenth 43, dot unit 19,
// accidental 24, sign 70, first sign 114, text gap 2.
class BarWidths : public ::testing::Test {
protected:
    // Bar number and neighbours follow from the ordinal, and lead 38 and trail -9 are the margins
    // that the expected widths below build on.
    TBarInfoObject &NewBar(int32_t startTick = 0, uint16_t signature = FourFour, int32_t ordinal = 2)
    {
        return *bars.AddBar(ordinal, ordinal, ordinal + 1, ordinal - 1, false, signature, false, false, startTick,
                            38, -9, false, 0, 0);
    }
    // A plain event: note class, length, accidentals.
    static void Event(TBarInfoObject &b, int32_t tick, int32_t cls, int32_t length, int32_t acc = 0)
    {
        // AddSpaceNeed takes the length less one tick, and the entry stores the full length again:
        // Q - 1 comes back as Q.
        b.AddSpaceNeed(tick, cls, length - 1, acc, 0, 0, 0, 0);
    }

    TBarInfoColl bars;
};

}  // namespace

// Events at one tick share an entry that keeps the most demanding value of each kind: the larger
// accidental count of 1, 2 and 0, the leftmost extent -5 and the rightmost 7. The order of the
// calls must not matter for the note class, so a longer value comes last.
TEST_F(BarWidths, TwoEventsAtOneTickMerge)
{
    TBarInfoObject &b = NewBar();
    b.AddSpaceNeed(0, 8, Q - 1, 1, 0, -5, 0, 0);
    b.AddSpaceNeed(0, 13, Q / 2 - 1, 2, 22, 7, 1, 2);
    b.AddSpaceNeed(0, 99, 2 * Q - 1, 0, 3, 0, 0, 0);
    ASSERT_EQ(b.Entries.Count(), 1);
    const TSpaceObject &e = *b.Entries.Entry(0);
    EXPECT_EQ(e.NoteClass, 13) << "the shorter value decides";
    // Before any widths are computed, X holds the standard width of the deciding eighth.
    EXPECT_EQ(e.X, 51);
    EXPECT_EQ(e.Length, Q / 2);
    EXPECT_EQ(e.Accidentals, 2);
    EXPECT_EQ(e.OrnamentKind, 3);
    EXPECT_EQ(e.MarkCount, 2) << "mark flag and trailing mark of kind 2";
    EXPECT_EQ(e.LeftExtent, -5);
    EXPECT_EQ(e.RightExtent, 7);
}

// In these cases signs 3, 8 and 20 count as marks, 22 and 23 become ornament kinds 3 and 4, the
// other nonzero signs become kind 2, and 0 gives nothing.
TEST_F(BarWidths, SignKindsGiveMarksOrOrnaments)
{
    const struct {
        int32_t sign, ornament, marks;
    } cases[] = {{0, 0, 0}, {3, 0, 1}, {8, 0, 1}, {20, 0, 1}, {22, 3, 0}, {23, 4, 0}, {1, 2, 0}, {40, 2, 0}};
    for (const auto &c : cases) {
        TBarInfoObject &b = NewBar();
        b.AddSpaceNeed(0, 8, Q - 1, 0, c.sign, 0, 0, 0);
        EXPECT_EQ(b.Entries.Entry(0)->OrnamentKind, c.ornament) << c.sign;
        EXPECT_EQ(b.Entries.Entry(0)->MarkCount, c.marks) << c.sign;
    }
}

TEST_F(BarWidths, InsertedEventsSetThePrecedingLength)
{
    TBarInfoObject &b = NewBar();
    Event(b, 0, 4, 2 * Q);
    // The half ends at 2Q and the new event starts at 3Q. An appended event does not stretch the
    // length before it over that gap.
    Event(b, 3 * Q, 8, Q);   // appended: the half keeps its length
    EXPECT_EQ(b.Entries.Entry(0)->Length, 2 * Q);
    Event(b, Q, 8, Q);       // inserted between: the half's length becomes the distance
    ASSERT_EQ(b.Entries.Count(), 3);
    EXPECT_EQ(b.Entries.Entry(0)->Length, Q);
    EXPECT_EQ(b.Entries.Entry(1)->Tick, Q);
    EXPECT_EQ(b.Entries.Entry(2)->Length, Q);
    // A note class outside the known range is refused with an error, even at a tick that already
    // has an entry.
    EXPECT_THROW(b.AddSpaceNeed(0, 31, 0, 0, 0, 0, 0, 0), ERangeError);
}

// Each row places two events and gives the widths of both and the extra lead. An accidental before
// the second event widens the first by 24, so two give 64 + 48. An eighth cut short after half its
// length gets half of 51, rounded to 26. The first entry has no neighbour to widen, so its needs
// go to LeadExtra: 19 + 38 + 12 = 69 with an accidental and a sign.
TEST_F(BarWidths, EntryWidthsTable)
{
    const struct {
        const char *name;
        int32_t staffType;
        // first event, second event (tick, class, accidentals, ornament sign kind, extent)
        int32_t t1, c1, a1, s1, x1, t2, c2, a2, s2, x2;
        int32_t w1, w2, leadExtra;
    } cases[] = {
        {"quarter, quarter", 0, 0, 8, 0, 0, 0, 96, 8, 0, 0, 0, 64, 64, 0},
        {"quarter, then accidentals widen it", 0, 0, 8, 0, 0, 0, 96, 8, 2, 0, 0, 64 + 48, 64, 0},
        {"eighth cut by a sixteenth", 0, 0, 13, 0, 0, 0, 24, 19, 0, 0, 0, 26, 43, 0},
        {"cut eighth keeps accidental room", 0, 0, 13, 0, 0, 0, 24, 19, 2, 0, 0, 38, 43, 0},
        {"ornament 2 before the second", 0, 0, 13, 0, 0, 0, 48, 13, 0, 1, 0, 94, 51, 0},
        {"ornament 3 with accidental", 0, 0, 13, 0, 0, 0, 48, 13, 1, 22, 0, 130, 51, 0},
        {"ornament 4", 0, 0, 13, 0, 0, 0, 48, 13, 0, 23, 0, 130, 51, 0},
        {"mark widens to the sign", 0, 0, 19, 0, 3, 0, 24, 19, 0, 0, 0, 70, 43, 0},
        {"left extent adds the dot unit", 0, 0, 8, 0, 0, 0, 96, 8, 0, 0, -10, 83, 64, 0},
        {"left extent on accordion tablature", 12, 0, 8, 0, 0, 0, 96, 8, 0, 0, -10, 78, 64, 0},
        {"right extent", 0, 0, 8, 0, 0, 12, 96, 8, 0, 0, 0, 76, 64, 0},
        {"first entry accidentals and sign", 0, 0, 8, 1, 1, 0, 96, 8, 0, 0, 0, 64, 64, 19 + 38 + 12},
        {"first entry left extent", 0, 0, 8, 0, 0, -30, 96, 8, 0, 0, 0, 64, 64, 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TBarInfoObject &b = NewBar();
        // The lengths come from the table of the note class, so an event may overlap the next one;
        // this is how the cut eighths arise.
        const int32_t len1 = b.Metrics->Lengths[size_t(c.c1)], len2 = b.Metrics->Lengths[size_t(c.c2)];
        b.AddSpaceNeed(c.t1, c.c1, len1 - 1, c.a1, c.s1, c.x1, 0, 0);
        b.AddSpaceNeed(c.t2, c.c2, len2 - 1, c.a2, c.s2, c.x2, 0, 0);
        // Cleared first because the computation only raises this value, as the next test shows.
        b.LeadExtra = 0;
        b.ComputeEntryWidths(c.staffType);
        EXPECT_EQ(b.Entries.Entry(0)->Width, c.w1);
        EXPECT_EQ(b.Entries.Entry(1)->Width, c.w2);
        EXPECT_EQ(b.LeadExtra, c.leadExtra);
    }
}

TEST_F(BarWidths, TheFirstEntryNeverLowersLeadExtra)
{
    TBarInfoObject &b = NewBar();
    // The same event needs 69 in the table above, less than the 100 already set, perhaps by
    // another staff.
    b.AddSpaceNeed(0, 8, Q - 1, 1, 1, 0, 0, 0);
    b.LeadExtra = 100;
    b.ComputeEntryWidths(0);
    EXPECT_EQ(b.LeadExtra, 100);
}

TEST_F(BarWidths, SymbolsChangeLeadTrailShiftAndEntries)
{
    TBarInfoObject &b = NewBar();
    Event(b, 0, 8, Q);
    Event(b, Q, 8, Q);
    // Each symbol acts on the bar or on the entry at its tick. Code 137 puts its xDelta of 45 into
    // BarShift. Code 155 takes its size from lengthT and its direction from xDelta, so 30 with -1
    // takes 30 units from the entry at Q.
    const struct {
        int32_t tick;
        uint8_t code;
        int32_t lengthT, xDelta;
    } symbols[] = {{0, 126, 0, 0},  {0, 127, 0, 0}, {0, 153, 0, 0}, {0, 130, 0, 0},  {0, 137, 0, 45}, {Q, 155, 30, -1},
                   {0, 157, 0, 0},  {0, 158, 0, 0}, {Q, 181, 0, 0}, {50, 180, 0, 0}, {0, 12, 0, 0}};
    for (const auto &s : symbols) {
        TGraficCharCounter symbol(s.tick, 0, 0, s.code, s.lengthT, s.xDelta, 0);
        b.ApplySpacingSymbol(symbol, false, false);
    }
    EXPECT_EQ(b.Lead, 38 + 33);
    // The trail adds up over the symbols, so several of them at one bar widen it together: -9 + 50
    // = 41.
    EXPECT_EQ(b.Trail, -9 + 20 + 20 + 10);
    EXPECT_EQ(b.BarShift, 45);
    EXPECT_EQ(b.Entries.Entry(1)->ExtraSpace, -30);
    EXPECT_EQ(b.Entries.Entry(0)->OrnamentKind, 4);
    EXPECT_EQ(b.Entries.Entry(1)->OrnamentKind, 1);
}

TEST_F(BarWidths, BarSettingsWithoutAttributeTakeTheDefaults)
{
    TBarInfoObject &b = NewBar();
    // No attribute is attached to the symbol, so BarSettings stays null and readers have to rely
    // on the single flags.
    TGraficCharCounter settings(0, 0, 0, 138, 0, 0, 0);
    b.ApplySpacingSymbol(settings, true, false);
    EXPECT_EQ(b.ShowClef, 1);
    EXPECT_EQ(b.ShowTimeSignature, 1);
    EXPECT_EQ(b.ShowKeySignature, 1);
    EXPECT_EQ(b.HasShiftDelta, 0);
    EXPECT_EQ(b.ShiftDelta, 0);
    EXPECT_EQ(b.BarSettings, nullptr);
}

TEST_F(BarWidths, FittingATextInsideALongNoteSplitsItsEntry)
{
    TBarInfoObject &b = NewBar();
    Event(b, 0, 1, 4 * Q);   // a whole, 144 wide
    b.ComputeEntryWidths(0);
    b.AddTextWidth(0, 100, '3');
    b.AddTextWidth(2 * Q, 100, '3');
    // A tick holds one text of a kind, and the wider one stays, so the count below is 2.
    b.AddTextWidth(2 * Q, 90, '3');   // narrower text of the same kind: kept
    ASSERT_EQ(b.Texts.Count(), 2);
    b.FitTexts();
    ASSERT_EQ(b.Entries.Count(), 2);
    // The second text starts inside the whole note, where no entry exists, so the whole is split
    // at 2Q into two halves of 72. The first text needs 100 plus the gap of 2, which is 30 more
    // than 72.
    const TSpaceObject &whole = *b.Entries.Entry(0), &spacer = *b.Entries.Entry(1);
    EXPECT_EQ(whole.Length, 2 * Q);
    EXPECT_EQ(whole.Width, 102);   // 144 - 72 + the need of 30
    EXPECT_EQ(spacer.NoteClass, TSpaceObject::SpacerClass);
    EXPECT_EQ(spacer.Tick, 2 * Q);
    // The spacer covers the rest of the note and one tick more: 4Q - 2Q + 1.
    EXPECT_EQ(spacer.Length, 2 * Q + 1);
    EXPECT_EQ(spacer.Width, 72);
    // Positions count from the bar start with the lead included: 38 + 102.
    EXPECT_EQ(spacer.X, 140);
    EXPECT_EQ(b.Texts.Entry(1)->X, 140);
    EXPECT_EQ(b.Trail, 47) << "the last text reaches past the bar: the trail makes room";
}

TEST_F(BarWidths, FittedLyricsKeepTheGapAndTheFirstPushesTheLead)
{
    TBarInfoObject &b = NewBar();
    for (int i = 0; i < 4; ++i)
        Event(b, i * Q / 2, 13, Q / 2);
    b.ComputeEntryWidths(0);
    for (int i = 0; i < 4; ++i)
        b.AddTextWidth(i * Q / 2, 120, '2');
    b.FitTexts();
    // A lyric is centred on its note, so half of its 120 units lies to the left. The lead grows
    // until this half and the gap of 2 fit, to 62.
    EXPECT_EQ(b.Lead, 38 + 60 - 38 + 2);
    for (int i = 1; i < b.Texts.Count(); ++i) {
        const TSpaceObject &p = *b.Texts.Entry(i - 1), &n = *b.Texts.Entry(i);
        EXPECT_GE((n.X - n.LeftPart()) - (p.X + p.RightPart()), 2) << i;
    }
}

TEST_F(BarWidths, AnEmptyBarIsFiftyWide)
{
    TBarInfoObject &b = NewBar();
    // The bar starts one unit after the end passed in, and the result is its own end: 101 + 38 +
    // 50 - 9 = 180.
    EXPECT_EQ(b.PlaceBar(100, false), 101 + 38 + 50 - 9);
    EXPECT_EQ(b.ContentWidth, 50);
}

TEST_F(BarWidths, JustifyingAnExactLineOnlyStretchesTheClosingBar)
{
    for (int i = 0; i < 2; ++i) {
        TBarInfoObject &b = NewBar(i * 4 * Q, FourFour, i + 2);
        for (int k = 0; k < 4; ++k)
            Event(b, i * 4 * Q + k * Q, 8, Q);
        b.ComputeEntryWidths(0);
    }
    // PlaceBars leaves a gap of one unit before each bar, and the end it returns includes both
    // gaps.
    const int32_t end = bars.PlaceBars(0);
    const int32_t w0 = bars.Bar(0)->TotalWidth, w1 = bars.Bar(1)->TotalWidth;
    // Justifying to that same end leaves nothing to share out. The bars close up without gaps,
    // starting at 0, so the two units left go to the last bar and the line still ends exactly at
    // the width asked for.
    bars.JustifyLine(end, 100, 0.5, 300, 200);
    EXPECT_EQ(bars.Bar(0)->TotalWidth, w0);
    EXPECT_EQ(bars.Bar(0)->X, 0);
    EXPECT_EQ(bars.Bar(1)->X, w0);
    EXPECT_EQ(bars.Bar(1)->TotalWidth, w1 + 2) << "the closing bar takes the two placement gaps";
    EXPECT_EQ(bars.Bar(1)->X + bars.Bar(1)->TotalWidth, end);
    // Page positions are the line's left edge plus the scaled x: at zoom 0.5 the bar starts w0 / 2
    // to the right of 100.
    EXPECT_EQ(bars.Bar(1)->Left, 100 + w0 / 2);
    EXPECT_EQ(bars.Bar(1)->Top, 200);
    EXPECT_EQ(bars.Bar(1)->Bottom, 300);
    EXPECT_EQ(bars.LineRight(), bars.Bar(1)->Right);
}

TEST_F(BarWidths, ABarShiftMovesWidthFromTheNextBar)
{
    // Builds the same line twice, differing only in the shift. BarShift has to be set before
    // PlaceBars and JustifyLine, which turn it into widths.
    auto build = [](TBarInfoColl &line, int32_t shift) {
        for (int i = 0; i < 3; ++i) {
            TBarInfoObject &b = *line.AddBar(i + 2, i + 2, i + 3, i + 1, false, FourFour, false, false, i * 4 * Q,
                                             38, -9, false, 0, 0);
            for (int k = 0; k < 4; ++k)
                b.AddSpaceNeed(i * 4 * Q + k * Q, 8, Q - 1, 0, 0, 0, 0, 0);
            b.ComputeEntryWidths(0);
        }
        line.Bar(0)->BarShift = shift;
        line.PlaceBars(0);
        line.JustifyLine(1500, 0, 1.0, 100, 0);
    };
    TBarInfoColl plain, shifted;
    build(plain, 0);
    build(shifted, 40);
    EXPECT_EQ(shifted.Bar(0)->TotalWidth, plain.Bar(0)->TotalWidth + 40);
    EXPECT_EQ(shifted.Bar(1)->TotalWidth, plain.Bar(1)->TotalWidth - 40);
    // What the first bar gains comes from its neighbour alone, so later bars and the line end stay
    // in place.
    EXPECT_EQ(shifted.Bar(2)->TotalWidth, plain.Bar(2)->TotalWidth);
    EXPECT_EQ(shifted.Bar(2)->X + shifted.Bar(2)->TotalWidth, 1500);
}

TEST_F(BarWidths, AnUpbeatSharesOnlyFromItsFirstEvent)
{
    TBarInfoObject &up = NewBar(0, FourFour, 1);
    // The event fills only the last quarter of a 4/4 bar, so the three empty quarters before it
    // must not earn a share.
    Event(up, 3 * Q, 8, Q);
    up.ComputeEntryWidths(0);
    TBarInfoObject &full = NewBar(4 * Q, FourFour, 2);
    for (int k = 0; k < 4; ++k)
        Event(full, 4 * Q + k * Q, 8, Q);
    full.ComputeEntryWidths(0);
    const int32_t end = bars.PlaceBars(0);
    const int32_t upWidth = up.TotalWidth;
    // The shares go by ticks: 96 of 480 ticks take a fifth of the 1480 units, about 296, and a
    // seventeenth of that, 17, goes to the lead.
    bars.JustifyLine(end + 1480, 0, 1.0, 100, 0);   // 1480 over 96 + 384 ticks
    // One entry: its share goes to the content, 1/17 of it to the lead.
    const int32_t gain = int32_t(96 * (1480.0 / 480));
    EXPECT_EQ(up.TotalWidth, upWidth + gain);
    EXPECT_EQ(up.Lead, 38 + gain / 17);
}

TEST_F(BarWidths, NarrowingKeepsEveryEntryAtLeastTwoWide)
{
    TBarInfoObject &b = NewBar();
    for (int k = 0; k < 8; ++k)
        Event(b, k * Q / 2, 13, Q / 2);
    b.ComputeEntryWidths(0);
    b.PlaceBar(0, false);
    // Asks for far more narrowing than eight eighths of 51 units can give. The floor of 2 keeps
    // neighbouring entries from falling on one x.
    b.NarrowBar(0, 0, 1.05);
    for (int i = 0; i < b.Entries.Count(); ++i)
        EXPECT_GE(b.Entries.Entry(i)->Width, 2);
}

TEST_F(BarWidths, ResetAndRefitKeepTheJustifiedWidths)
{
    for (int i = 0; i < 2; ++i) {
        TBarInfoObject &b = NewBar(i * 4 * Q, FourFour, i + 2);
        for (int k = 0; k < 4; ++k)
            Event(b, i * 4 * Q + k * Q, 8, Q);
        b.ComputeEntryWidths(0);
    }
    bars.PlaceBars(0);
    bars.JustifyLine(1200, 0, 1.0, 100, 0);
    const int32_t w0 = bars.Bar(0)->TotalWidth;
    // Drops the entries and restores the saved trail, but the justified total width has to survive
    // for the refit.
    bars.ResetBars();
    EXPECT_EQ(bars.Bar(0)->Entries.Count(), 0);
    EXPECT_EQ(bars.Bar(0)->Trail, -9);
    TBarInfoObject &b = *bars.Bar(0);
    // Eight eighths replace four quarters and need more room than before; the refit must fit them
    // into the old width so that the line keeps its length.
    for (int k = 0; k < 8; ++k)
        Event(b, k * Q / 2, 13, Q / 2);
    b.ComputeEntryWidths(0);
    bars.RefitBars();
    EXPECT_EQ(b.TotalWidth, w0);
}

TEST_F(BarWidths, PlaceBarAtReportsTheChange)
{
    for (int i = 0; i < 2; ++i) {
        TBarInfoObject &b = NewBar(i * 4 * Q, FourFour, i + 2);
        Event(b, i * 4 * Q, 1, 4 * Q);
        b.ComputeEntryWidths(0);
    }
    bars.PlaceBars(0);
    // Both start at -1, so the zeros expected below prove that the call writes them.
    int32_t delta = -1, end = -1;
    EXPECT_EQ(bars.PlaceBarAt(3, 0, delta, end, 1.0, 100, 0), 2);
    EXPECT_EQ(delta, 0);
    EXPECT_EQ(end, 0);
    // The half falls inside the whole of the second bar and cuts it to half its length.
    Event(*bars.Bar(1), 4 * Q + 2 * Q, 4, 2 * Q);
    bars.Bar(1)->ComputeEntryWidths(0);
    EXPECT_EQ(bars.PlaceBarAt(2, 0, delta, end, 1.0, 100, 0), 2);
    // The content was one whole of 144; now it is 72 for the cut whole and 106 for the half, a
    // growth of 34.
    EXPECT_EQ(delta, 72 + 106 - 144) << "the whole shrinks to 72 beside the new half";
    EXPECT_EQ(end, bars.Bar(1)->X + bars.Bar(1)->TotalWidth);
}

TEST_F(BarWidths, MergedBarsTakeTheHeadsPosition)
{
    for (int i = 0; i < 4; ++i)
        NewBar(i * 4 * Q, FourFour, i + 2);
    // Kind 1 marks the head of a merged group and kind 2 a bar that continues it. The continuing
    // bar lies on top of the head and takes no width of its own, so the line still ends at 600.
    bars.Bar(1)->MergeKind = 1;
    bars.Bar(2)->MergeKind = 2;
    bars.PlaceBars(0);
    bars.JustifyLine(600, 0, 1.0, 100, 0);
    EXPECT_EQ(bars.Bar(2)->X, bars.Bar(1)->X);
    EXPECT_EQ(bars.Bar(2)->ContentWidth, bars.Bar(1)->ContentWidth);
    EXPECT_EQ(bars.Bar(3)->X + bars.Bar(3)->TotalWidth, 600);
    // Spoils the position on purpose, so that the copy has something to restore.
    bars.Bar(2)->X = 0;
    bars.CopyMergedBarPositions();
    EXPECT_EQ(bars.Bar(2)->X, bars.Bar(1)->X);
}

TEST_F(BarWidths, BarMarksAreDrawnAtEveryBarLine)
{
    for (int i = 0; i < 2; ++i)
        NewBar(i * 4 * Q, FourFour, i + 2);
    bars.PlaceBars(0);
    bars.JustifyLine(400, 20, 0.5, 90, 10);
    // Both drawings go to the same canvas, so the golden file holds their output one after the
    // other and their order counts.
    TRecording_Canvas canvas;
    bars.DrawBarMarks(canvas, 5, 2.0, 3, 7);
    bars.DrawBarMarksShifted(canvas, 5, 2.0, 3, 7);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/barmarks.txt"));
}

// ---- Justified lines as golden dumps ----

TEST_F(BarWidths, ADenseLineJustified)
{
    // Two staves of four bars: sixteenths with accidentals, triplets over
    // quarters, signs and extents, a whole note with a space symbol.
    TBarInfoObject &b1 = NewBar(0, FourFour, 1);
    // 168 in all, the lead that linefixture.h gives its first bar too.
    b1.Lead = b1.SavedLead = 38 + 80 + 50;
    for (int k = 0; k < 16; ++k)
        b1.AddSpaceNeed(k * Q / 4, 19, Q / 4 - 1, k % 5 == 0 ? 1 : 0, 0, 0, 0, 0);
    // The quarters fall on the ticks of every fourth sixteenth and merge into those entries, so
    // the bar keeps sixteen. The third quarter adds two accidentals to an entry that had none.
    for (int k = 0; k < 4; ++k)
        b1.AddSpaceNeed(k * Q, 8, Q - 1, k == 2 ? 2 : 0, 0, 0, 0, 0);
    b1.ComputeEntryWidths(0);

    // Triplet eighths are 32 ticks apart. The eighth of the second staff at 144 falls between
    // those at 128 and 160 and is inserted as an entry of its own, while the half at 192 merges
    // with the seventh triplet, which carries the ornament sign.
    TBarInfoObject &b2 = NewBar(4 * Q, FourFour, 2);
    for (int k = 0; k < 12; ++k)
        b2.AddSpaceNeed(4 * Q + k * Q / 3, 18, Q / 3 - 1, 0, k == 6 ? 22 : 0, 0, 0, 0);
    b2.AddSpaceNeed(4 * Q, 6, Q + Q / 2 - 1, 0, 0, -12, 0, 0);
    b2.AddSpaceNeed(4 * Q + Q + Q / 2, 13, Q / 2 - 1, 1, 0, 0, 1, 0);
    b2.AddSpaceNeed(4 * Q + 2 * Q, 4, 2 * Q - 1, 0, 4, 0, 0, 2);
    b2.SetMinRightExtent(4 * Q + 2 * Q);
    b2.ComputeEntryWidths(0);

    TBarInfoObject &b3 = NewBar(8 * Q, FourFour, 3);
    // Ticks within the bar, unevenly spaced: multiples of 48 are entered as eighths and the rest
    // as class 22, all 12 ticks long, so the spacing depends on class and distance and not on the
    // length.
    const int32_t ticks[] = {0, 24, 36, 48, 96, 120, 144, 192, 216, 240, 288, 336};
    for (int32_t t : ticks)
        b3.AddSpaceNeed(8 * Q + t, t % 48 == 0 ? 13 : 22, 11, t % 96 == 0 ? 3 : 0, t == 144 ? 23 : 0,
                        t == 240 ? -20 : t == 336 ? 15 : 0, 0, 0);
    // Placed on the entry at tick 96, which has to exist already, and before the widths, which
    // must take its ornament into account.
    TGraficCharCounter trill(8 * Q + 96, 0, 0, 181, 0, 0, 0);
    b3.ApplySpacingSymbol(trill, false, false);
    b3.ComputeEntryWidths(0);

    TBarInfoObject &b4 = NewBar(12 * Q, FourFour, 4);
    b4.AddSpaceNeed(12 * Q, 1, 4 * Q - 1, 1, 0, 0, 0, 0);
    // The first asks for 60 units at the note and the second widens the trail, so entry space and
    // bar margin both enter the dump.
    TGraficCharCounter space(12 * Q, 0, 0, 155, 60, 0, 0), endSpace(12 * Q, 0, 0, 127, 0, 0, 0);
    b4.ApplySpacingSymbol(space, false, false);
    b4.ApplySpacingSymbol(endSpace, false, false);
    b4.ComputeEntryWidths(0);

    bars.PlaceBars(0);
    bars.JustifyLine(4200, 120, 0.35, 900, 600);
    EXPECT_TRUE(MatchesGoldenText(DumpBarInfoColl(bars), SONAVIA_TEST_DATA "/justified-dense.txt"));
}

TEST_F(BarWidths, ALineWithLyricsAndChordsJustified)
{
    // An upbeat and three bars of 3/4: quarters and eighths with lyrics under
    // them, chords on the beats and one chord inside a half note.
    struct TNote {
        int32_t tick, cls, length, lyric;
    };
    const TNote upbeat[] = {{2 * Q, 8, Q, 70}};
    const TNote bar2[] = {{3 * Q, 13, Q / 2, 150}, {3 * Q + Q / 2, 13, Q / 2, 40}, {4 * Q, 8, Q, 130}, {5 * Q, 8, Q, 60}};
    const TNote bar3[] = {{6 * Q, 4, 2 * Q, 90}, {8 * Q, 8, Q, 200}};
    const TNote bar4[] = {{9 * Q, 3, 3 * Q, 110}};
    // Lyrics are fitted before the chords are added, so the chords meet entries that the lyrics
    // have already widened. The entry widths have to be computed first, since FitTexts only adds
    // to them.
    auto fill = [](TBarInfoObject &b, std::initializer_list<TNote> notes, std::initializer_list<std::pair<int32_t, int32_t>> chords) {
        for (const TNote &n : notes)
            b.AddSpaceNeed(n.tick, n.cls, n.length - 1, 0, 0, 0, 0, 0);
        b.LeadExtra = 0;
        b.ComputeEntryWidths(0);
        for (const TNote &n : notes)
            b.AddTextWidth(n.tick, n.lyric, '2');
        b.FitTexts();
        for (const auto &[tick, width] : chords)
            b.AddTextWidth(tick, width, '3');
        // The second fit sees lyrics and chords together. A chord without a note at its tick, such
        // as the one at 7Q inside the half, splits the entry there.
        b.FitTexts();
    };
    TBarInfoObject &b1 = NewBar(0, ThreeFour, 1);
    // The upbeat sits on the last beat of its 3/4 bar, which leaves two empty beats before it.
    fill(b1, {upbeat[0]}, {{2 * Q, 60}});
    TBarInfoObject &b2 = NewBar(3 * Q, ThreeFour, 2);
    fill(b2, {bar2[0], bar2[1], bar2[2], bar2[3]}, {{3 * Q, 140}, {4 * Q, 80}});
    TBarInfoObject &b3 = NewBar(6 * Q, ThreeFour, 3);
    fill(b3, {bar3[0], bar3[1]}, {{6 * Q, 90}, {7 * Q, 150}, {8 * Q, 70}});
    TBarInfoObject &b4 = NewBar(9 * Q, ThreeFour, 4);
    // One note fills the bar, so the chords at 10Q and 11Q both fall inside it and the dotted half
    // is split twice.
    fill(b4, {bar4[0]}, {{9 * Q, 100}, {10 * Q, 100}, {11 * Q, 100}});
    bars.PlaceBars(0);
    bars.JustifyLine(3000, 120, 0.35, 900, 600);
    EXPECT_TRUE(MatchesGoldenText(DumpBarInfoColl(bars), SONAVIA_TEST_DATA "/justified-lyrics-chords.txt"));
}
