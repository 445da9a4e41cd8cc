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
#include "editing/songbarpaste.h"
#include "editing/songbars.h"
#include "editing/songtimeline.h"
#include "editing/trackranges.h"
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

int32_t BarTick(TTapeSong &song, int32_t bar)
{
    return song.TaktArtList.BarToTick(bar);
}

// The edits pushed one by one, the song saved and read back after each;
// then undo all and redo all.
void CheckSavedAfterEachEdit(const std::string &file, const std::vector<TNamedEdit> &edits, bool prepared = true)
{
    SCOPED_TRACE(file);
    TUndoDepthSetting depth(int32_t(edits.size()) + 1);
    auto song = ImportSong(file);
    if (prepared)
        opfixtures::PrepareSong(*song);
    TRecordingUndoWindow window(song.get());
    const std::string before = SongText(*song);
    for (const TNamedEdit &edit : edits) {
        auto record = edit.Edit(*song);
        ASSERT_TRUE(record && record->Items.Count() > 0) << edit.Name << ": nothing recorded";
        PushUndo(window, std::move(record));
        ASSERT_TRUE(SavesAndReadsBack(*song)) << "after " << edit.Name;
    }
    const std::string after = SongText(*song);
    while (UndoRedo(window, true)) {
    }
    const std::string undone = SongText(*song);
    ASSERT_TRUE(undone == before) << FirstDifference(undone, before);
    while (UndoRedo(window, false)) {
    }
    const std::string redone = SongText(*song);
    ASSERT_TRUE(redone == after) << FirstDifference(redone, after);
}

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
        for (const auto &note : JoinedNotes(*p.Part))
            if (note->Attributes)
                RemoveNoteBows(c, song, 0, note->Key, note->StartTick, p.Index, p.Track);
    });
}

TEST(SavedSongs, SlurRemovalAndASlurredNoteDeletedLeaveNoEmptyAttributes)
{
    for (const char *file : {"bach_846.mid", "clair_de_lune.mid", "popsong.kar"}) {
        CheckSavedAfterEachEdit(file, {{"slurred note deleted", DeleteSlurredNote}});
        CheckSavedAfterEachEdit(file, {{"slurs removed", RemoveSlurs}});
    }
}

TEST(SavedSongs, AllaBreveOfEverySignSaves)
{
    std::vector<TNamedEdit> edits;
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
             record->Items.Add(second->Items.Extract(0));
             return record;
         }},
        {"change at bar 6 to the key of bar 3", [](TTapeSong &song) { return DoChangeTonartAtBar(song, 6, -2, 9); }},
        {"change at bar 3 to the initial key", [](TTapeSong &song) {
             return DoChangeTonartAtBar(song, 3, BarTick(song, 3), song.TuneList.GetFirstKey());
         }},
        {"initial key to the next change's", [](TTapeSong &song) {
             const uint8_t next = song.TuneList.Count() > 1 ? song.TuneList.Entry(1)->Tonart : 5;
             return DoChangeTonart(song, 0, -1, next);
         }},
        {"key deleted between equal keys", [](TTapeSong &song) {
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
    const auto shiftThenRemove = [](int32_t shiftedBars, int32_t removed) {
        return std::vector<TNamedEdit>{
            {"parts shifted after", [=](TTapeSong &song) {
                 const auto first = PartsWithNotes(song).front();
                 const int32_t track = first.first;
                 const int32_t start = song.GetPart(track, first.second)->PartStart;
                 return Into([&](TUndoBasisObject &c) {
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
    const std::vector<TNamedEdit> edits = {
        {"song transposed", [](TTapeSong &song) { return DoTransposeSong(song, 2, true); }},
        {"bars 1 to 3 hidden", [](TTapeSong &song) {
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

}   // namespace savedsongs
