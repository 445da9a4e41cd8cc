// Band-bar edits on the karaoke song's band song (made from its chords):
// every edit undoes to the bars it found, marks and chords byte for byte,
// and redoes to the edited bars; the band score is built again each time;
// the song's text form never changes. Bad input changes nothing.
#include "editharness.h"
#include "operationfixtures.h"

#include "document/bandscore.h"
#include "document/song.h"
#include "document/songscores.h"
#include "editing/bandbars.h"
#include "editing/undowindow.h"
#include "foundation/errors.h"
#include "layout/scoredata.h"
#include "song/document/banddata.h"
#include "song/document/undostore.h"

#include <gtest/gtest.h>

namespace bandtest {

// The order matters here: the band song has to exist before a slot in it can be overwritten, and
// the score is built last, from the bars as they then stand. Each call imports the file anew, so
// cases can't pass changes on to one another.
std::unique_ptr<TTapeSong> BandSongFile()
{
    auto song = ImportSong("popsong.kar");
    opfixtures::PrepareSong(*song);
    CreateBandScore(*song, TSongScoreDefaults{});
    // A slot that does not parse stays as it is under a transposition.
    song->BandSong->Bar(5)->Chords[1].ChordText = "zz?";
    // The slot above was written directly and not through an edit, so the score is rebuilt by
    // hand. Otherwise the first snapshot would hold a score of the old chord, and the rebuild on
    // undo could not match it.
    BuildBandScore(*song);
    return song;
}

std::string BandScoreText(TTapeSong &song)
{
    std::vector<std::string> lines;
    song.BandScore->WriteText(lines, "");
    std::string text;
    for (const auto &line : lines)
        text += line + "\n";
    return text;
}

// A snapshot as plain text, so it keeps its values while the song goes on changing. Bars and Score
// are expected to follow an edit and its undo, Song to stay equal throughout.
struct TBandState {
    std::string Bars, Score, Song;
};

TBandState StateOf(TTapeSong &song)
{
    return {BandSongDump(song), BandScoreText(song), SongText(song)};
}

// Edit applies the change at once and returns its undo record. CheckAfter looks at the edited song
// before the record goes into the window; nullptr leaves it empty, and the test then skips it.
struct TBandCase {
    const char *Name;
    std::function<std::unique_ptr<TUndoBasisObject>(TTapeSong &)> Edit;
    std::function<void(TTapeSong &)> CheckAfter;
};

// The index counts from 0, so bar 5 of the song is index 4.
const TBandBar &BarAt(TTapeSong &song, int index)
{
    return *song.BandSong->Bar(index);
}

// The edits count bars in two ways. Chord and mark edits take an index from 0, while insert,
// delete and paste take a bar number from 1. Chord slots are numbered from 1, so slot 2 is
// Chords[1]. The first number of a mark edit is 1 to set and 2 to clear; for inserting and
// deleting it is 1 and 2 likewise.
std::vector<TBandCase> BandCases()
{
    return {
        {"chord of a slot",
         [](TTapeSong &s) { return DoBandChordEdit(s, 2, 2, "Dm7", 5); },
         [](TTapeSong &s) {
             EXPECT_EQ(BarAt(s, 2).Chords[1].ChordText, "Dm7");
             EXPECT_EQ(BarAt(s, 2).Chords[1].Flags, 5);
         }},
        {"intro set on the bar with part start",
         [](TTapeSong &s) { return DoBandBarFlag(s, 1, 0, 0); },
         [](TTapeSong &s) { EXPECT_EQ(BarAt(s, 0).StartMarks, TBandBar::bmIntro); }},
        {"part start cleared on bar 1 sets intro",
         [](TTapeSong &s) { return DoBandBarFlag(s, 2, 0, 2); },
         [](TTapeSong &s) { EXPECT_EQ(BarAt(s, 0).StartMarks, TBandBar::bmIntro); }},
        {"coda set",
         [](TTapeSong &s) { return DoBandBarFlag(s, 1, 3, 4); },
         [](TTapeSong &s) { EXPECT_EQ(BarAt(s, 3).StartMarks & TBandBar::bmCoda, TBandBar::bmCoda); }},
        {"repeat end set",
         [](TTapeSong &s) { return DoBandBarFlag2(s, 1, 3, 1); },
         [](TTapeSong &s) { EXPECT_EQ(BarAt(s, 3).EndMarks, TBandBar::bmRepeatEnd); }},
        {"three bars inserted at bar 5",
         [](TTapeSong &s) { return DoBandBarsInsertDelete(s, 1, 5, 3); },
         [](TTapeSong &s) {
             // Three bars inserted at bar 5 stand at indexes 4 to 6 and must carry the numbers 5
             // to 7, with no start marks and an empty first chord.
             for (int i = 4; i <= 6; ++i) {
                 EXPECT_EQ(BarAt(s, i).BarNr, i + 1);
                 EXPECT_EQ(BarAt(s, i).StartMarks, 0);
                 EXPECT_EQ(BarAt(s, i).Chords[0].ChordText, "");
             }
         }},
        {"bars 2 to 4 deleted", [](TTapeSong &s) { return DoBandBarsInsertDelete(s, 2, 2, 3); }, nullptr},
        {"bars appended after the last",
         [](TTapeSong &s) { return DoBandBarsInsertDelete(s, 1, s.BandSong->BarCount() + 1, 2); }, nullptr},
        {"the last bar deleted",
         [](TTapeSong &s) { return DoBandBarsInsertDelete(s, 2, s.BandSong->BarCount(), 1); }, nullptr},
        {"two bars pasted 49 times",
         [](TTapeSong &s) {
             // Two bars 49 times make 98 new bars. One repeat more is refused, as the bad input
             // test shows, so this case stands right at the limit.
             TBandClip clip;
             s.BandSong->CopyBarsToClip(1, 2, clip);
             return DoPasteBandBars(s, 3, 49, clip);
         },
         nullptr},
        {"transposed by 2",
         [](TTapeSong &s) { return DoTransposeBand(s, 2, true); },
         [](TTapeSong &s) { EXPECT_EQ(BarAt(s, 5).Chords[1].ChordText, "zz?"); }},
        {"transposed by -1", [](TTapeSong &s) { return DoTransposeBand(s, -1, false); }, nullptr},
    };
}

TEST(BandBars, EveryEditUndoesAndRedoesExactly)
{
    for (const TBandCase &c : BandCases()) {
        auto song = BandSongFile();
        TRecordingUndoWindow window(song.get());
        const TBandState before = StateOf(*song);
        auto record = c.Edit(*song);
        // The record is dereferenced by the window's undo further down, so a case without one ends
        // the test here.
        ASSERT_TRUE(record) << c.Name;
        const TBandState after = StateOf(*song);
        // Without this check an edit that did nothing would pass, since undoing it would trivially
        // give the same bars.
        EXPECT_NE(after.Bars, before.Bars) << c.Name;
        EXPECT_EQ(after.Song, before.Song) << c.Name;
        if (c.CheckAfter)
            c.CheckAfter(*song);
        // The edit is already applied at this point; pushing only hands its record over, and the
        // local pointer is empty afterwards.
        PushUndo(window, std::move(record));
        // The second round shows that a record can be applied again after a redo. One that used up
        // its saved bars the first time would pass a single round.
        for (int round = 0; round < 2; ++round) {
            UndoRedo(window, true);
            const TBandState undone = StateOf(*song);
            EXPECT_EQ(undone.Bars, before.Bars) << c.Name;
            EXPECT_EQ(undone.Score, before.Score) << c.Name;
            EXPECT_EQ(undone.Song, before.Song) << c.Name;
            UndoRedo(window, false);
            const TBandState redone = StateOf(*song);
            EXPECT_EQ(redone.Bars, after.Bars) << c.Name;
            EXPECT_EQ(redone.Score, after.Score) << c.Name;
        }
    }
}

TEST(BandBars, InsertedBarsAreNumberedAndPastesRepeatTheClip)
{
    auto song = BandSongFile();
    const int bars = song->BandSong->BarCount();
    TBandClip clip;
    song->BandSong->CopyBarsToClip(1, 2, clip);
    auto record = DoPasteBandBars(*song, 1, 49, clip);
    ASSERT_TRUE(record);
    EXPECT_EQ(song->BandSong->BarCount(), bars + 98);
    // Numbers must run on without a gap through the pasted bars and the old bars pushed behind
    // them.
    for (int i = 0; i < song->BandSong->BarCount(); ++i)
        ASSERT_EQ(song->BandSong->Bar(i)->BarNr, i + 1);
    // The pasted bars fill indexes 0 to 97, so the 49th copy of the clip stands at 96 and 97.
    for (int j = 0; j < 2; ++j)
        for (size_t slot = 0; slot < 4; ++slot)
            EXPECT_EQ(song->BandSong->Bar(96 + j)->Chords[slot].ChordText, clip.Bar(j)->Chords[slot].ChordText);
}

// Setting a mark that is set, or clearing one that is clear, records nothing.
TEST(BandBars, MarksThatStayRecordNothing)
{
    auto song = BandSongFile();
    EXPECT_FALSE(DoBandBarFlag(*song, 1, 0, 2));   // bar 1 has part start
    EXPECT_FALSE(DoBandBarFlag(*song, 2, 1, 4));
    EXPECT_FALSE(DoBandBarFlag2(*song, 2, 1, 0));
    // The chord and flags passed are those the slot already holds, so there is nothing to record.
    EXPECT_FALSE(DoBandChordEdit(*song, 0, 1, song->BandSong->Bar(0)->Chords[0].ChordText,
                                 song->BandSong->Bar(0)->Chords[0].Flags));
    // Clearing part start of a bar other than bar 1 leaves intro alone.
    auto set = DoBandBarFlag(*song, 1, 4, 2);
    ASSERT_TRUE(set);
    ASSERT_TRUE(DoBandBarFlag(*song, 2, 4, 2));
    // Bar 5 ends with no start mark at all, whereas the same clearing on bar 1 leaves intro set.
    EXPECT_EQ(song->BandSong->Bar(4)->StartMarks, 0);
}

// Several cases sit just past a limit. BarCount() is one too far as a chord index, but as a bar
// number it is the last bar. BarCount() + 1 is a valid place to insert, yet there is no bar there
// to delete. Deleting 3 from BarCount() - 1 needs one bar more than there is.
TEST(BandBars, BadInputIsRefusedBeforeAnythingChanges)
{
    struct Case {
        const char *Name;
        std::function<void(TTapeSong &)> Edit;
    };
    // Both clips are declared outside the table because the lambdas hold them by reference and run
    // later, in the loop.
    TBandClip clip;
    TBandClip empty;
    const Case cases[] = {
        {"chord in bar 0", [](TTapeSong &s) { DoBandChordEdit(s, -1, 1, "C", 31); }},
        {"chord past the last bar", [](TTapeSong &s) { DoBandChordEdit(s, s.BandSong->BarCount(), 1, "C", 31); }},
        {"chord slot 5", [](TTapeSong &s) { DoBandChordEdit(s, 0, 5, "C", 31); }},
        {"mark code 5", [](TTapeSong &s) { DoBandBarFlag(s, 1, 0, 5); }},
        {"second mark code 3", [](TTapeSong &s) { DoBandBarFlag2(s, 1, 0, 3); }},
        {"mark type 3", [](TTapeSong &s) { DoBandBarFlag(s, 3, 0, 1); }},
        {"insert before bar 0", [](TTapeSong &s) { DoBandBarsInsertDelete(s, 1, 0, 1); }},
        {"insert count 0", [](TTapeSong &s) { DoBandBarsInsertDelete(s, 1, 1, 0); }},
        {"insert count -3", [](TTapeSong &s) { DoBandBarsInsertDelete(s, 1, 1, -3); }},
        {"insert past the bar limit", [](TTapeSong &s) { DoBandBarsInsertDelete(s, 1, 1, MaxBandBars); }},
        {"delete past the last bar",
         [](TTapeSong &s) { DoBandBarsInsertDelete(s, 2, s.BandSong->BarCount() - 1, 3); }},
        {"delete after the last bar", [](TTapeSong &s) { DoBandBarsInsertDelete(s, 2, s.BandSong->BarCount() + 1, 1); }},
        {"type 3", [](TTapeSong &s) { DoBandBarsInsertDelete(s, 3, 1, 1); }},
        {"paste 50 times",
         [&clip](TTapeSong &s) {
             s.BandSong->CopyBarsToClip(1, 2, clip);
             DoPasteBandBars(s, 1, 50, clip);
         }},
        {"paste an empty clip", [&empty](TTapeSong &s) { DoPasteBandBars(s, 1, 1, empty); }},
        {"paste 0 times",
         [&clip](TTapeSong &s) {
             // The clip is filled first, so that the count of 0 is the only thing left to refuse.
             s.BandSong->CopyBarsToClip(1, 2, clip);
             DoPasteBandBars(s, 1, 0, clip);
         }},
    };
    for (const Case &c : cases) {
        auto song = BandSongFile();
        const TBandState before = StateOf(*song);
        EXPECT_THROW(c.Edit(*song), ERangeError) << c.Name;
        const TBandState after = StateOf(*song);
        EXPECT_EQ(after.Bars, before.Bars) << c.Name;
        EXPECT_EQ(after.Score, before.Score) << c.Name;
    }
    // A song with no band song must be refused too; the reset makes sure that it has none.
    TTapeSong bare("bare");
    bare.BandSong.reset();
    EXPECT_THROW(DoTransposeBand(bare, 2, true), ERangeError);
}

// A record whose band bars went missing (another song in the window) applies nothing.
TEST(BandBars, ItemsAddressingNoBarChangeNothing)
{
    auto song = BandSongFile();
    auto record = DoBandChordEdit(*song, 20, 1, "F", 31);
    ASSERT_TRUE(record);
    auto other = BandSongFile();
    // With its bars cleared, this song has no bar at index 20, which the record addresses.
    other->BandSong->Bars.ClearItems();
    const TBandState before = StateOf(*other);
    // The record's first item is applied directly, without a window, to a song it was not made
    // from.
    ApplyBandUndo(*other, *static_cast<TUndoBasisObject *>(record->Items.Item(0)), true);
    const TBandState after = StateOf(*other);
    EXPECT_EQ(after.Bars, before.Bars);
    EXPECT_EQ(after.Song, before.Song);
}

}   // namespace bandtest
