// Seeded random sequences of the song-form operations (bars inserted,
// removed and pasted across the song, time signatures of ranges changed,
// global lists shifted, parts renamed and moved, tracks deleted) mixed
// with the other edit operations, some undone on the way, on every song of
// the real scores, and a few hundred in a row on two of them: after each
// edit the song saves in both forms and reads back (on the large song after
// every 8th), undoing all gives the song's text form back byte for byte,
// redoing all the text form after the edits. A failure names its seed and
// the edit's kind.
#include "editharness.h"
#include "operationfixtures.h"

#include "document/song.h"
#include "editing/partoperations.h"
#include "editing/song/songbarpaste.h"
#include "editing/songbars.h"
#include "editing/song/songtimeline.h"
#include "editing/structureoperations.h"
#include "editing/song/trackranges.h"
#include "editing/undorecords.h"
#include "foundation/errors.h"
#include "song/document/clips.h"
#include "song/maps/timesigmap.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"

#include <gtest/gtest.h>

#include <random>

namespace randomstructure_tests {

class TRandomStructureEdits {
public:
    TRandomStructureEdits(TTapeSong &song, uint32_t seed)
        : song_(song), rng_(seed), others_(opfixtures::AllOperations())
    {
    }

    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    // The kind of the last edit, for a failure to name.
    int LastCase = -1;
    std::string LastName;

    std::unique_ptr<TUndoBasisObject> Next()
    {
        static constexpr uint16_t Signatures[] = {4 + 256 * 4, 3 + 256 * 4, 6 + 256 * 8, 2 + 256 * 2};
        const auto parts = PartsWithNotes(song_);
        if (parts.empty())
            return DoInsertBars(song_, Int(1, 24), Int(1, 3), Signatures[Int(0, 3)]);
        const auto [track, index] = parts[size_t(Int(0, int(parts.size()) - 1))];
        const int32_t start = song_.GetPart(track, index)->PartStart;
        LastCase = Int(0, 13);
        switch (LastCase) {
        case 0: return DoInsertBars(song_, Int(1, 24), Int(1, 3), Signatures[Int(0, 3)]);
        case 1: return DoRemoveBars(song_, Int(1, 24), Int(1, 3));
        case 2: return DoRenameParts(song_, {{track, start}}, "Part " + std::to_string(Int(1, 99)));
        case 3: return DoMovePartToBar(song_, track, start, Int(1, TTapeSong::TrackCount), Int(1, 40));
        case 4: {
            auto compound = NewCompound(13270);
            DoDeleteTrack(*compound, song_, track);
            return compound;
        }
        case 5: {
            auto compound = NewCompound(13282);
            DoShiftPartsAfter(*compound, song_, track, Bar(Int(2, 4)) - Bar(1), 0, start - 1);
            return compound;
        }
        case 6: {
            auto compound = NewCompound(13286);
            DoSplitPartsAt(*compound, song_, track, Bar(Int(2, 30)) + Int(0, 50));
            return compound;
        }
        case 7: {
            auto compound = NewCompound(13292);
            const int32_t bar = Int(1, 30), bars = Int(1, 3);
            if (Int(0, 1))
                DoDeleteTrackRange(*compound, song_, track, true, Int(0, 1) == 1, Bar(bar + bars) - Bar(bar), Bar(bar),
                                   bars);
            else
                DoInsertEmptyBarsInTrack(*compound, song_, track, Bar(bar + bars) - Bar(bar), Bar(bar), bars);
            return compound;
        }
        case 8: {
            auto compound = NewCompound(13213);
            TPartClip clip;
            const int32_t bar = Int(1, 20);
            song_.CopyTrackRangeToPartClip(track, Bar(bar), Bar(bar + 1), TRangeCopyOptions{}, clip);
            clip.ClipLength = Bar(bar + 1) - Bar(bar);
            PasteClipIntoTrackAtBar(*compound, song_, Int(1, TTapeSong::TrackCount), true, clip, Int(1, 3),
                                    clip.ClipLength, Int(1, 30));
            return compound;
        }
        case 9: {
            TTapeClip clip(64);
            song_.CopyBarsToClip(Int(1, 12), Int(1, 3), 4, true, clip);
            clip.ClipTicksPerQuarter = song_.ppQTickerRes;
            return DoPasteBarsToSong(song_, clip, Int(1, 2), Int(1, 24), TBarPasteMode(Int(0, 2)));
        }
        case 10: {
            const int32_t bar = Int(1, 20);
            const int32_t from = song_.TaktArtList.BarToTick(bar);
            return DoChangeTaktartRange(song_, from, song_.TaktArtList.BarToTick(bar + Int(1, 4)) - from,
                                        Signatures[Int(0, 3)]);
        }
        case 11: {
            auto compound = NewCompound(13265);
            if (auto shift = DoShiftGlobalCtrl(song_, Int(0, 20000), Int(-2000, 2000)))
                compound->Items.Add(std::move(shift));
            return compound;
        }
        default:
            // The other cases work on the busiest part's lyrics, controllers
            // and symbols: after pasted bars another part may be the busiest.
            if (const auto busiest = opfixtures::BusiestPart(song_);
                !busiest.Part || busiest.Part->Lyrics->Count() < 2 || busiest.Part->Ctrls->Count() == 0 ||
                busiest.Part->Symbols->Count() == 0)
                return DoInsertBars(song_, Int(1, 24), Int(1, 3), Signatures[Int(0, 3)]);
            // A case whose entries the edited song no longer has fails on
            // reading them, before it changes anything: it is left out.
            try {
                const size_t other = size_t(Int(0, int(others_.size()) - 1));
                LastName = others_[other].Name;
                return others_[other].Edit(song_);
            } catch (const ERangeError &) {
                return nullptr;
            }
        }
    }

private:
    int32_t Bar(int32_t bar) const { return song_.TaktArtList.BarToTick(bar); }

    TTapeSong &song_;
    std::mt19937 rng_;
    std::vector<opfixtures::TOperationCase> others_;
};

// editCount edits for each seed; every checkEvery-th the song saves in both
// forms and reads back.
void RunStructureSequences(const std::string &file, std::initializer_list<uint32_t> seeds, int checkEvery = 1,
                           int editCount = 16)
{
    TUndoDepthSetting depth(editCount);
    auto song = ImportSong(file);
    opfixtures::PrepareSong(*song);
    TRecordingUndoWindow window(song.get());
    std::string before = SongText(*song);
    for (uint32_t seed : seeds) {
        SCOPED_TRACE(file + " seed " + std::to_string(seed));
        TRandomStructureEdits edits(*song, seed);
        for (int i = 0; i < editCount; ++i) {
            if (auto record = edits.Next(); record && record->Items.Count() > 0)
                PushUndo(window, std::move(record));
            if (edits.Int(0, 7) == 0)
                UndoRedo(window, true);   // the next push ends its redo
            if ((i + 1) % checkEvery == 0) {
                ASSERT_TRUE(SavesAndReadsBack(*song))
                    << "after edit " << i + 1 << " (case " << edits.LastCase << " " << edits.LastName << ")";
            }
        }
        while (UndoRedo(window, false)) {
        }
        const std::string after = SongText(*song);
        ASSERT_NO_FATAL_FAILURE(UndoAllThenRedoAll(window, *song, before, after));
        before = after;
        song->UndoStore.Clear();
    }
}

TEST(RandomStructure, UndoingAllRestoresTheOrchestralSongAndRedoingAllTheEdits)
{
    RunStructureSequences("concerto_for_orchestra_1.mid", {7u}, 8);   // a save of the large song takes long
}

TEST(RandomStructure, UndoingAllRestoresTheBachPreludeAndRedoingAllTheEdits)
{
    RunStructureSequences("bach_846.mid", {3u, 7u});
}

TEST(RandomStructure, UndoingAllRestoresTheNineEightSongAndRedoingAllTheEdits)
{
    RunStructureSequences("clair_de_lune.mid", {11u});
}

TEST(RandomStructure, UndoingAllRestoresTheSeptetAndRedoingAllTheEdits)
{
    RunStructureSequences("chamber_septet.mid", {7u, 19u});
}

TEST(RandomStructure, UndoingAllRestoresTheKaraokeSongAndRedoingAllTheEdits)
{
    RunStructureSequences("popsong.kar", {1u, 2026u, 31337u});
}

// The long runs: a few hundred edits of every kind on a song, each saved
// and read back.
TEST(RandomStructure, TwoHundredEditsOnTheBachPreludeSaveAfterEachAndUndoAndRedoExactly)
{
    RunStructureSequences("bach_846.mid", {20260101u}, 1, 200);
}

TEST(RandomStructure, TwoHundredEditsOnTheKaraokeSongSaveAfterEachAndUndoAndRedoExactly)
{
    RunStructureSequences("popsong.kar", {20260102u}, 1, 200);
}

}   // namespace randomstructure_tests
