// The edit transaction: a commit is one undo step and one change report; an
// edit left uncommitted, at any stage, leaves the song byte for byte as it
// was and the store untouched; undo and redo report their change too.
#include "editharness.h"
#include "operationfixtures.h"
#include "support/songchangetext.h"

#include "document/song.h"
#include "editing/arrangementrecords.h"
#include "editing/noteoperations.h"
#include "editing/pageobjects.h"
#include "editing/songbars.h"
#include "editing/structureoperations.h"
#include "editing/songedit.h"
#include "editing/undokinds.h"
#include "editing/undorecords.h"
#include "layout/freedraw.h"
#include "layout/scoredata.h"
#include "song/document/part.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace songedit_tests {

// Keeps a copy of each change the song publishes while it lives. The callback holds this object's
// address, so a THeard has to stay where it was built. Changes is declared before Subscription so
// that the vector exists before the first call can arrive and is destroyed after the subscription.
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
    // Four quarter notes in ticks. The start moves on by one such length for each record already
    // in the edit: none gives the part's start, one gives a bar later. A second call on the same
    // bar would find no notes left and trip the assertion below.
    const int32_t bar = edit.Song().ppQTickerRes * 4;
    const int32_t from = p.Part->PartStart + bar * edit.Record().Items.Count();
    auto record = DeleteNotesInRange(edit.Song(), p.Track, *p.Part, bar, from);
    // A failed ASSERT returns from this helper only; the calling test runs on with one record
    // fewer in its edit.
    ASSERT_TRUE(record && record->Items.Count() > 0);
    // The notes are already gone from the song here. The edit takes over the record, which is what
    // it needs to put them back if it is not committed.
    edit.Add(std::move(record));
}

TEST(SongEdit, ACommitIsOneStepOneReportAndUndoGivesTheSongBack)
{
    auto song = PreparedSong();
    // Cleared so that the flag seen after the edit can only have been set by it.
    song->Modified = false;
    const std::string before = SongText(*song);
    const int steps = UndoCount(*song);
    THeard heard(*song);
    const opfixtures::TPartRef p = opfixtures::BusiestPart(*song);
    {
        // The edit has its own scope so that its destructor has run before the checks below: a
        // committed edit must not roll anything back when it ends.
        TSongEdit edit(*song, 13313);
        DeleteFirstNote(edit, p);
        DeleteFirstNote(edit, p);
        ASSERT_TRUE(edit.Commit());
        EXPECT_FALSE(edit.Open());
    }
    EXPECT_EQ(UndoCount(*song), steps + 1);
    EXPECT_TRUE(song->Modified);
    ASSERT_EQ(heard.Changes.size(), 1u);
    // This reference points into the vector that the undo and redo below append to, which may move
    // its elements. It must not be read after the first UndoRedo call.
    const TSongChange &change = heard.Changes[0];
    EXPECT_EQ(change.Song, song.get());
    EXPECT_EQ(change.Cause, TSongChangeCause::Edit);
    EXPECT_EQ(change.Tracks, std::vector<int32_t>{p.Track});
    // In these reports 0 means no bars and 1 the whole song. Deleting notes in two bars has to
    // give neither of them.
    EXPECT_EQ(change.RangeResult, 2);
    ASSERT_FALSE(change.Parts.empty());
    EXPECT_EQ(change.Parts[0].Track, p.Track);
    const std::string after = SongText(*song);
    // Without this check the undo comparison would also pass if the two deletions had done
    // nothing.
    EXPECT_NE(after, before);

    TRecordingUndoWindow window(song.get());
    // True undoes and false redoes. One undo has to bring back both deleted bars, since the two
    // primitives were committed as a single step.
    ASSERT_TRUE(UndoRedo(window, true));
    EXPECT_EQ(SongText(*song), before);
    ASSERT_TRUE(UndoRedo(window, false));
    EXPECT_EQ(SongText(*song), after);
    // The commit, the undo and the redo each add one report, in that order, so indexes 1 and 2
    // belong to the undo and the redo.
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
    // Called after each edit has left its scope, because the rollback may happen as late as the
    // destructor. The stages share one song, so each also starts from the state the previous check
    // confirmed.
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
        // Once abandoned, an edit refuses to commit even though a primitive had been added to it.
        EXPECT_FALSE(edit.Commit());
    }
    check("refused midway");
    try {   // an exception after two primitives
        TSongEdit edit(*song, 13313);
        DeleteFirstNote(edit, p);
        DeleteFirstNote(edit, p);
        // Unwinding destroys the edit before the handler is entered, so both primitives have to be
        // taken back by the destructor, with no call to Abandon.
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
            // The operation runs on the song while the constructor's argument is evaluated; the
            // edit only adopts the finished record. The closing brace then drops it uncommitted,
            // which must reverse the work.
            TSongEdit edit(*song, operation.Edit(*song));
        }
        // Stops at the first operation that leaves a trace, since the later ones would be compared
        // on a song that is already changed.
        ASSERT_EQ(SongText(*song), before) << operation.Name;
    }
    EXPECT_FALSE(song->UndoStore.CanUndo());
}

// What an operation of the table changes, by the start of its name.
uint32_t ExpectedAspects(const std::string &name)
{
    // The first matching prefix wins, so a longer name has to stand before a shorter one that
    // begins it: "break mark shifted" before "break mark", and "part meta event" and "part
    // ensured" before plain "part".
    static const std::pair<const char *, uint32_t> table[] = {
        {"note list", saNotes}, {"delete note", saNotes}, {"split notes", saNotes}, {"paste notes", saNotes},
        {"remove note bows", saNotes}, {"move marked chord", saNotes}, {"copy marked note", saNotes},
        {"assign voice", saNotes},
        {"controller", saPartEvents}, {"set controller", saPartEvents}, {"delete controllers", saPartEvents},
        {"paste controllers", saPartEvents}, {"delete system exclusive", saPartEvents},
        {"paste system exclusive", saPartEvents}, {"part meta event", saPartEvents},
        {"song meta event", saSongEvents},
        {"lyric", saLyrics}, {"marked lyrics", saLyrics}, {"texts of a verse", saLyrics},
        {"texts pasted as a verse", saLyrics}, {"clip texts and lyrics", saLyrics},
        {"karaoke", saTexts}, {"chord", saTexts}, {"new chord item", saTexts},
        {"marked symbols", saScore}, {"symbols", saScore}, {"alla breve", saScore}, {"print section", saScore},
        {"tempo", saTempo}, {"key", saKey}, {"initial key", saKey},
        {"song transposed with chords", saNotes | saKey | saTexts}, {"song transposed down", saNotes | saKey},
        {"master volume offset", saTracks | saSongEvents}, {"bar grouping", saTimeSignature | saScoreLayout},
        {"margin code", saScoreLayout}, {"next distance", saScoreLayout}, {"line layout", saScoreLayout},
        {"line infos", saScoreLayout}, {"line bar count", saScoreLayout}, {"bars hidden", saScoreLayout},
        {"break mark shifted", saScoreLayout}, {"break mark", saScore | saScoreLayout},
        {"part made on an unused track", saTracks | saParts}, {"part ensured", saTracks | saParts},
        {"part", saParts},
        {"bars inserted", saTimeLine},
        // The working score's staff goes with the track's parts in the same step.
        {"track deleted", saTracks | saParts | saScore | saScoreLayout}, {"arrangement renamed", saArrangements},
        {"arrangement deleted", saArrangements | saScoreLayout}, {"text box on a page", saScorePages},
    };
    // The start of these names does not settle the answer: the same type can be removed from the
    // song or from a part, and only the words "of the song" further on tell which.
    if (name.find("system exclusive type") == 0)
        return name.find("of the song") != std::string::npos ? saSongEvents : saPartEvents;
    for (const auto &[prefix, what] : table)
        if (name.rfind(prefix, 0) == 0)
            return what;
    // A name without an entry yields no aspects, so a new operation missing from the table shows
    // up as a mismatch once its reports name any.
    return 0;
}

// Every operation's report names what it changed in the song, and its undo
// and redo report the same.
TEST(SongEdit, TheReportSaysWhatChangedOnEditUndoAndRedo)
{
    auto song = PreparedSong();
    TRecordingUndoWindow window(song.get());
    std::vector<opfixtures::TOperationCase> operations = opfixtures::AllOperations();
    // Taken before the cases below are appended, so that an index under this count marks an
    // operation that is allowed to find nothing.
    const size_t ownCases = operations.size();
    operations.push_back({"bars inserted", [](TTapeSong &s) { return DoInsertBars(s, 3, 2, 4 + 256 * 4); }});
    operations.push_back({"track deleted", [](TTapeSong &s) {
                              auto compound = NewCompound(13270);
                              DoDeleteTrack(*compound, s, opfixtures::BusiestPart(s).Track);
                              return compound;
                          }});
    operations.push_back({"arrangement renamed", [](TTapeSong &s) { return DoRenameArrangement(s, 0, "Other"); }});
    operations.push_back({"arrangement deleted", [](TTapeSong &s) { return DoDeleteArrangement(s, 0); }});
    operations.push_back({"text box on a page", [](TTapeSong &s) {
                              // The text box needs a page to stand on. A page added here is not in
                              // the returned record, so undoing the step does not take it away.
                              if (s.GetScoreData(0)->PageList->Count() == 0)
                                  s.GetScoreData(0)->AddPage(1, 4, 0, 0);
                              return DoInsertPageObject(s, 0, 0,
                                                        std::make_unique<TFreeDrawTextObject>(1, 2, 300, 40, "New"));
                          }});
    for (size_t i = 0; i < operations.size(); ++i) {
        const opfixtures::TOperationCase &operation = operations[i];
        THeard heard(*song);
        TSongEdit edit(*song, operation.Edit(*song));
        if (!edit.Commit()) {
            // The table's operations may find nothing on this song; the cases added here do.
            EXPECT_LT(i, ownCases) << operation.Name;
            continue;
        }
        // Undo, redo and undo again: the last one hands the next operation the song without this
        // change, and with the commit it makes the four reports counted below.
        ASSERT_TRUE(UndoRedo(window, true)) << operation.Name;
        ASSERT_TRUE(UndoRedo(window, false)) << operation.Name;
        ASSERT_TRUE(UndoRedo(window, true)) << operation.Name;
        ASSERT_EQ(heard.Changes.size(), 4u) << operation.Name;
        const std::string expected = SongAspectText(ExpectedAspects(operation.Name));
        for (const TSongChange &change : heard.Changes)
            EXPECT_EQ(SongAspectText(change.What), expected) << operation.Name;
    }
}

TEST(SongChangeHub, ListenersMayLeaveWhileHearingAndOutliveTheSong)
{
    // Declared outside the block so that it is still alive when the song and its hub are
    // destroyed.
    TSongChangeSubscription outliving;
    int first = 0, second = 0;
    {
        TTapeSong song("hub");
        // Exists before the first listener is made, because that listener's callback captures it
        // by reference; it is only filled afterwards.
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
        // Three subscribed and one left during the call, which leaves the first listener and the
        // outliving one.
        EXPECT_EQ(song.Changes.ListenerCount(), 2);
    }
    EXPECT_FALSE(outliving.Active());
    // Resetting a subscription whose song is gone has to be harmless.
    outliving.Reset();
}

}   // namespace songedit_tests
