// Every edit operation and type on real songs opened through the MIDI
// import: each pushed as the editors push it; undoing them all gives the
// saved text form again, byte for byte, and redoing them all the text form
// after the edits. The text form of the large song takes long to write, so
// the songs are compared once at the ends; when they differ, each operation
// is checked alone on a fresh song to name the one at fault. On the way the
// song saves in both forms and reads back (after every few operations).
#include "editharness.h"
#include "operationfixtures.h"

#include "document/song.h"
#include "song/document/undostore.h"

#include <gtest/gtest.h>

namespace opsongs {

std::unique_ptr<TTapeSong> PreparedSong(const std::string &file)
{
    auto song = ImportSong(file);
    opfixtures::PrepareSong(*song);
    return song;
}

// Each operation alone: push, undo, redo.
void NameTheFaultyOperation(const std::string &file)
{
    auto song = PreparedSong(file);
    TRecordingUndoWindow window(song.get());
    for (const opfixtures::TOperationCase &operation : opfixtures::AllOperations()) {
        const TEditCheck check = CheckEdit(window, operation.Edit);
        ASSERT_TRUE(check.Undone == check.Before)
            << operation.Name << " undone: " << FirstDifference(check.Undone, check.Before);
        ASSERT_TRUE(check.Redone == check.After)
            << operation.Name << " redone: " << FirstDifference(check.Redone, check.After);
        song->UndoStore.Clear();
    }
}

// Every checkEvery-th operation the song saves in both forms and reads back.
void CheckEveryOperation(const std::string &file, int checkEvery)
{
    const auto operations = opfixtures::AllOperations();
    TUndoDepthSetting depth(int32_t(operations.size()) + 1);
    auto song = PreparedSong(file);
    TRecordingUndoWindow window(song.get());
    const std::string before = SongText(*song);
    int done = 0;
    for (const opfixtures::TOperationCase &operation : operations) {
        auto record = operation.Edit(*song);
        if (!operation.MayDoNothing) {
            EXPECT_TRUE(record && record->Items.Count() > 0) << operation.Name << ": nothing recorded";
        }
        PushUndo(window, std::move(record));
        if (++done % checkEvery == 0) {
            EXPECT_TRUE(SavesAndReadsBack(*song)) << "after " << operation.Name;
        }
    }
    const std::string after = SongText(*song);
    while (UndoRedo(window, true)) {
    }
    const std::string undone = SongText(*song);
    while (UndoRedo(window, false)) {
    }
    const std::string redone = SongText(*song);
    EXPECT_FALSE(after == before);
    const bool exact = undone == before && redone == after;
    EXPECT_TRUE(undone == before) << FirstDifference(undone, before);
    EXPECT_TRUE(redone == after) << FirstDifference(redone, after);
    if (!exact)
        NameTheFaultyOperation(file);
}

TEST(OperationSongs, EveryOperationUndoesOnTheBachPrelude)
{
    CheckEveryOperation("bach_846.mid", 4);
}

TEST(OperationSongs, EveryOperationUndoesOnTheOrchestralSong)
{
    CheckEveryOperation("concerto_for_orchestra_1.mid", 40);   // a save of the large song takes long
}

TEST(OperationSongs, EveryOperationUndoesOnTheKaraokeSong)
{
    CheckEveryOperation("popsong.kar", 8);
}

}   // namespace opsongs
