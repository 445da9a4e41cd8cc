// The edit transaction: a commit is one undo step and one change report; an
// edit left uncommitted, at any stage, leaves the song byte for byte as it
// was and the store untouched; undo and redo report their change too.
#include "editharness.h"
#include "operationfixtures.h"

#include "document/song.h"
#include "editing/noteoperations.h"
#include "editing/songedit.h"
#include "editing/undokinds.h"
#include "editing/undorecords.h"
#include "song/document/part.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace songedit_tests {

struct THeard {
    std::vector<TSongChange> Changes;
    TSongChangeSubscription Subscription;
    explicit THeard(TTapeSong &song)
        : Subscription(song.Changes.Subscribe([this](const TSongChange &change) { Changes.push_back(change); }))
    {
    }
};

std::unique_ptr<TTapeSong> PreparedSong()
{
    auto song = ImportSong("bach_846.mid");
    opfixtures::PrepareSong(*song);
    return song;
}

int UndoCount(const TTapeSong &song)
{
    return song.UndoStore.UndoList().Count();
}

// Deletes the notes of the part's bar (one primitive of a larger edit);
// each call takes the next bar.
void DeleteFirstNote(TSongEdit &edit, const opfixtures::TPartRef &p)
{
    const int32_t bar = edit.Song().ppQTickerRes * 4;
    const int32_t from = p.Part->PartStart + bar * edit.Record().Items.Count();
    auto record = DeleteNotesInRange(edit.Song(), p.Track, *p.Part, bar, from);
    ASSERT_TRUE(record && record->Items.Count() > 0);
    edit.Add(std::move(record));
}

TEST(SongEdit, ACommitIsOneStepOneReportAndUndoGivesTheSongBack)
{
    auto song = PreparedSong();
    song->Modified = false;
    const std::string before = SongText(*song);
    const int steps = UndoCount(*song);
    THeard heard(*song);
    const opfixtures::TPartRef p = opfixtures::BusiestPart(*song);
    {
        TSongEdit edit(*song, 13313);
        DeleteFirstNote(edit, p);
        DeleteFirstNote(edit, p);
        ASSERT_TRUE(edit.Commit());
        EXPECT_FALSE(edit.Open());
    }
    EXPECT_EQ(UndoCount(*song), steps + 1);
    EXPECT_TRUE(song->Modified);
    ASSERT_EQ(heard.Changes.size(), 1u);
    const TSongChange &change = heard.Changes[0];
    EXPECT_EQ(change.Song, song.get());
    EXPECT_EQ(change.Cause, TSongChangeCause::Edit);
    EXPECT_EQ(change.Tracks, std::vector<int32_t>{p.Track});
    EXPECT_EQ(change.RangeResult, 2);
    ASSERT_FALSE(change.Parts.empty());
    EXPECT_EQ(change.Parts[0].Track, p.Track);
    const std::string after = SongText(*song);
    EXPECT_NE(after, before);

    TRecordingUndoWindow window(song.get());
    ASSERT_TRUE(UndoRedo(window, true));
    EXPECT_EQ(SongText(*song), before);
    ASSERT_TRUE(UndoRedo(window, false));
    EXPECT_EQ(SongText(*song), after);
    ASSERT_EQ(heard.Changes.size(), 3u);
    EXPECT_EQ(heard.Changes[1].Cause, TSongChangeCause::Undo);
    EXPECT_EQ(heard.Changes[2].Cause, TSongChangeCause::Redo);
    EXPECT_EQ(heard.Changes[1].Tracks, std::vector<int32_t>{p.Track});
}

TEST(SongEdit, AnEditLeftAtAnyStageLeavesSongAndStoreAsTheyWere)
{
    auto song = PreparedSong();
    const std::string before = SongText(*song);
    const int steps = UndoCount(*song);
    THeard heard(*song);
    const opfixtures::TPartRef p = opfixtures::BusiestPart(*song);
    const auto check = [&](const char *stage) {
        SCOPED_TRACE(stage);
        EXPECT_EQ(SongText(*song), before);
        EXPECT_EQ(UndoCount(*song), steps);
        EXPECT_TRUE(heard.Changes.empty());
    };

    {   // refused after the first primitive
        TSongEdit edit(*song, 13313);
        DeleteFirstNote(edit, p);
        edit.Abandon();
        EXPECT_FALSE(edit.Commit());
    }
    check("refused midway");
    try {   // an exception after two primitives
        TSongEdit edit(*song, 13313);
        DeleteFirstNote(edit, p);
        DeleteFirstNote(edit, p);
        throw std::runtime_error("refused");
    } catch (const std::runtime_error &) {
    }
    check("exception");
    {   // out of scope uncommitted
        TSongEdit edit(*song, 13313);
        DeleteFirstNote(edit, p);
    }
    check("not committed");
    {   // nothing recorded: nothing pushed, nothing reported
        TSongEdit edit(*song, 13313);
        EXPECT_TRUE(edit.Empty());
        EXPECT_FALSE(edit.Commit());
    }
    check("empty");
}

// Every operation's record, adopted by an edit that is then abandoned.
TEST(SongEdit, EveryOperationAbandonedGivesTheSongBackByteForByte)
{
    auto song = PreparedSong();
    const std::string before = SongText(*song);
    for (const opfixtures::TOperationCase &operation : opfixtures::AllOperations()) {
        {
            TSongEdit edit(*song, operation.Edit(*song));
        }
        ASSERT_EQ(SongText(*song), before) << operation.Name;
    }
    EXPECT_FALSE(song->UndoStore.CanUndo());
}

TEST(SongChangeHub, ListenersMayLeaveWhileHearingAndOutliveTheSong)
{
    TSongChangeSubscription outliving;
    int first = 0, second = 0;
    {
        TTapeSong song("hub");
        TSongChangeSubscription b;
        auto a = song.Changes.Subscribe([&](const TSongChange &) {
            ++first;
            b.Reset();   // the second leaves before its turn
        });
        b = song.Changes.Subscribe([&](const TSongChange &) { ++second; });
        outliving = song.Changes.Subscribe([](const TSongChange &) {});
        song.Changes.Publish({});
        EXPECT_EQ(first, 1);
        EXPECT_EQ(second, 0);
        EXPECT_EQ(song.Changes.ListenerCount(), 2);
    }
    EXPECT_FALSE(outliving.Active());
    outliving.Reset();
}

}   // namespace songedit_tests
