// The text and symbol operations' edge cases, each checked through undo and redo.
#include "editharness.h"
#include "operationfixtures.h"

#include "document/markedlist.h"
#include "document/song.h"
#include "editing/events/textoperations.h"
#include "editing/undorecords.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/graficcollection.h"
#include "song/events/textcolls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace textops_tests {

// Track 2 used, with a part over bars 1 and 2 (0 to 767) and one over bars 4
// and 5 (1152 to 1919), shown in the score.
std::unique_ptr<TTapeSong> TwoPartSong()
{
    auto song = std::make_unique<TTapeSong>("texts");
    TTrackHeader &track = *song->Track(2);
    // A condition of 0 marks the track as used.
    track.Condition = 0;
    track.ShowInMainScore = true;
    track.InsertPart(std::make_unique<TPart>("A", 0, 767, 0, 2, 2, 0));
    track.InsertPart(std::make_unique<TPart>("B", 1152, 1919, 0, 2, 2, 3));
    for (int p = 0; p < 2; ++p) {
        // A note-on for key 60 at tick 0 and its note-off at tick 90, the same in both parts.
        song->GetPart(2, p)->Notes->AddMsg(0, 0x90, 60, 80, 0, nullptr);
        song->GetPart(2, p)->Notes->AddMsg(90, 0x80, 60, 0, 0, nullptr);
    }
    // Comes last, when track 2 has its parts and is marked as shown, because the tests go on to
    // read score 0 and the staff of this track.
    song->EnsureScoreData();
    return song;
}

// Turns the track number into a staff index of score 0. The reference belongs to the song, and the
// tests fetch it again after an edit instead of keeping it.
TPrintTrackObject &StaffOfTrack2(TTapeSong &song)
{
    TScoreData &score = *song.GetScoreData(0);
    return *score.PrintSection->PrintTrackList->TrackAt(score.PrintTrackIndexOf(2));
}

// Checks the two directions only, not that the edit changed anything, so the callers test the
// effect themselves. CheckEdit leaves the song in its redone state, and that is the state they
// then look at.
void ExpectExactUndo(const TEditCheck &check)
{
    EXPECT_TRUE(check.Undone == check.Before) << FirstDifference(check.Undone, check.Before);
    EXPECT_TRUE(check.Redone == check.After) << FirstDifference(check.Redone, check.After);
}

TEST(TextOperations, AMarkedLyricMovesIntoThePartAtItsNewPlaceOrStays)
{
    struct Case {
        int32_t offset;
        int fromLyricsOfA, fromLyricsOfB;
    };
    // One bar on lies in no part: the lyric stays; three bars on lie in part B.
    for (const Case &c : {Case{384, 1, 0}, Case{1152, 0, 1}}) {
        SCOPED_TRACE(c.offset);
        auto song = TwoPartSong();
        // Held across the edit, its undo and its redo, so the test relies on the part staying the
        // same object throughout.
        TPart &a = *song->GetPart(2, 0);
        a.Lyrics->AddText(96, 1, "la", false);
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) {
            TMarkedList marked;
            opfixtures::MarkLyric(marked, *a.Lyrics->Entry(0), 2, 0);
            auto record = NewCompound(13224);
            DoMoveMarkedTexts(*record, s, s.GetScoreData(0), c.offset, marked);
            return record;
        });
        EXPECT_EQ(a.Lyrics->Count(), c.fromLyricsOfA);
        EXPECT_EQ(song->GetPart(2, 1)->Lyrics->Count(), c.fromLyricsOfB);
        if (c.fromLyricsOfB) {
            // Ticks of a lyric count from its part's start: 96 in part A plus 1152 is song tick
            // 1248, which is 96 again in part B, starting at 1152.
            EXPECT_EQ(song->GetPart(2, 1)->Lyrics->Entry(0)->Tick, 96);
        }
        ExpectExactUndo(check);
    }
}

TEST(TextOperations, MarkedSymbolsMoveWithinTheirStaff)
{
    struct Case {
        int32_t y, step;
        bool snap;
        int32_t expected;
    };
    // From 23 a step of 4 gives 27, which snapping takes on to 30. A step of 500 up or down is not
    // cut back to an edge of the staff but dropped, so the symbol stays at 0.
    const Case cases[] = {{23, 4, true, 30}, {23, 4, false, 27}, {0, -500, false, 0}, {0, 500, true, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        auto song = TwoPartSong();
        TPart &a = *song->GetPart(2, 0);
        a.Symbols->AddSymbol(96, c.y, 0, 150, 0, 10, 0, 0, nullptr);
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) {
            TMarkedList marked;
            opfixtures::MarkPartSymbol(marked, *a.Symbols->Entry(0), 2, 0);
            auto record = NewCompound(13241);
            DoMoveMarkedSymbols(*record, s, *s.GetScoreData(0), false, c.step, false, 0, c.snap, marked);
            return record;
        });
        // The symbol has to be moved, not copied or lost; an ASSERT, because the next line reads
        // entry 0.
        ASSERT_EQ(a.Symbols->Count(), 1);
        EXPECT_EQ(a.Symbols->Entry(0)->yPos, c.expected);
        ExpectExactUndo(check);
    }
}

TEST(TextOperations, RangeDeletesTakeTheVerseAndEveryStaffOfTheTrack)
{
    // The range is 0 to 500 with its end excluded, and the texts are limited to verse 2. What must
    // survive is the verse 1 lyric at 96, although it lies in the range, the part symbol at
    // exactly 500 and the staff symbol at 600.
    auto song = TwoPartSong();
    TPart &a = *song->GetPart(2, 0);
    for (int32_t verse : {1, 2, 2})
        a.Lyrics->AddText(96 * verse, verse, "v" + std::to_string(verse), false);
    a.Symbols->AddSymbol(100, 0, 0, 150, 0, 10, 0, 0, nullptr);
    a.Symbols->AddSymbol(500, 0, 0, 150, 0, 10, 0, 0, nullptr);   // the range end
    StaffOfTrack2(*song).TrackGraficList->AddSymbol(200, 0, 0, 152, 0, 10, 0, 0, nullptr);
    StaffOfTrack2(*song).TrackGraficList->AddSymbol(600, 0, 0, 152, 0, 10, 0, 0, nullptr);
    TRecordingUndoWindow window(song.get());
    ExpectExactUndo(CheckEdit(window, [&](TTapeSong &s) {
        auto record = NewCompound(13224);
        // The text deletion hands back its own record, or null when it finds nothing, while the
        // symbol deletion writes straight into the compound. Together they form one undo step.
        if (auto texts = DeleteTextsInRange(s, 2, a, 2, 500, 0))
            record->Items.Add(std::move(texts));
        DeleteSymbolsInRange(*record, s, 2, 500, 0, a);
        return record;
    }));
    ASSERT_EQ(a.Lyrics->Count(), 1);
    // The suffix code of a lyric holds its verse number, so this is the verse 1 text.
    EXPECT_EQ(a.Lyrics->Entry(0)->SuffixCode, 1);
    ASSERT_EQ(a.Symbols->Count(), 1);
    EXPECT_EQ(a.Symbols->Entry(0)->Tick, 500);
    ASSERT_EQ(StaffOfTrack2(*song).TrackGraficList->Count(), 1);
    EXPECT_EQ(StaffOfTrack2(*song).TrackGraficList->Entry(0)->Tick, 600);
}

TEST(TextOperations, PastedKaraokeTextsLoseTheirSuffixCode)
{
    auto song = TwoPartSong();
    TTapeClip clip(64);
    // The text ends in an @ and one code byte; pasting has to cut both off and keep "oh".
    clip.KaraokeTexts.AddText(10, 0, "oh@\x03", false);
    TRecordingUndoWindow window(song.get());
    ExpectExactUndo(CheckEdit(window, [&](TTapeSong &s) {
        auto record = NewCompound(13213);
        PasteKaraokeTexts(*record, s, 384, clip);
        return record;
    }));
    ASSERT_EQ(song->KaraokeList.Count(), 1);
    EXPECT_EQ(song->KaraokeList.Entry(0)->Text, "oh");
    // The clip's tick 10 is added to the paste position 384.
    EXPECT_EQ(song->KaraokeList.Entry(0)->Tick, 394);
    // The song was left redone, so one more undo has to empty the list.
    UndoRedo(window, true);
    EXPECT_EQ(song->KaraokeList.Count(), 0);
}

// A clip's chords, karaoke texts and meta events repeated into the song's
// lists: each repetition one period later, one undo step.
TEST(TextOperations, ClipTextsRepeatIntoTheSongsLists)
{
    // Paste fills the record it is given, and Ticks reads back the song list that this paste
    // writes to.
    struct Case {
        const char *Name;
        std::function<void(TUndoBasisObject &, TTapeSong &)> Paste;
        std::function<std::vector<int32_t>(TTapeSong &)> Ticks;
    };
    TTapeClip clip(64);
    clip.ChordTexts.AddText(5, 0, "Am", false);
    clip.KaraokeTexts.AddText(10, 0, "la@\x03", false);
    const uint8_t marker[] = {'m'};
    clip.Metas.AddInOrder(std::make_unique<TMetaStrCounter>(20, 6, marker, 1));
    // Generic because the chord, karaoke and meta lists need not share a type; it uses only Count
    // and the Tick of an entry.
    const auto ticksOf = [](const auto &list) {
        std::vector<int32_t> ticks;
        for (int i = 0; i < list.Count(); ++i)
            ticks.push_back(list.Entry(i)->Tick);
        return ticks;
    };
    const Case cases[] = {
        {"chords", [&](TUndoBasisObject &r, TTapeSong &s) { PasteSongTexts(r, s, 11, clip.ChordTexts, 3, 384, 768); },
         [&](TTapeSong &s) { return ticksOf(s.ChordList); }},
        {"karaoke", [&](TUndoBasisObject &r, TTapeSong &s) { PasteSongTexts(r, s, 17, clip.KaraokeTexts, 2, 384, 0); },
         [&](TTapeSong &s) { return ticksOf(s.KaraokeList); }},
        {"metas", [&](TUndoBasisObject &r, TTapeSong &s) { PasteSongMetas(r, s, clip.Metas, 2, 96, 96); },
         [&](TTapeSong &s) { return ticksOf(s.MetaEvents); }},
    };
    // Each tick is the paste start plus the clip's tick plus a number of periods. The chord at 5
    // pasted three times from 768 with a period of 384 gives 773, 1157 and 1541; the meta event at
    // 20 pasted twice from 96 with a period of 96 gives 116 and 212.
    const std::vector<int32_t> expected[] = {{773, 1157, 1541}, {10, 394}, {116, 212}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto song = TwoPartSong();
        // The song may already hold entries in the list, so their ticks are noted and taken out of
        // the result afterwards.
        const std::vector<int32_t> before = cases[i].Ticks(*song);
        TRecordingUndoWindow window(song.get());
        ExpectExactUndo(CheckEdit(window, [&](TTapeSong &s) {
            auto record = NewCompound(13213);
            cases[i].Paste(*record, s);
            return record;
        }));
        std::vector<int32_t> pasted = cases[i].Ticks(*song);
        // Removes one occurrence per old entry, so a pasted entry on the same tick as an old one
        // still counts. This relies on the paste leaving old entries where they were, since erase
        // needs a position that was found.
        for (const int32_t tick : before)
            pasted.erase(std::find(pasted.begin(), pasted.end(), tick));
        EXPECT_EQ(pasted, expected[i]) << cases[i].Name;
    }
}

TEST(TextOperations, TheKaraokeFlagChangesOnlyTextsThatDiffer)
{
    auto song = TwoPartSong();
    // One text without the flag and one with it: setting the flag on both has only the first to
    // change.
    song->KaraokeList.AddText(10, 0, "a", false);
    song->KaraokeList.AddText(20, 0, "b", true);
    TMarkedList marked;
    opfixtures::MarkKaraoke(marked, *song->KaraokeList.Entry(0));
    opfixtures::MarkKaraoke(marked, *song->KaraokeList.Entry(1));
    TRecordingUndoWindow window(song.get());
    ExpectExactUndo(CheckEdit(window, [&](TTapeSong &s) { return DoKaraokeFlagEdit(s, marked, 1); }));
    EXPECT_TRUE(song->KaraokeList.Entry(0)->PressChg);
    // Both flags are set now, so the same request returns null instead of an empty record, and
    // there is nothing to push as a step.
    EXPECT_EQ(DoKaraokeFlagEdit(*song, marked, 1), nullptr);
}

}   // namespace textops_tests
