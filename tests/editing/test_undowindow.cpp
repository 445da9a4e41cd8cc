// The song window's undo and redo through a recording window: the order in
// which sub-records run, the change reported, captions, the play position,
// the selections hidden first, nothing while playing, and a record that
// fails midway rolled back.
#include "editharness.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "editing/noteappliers.h"
#include "editing/undoapply.h"
#include "editing/undokinds.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace {

// A position record does nothing but log its tick as "position N", which makes it a marker for the
// order in which sub-records run.
std::unique_ptr<TUndoTaktObject> Position(int32_t tick)
{
    auto record = std::make_unique<TUndoTaktObject>(13307, ukPosition, 0);
    record->Ticks = tick;
    return record;
}

std::unique_ptr<TUndoBasisObject> CompoundOf(std::vector<std::unique_ptr<TUndoBasisObject>> items)
{
    return Compound(std::move(items));
}

// Takes records of different classes and gathers them as base pointers, from left to right. They
// are passed by value, so the caller gives up ownership.
template <class... R>
std::vector<std::unique_ptr<TUndoBasisObject>> Items(std::unique_ptr<R>... records)
{
    std::vector<std::unique_ptr<TUndoBasisObject>> items;
    (items.push_back(std::move(records)), ...);
    return items;
}

// Keeps the log lines that begin with "position" and drops others such as "selections hidden".
// Searching backwards from index 0 can match at the start of the line only.
std::vector<std::string> Positions(const std::vector<std::string> &log)
{
    std::vector<std::string> positions;
    for (const std::string &line : log)
        if (line.rfind("position", 0) == 0)
            positions.push_back(line);
    return positions;
}

}   // namespace

TEST(UndoWindow, UndoWalksTheItemsBackwardsAndRedoForwardsLeavingTheirOrder)
{
    auto song = SongWithPart();
    TRecordingUndoWindow window(song.get());
    auto nested = CompoundOf(Items(Position(21), Position(22)));
    // The inner compound runs at its own place in the outer order and is itself walked backwards
    // on undo: 3, then 22 and 21, then 1.
    nested->Kind = ukCompound;
    PushUndo(window, CompoundOf(Items(Position(1), std::move(nested), Position(3))));
    // A plain pointer to a record the store owns. It is read again after undo and redo, so the
    // store must move the record between its lists and not replace it.
    const TUndoBasisObject *record = song->UndoStore.UndoList().ItemAs<TUndoBasisObject>(0);
    ASSERT_TRUE(UndoRedo(window, true));
    EXPECT_EQ(Positions(window.Log),
              (std::vector<std::string>{"position 3", "position 22", "position 21", "position 1"}));
    window.Log.clear();
    ASSERT_TRUE(UndoRedo(window, false));
    EXPECT_EQ(Positions(window.Log),
              (std::vector<std::string>{"position 1", "position 21", "position 22", "position 3"}));
    // Walking backwards must not turn the stored items round, or the next undo would run them in
    // the wrong order.
    EXPECT_EQ(record->Items.ItemAs<TUndoTaktObject>(0)->Ticks, 1);
    EXPECT_EQ(record->Items.ItemAs<TUndoTaktObject>(2)->Ticks, 3);
}

TEST(UndoWindow, EdgeCasesOfUndoAndRedo)
{
    struct Case {
        const char *name;
        std::function<std::unique_ptr<TUndoBasisObject>(TTapeSong &)> record;
        uint32_t what;            // what the undo's report says changed
        TUndoBarRange bars;       // and the song bars it reaches
    };
    // Bars left as {} stand for a report without a range. Each case gets a song of its own, which
    // its record function may edit before the record is pushed.
    const Case cases[] = {
        {"controllers and meta events of a part: its other events",
         [](TTapeSong &) {
             // Two kinds of record lead to one and the same flag.
             return CompoundOf(Items(PartRecord(ukCtrl, 1, 2, 0), PartRecord(ukMeta, 1, 2, 0)));
         },
         saPartEvents, {}},
        {"an empty applier changes nothing",
         [](TTapeSong &) { return CompoundOf(Items(std::make_unique<TUndoBasisObject>(13310, ukEmpty, 0))); },
         0, {}},
        {"notes of a part deleted meanwhile: skipped, no bar range",
         [](TTapeSong &) {
             // Track 2 has no part 5. The report still names notes as changed, but it has no bars
             // to give.
             auto notes = PartRecord(ukNotes, 2, 2, 5);
             notes->Items.Add(std::make_unique<TNoteMsg>(60, 80, 0, 0, 90, 0, nullptr, 0));
             return CompoundOf(Items(std::move(notes)));
         },
         saNotes, {}},
        {"notes of the part: their bars",
         [](TTapeSong &song) {
             // The deleted note runs from tick 288 to 378, inside bar 1 (0 to 383), so the range
             // is bars 1 to 1.
             auto notes = PartRecord(ukNotes, 2, 2, 0);
             DeleteNoteInto(song, *notes, *song.GetPart(2, 0), TNoteMsg(63, 80, 0, 288, 90, 0, nullptr, 0));
             return CompoundOf(Items(std::move(notes)));
         },
         saNotes, {2, 1, 1}},
        {"a record whose class does not fit its kind is skipped",
         [](TTapeSong &) {
             // Both misfits are tried: a plain record under ukNotes and a note record under
             // ukPosition. Neither runs, so nothing is reported as changed.
             return CompoundOf(Items(std::make_unique<TUndoBasisObject>(13312, ukNotes, 1),
                                     std::make_unique<TUndoNotenObject>(13312, ukPosition, 0)));
         },
         0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto song = SongWithPart();
        TRecordingUndoWindow window(song.get());
        PushUndo(window, c.record(*song));
        // Drops anything heard during the push, so the single report expected below is the undo's.
        window.Heard.clear();
        // Undo succeeds and reports once even when the record was empty or its items were skipped.
        ASSERT_TRUE(UndoRedo(window, true));
        ASSERT_EQ(window.Heard.size(), 1u);
        const TSongChange &change = window.Heard[0];
        EXPECT_EQ(change.Cause, TSongChangeCause::Undo);
        EXPECT_EQ(change.What, c.what);
        EXPECT_EQ(change.RangeResult, c.bars.Result);
        // The bars are compared only for result 2, where they have a meaning.
        if (c.bars.Result == 2) {
            EXPECT_EQ(change.FromBar, c.bars.FromBar);
            EXPECT_EQ(change.ToBar, c.bars.ToBar);
        }
    }
}

TEST(UndoWindow, ThePlayPositionIsTheSameForUndoAndRedo)
{
    auto song = SongWithPart();
    TRecordingUndoWindow window(song.get());
    // The tick is not exchanged for another one when the record runs, so both directions go to
    // 480.
    PushUndo(window, CompoundOf(Items(Position(480))));
    UndoRedo(window, true);
    UndoRedo(window, false);
    EXPECT_EQ(Positions(window.Log), (std::vector<std::string>{"position 480", "position 480"}));
}

TEST(UndoWindow, SelectionsAreHiddenBeforeTheRecordRuns)
{
    auto song = SongWithPart();
    TRecordingUndoWindow window(song.get());
    TMarkedList editorMarks;
    editorMarks.InsertMarked(std::make_unique<TMarkedObjBase>(mkFreeObject, 0));
    window.RegisterMarks(editorMarks);
    song->MarkedList.InsertMarked(std::make_unique<TMarkedObjBase>(mkFreeObject, 0));
    PushUndo(window, CompoundOf(Items(Position(96))));
    // Leaves only what the undo itself logs, so the comparison below can demand the exact lines
    // and their order.
    window.Log.clear();
    UndoRedo(window, true);
    EXPECT_EQ(editorMarks.Count(), 0);
    EXPECT_EQ(song->MarkedList.Count(), 0);
    EXPECT_EQ(window.Log, (std::vector<std::string>{"selections hidden", "position 96"}));
    // The list is destroyed before the window, being declared after it, so it has to be taken off
    // the window first.
    window.UnregisterMarks(editorMarks);
}

TEST(UndoWindow, NothingHappensWhilePlaying)
{
    auto song = SongWithPart();
    TRecordingUndoWindow window(song.get());
    PushUndo(window, CompoundOf(Items(Position(96))));
    UndoRedo(window, true);
    // This push discards the redo record of 96. After the next undo the redo list holds the record
    // of 192 alone, and the count of 1 at the end shows that the refused redo did not take it.
    PushUndo(window, CompoundOf(Items(Position(192))));
    UndoRedo(window, true);
    window.IsPlaying = true;
    window.Log.clear();
    EXPECT_FALSE(UndoRedo(window, true));
    EXPECT_FALSE(UndoRedo(window, false));
    EXPECT_TRUE(window.Log.empty());
    EXPECT_EQ(song->UndoStore.RedoList().Count(), 1);
}

TEST(UndoWindow, CaptionsShowThePrefixAndTheNewestRecordsText)
{
    // The language file is global, so it is put aside and given back at the end. The checks in
    // between are EXPECTs, because a failing ASSERT would leave the function before the old file
    // is restored.
    auto savedLanguage = std::move(LanguageFile);
    LanguageFile = std::make_unique<TConfigFile>("/nonexistent/texts.cfd", 1212);
    LanguageFile->SetString(1101, "Undo");
    LanguageFile->SetString(1102, "Redo");
    LanguageFile->SetString(13312, "Insert notes");
    auto song = SongWithPart();
    TRecordingUndoWindow window(song.get());
    // There is nothing to undo yet; the call brings the captions up to date, and an empty list
    // shows its bare prefix.
    UndoRedo(window, true);
    EXPECT_EQ(window.Captions, (TUndoCaptions{false, "Undo", false, "Redo"}));
    PushUndo(window, PartRecord(ukNotes, 1, 2, 0));
    EXPECT_EQ(window.Captions, (TUndoCaptions{true, "Undo - Insert notes", false, "Redo"}));
    // Undo moves the record to the redo list, and its text moves to the redo caption with it.
    UndoRedo(window, true);
    EXPECT_EQ(window.Captions, (TUndoCaptions{false, "Undo", true, "Redo - Insert notes"}));
    LanguageFile = std::move(savedLanguage);
}

TEST(UndoWindow, ARecordGoesToTheStoreOfTheSongItNames)
{
    auto song = SongWithPart();
    auto other = SongWithPart();
    TRecordingUndoWindow window(song.get());
    auto record = CompoundOf(Items(Position(1)));
    // The song named in the record takes precedence over the window's song, whose store stays
    // empty.
    record->Song = other.get();
    PushUndo(window, std::move(record));
    EXPECT_FALSE(song->UndoStore.CanUndo());
    EXPECT_TRUE(other->UndoStore.CanUndo());
}

TEST(UndoWindow, TheStyleMakersSongGivesTheRecordsAndTheCaptions)
{
    auto song = SongWithPart();
    auto styleSong = SongWithPart();
    TRecordingUndoWindow window(song.get());
    PushUndo(window, CompoundOf(Items(Position(1))));
    // From here on pushes and undo go to the style song's store. The first record was pushed
    // earlier and stays in the window's song, where it can still be undone at the end.
    window.StyleMakerSong = styleSong.get();
    PushUndo(window, CompoundOf(Items(Position(2))));
    EXPECT_TRUE(styleSong->UndoStore.CanUndo());
    UndoRedo(window, true);
    EXPECT_EQ(Positions(window.Log).back(), "position 2");
    // The captions describe the style maker's store, which undo acts on.
    EXPECT_FALSE(window.Captions.UndoEnabled);
    EXPECT_TRUE(window.Captions.RedoEnabled);
    EXPECT_TRUE(styleSong->UndoStore.CanRedo());
    EXPECT_TRUE(song->UndoStore.CanUndo());
}

TEST(UndoWindow, ARecordFailingMidwayLeavesSongAndRecordAsTheyWere)
{
    auto song = SongWithPart();
    TRecordingUndoWindow window(song.get());
    TPart &part = *song->GetPart(2, 0);
    // Note 70 is put straight into the record, and its end, INT32_MAX - 5 + 100, lies beyond the
    // largest int32_t tick.
    auto notes = PartRecord(ukNotes, 2, 2, 0);
    // Undo walks the payloads from the last: the first one cannot go back.
    notes->Items.Add(std::make_unique<TNoteMsg>(70, 80, 0, INT32_MAX - 5, 100, 0, nullptr, 0));
    DeleteNoteInto(*song, *notes, part, TNoteMsg(60, 80, 0, 0, 90, 0, nullptr, 0));
    DeleteNoteInto(*song, *notes, part, TNoteMsg(61, 80, 0, 96, 90, 0, nullptr, 0));
    auto ctrls = PartRecord(ukCtrl, 1, 2, 0);
    CtrlEditInto(*song, *ctrls, part, TCtrlMsg(0xB0, 10, 64, 255, 255, 48, TCtrlMsg::ckInserted));
    CtrlEditInto(*song, *ctrls, part, TCtrlMsg(0xB0, 7, 90, 255, 255, 0, TCtrlMsg::ckChanged));
    // The controllers come last and are therefore undone first, followed by notes 61 and 60. When
    // note 70 fails, all of these have already changed the song and have to be taken back.
    PushUndo(window, CompoundOf(Items(std::move(notes), std::move(ctrls))));
    const TUndoBasisObject *record = song->UndoStore.UndoList().ItemAs<TUndoBasisObject>(0);
    // Taken after the edits, since a failed undo must return to the edited song and not to the one
    // before the edits.
    const std::string edited = SongText(*song);
    const size_t bytes = UndoRecordBytes(*record);
    window.Log.clear();

    EXPECT_FALSE(UndoRedo(window, true));
    // Compares inside EXPECT_TRUE so that a failure prints the first difference and not two whole
    // song texts.
    EXPECT_TRUE(SongText(*song) == edited) << FirstDifference(SongText(*song), edited);
    ASSERT_EQ(song->UndoStore.UndoList().Count(), 1);
    EXPECT_EQ(song->UndoStore.UndoList().Item(0), record);
    EXPECT_FALSE(song->UndoStore.CanRedo());
    // Equal bytes show that messages the undo had moved out of the record are held by it again.
    EXPECT_EQ(UndoRecordBytes(*record), bytes);
    ASSERT_FALSE(window.Log.empty());
    EXPECT_EQ(window.Log.back().rfind("error ", 0), 0u);
    EXPECT_TRUE(window.Captions.UndoEnabled);
}

TEST(UndoWindow, AChangedResolutionClearsTheStore)
{
    auto song = SongWithPart();
    TRecordingUndoWindow window(song.get());
    PushUndo(window, CompoundOf(Items(Position(1))));
    int lost = 0;
    // Records hold ticks, as the position record does, and these would point elsewhere at another
    // resolution. The count in lost is not looked at here.
    song->ChangeResolution(192, lost);
    EXPECT_FALSE(song->UndoStore.CanUndo());
}

TEST(UndoStoreDepth, ASongKeepsTheDepthOfTheSettings)
{
    struct Case {
        int32_t setting;   // INT32_MIN: no setting
        int kept;
    };
    // Without a setting the depth is 9, and a negative one counts as 0. With 100 all twelve pushed
    // records stay, so this row shows only that twelve fit.
    for (const Case c : {Case{3, 3}, Case{INT32_MIN, 9}, Case{0, 0}, Case{-4, 0}, Case{100, 12}}) {
        SCOPED_TRACE(c.setting);
        // Declared before the song so that it exists when the song is made and outlives it. The
        // pointer stays empty for the row without a setting.
        std::unique_ptr<TUndoDepthSetting> setting;
        if (c.setting != INT32_MIN)
            setting = std::make_unique<TUndoDepthSetting>(c.setting);
        auto song = SongWithPart();
        TRecordingUndoWindow window(song.get());
        for (int i = 0; i < 12; ++i)
            PushUndo(window, CompoundOf(Items(Position(i))));
        EXPECT_EQ(song->UndoStore.UndoList().Count(), c.kept);
    }
}
