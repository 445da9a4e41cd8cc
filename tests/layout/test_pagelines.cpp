// System lines and their staves: construction, vertical arrangement, moving,
// lookups, voice caches and slurs across lines.
#include "layout/linefixture.h"
#include "song/events/midimsg.h"

#include <gtest/gtest.h>

TEST(PageLines, WithoutLineInfoEveryStaffStartsAtTheTopWithoutHeight)
{
    auto tracks = MakePrintTracks();
    // The arguments 200 and 300 are top and height in pixels and are not scaled by the zoom, hence
    // the bottom at 500. Left edges of bars are scaled: 100 plus half of X.
    TPageLineObject line(1, 0, MakeBars(), tracks.get(), nullptr, 100, 200, 300, 0.5);
    ASSERT_EQ(line.StaffCount(), 3);
    EXPECT_EQ(line.Right, -1);
    EXPECT_EQ(line.Bottom, 500);
    // 230 is 90 + 140, the distances to the first staff line and to the next staff. The grand
    // staff adds 145 for its second staff, which gives 375.
    const struct {
        int32_t trackNr, staffHeight;
    } staves[] = {{3, 230}, {5, 375}, {9, 230}};
    for (int i = 0; i < 3; ++i) {
        const TPageLineTrackObject &s = *line.Staff(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(s.TrackNr, staves[i].trackNr);
        EXPECT_EQ(s.StaffHeight, staves[i].staffHeight) << "ySec only for the grand staff";
        EXPECT_EQ(s.Top, 200);
        EXPECT_EQ(s.Y2, 200);
        EXPECT_EQ(s.Y3, 200);
        EXPECT_EQ(s.Bottom, 200);
        EXPECT_EQ(s.yChord, 90 - 79);
        EXPECT_EQ(s.EngineIndexA, -1);
    }
    const TBarInfoObject &b1 = *line.Bars->Bar(1);
    EXPECT_EQ(b1.Left, 100 + b1.X / 2);
    EXPECT_EQ(b1.Top, 200);
    EXPECT_EQ(b1.Bottom, 500);
}

TEST(PageLines, AClefSymbolExactlyAtTheTickSetsTheClefType)
{
    auto tracks = MakePrintTracks();
    // Only track 0 gets the symbol, so the 1 expected for staff 1 shows that a clef found for one
    // staff is not carried over to the next.
    tracks->Track(0)->TrackGraficList->AddSymbol(0, 0, 4, 159, 0, 10, 0, 0, nullptr);
    TPageLineObject line(1, 0, nullptr, tracks.get(), nullptr, 0, 0, 100, 1.0);
    EXPECT_EQ(line.Staff(0)->ClefType, 4);
    EXPECT_EQ(line.Staff(1)->ClefType, 1);
}

TEST(PageLines, ArrangingStacksTheStavesAndMovingPlacesThem)
{
    TLineFixture f;
    const TPageLineObject &line = *f.Line;
    EXPECT_EQ(line.Staff(0)->yOffset, 0);
    EXPECT_EQ(line.Staff(1)->yOffset, 230);
    // Offsets add up the heights of the staves above: 230, then 230 + 375 = 605. The last staff
    // brings the sum to 835.
    EXPECT_EQ(line.Staff(2)->yOffset, 605);
    EXPECT_EQ(f.Tracks->Track(2)->TrackTop, 605);
    EXPECT_EQ(line.Staff(0)->yChord, 79) << "the print track's chord line after arranging";
    EXPECT_EQ(line.StavesHeight, 40 + 835);
    // Moved to 200 at zoom 0.5: each top is the line top plus the truncated offset.
    EXPECT_EQ(line.Staff(0)->Top, 200);
    EXPECT_EQ(line.Staff(0)->Bottom, 315);
    EXPECT_EQ(line.Staff(1)->Top, 315);
    // 605 x 0.5 = 302.5 is cut to 302. The bottom of one staff and the top of the next come from
    // the same offset, so the cut opens no gap between them.
    EXPECT_EQ(line.Staff(1)->Bottom, 502);
    EXPECT_EQ(line.Staff(2)->Top, 502);
    EXPECT_EQ(line.Staff(2)->Bottom, 617);
    // 835 x 0.5 = 417.5 is cut to 417, and the remaining 20 is the space below the last staff.
    EXPECT_EQ(line.Bottom, 200 + 417 + 20);
    EXPECT_EQ(line.Bars->Bar(0)->Bottom, line.Bottom) << "the justification takes the line's bottom";
    EXPECT_EQ(line.Right, line.Bars->LineRight());
}

TEST(PageLines, LineInfoHidesStavesAndAdjustsOffsets)
{
    TLineInfoObject info;
    // The entries follow the order of the print tracks 3, 5 and 9. Each brings its own
    // StaffHeight, which the constructor uses in place of the track's distances.
    for (int32_t track : {3, 5, 9}) {
        auto single = std::make_unique<TSingleLineInfoObject>(track);
        single->StaffHeight = 230;
        info.Singles->Add(std::move(single));
    }
    TSingleLineInfoObject &grand = *info.Singles->Single(1);
    grand.yFirst = 10;
    grand.ySec = 6;
    grand.yNext = -20;
    grand.yText = 3;
    grand.yChord = 4;
    info.Singles->Single(2)->Visible = false;

    auto tracks = MakePrintTracks();
    TPageLineObject line(1, 0, nullptr, tracks.get(), &info, 0, 200, 300, 0.5);
    ASSERT_EQ(line.StaffCount(), 2) << "the hidden entry gets no staff";
    // The sums in the remarks are multiplied by the zoom 0.5, so 240 becomes 120. Before
    // ArrangeStaves, staff 1 is still measured from the line top 200 and not from below staff 0.
    EXPECT_EQ(line.Staff(1)->Y2, 200 + 120);          // T(10 + 230)
    EXPECT_EQ(line.Staff(1)->Y3, 320 + 118);          // T(230 + 6)
    EXPECT_EQ(line.Staff(1)->Bottom, 200 + 113);      // T(10 + 230 + 6 - 20)

    line.ArrangeStaves(&info, 40, false, 1.0);
    const TPageLineTrackObject &s = *line.Staff(1);
    // Arranging adds the line info to the track's own distances: 90 + 10, 145 + 6, 140 - 20, 132 +
    // 3 and 79 + 4. The staff height is the sum of the first three, 100 + 151 + 120 = 371.
    EXPECT_EQ(s.yFirst, 100);
    EXPECT_EQ(s.ySec, 151);
    EXPECT_EQ(s.yNext, 120);
    EXPECT_EQ(s.yText, 135);
    EXPECT_EQ(s.yChord, 83);
    EXPECT_EQ(s.StaffHeight, 371);
    EXPECT_EQ(line.StavesHeight, 0) << "kept with a line info";
    // 601 is 230 + 371, the two visible staves; the hidden one takes no room.
    EXPECT_EQ(line.Bottom, 40 + 601);
    line.ArrangeStaves(&info, 40, true, 1.0);
    EXPECT_EQ(line.Bottom, 40 + line.Staff(1)->Bottom);
}

TEST(PageLines, BarAndLineLookups)
{
    TLineFixture f;
    TPageLineObject &line = *f.Line;
    TPageLineTrackObject *staff = nullptr;
    TBarInfoObject *bar = nullptr;
    // Bar numbers count from 1, so bar 3 is at index 2. A staff index of -1 selects the first
    // staff.
    EXPECT_TRUE(line.FindBar(3, -1, staff, bar));
    EXPECT_EQ(bar, line.Bars->Bar(2));
    EXPECT_EQ(staff, line.Staff(0));
    EXPECT_TRUE(line.FindBar(3, 3, staff, bar));
    EXPECT_EQ(staff, line.Staff(0)) << "an index equal to the count falls back to the first staff";
    EXPECT_TRUE(line.FindBar(3, 2, staff, bar));
    EXPECT_EQ(staff, line.Staff(2));
    // When the bar is not in the line, staff is reset to null, so a result from an earlier call
    // does not survive.
    EXPECT_FALSE(line.FindBar(9, 0, staff, bar));
    EXPECT_EQ(staff, nullptr);
    EXPECT_EQ(line.StaffTrackNumber(1), 5);
    // 1 is the answer for an index out of range. No staff here shows track 1, so it cannot be
    // mistaken for a real one.
    EXPECT_EQ(line.StaffTrackNumber(3), 1);
    EXPECT_FALSE(line.AllStavesDrumOrHarmonica());

    TPageLineList lines;
    auto first = std::make_unique<TLineFixture>();
    TPageLineObject *firstLine = first->Line.get();
    // The raw pointer is taken before this move. The emptied fixture has to stay alive because it
    // still owns the print tracks the line refers to.
    lines.Add(std::move(first->Line));
    TPageLineObject *found = nullptr;
    FindLineAtTick(lines, 16 * FixtureQ - 1, found, staff, bar);
    EXPECT_EQ(found, firstLine);
    EXPECT_EQ(bar, firstLine->Bars->Bar(3));
    // The end tick is exclusive: 16 x FixtureQ - 1 is the last tick in bar 3, and one more finds
    // no bar. The line is still set in that case, so a caller must test bar and not the line.
    FindLineAtTick(lines, 16 * FixtureQ, found, staff, bar);
    EXPECT_EQ(bar, nullptr);
    EXPECT_EQ(found, firstLine) << "the last line examined";
    FindBarInLines(lines, 2, 1, found, staff, bar);
    EXPECT_EQ(bar, firstLine->Bars->Bar(1));
    EXPECT_EQ(staff, firstLine->Staff(1));
}

// Positions outside the bars are clamped to the tick range of the line instead of being reported
// as a miss.
TEST(PageLines, PixelXToTick)
{
    TLineFixture f;
    const TPageLineObject &line = *f.Line;
    const TBarInfoObject &first = *line.Bars->Bar(0), &last = *line.Bars->Bar(3);
    EXPECT_EQ(line.XToTick(first.Left - 1, TBarInfoObject::NoGrid), 0) << "left of the first bar";
    EXPECT_EQ(line.XToTick(last.Right + 1, TBarInfoObject::NoGrid), 16 * FixtureQ) << "right of the last bar";
    EXPECT_EQ(line.XToTick(first.Right, TBarInfoObject::NoGrid), line.Bars->Bar(1)->StartTick)
        << "a bar's right edge belongs to the next bar";
}

TEST(PageLines, FindNoteSearchesStavesThenVoices)
{
    TLineFixture f;
    TPageLineObject &line = *f.Line;
    // Gives the voices their bar lists; the AddNote calls below index into them.
    AddEmptyBarNotes(line);
    TMidiMsg noteOn(0x90, 60, 100, 0, nullptr), other(0x90, 62, 100, 0, nullptr);
    // Voices 2 and 5 hold a note from the same message, and the lower voice has to win. The note
    // in voice 1 comes from another message and must be passed over although its voice is searched
    // first.
    TNoteItem &inVoice2 = AddNote(*line.Staff(1)->BarNotes(2)[0], 60, 96, 96, 8);
    TNoteItem &inVoice5 = AddNote(*line.Staff(1)->BarNotes(5)[0], 60, 96, 96, 8);
    TNoteItem &wrongKey = AddNote(*line.Staff(1)->BarNotes(1)[0], 62, 96, 96, 8);
    inVoice2.Source = inVoice5.Source = &noteOn;
    wrongKey.Source = &other;
    TPrintTrackObject *track = nullptr;
    EXPECT_EQ(line.FindNote(5, -1, noteOn, 100, 96, track), &inVoice2);
    EXPECT_EQ(track, f.Tracks->Track(1));
    EXPECT_EQ(line.FindNote(5, 0, noteOn, 100, 96, track), nullptr) << "staff 0 shows track 3";
    EXPECT_EQ(line.FindNote(5, -1, noteOn, 100, 95, track), nullptr) << "another source tick";
    // A miss clears the track as well as returning null.
    EXPECT_EQ(track, nullptr);
}

// A voice bar counts as hidden when it has no visible note, whether it is empty or its notes carry
// nfHidden.
TEST(PageLines, VoiceCachesAndHiddenBars)
{
    TLineFixture f;
    TPageLineObject &line = *f.Line;
    AddEmptyBarNotes(line);
    TPageLineTrackObject &staff = *line.Staff(0);
    AddNote(*staff.BarNotes(2)[1], 67, 384, 96, 8, nfHidden);
    AddNote(*staff.BarNotes(2)[2], 67, 768, 96, 8);
    EXPECT_TRUE(staff.VoiceBarIsHidden(2, 0)) << "an empty bar";
    EXPECT_TRUE(staff.VoiceBarIsHidden(2, 1));
    EXPECT_FALSE(staff.VoiceBarIsHidden(2, 2));
    // The bar passed in is looked up in voice 1's list, and its position there selects the bar of
    // voice 2 to examine. A bar that is not in that list counts as hidden.
    EXPECT_FALSE(staff.VoiceBarIsHiddenFor(staff.BarNotes(1)[2].get(), 2));
    TBarNoteObject stranger(0, 384);
    EXPECT_TRUE(staff.VoiceBarIsHiddenFor(&stranger, 2)) << "not in voice 1's list";

    // Removes bar 1 from the voices, and later bars move down: the visible note of bar 2 is now
    // found at index 1. An index beyond the list, such as 7 below, changes nothing.
    line.DeleteBarNotes(1);
    EXPECT_EQ(staff.BarNotes(2).size(), 3u);
    EXPECT_FALSE(staff.VoiceBarIsHidden(2, 1));
    line.DeleteBarNotes(7);
    EXPECT_EQ(staff.BarNotes(2).size(), 3u);
    line.ClearNotes();
    EXPECT_TRUE(staff.BarNotes(2).empty());
}

TEST(PageLines, TiesAndSlursAtTheLineEnd)
{
    TLineFixture f;
    TPageLineObject &line = *f.Line;
    AddEmptyBarNotes(line);
    TPageLineTrackObject &staff = *line.Staff(1);
    AddNote(*staff.BarNotes(5)[3], 48, 1440, 96, 8, nfNoteStart | nfTiedToNext);
    EXPECT_FALSE(staff.EndsWithTie()) << "voices 5 to 8 are not examined";
    AddNote(*staff.BarNotes(2)[3], 64, 1440, 96, 8, nfNoteStart | nfTiedToNext);
    EXPECT_TRUE(staff.EndsWithTie());

    TBogenAttribut open, shortSlur;
    open.TickDelta = 200;
    shortSlur.TickDelta = 10;
    // Four candidates of which only b qualifies. The slur of a ends at 1344 + 10 = 1354, before
    // the line does; c continues a tie; d is in voice 2. The result runs from 1440 to 1440 + 200 =
    // 1640 and takes its end key 62 from b.
    TNoteItem &a = AddNote(*staff.BarNotes(1)[3], 60, 1344, 96, 8);
    TNoteItem &b = AddNote(*staff.BarNotes(1)[3], 62, 1440, 96, 8);
    TNoteItem &c = AddNote(*staff.BarNotes(1)[3], 64, 1440, 96, 8, nfTiedFromPrevious);
    TNoteItem &d = AddNote(*staff.BarNotes(2)[3], 65, 1440, 96, 8);
    a.BowAttr = &shortSlur;
    b.BowAttr = c.BowAttr = d.BowAttr = &open;
    staff.CollectOpenSlurs(staff.PendingSlurs, line.EndTick);
    ASSERT_EQ(staff.PendingSlurs.Count(), 1) << "voice 1 only, no tie continuation, long enough";
    const TRuntimeBogen &bow = *staff.PendingSlurs.Bow(0);
    EXPECT_EQ(bow.StartTick, 1440);
    EXPECT_EQ(bow.TickEnd, 1640);
    EXPECT_EQ(bow.EndRelKey, 62);
    EXPECT_EQ(bow.StartFlag, 1);
}

// The change goes through to the print track and not just to the staff. Type 9 includes the
// second-staff distance of 145, and going to type 12 drops it again, leaving 90 + 140 = 230.
TEST(PageLines, SetStaffTypeRecomputesTheTrackHeight)
{
    TLineFixture f;
    f.Line->Staff(0)->SetStaffType(9, false);
    EXPECT_EQ(f.Tracks->Track(0)->KeyType, 9);
    EXPECT_EQ(f.Tracks->Track(0)->TrackH, 90 + 140 + 145);
    f.Line->Staff(0)->SetStaffType(12, false);
    EXPECT_EQ(f.Tracks->Track(0)->TrackH, 230);
}
