// The score layout operations' edge cases, each checked through undo and redo.
#include "editharness.h"

#include "document/song.h"
#include "editing/arrangementrecords.h"
#include "editing/scorelayoutoperations.h"
#include "editing/undoapply.h"
#include "editing/undokinds.h"
#include "editing/undorecords.h"
#include "layout/barranges.h"
#include "layout/lineinfos.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/attributes.h"
#include "song/events/graficcollection.h"

#include <gtest/gtest.h>

namespace scorelayout_tests {

// The small song with its arrangement, a line info with one staff and break marks.
std::unique_ptr<TTapeSong> ScoredSong()
{
    // Track 2's flags are set before EnsureScoreData makes the score, and the tests then count on
    // a staff at index 0 of its print section.
    auto song = SongWithPart();
    TTrackHeader &track = *song->Track(2);
    track.Condition = 0;
    track.ShowInMainScore = true;
    song->EnsureScoreData();
    TScoreData &score = *song->GetScoreData(0);
    auto line = std::make_unique<TLineInfoObject>();
    line->Singles->Add(std::make_unique<TSingleLineInfoObject>(2));
    score.LineList->Add(std::move(line));
    // The two marks differ in kind. The reset test below expects the one at 384 to be deleted and
    // the one at 768, which carries bar settings, to stay.
    score.GlobalGraficList->AddSymbol(384, 10, 0, TGraficCharCounter::BarMarkChar, 0, 10, 25, 0, nullptr);
    score.GlobalGraficList->AddSymbol(768, 10, 4, TGraficCharCounter::BarSettingsChar, 0, 10, 15, 0, nullptr);
    return song;
}

// Dereferences the result unchecked, so the song needs an arrangement 0 with a score, which
// ScoredSong provides.
TScoreData &Score(TTapeSong &song)
{
    return *ArrangementScore(song, 0);
}

// Returns the live staff of arrangement 0, not a copy, so a test can set its values before an edit
// and read them after it.
TPrintTrackObject &Staff(TTapeSong &song)
{
    return *Score(song).PrintSection->PrintTrackList->Track(0);
}

// Compares with == inside EXPECT_TRUE so that a failure prints what FirstDifference finds instead
// of both whole texts.
void ExpectExactUndo(const TEditCheck &check)
{
    EXPECT_TRUE(check.Undone == check.Before) << FirstDifference(check.Undone, check.Before);
    EXPECT_TRUE(check.Redone == check.After) << FirstDifference(check.Redone, check.After);
}

TEST(ScoreLayout, ANextDistanceBelowTheTextDistanceLowersBoth)
{
    auto song = ScoredSong();
    Staff(*song).yText = 132;
    TRecordingUndoWindow window(song.get());
    // CheckEdit undoes and redoes the edit and leaves the song in its edited state. That is why
    // yNext reads 100 next and why the later UndoRedo still has a step to take back.
    const TEditCheck check = CheckEdit(window, [](TTapeSong &s) { return DoChangeScoreMargin(s, 11, 0, 100, 0); });
    // Code 11 sets yNext only, but yText may not stay above it: 132 is greater than the new 100,
    // so it comes down to 100 as well.
    EXPECT_EQ(Staff(*song).yNext, 100);
    EXPECT_EQ(Staff(*song).yText, 100);
    ExpectExactUndo(check);
    // The undo has to bring back the value lowered along with yNext, not only the one the call
    // named.
    UndoRedo(window, true);
    EXPECT_EQ(Staff(*song).yText, 132);
}

TEST(ScoreLayout, MarginsOfTheArrangementNeedNoStaff)
{
    auto song = ScoredSong();
    // Code 1 changes a margin of the arrangement, so the staff number -5 is not looked at and one
    // item is recorded.
    auto record = DoChangeScoreMargin(*song, 1, 0, 300, -5);
    EXPECT_EQ(Score(*song).TM, 300);
    EXPECT_EQ(record->Items.Count(), 1);
    // Code 9 does need a staff. With staff 7 missing the call still returns a record, but an empty
    // one, so a caller can read Items without a null check.
    EXPECT_EQ(DoChangeScoreMargin(*song, 9, 0, 300, 7)->Items.Count(), 0);
}

// Code 9 writes yFirst. The offset in force follows it only if it was equal to the old yFirst; an
// offset equal to LEyFirst stays as it was. The second case needs the two defaults to differ, or
// both would look the same.
TEST(ScoreLayout, AStaffDistanceInForceFollowsOnlyThePageValueItShows)
{
    for (bool lineEditor : {false, true}) {
        auto song = ScoredSong();
        TPrintTrackObject &staff = Staff(*song);
        staff.ActiveOffsets[0] = lineEditor ? staff.LEyFirst : staff.yFirst;
        // Copied before the edit, because the offset it comes from may change.
        const int32_t shown = staff.ActiveOffsets[0];
        DoChangeScoreMargin(*song, 9, 0, 77, 0);
        EXPECT_EQ(staff.yFirst, 77);
        EXPECT_EQ(staff.ActiveOffsets[0], lineEditor ? shown : 77) << lineEditor;
    }
}

TEST(ScoreLayout, LineAdjustmentsStayOnTheirSide)
{
    // Each row holds code, delta and expected result. Code 14 moves xLeft, which may not go below
    // 0 (-50 gives 0, 30 gives 30); code 16 moves xRight, which may not go above 0 (50 gives 0,
    // -30 gives -30).
    const std::tuple<uint8_t, int32_t, int32_t> cases[] = {{14, -50, 0}, {14, 30, 30}, {16, 50, 0}, {16, -30, -30}};
    for (const auto &[codeOf, deltaOf, expected] : cases) {
        // Plain copies, since a lambda cannot portably capture structured bindings before C++20.
        const uint8_t code = codeOf;
        const int32_t delta = deltaOf;
        auto song = ScoredSong();
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) {
            return DoShiftLineLayout(s, code, 0, delta, 0, 0);
        });
        const TLineInfoObject &line = *Score(*song).LineList->Line(0);
        // The cast to int makes the message show the code as a number; a uint8_t would be streamed
        // as a character.
        EXPECT_EQ(code == 14 ? line.xLeft : line.xRight, expected) << int(code) << " " << delta;
        ExpectExactUndo(check);
    }
}

TEST(ScoreLayout, ResettingABreakMarkDeletesOnlyAMarkWithoutSettings)
{
    struct Case {
        int32_t tick;
        int marksLeft;
    };
    // Two marks exist at the start. Resetting at 384 deletes that mark and leaves 1; resetting at
    // 768 keeps the mark for its settings, so 2 remain and only its xDelta goes back to 0.
    for (const Case &c : {Case{384, 1}, Case{768, 2}}) {
        SCOPED_TRACE(c.tick);
        auto song = ScoredSong();
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) {
            return DoShiftLineLayout(s, 15, 0, 0, c.tick, 0);
        });
        const TGraficCollection &symbols = *Score(*song).GlobalGraficList;
        EXPECT_EQ(symbols.Count(), c.marksLeft);
        // For 384 no entry matches after the deletion and the loop checks nothing; the count above
        // covers that case.
        for (int i = 0; i < symbols.Count(); ++i)
            if (symbols.Entry(i)->Tick == c.tick) {
                EXPECT_EQ(symbols.Entry(i)->xDelta, 0);
            }
        ExpectExactUndo(check);
    }
}

TEST(ScoreLayout, TheBarCountOfALineChangesWhileItIsNotFixed)
{
    struct Case {
        uint8_t code;
        int32_t locked;
        int32_t barDif, lockedAfter;
    };
    // Codes 18 and 19 add and subtract one bar in BarDif while Locked is 0. With Locked at 4, code
    // 18 changes nothing. Code 20 leaves BarDif alone and fixes the line at the given count, so
    // Locked becomes 3.
    const Case cases[] = {{18, 0, 1, 0}, {19, 0, -1, 0}, {18, 4, 0, 4}, {20, 0, 0, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.code));
        auto song = ScoredSong();
        TLineInfoObject &line = *Score(*song).LineList->Line(0);
        // Set before CheckEdit runs, so the fixed count belongs to the state that undo has to
        // return to.
        line.Locked = c.locked;
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) {
            return DoChangeLineBarCount(s, c.code, 0, 3, 0);
        });
        // Read through the reference taken before the edit, so the edit, undo and redo must change
        // the line info in place rather than replace it.
        EXPECT_EQ(line.BarDif, c.barDif);
        EXPECT_EQ(line.Locked, c.lockedAfter);
        ExpectExactUndo(check);
        UndoRedo(window, true);
        EXPECT_EQ(line.BarDif, 0);
    }
}

TEST(ScoreLayout, UndoOfShownBarsKeepsTheBarsShownBefore)
{
    auto song = ScoredSong();
    TFieldCollection &fields = *Score(*song).FieldList;
    // Starts from an empty list so that exactly bars 0, 1 and 6 are shown. AddBars takes an end
    // that is not included.
    fields.ClearItems();
    fields.AddBars(0, 2);   // bars 0 and 1
    fields.AddBars(6, 7);   // bar 6
    fields.Renumber();
    TRecordingUndoWindow window(song.get());
    const TEditCheck check = CheckEdit(window, [](TTapeSong &s) {
        std::unique_ptr<TUndoBasisObject> record;
        // Shows bars from 5 up to 8, a stretch that holds bar 6, which is shown already. An undo
        // that simply hid the same stretch would lose bar 6; the checks at the end catch that.
        DoShowHideBars(s, record, 0, true, 5, 8);
        return record;
    });
    EXPECT_NE(fields.FindRangeOfSongBar(7), nullptr);
    ExpectExactUndo(check);
    UndoRedo(window, true);
    // Fetched from the score again, so the check holds whether undo changes the collection or puts
    // another in its place.
    TFieldCollection &restored = *Score(*song).FieldList;
    EXPECT_NE(restored.FindRangeOfSongBar(6), nullptr);
    EXPECT_EQ(restored.FindRangeOfSongBar(7), nullptr);
}

TEST(ScoreLayout, APrintSectionStateSwapsWithTheStaffs)
{
    auto song = ScoredSong();
    TPrintTrackObject &staff = Staff(*song);
    staff.GlobSymb = staff.FromMeta = false;
    // SubKind 1 with state 2 switches GlobSymb and FromMeta on together. The record keeps the
    // earlier state, here 0 because both were off.
    auto record = DoSetPrintSectionState(*song, 1, 0, 0, "", 2, 0);
    auto &state = static_cast<TUndoPrintSectionObject &>(*record);
    EXPECT_TRUE(staff.GlobSymb && staff.FromMeta);
    EXPECT_EQ(state.State, 0);
    // Applying the record swaps the states: the staff gets 0 back and the record now holds 2,
    // which is what a redo has to apply.
    const TApplied applied = ApplyPrintSectionUndo(*song, *record, true);
    EXPECT_FALSE(staff.GlobSymb);
    EXPECT_EQ(state.State, 2);
    EXPECT_EQ(applied.Arrangement, 0);
    // An unknown SubKind such as 5 gives null rather than an empty record.
    EXPECT_EQ(DoSetPrintSectionState(*song, 5, 0, 0, "", 2, 0), nullptr);
    // The volta flag (SubKind 2) and the chord and grip flags (3) swap the same
    // way; a state the staff has already records nothing.
    staff.Volten = staff.Chords = staff.GitCH = false;
    EXPECT_EQ(DoSetPrintSectionState(*song, 2, 0, 0, "", 0, 0), nullptr);
    auto volta = DoSetPrintSectionState(*song, 2, 0, 0, "", 1, 0);
    ASSERT_NE(volta, nullptr);
    EXPECT_TRUE(staff.Volten);
    auto grips = DoSetPrintSectionState(*song, 3, 0, 0, "", 3, 0);
    ASSERT_NE(grips, nullptr);
    EXPECT_TRUE(staff.Chords && staff.GitCH);
    // Applied in the reverse of the order they were made in, as the undo store would do it.
    ApplyPrintSectionUndo(*song, *grips, true);
    ApplyPrintSectionUndo(*song, *volta, true);
    EXPECT_FALSE(staff.Volten || staff.Chords || staff.GitCH);
}

TEST(ScoreLayout, AScoreRecordSaysItsItemsChangeTheScoreLayout)
{
    auto song = ScoredSong();
    auto compound = NewCompound(13234);
    // The braces make a list of const pointers, so the records cannot be moved out of it. Their
    // items can: Extract(0) takes the first one out each time until the record is empty, and the
    // compound takes them over.
    for (auto &record : {DoChangeScoreMargin(*song, 3, 0, 100, 0), DoChangeLineBarCount(*song, 20, 0, 2, 0)})
        while (record->Items.Count() > 0)
            compound->Items.Add(record->Items.Extract(0));
    // Tested for equality, so any further aspect bit would fail too. The same must hold after the
    // undo, when the items hold the values for a redo.
    EXPECT_EQ(RecordAspects(*compound), uint32_t(saScoreLayout));
    ApplyUndoRecord(*compound, *song, *song, true, nullptr);
    EXPECT_EQ(RecordAspects(*compound), uint32_t(saScoreLayout));
}

TEST(ScoreLayout, SnapDeltaPutsAPositionOnTheGrid)
{
    // The position moved by the delta, then onto the delta's grid (halves to even).
    const std::tuple<int32_t, int32_t, int32_t> cases[] = {{23, 10, 7}, {20, 10, 10}, {25, 10, 15}, {5, 0, 0},
                                                           {-23, 10, 13}};
    for (auto [position, delta, snapped] : cases)
        EXPECT_EQ(SnapDelta(position, delta), snapped) << position << " " << delta;
}

TEST(ScoreLayout, DeletingAnArrangementKeepsTheUndoStore)
{
    auto song = ScoredSong();
    // The copy becomes arrangement 1, the one deleted below. The list owns it from here on.
    song->ArrangeList.Add(std::make_unique<TRegisterObject>("second", TScoreData::CreateCopy(Score(*song)),
                                                            uint8_t(rkScore)));
    TPart &part = *song->GetPart(2, 0);
    TMidiMsg &on = *part.Notes->Counter(0)->Msgs.Msg(0);
    // The note gets voice 2 for arrangement 1 and voice 3 for arrangement 2. Deleting arrangement
    // 1 must move the later entry down, so GetVoice(1) gives 3 afterwards.
    on.SetVoice(1, 2, true);
    on.SetVoice(2, 3, true);
    // The store needs a step in it before the deletion, or CanUndo could not show that the
    // deletion kept it.
    song->UndoStore.Push(DoChangeScoreMargin(*song, 1, 0, 300, 0));
    EXPECT_NE(DoDeleteArrangement(*song, 1), nullptr);
    EXPECT_EQ(song->ArrangeList.Count(), 1);
    EXPECT_TRUE(song->UndoStore.CanUndo());
    EXPECT_EQ(on.GetVoice(1), 3);
}

}   // namespace scorelayout_tests
