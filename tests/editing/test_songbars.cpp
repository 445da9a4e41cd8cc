// Bars inserted into and removed from the whole song: what moves, what stays,
// the time signatures around the change; every operation on real songs
// undoes to the saved text form byte for byte and redoes to the edited one.
#include "editharness.h"
#include "operationfixtures.h"

#include "document/song.h"
#include "editing/songbars.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/midimsg.h"
#include "song/maps/keysigmap.h"
#include "song/maps/tempomap.h"
#include "song/maps/timesigmap.h"

#include <gtest/gtest.h>

namespace songbarstest {

// Inserts bars into songs and removes them again, then compares signature fields, part bounds,
// notes, keys and tempos with expected ticks. CheckBarsOn takes an imported song through edit,
// undo and redo for chosen rows of BarsCases and compares the texts. The other tests use
// SongWithPart, where a 4/4 bar is 384 ticks, and look at the edited song directly. The expected
// ticks follow one rule: what lies after the change moves by the length of the bars, and what was
// in force there stays in force.
constexpr uint16_t FourFour = 4 + 256 * 4;
// The low byte holds the numerator and the high byte the denominator, so 3/4 is 3 + 1024 = 1027.
constexpr uint16_t ThreeFour = 3 + 256 * 4;
constexpr uint16_t SixEight = 6 + 256 * 8;

// Start tick and signature of every field.
std::vector<std::pair<int32_t, uint16_t>> Fields(TTapeSong &song)
{
    std::vector<std::pair<int32_t, uint16_t>> fields;
    for (int i = 0; i < song.TaktArtList.Count(); ++i)
        fields.emplace_back(song.TaktArtList.Field(i)->beginC, song.TaktArtList.Field(i)->FieldStyle());
    return fields;
}

struct TBarsCase {
    const char *Name;
    bool Insert;
    int32_t Bar;
    int32_t Count;
    // Read only when Insert is true; rows that remove bars leave it at 0.
    uint16_t Signature;
};

// CheckBarsOn picks rows by index, and its default list names all five, so a new row runs only
// once its index is added there.
const TBarsCase BarsCases[] = {
    {"4/4 bars at bar 1", true, 1, 2, FourFour},
    {"3/4 bars at bar 5", true, 5, 3, ThreeFour},
    {"6/8 bars at bar 2", true, 2, 1, SixEight},
    {"bars removed at bar 1", false, 1, 2, 0},
    {"bars removed from bar 3", false, 3, 4, 0},
};

// The text form of the orchestral song takes long to write: it gets two cases.
void CheckBarsOn(const std::string &file, std::vector<int> cases = {0, 1, 2, 3, 4})
{
    for (int index : cases) {
        const TBarsCase &c = BarsCases[index];
        auto song = ImportSong(file);
        opfixtures::PrepareSong(*song);
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) {
            return c.Insert ? DoInsertBars(s, c.Bar, c.Count, c.Signature) : DoRemoveBars(s, c.Bar, c.Count);
        });
        // Rules out an edit that changed nothing, for which the two comparisons below would hold
        // anyway.
        EXPECT_FALSE(check.After == check.Before) << file << ": " << c.Name;
        EXPECT_TRUE(check.Undone == check.Before) << file << ": " << c.Name << " undone: "
                                                  << FirstDifference(check.Undone, check.Before);
        EXPECT_TRUE(check.Redone == check.After) << file << ": " << c.Name << " redone: "
                                                 << FirstDifference(check.Redone, check.After);
    }
}

TEST(SongBars, UndoAndRedoExactlyOnTheBachPrelude)
{
    CheckBarsOn("bach_846.mid");
}

TEST(SongBars, UndoAndRedoExactlyOnTheOrchestralSong)
{
    // Rows 1 and 4: three 3/4 bars inserted at bar 5, and four bars removed from bar 3, so both
    // operations are covered.
    CheckBarsOn("concerto_for_orchestra_1.mid", {1, 4});
}

TEST(SongBars, UndoAndRedoExactlyOnTheNineEightSong)
{
    CheckBarsOn("clair_de_lune.mid");
}

TEST(SongBars, UndoAndRedoExactlyOnTheKaraokeSong)
{
    CheckBarsOn("popsong.kar");
}

// The song of SongWithPart: 96 ticks a quarter, 4/4, one part on track 2
// over bars 1 to 5 with notes at 0, 96, 192 and 288.
int32_t BarTicks(int n)
{
    // Length of n 4/4 bars, and so also the tick where bar n + 1 starts: BarTicks(4) = 1536 is the
    // start of bar 5. This holds only while the bars before it are 4/4.
    return 384 * n;
}

TEST(SongBars, TimeSignaturesAroundTheInsertedBars)
{
    struct Case {
        const char *Name;
        int32_t Bar;
        int32_t Count;
        uint16_t Signature;
        std::vector<std::pair<int32_t, uint16_t>> Expected;
    };
    // Inserting at bar 5 puts 3/4 at 1536 and returns to 4/4 after two bars of 288 ticks, at 2112.
    // At bar 1 the new field takes the place of the first one at tick 0, and the old signature
    // resumes at 288.
    const Case cases[] = {
        {"the signature in force adds no field", 3, 2, FourFour, {{0, FourFour}}},
        {"3/4 in 4/4: a field for them and 4/4 after", 5, 2, ThreeFour,
         {{0, FourFour}, {BarTicks(4), ThreeFour}, {BarTicks(4) + 2 * 288, FourFour}}},
        {"3/4 at bar 1", 1, 1, ThreeFour, {{0, ThreeFour}, {288, FourFour}}},
    };
    for (const Case &c : cases) {
        auto song = SongWithPart();
        auto record = DoInsertBars(*song, c.Bar, c.Count, c.Signature);
        ASSERT_TRUE(record) << c.Name;
        EXPECT_EQ(Fields(*song), c.Expected) << c.Name;
    }
}

TEST(SongBars, FieldsAroundTheRemovedBars)
{
    // Each case: 4/4, 3/4 from bar 3 (tick 768), 4/4 from bar 6 (768 + 3 x 288).
    struct Case {
        const char *Name;
        int32_t Bar;
        int32_t Count;
        std::vector<std::pair<int32_t, uint16_t>> Expected;
    };
    // Bars 2 and 3 are 384 + 288 = 672 ticks, so the last field moves from 1632 to 960, which is
    // 384 + 2 * 288. Removing bars 3 to 5 brings 4/4 next to 4/4, and one field remains. Bars 1 to
    // 3 are 1056 ticks, which leaves two 3/4 bars in front and the last field at 576.
    const Case cases[] = {
        // The 3/4 field begins inside and goes on: it begins where the bars went.
        {"a field going on", 2, 2, {{0, FourFour}, {384, ThreeFour}, {384 + 2 * 288, FourFour}}},
        // Bars that exactly cover the field take it along.
        {"a field covered exactly", 3, 3, {{0, FourFour}}},
        // The first field gives way to the signature in force after bar 1 and 2.
        {"the first bars", 1, 3, {{0, ThreeFour}, {2 * 288, FourFour}}},
    };
    for (const Case &c : cases) {
        auto copy = SongWithPart();
        ASSERT_TRUE(DoInsertBars(*copy, 3, 3, ThreeFour));
        // Makes sure that the 3/4 stretch stands between two 4/4 fields before any bars are
        // removed.
        ASSERT_EQ(Fields(*copy).size(), 3u);
        ASSERT_TRUE(DoRemoveBars(*copy, c.Bar, c.Count)) << c.Name;
        EXPECT_EQ(Fields(*copy), c.Expected) << c.Name;
    }
}

TEST(SongBars, PartsAndNotesMoveWithTheBars)
{
    {
        auto song = SongWithPart();
        TPart &before = *song->Track(2)->Parts->Part(0);
        // Copied before the insertion, because the part is changed in place or replaced by it, and
        // the old number is needed for comparison.
        const int32_t firstBar = before.StartTaktNr;
        ASSERT_TRUE(DoInsertBars(*song, 1, 2, FourFour));
        TPart &part = *song->Track(2)->Parts->Part(0);
        EXPECT_EQ(part.PartStart, BarTicks(2)) << "a part starting at the bar moves";
        EXPECT_EQ(part.StartTaktNr, firstBar + 2);
    }
    {
        auto song = SongWithPart();
        const int32_t bars = song->Track(2)->Parts->Part(0)->TaktNum;
        // Bar 2 starts at tick 384, inside the part's 0 to 1919, so the part is lengthened and
        // neither moved nor split. Its four notes all lie in bar 1 and keep their place.
        ASSERT_TRUE(DoInsertBars(*song, 2, 1, FourFour));
        TPart &part = *song->Track(2)->Parts->Part(0);
        EXPECT_EQ(part.PartStart, 0) << "a part holding the bar grows";
        EXPECT_EQ(part.PartEnd, 1919 + BarTicks(1));
        EXPECT_EQ(part.TaktNum, bars + 1);
        EXPECT_EQ(JoinedNotes(part).size(), 4u);
    }
    {
        auto song = SongWithPart();
        // The part begins with the removed bar, so no piece is left before it and one part
        // remains, now ending at 1919 - 384 = 1535.
        ASSERT_TRUE(DoRemoveBars(*song, 1, 1));
        TTrackHeader &track = *song->Track(2);
        ASSERT_EQ(track.Parts->Count(), 1);
        TPart &part = *track.Parts->Part(0);
        EXPECT_EQ(part.PartStart, 0) << "the rest of the part begins where the bars went";
        EXPECT_EQ(part.PartEnd, 1919 - BarTicks(1));
        EXPECT_EQ(part.Notes->Count(), 0) << "the notes of bar 1 went with it";
    }
}

// Notes cut by removed bars: one sounding into them ends before them, the
// note-off of one that began in them goes with its note-on.
TEST(SongBars, NotesCutByTheRemovedBars)
{
    auto song = SongWithPart();
    TPart &part = *song->Track(2)->Parts->Part(0);
    // Bar 2 covers 384 to 767. Key 70 sounds from 300 to 500, into the bar, and key 72 from 700 to
    // 800, out of it.
    part.Notes->AddMsg(300, 0x90, 70, 100, 0, nullptr);
    part.Notes->AddMsg(500, 0x80, 70, 0, 0, nullptr);
    part.Notes->AddMsg(700, 0x90, 72, 100, 0, nullptr);
    part.Notes->AddMsg(800, 0x80, 72, 0, 0, nullptr);
    ASSERT_TRUE(DoRemoveBars(*song, 2, 1));
    TTrackHeader &track = *song->Track(2);
    // Removing bars from the middle of a part leaves two parts, one for each side, unlike a
    // removal at its first bar, which leaves one.
    ASSERT_EQ(track.Parts->Count(), 2);
    const TPart &head = *track.Parts->Part(0);
    const TPart &rest = *track.Parts->Part(1);
    EXPECT_EQ(head.PartEnd, 383);
    EXPECT_EQ(rest.PartStart, 384);
    int offs70 = 0, msgs72 = 0;
    // A note-off for key 70 counts only in the first part at tick 383. That tick is relative to
    // the part, but the part starts at 0, so it is also the song tick. For key 72, any message in
    // either part counts, so a leftover note-off is found wherever it ended up.
    for (const TPart *p : {&head, &rest})
        for (int i = 0; i < p->Notes->Count(); ++i)
            for (int j = 0; j < p->Notes->Counter(i)->Msgs.Count(); ++j) {
                const TMidiMsg &m = *p->Notes->Counter(i)->Msgs.Msg(j);
                offs70 += m.Data1 == 70 && m.EffectiveStatus() == 0x80 && p == &head &&
                          p->Notes->Counter(i)->Tick == 383;
                msgs72 += m.Data1 == 72;
            }
    // Exactly one: none would leave the note sounding, and two would mean that the original
    // note-off had been kept beside the new one.
    EXPECT_EQ(offs70, 1) << "the note sounding into the bars ends on the last tick before them";
    EXPECT_EQ(msgs72, 0) << "the note that began in the bars left no note-off";
}

TEST(SongBars, WhatIsInForceAfterTheRemovedBarsStays)
{
    auto song = SongWithPart();
    song->TuneList.SetKeyAtBar(2, BarTicks(1), 5);
    song->GlobalCtrlColl.AddTempo(0, 120);
    // The change to 90 lies at 480, inside the bars to be removed, while the key change sits
    // exactly on their first tick.
    song->GlobalCtrlColl.AddTempo(BarTicks(1) + 96, 90);
    ASSERT_TRUE(DoRemoveBars(*song, 2, 2));
    EXPECT_EQ(song->TuneList.KeyAtBar(2), 5) << "the key of the removed bars goes on after them";
    // The removed bars end at tick 1151, where tempo 90 was in force, so 90 now holds from 384,
    // where the following music begins. Tick 383 keeps 120.
    EXPECT_EQ(song->GlobalCtrlColl.TempoAt(BarTicks(1)), 90);
    EXPECT_EQ(song->GlobalCtrlColl.TempoAt(BarTicks(1) - 1), 120);
}

TEST(SongBars, RefusedWithoutChange)
{
    auto song = SongWithPart();
    const std::string before = SongText(*song);
    // The refused values are bar 0, a count of zero, a signature without denominator, a negative
    // count and counts far too large: 99999999 bars of 384 ticks come to about 38.4 billion,
    // beyond 32-bit ticks.
    EXPECT_FALSE(DoInsertBars(*song, 0, 1, FourFour));
    EXPECT_FALSE(DoInsertBars(*song, 1, 0, FourFour));
    EXPECT_FALSE(DoInsertBars(*song, 1, 1, 4));
    EXPECT_FALSE(DoInsertBars(*song, 1, 99999999, FourFour));
    EXPECT_FALSE(DoRemoveBars(*song, 1, -3));
    EXPECT_FALSE(DoRemoveBars(*song, 1, 99999999));
    // One comparison at the end covers all the calls above, since a change made by any of them
    // would show in the text.
    EXPECT_EQ(SongText(*song), before);
}

}   // namespace songbarstest
