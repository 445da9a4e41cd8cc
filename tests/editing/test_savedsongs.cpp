// Edits that once left a song its own save refused, each step of them
// followed by both saves and reading the files back; and a sequence of
// song-form edits whose undo once met a record without its part. Undoing
// all gives the song's text form back byte for byte, redoing all the text
// form after the edits.
#include "editharness.h"
#include "operationfixtures.h"

#include "document/song.h"
#include "editing/globaloperations.h"
#include "editing/noteoperations.h"
#include "editing/partoperations.h"
#include "editing/scorelayoutoperations.h"
#include "editing/song/songbarpaste.h"
#include "editing/songbars.h"
#include "editing/song/songtimeline.h"
#include "editing/song/trackranges.h"
#include "editing/undorecords.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/maps/keysigmap.h"
#include "song/maps/timesigmap.h"

#include <gtest/gtest.h>

namespace savedsongs {

using TRecord = std::unique_ptr<TUndoBasisObject>;

// The tick follows the time signatures as they are at the call. The edits call it while they run,
// not when their list is built, because an earlier edit may have moved the bars.
int32_t BarTick(TTapeSong &song, int32_t bar)
{
    return song.TaktArtList.BarToTick(bar);
}

// The edits pushed one by one, the song saved and read back after each;
// then undo all and redo all.
void CheckSavedAfterEachEdit(const std::string &file, const std::vector<TNamedEdit> &edits, bool prepared = true)
{
    SCOPED_TRACE(file);
    // One more than the number of edits, so that no record drops out before all are undone.
    TUndoDepthSetting depth(int32_t(edits.size()) + 1);
    auto song = ImportSong(file);
    // Prepared before the text below is taken and without a push, so the preparation belongs to
    // the starting state and undoing all does not remove it.
    if (prepared)
        opfixtures::PrepareSong(*song);
    TRecordingUndoWindow window(song.get());
    const std::string before = SongText(*song);
    for (const TNamedEdit &edit : edits) {
        // The edit runs on the song as the previous ones left it, so the order in the list
        // matters.
        auto record = edit.Edit(*song);
        // An edit that finds nothing to do fails here, so a step that has lost its target does not
        // pass unnoticed.
        ASSERT_TRUE(record && record->Items.Count() > 0) << edit.Name << ": nothing recorded";
        PushUndo(window, std::move(record));
        ASSERT_TRUE(SavesAndReadsBack(*song)) << "after " << edit.Name;
    }
    ASSERT_NO_FATAL_FAILURE(UndoAllThenRedoAll(window, *song, before, SongText(*song)));
}

// Turns a routine that fills a given compound into an edit that returns its record. The function
// is called before this returns, so callers may capture locals by reference.
TRecord Into(const std::function<void(TUndoBasisObject &)> &fill, int32_t textId = 13310)
{
    auto compound = NewCompound(textId);
    fill(*compound);
    return compound;
}

// The first note of the busiest part holding a slur or tie.
TRecord DeleteSlurredNote(TTapeSong &song)
{
    const opfixtures::TPartRef p = opfixtures::BusiestPart(song);
    TNoteList list;
    for (auto &note : JoinedNotes(*p.Part))
        if (note->Attributes && list.empty())
            list.push_back(std::move(note));
    return DoNoteListEdit(song, 2, list, p.Part, p.Track);
}

TRecord RemoveSlurs(TTapeSong &song)
{
    const opfixtures::TPartRef p = opfixtures::BusiestPart(song);
    return Into([&](TUndoBasisObject &c) {
        // The joined list is made once before the loop, so removing bows does not change which
        // notes are walked.
        for (const auto &note : JoinedNotes(*p.Part))
            if (note->Attributes)
                RemoveNoteBows(c, song, 0, note->Key, note->StartTick, p.Index, p.Track);
    });
}

TEST(SavedSongs, SlurRemovalAndASlurredNoteDeletedLeaveNoEmptyAttributes)
{
    // The two edits run on separate imports, so the deleted note cannot take away a slur that the
    // second edit needs.
    for (const char *file : {"bach_846.mid", "clair_de_lune.mid", "popsong.kar"}) {
        CheckSavedAfterEachEdit(file, {{"slurred note deleted", DeleteSlurredNote}});
        CheckSavedAfterEachEdit(file, {{"slurs removed", RemoveSlurs}});
    }
}

TEST(SavedSongs, AllaBreveOfEverySignSaves)
{
    std::vector<TNamedEdit> edits;
    // The signs are set one after another on the same song, so each after the first replaces an
    // existing one. The sign is captured by value because the edit runs long after this loop
    // variable is gone.
    for (const uint8_t sign : {2, 1, 0, 9})
        edits.push_back({"alla breve sign " + std::to_string(sign), [sign](TTapeSong &song) {
                             return Into([&](TUndoBasisObject &c) { DoSetAllaBreve(song, c, 0, true, sign); });
                         }});
    edits.push_back({"alla breve off", [](TTapeSong &song) {
                         return Into([&](TUndoBasisObject &c) { DoSetAllaBreve(song, c, 0, false, 2); });
                     }});
    CheckSavedAfterEachEdit("bach_846.mid", edits);
}

TEST(SavedSongs, AKeyEqualToTheKeyBeforeItIsNoChange)
{
    const std::vector<TNamedEdit> edits = {
        {"key of the key before", [](TTapeSong &song) {
             return DoTonartEdit(song, 1, TTonartObj(4, BarTick(song, 4), song.TuneList.GetFirstKey()), 0, 0, 0);
         }},
        {"key changes at bars 3 and 6", [](TTapeSong &song) {
             auto record = DoTonartEdit(song, 1, TTonartObj(3, BarTick(song, 3), 9), 0, 0, 0);
             auto second = DoTonartEdit(song, 1, TTonartObj(6, BarTick(song, 6), 3), 0, 0, 0);
             // Each call returns its own compound. Moving the item of the second into the first
             // makes both changes a single undo step.
             record->Items.Add(second->Items.Extract(0));
             return record;
         }},
        {"change at bar 6 to the key of bar 3", [](TTapeSong &song) { return DoChangeTonartAtBar(song, 6, -2, 9); }},
        {"change at bar 3 to the initial key", [](TTapeSong &song) {
             return DoChangeTonartAtBar(song, 3, BarTick(song, 3), song.TuneList.GetFirstKey());
         }},
        {"initial key to the next change's", [](TTapeSong &song) {
             // Entry 0 is the initial key, so entry 1 is the next change. The 5 is used only if
             // the song has no further change.
             const uint8_t next = song.TuneList.Count() > 1 ? song.TuneList.Entry(1)->Tonart : 5;
             return DoChangeTonart(song, 0, -1, next);
         }},
        {"key deleted between equal keys", [](TTapeSong &song) {
             // Keys 4, 11 and 4 at bars 8, 10 and 12 prepare the next edit: when the 11 at bar 10
             // goes, two equal keys follow each other.
             auto record = DoTonartEdit(song, 1, TTonartObj(8, BarTick(song, 8), 4), 0, 0, 0);
             auto again = DoTonartEdit(song, 1, TTonartObj(10, BarTick(song, 10), 11), 0, 0, 0);
             auto third = DoTonartEdit(song, 1, TTonartObj(12, BarTick(song, 12), 4), 0, 0, 0);
             record->Items.Add(again->Items.Extract(0));
             record->Items.Add(third->Items.Extract(0));
             return record;
         }},
        {"the middle one deleted", [](TTapeSong &song) {
             return DoTonartEdit(song, 2, TTonartObj(10, BarTick(song, 10), 11), 0, 0, 0);
         }},
    };
    CheckSavedAfterEachEdit("bach_846.mid", edits);
    CheckSavedAfterEachEdit("clair_de_lune.mid", edits);
}

TEST(SavedSongs, PartsShiftedThenBarsRemovedKeepBarNumbersFromZero)
{
    // The inner edits copy the two numbers, since they run after this lambda has returned and its
    // parameters are gone.
    const auto shiftThenRemove = [](int32_t shiftedBars, int32_t removed) {
        return std::vector<TNamedEdit>{
            {"parts shifted after", [=](TTapeSong &song) {
                 const auto first = PartsWithNotes(song).front();
                 const int32_t track = first.first;
                 const int32_t start = song.GetPart(track, first.second)->PartStart;
                 return Into([&](TUndoBasisObject &c) {
                     // The shift is the length of the first shiftedBars bars: with bars of 1920
                     // ticks, 2 gives 3840. The limit is start - 1 so that the part beginning
                     // exactly at start counts as lying after it.
                     DoShiftPartsAfter(c, song, track, BarTick(song, 1 + shiftedBars) - BarTick(song, 1), 0, start - 1);
                 }, 13282);
             }},
            {"bars removed", [=](TTapeSong &song) { return DoRemoveBars(song, 1, removed); }},
        };
    };
    for (const char *file : {"bach_846.mid", "chamber_septet.mid", "popsong.kar"})
        for (const auto &[shifted, removed] : {std::pair{2, 3}, std::pair{1, 3}, std::pair{3, 2}})
            CheckSavedAfterEachEdit(file, shiftThenRemove(shifted, removed));
}

TEST(SavedSongs, BarsRemovedFromTheStartOfTheShownBarsSave)
{
    // The last argument of DoRemoveBars is a count, so 2 and 4 mean bars 2 to 5. The removals run
    // on one song, and each counts its bars in what the one before has left.
    const std::vector<TNamedEdit> edits = {
        {"song transposed", [](TTapeSong &song) { return DoTransposeSong(song, 2, true); }},
        {"bars 1 to 3 hidden", [](TTapeSong &song) {
             // The record starts as null and is handed over by reference for the routine to
             // create. If it stayed null, the check after the edit would report it.
             std::unique_ptr<TUndoBasisObject> record;
             DoShowHideBars(song, record, 0, false, 1, 3);
             return record;
         }},
        {"bars 1 and 2 removed", [](TTapeSong &song) { return DoRemoveBars(song, 1, 2); }},
        {"bars 1 to 3 removed", [](TTapeSong &song) { return DoRemoveBars(song, 1, 3); }},
        {"bars 2 to 5 removed", [](TTapeSong &song) { return DoRemoveBars(song, 2, 4); }},
    };
    CheckSavedAfterEachEdit("bach_846.mid", edits);
}

// The song's bars from..from + count - 1 pasted repetitions times at bar.
TRecord PasteBars(TTapeSong &song, int32_t from, int32_t count, int32_t repetitions, int32_t bar, TBarPasteMode mode)
{
    TTapeClip clip(64);
    song.CopyBarsToClip(from, count, 4, true, clip);
    // Gives the clip the song's own resolution, so ticks in both mean the same length.
    clip.ClipTicksPerQuarter = song.ppQTickerRes;
    return DoPasteBarsToSong(song, clip, repetitions, bar, mode);
}

// One bar of a track pasted repetitions times at the bar of another track
// (an unused one set up from the clip).
TRecord PastePartClip(TTapeSong &song, int32_t fromTrack, int32_t fromBar, int32_t track, int32_t repetitions,
                      int32_t bar)
{
    auto compound = NewCompound(13213);
    TPartClip clip;
    song.CopyTrackRangeToPartClip(fromTrack, BarTick(song, fromBar), BarTick(song, fromBar + 1), TRangeCopyOptions{},
                                  clip);
    // The length is set to the whole bar and not to the end of its last event, so repetitions
    // follow each other at bar distance.
    clip.ClipLength = BarTick(song, fromBar + 1) - BarTick(song, fromBar);
    PasteClipIntoTrackAtBar(*compound, song, track, true, clip, repetitions, clip.ClipLength, bar);
    return compound;
}

// A part clip pasted at bar 1 over three bars of an empty track makes a part
// reaching over the part pasted at bar 2 before; removing bar 1 then moves
// both to the start, and the bar records name the two parts by one tick.
TEST(SavedSongs, BarRecordsOfOverlappingPartsUndoAndRedo)
{
    const std::vector<TNamedEdit> edits = {
        {"bars pasted", [](TTapeSong &song) { return PasteBars(song, 11, 1, 2, 15, TBarPasteMode::Mix); }},
        {"bars removed", [](TTapeSong &song) { return DoRemoveBars(song, 20, 1); }},
        {"time signature of a range", [](TTapeSong &song) {
             // The second value is a length, not an end: the distance from bar 4 to bar 8 covers
             // bars 4 to 7.
             return DoChangeTaktartRange(song, BarTick(song, 4), BarTick(song, 8) - BarTick(song, 4), 2 + 256 * 4);
         }},
        {"part clip at bar 2", [](TTapeSong &song) { return PastePartClip(song, 4, 13, 43, 2, 2); }},
        {"part clip at bar 1 over three bars", [](TTapeSong &song) { return PastePartClip(song, 9, 18, 43, 3, 1); }},
        {"bars pasted again", [](TTapeSong &song) { return PasteBars(song, 5, 1, 1, 10, TBarPasteMode::Insert); }},
        {"bar 1 removed", [](TTapeSong &song) { return DoRemoveBars(song, 1, 1); }},
        {"bar 1 removed again", [](TTapeSong &song) { return DoRemoveBars(song, 1, 1); }},
    };
    for (const char *file : {"chamber_septet.mid", "concerto_for_orchestra_1.mid"}) {
        SCOPED_TRACE(file);
        TUndoDepthSetting depth(int32_t(edits.size()) + 1);
        auto song = ImportSong(file);
        TRecordingUndoWindow window(song.get());
        const TSequenceCheck check = CheckEditSequence(window, edits);
        EXPECT_TRUE(ExactSequence(check));
        // Undo and redo once more: each exchange leaves the record whole.
        while (UndoRedo(window, true)) {
        }
        // Compared inside EXPECT_TRUE, so a failure does not print both complete song texts.
        EXPECT_TRUE(SongText(*song) == check.Before);
        while (UndoRedo(window, false)) {
        }
        EXPECT_TRUE(SongText(*song) == check.After);
    }
}

}   // namespace savedsongs
