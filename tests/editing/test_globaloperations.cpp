// The global-track operations' edge cases, each checked through undo and
// redo: tempo (also at the sender), keys, chords, karaoke texts, meta
// events, the transposition of the song and the swapped settings.
#include "editharness.h"

#include "document/song.h"
#include "editing/globaloperations.h"
#include "editing/undorecords.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/attributes.h"
#include "song/events/textcolls.h"
#include "song/partkinds.h"

#include <gtest/gtest.h>

namespace globalops_tests {

// Passes when the undone snapshot equals the one before the edit, the redone one equals the one
// after it, and the edit changed something at all; without the last check an edit that does
// nothing would count as correctly undone.
void ExpectExactUndo(const TEditCheck &check)
{
    EXPECT_TRUE(check.Undone == check.Before) << FirstDifference(check.Undone, check.Before);
    EXPECT_TRUE(check.Redone == check.After) << FirstDifference(check.Redone, check.After);
    EXPECT_FALSE(check.After == check.Before);
}

using TTempi = std::vector<std::pair<int32_t, int32_t>>;

// Takes each tempo from the Flags of the entry's first message and keeps the list's own order, so
// a comparison also catches entries that are doubled or out of order.
TTempi TempiOf(const TTapeSong &song)
{
    TTempi tempi;
    for (int i = 0; i < song.GlobalCtrlColl.Count(); ++i)
        tempi.emplace_back(song.GlobalCtrlColl.Counter(i)->Tick, song.GlobalCtrlColl.Counter(i)->Msgs.Msg(0)->Flags);
    return tempi;
}

std::unique_ptr<TTapeSong> SongWithTempi(const TTempi &tempi)
{
    auto song = SongWithPart();
    song->Track(2)->Condition = 0;
    for (auto [tick, tempo] : tempi)
        song->GlobalCtrlColl.AddTempo(tick, tempo);
    return song;
}

TEST(TempoEdits, AChangeReachesTheSenderAndTheSongOnlyWithTheSwitch)
{
    // Both runs turn the switch over between the edit and its undo. Switched on at the edit, the
    // song goes from 120 to 140 and back to 120 although the switch is off by then; switched off
    // at the edit, the song stays at 120 through edit and undo, and only the sender hears 140.
    for (bool update : {false, true}) {
        SCOPED_TRACE(update);
        auto song = SongWithTempi({{0, 100}, {384, 120}});
        song->UpdateTempo = update;
        TRecordingSender sender;
        TRecordingUndoWindow window(song.get());
        // The edit gets the sender as an argument, while undo and redo reach it through the
        // window; each of the three steps adds one tempo to sender.Tempi.
        window.UndoSender = &sender;
        auto record = DoGlobalCtrlEdit(*song, 3, 384, 120, 384, 140, &sender);
        EXPECT_EQ(sender.Tempi, std::vector<int32_t>{140});
        EXPECT_EQ(TempiOf(*song), update ? TTempi({{0, 100}, {384, 140}}) : TTempi({{0, 100}, {384, 120}}));
        PushUndo(window, std::move(record));
        song->UpdateTempo = !update;   // the switch turned meanwhile
        UndoRedo(window, true);
        EXPECT_EQ(sender.Tempi, (std::vector<int32_t>{140, 120}));
        EXPECT_EQ(TempiOf(*song), TTempi({{0, 100}, {384, 120}}));
        // Without the switch the swap kept the song's tempo, which redo puts in force.
        UndoRedo(window, false);
        EXPECT_EQ(sender.Tempi, (std::vector<int32_t>{140, 120, update ? 140 : 120}));
    }
}

TEST(TempoEdits, ATempoBeforeTheFirstEntryIsTheSongsTempo)
{
    auto song = SongWithTempi({{384, 120}});
    song->MasterTempo = 90;
    song->UpdateTempo = true;
    TRecordingUndoWindow window(song.get());
    // The list has nothing at or before tick 10, so the edit lands in MasterTempo, 90 becoming 75,
    // and the entry at 384 stays. ExpectExactUndo asks for a changed song, so this passes only if
    // the snapshots include MasterTempo.
    ExpectExactUndo(CheckEdit(window, [](TTapeSong &s) { return DoChangeTempoAt(s, 10, 75); }));
    EXPECT_EQ(song->MasterTempo, 75);
    EXPECT_EQ(TempiOf(*song), TTempi({{384, 120}}));
}

TEST(GlobalOperations, TempoEditsPutBackWhatWasThere)
{
    struct Case {
        const char *name;
        int type;
        int32_t tick, tempo, newTick, newTempo;
        TTempi after;
    };
    const Case cases[] = {
        {"an insert on an entry takes its tempo", 1, 384, 80, 0, 0, {{0, 100}, {384, 80}}},
        {"an insert", 1, 200, 80, 0, 0, {{0, 100}, {200, 80}, {384, 120}}},
        {"a delete", 2, 384, 120, 0, 0, {{0, 100}}},
        {"a move", 4, 384, 120, 768, 130, {{0, 100}, {768, 130}}},
        {"a move onto an entry", 4, 384, 120, 0, 60, {{0, 60}}},
    };
    // An entry landing on another replaces it: the insert of 80 at 384 overwrites the 120 there,
    // and the move from 384 to 0 covers the entry of 100 and leaves a single one of 60. Undo then
    // has to bring back both the moved entry and the covered one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto song = SongWithTempi({{0, 100}, {384, 120}});
        TRecordingUndoWindow window(song.get());
        const TEditCheck check = CheckEdit(window, [&](TTapeSong &s) {
            return DoGlobalCtrlEdit(s, c.type, c.tick, c.tempo, c.newTick, c.newTempo);
        });
        EXPECT_EQ(TempiOf(*song), c.after);
        ExpectExactUndo(check);
    }
}

TEST(GlobalOperations, KeyEditsPutBackWhatWasThere)
{
    auto song = SongWithPart();
    // The edits build on one another, as each stays in force after its check. Bar 3 (tick 768, at
    // 384 ticks a bar) starts with key 5, the first edit makes it 9, and the last one names that 9
    // as the entry it moves to bar 4, tick 1152, with key 2.
    song->TuneList.SetKeyAtBar(3, 768, 5);
    TRecordingUndoWindow window(song.get());
    // A key inserted on the bar of a change; the same key as its neighbour (merged).
    ExpectExactUndo(CheckEdit(window, [](TTapeSong &s) { return DoTonartEdit(s, 1, TTonartObj(3, 768, 9), 0, 0, 0); }));
    ExpectExactUndo(CheckEdit(window, [](TTapeSong &s) { return DoTonartEdit(s, 1, TTonartObj(5, 1536, 2), 0, 0, 0); }));
    ExpectExactUndo(CheckEdit(window, [](TTapeSong &s) { return DoTonartEdit(s, 4, TTonartObj(3, 768, 9), 4, 1152, 2); }));
    // The initial key is never removed: no step.
    EXPECT_EQ(DoTonartEdit(*song, 2, *song->TuneList.Entry(0), 0, 0, 0), nullptr);
}

TEST(GlobalOperations, TheTranspositionOfTheSongComesBackExactly)
{
    auto song = SongWithPart();
    TTrackHeader &melody = *song->Track(2);
    melody.Condition = 0;
    TPart &part = *song->GetPart(2, 0);
    // 125 plus 5 would be 130, above the highest MIDI key 127, so this note is expected to keep
    // its key while 60 to 63 become 65 to 68.
    part.Notes->AddMsg(500, 0x90, 125, 80, 0, nullptr);
    part.Notes->AddMsg(590, 0x80, 125, 0, 0, nullptr);
    song->TuneList.SetFirstKey(7);   // F sharp: spelt G flat when transposed back
    song->ChordList.AddText(0, 0, "F#m7", false);
    struct Skipped {
        int32_t Track;
        uint8_t Type;
        uint8_t Condition;
    };
    // Each of the three tracks gets a copy of the same part and one reason to be passed over: type
    // 1 on track 3, the condition NTC_Hide on track 4 and NTC_DeleteTrack on track 5. Their keys
    // have to read 60 to 63 and 125 after the edit.
    for (const Skipped &other : {Skipped{3, 1, 0}, Skipped{4, 2, NTC_Hide}, Skipped{5, 2, NTC_DeleteTrack}}) {
        TTrackHeader &track = *song->Track(other.Track);
        track.TrackType = other.Type;
        track.Condition = other.Condition;
        auto copy = TPart::CreateCopy(part);
        track.InsertPart(std::move(copy));
    }
    TRecordingUndoWindow window(song.get());
    const TEditCheck check = CheckEdit(window, [](TTapeSong &s) { return DoTransposeSong(s, 5, true); });
    ExpectExactUndo(check);
    const auto keys = [](TPart &p) {
        std::vector<int> k;
        for (const auto &note : JoinedNotes(p))
            k.push_back(note->Key);
        return k;
    };
    EXPECT_EQ(keys(part), (std::vector<int>{65, 66, 67, 68, 125}));
    for (int32_t t : {3, 4, 5})
        EXPECT_EQ(keys(*song->GetPart(t, 0)), (std::vector<int>{60, 61, 62, 63, 125}));
    // F sharp lies 6 semitones above C and 5 more make 11, which German note names write as H; the
    // suffix m7 is carried over.
    EXPECT_EQ(song->ChordList.Entry(0)->Text, "Hm7");
    UndoRedo(window, true);
    EXPECT_EQ(song->TuneList.GetFirstKey(), 7);
    EXPECT_EQ(keys(part), (std::vector<int>{60, 61, 62, 63, 125}));
}

TEST(GlobalOperations, ChordsMoveByTheSemitonesOfTheTransposition)
{
    // Roots wrap round the octave in both directions: 11 and -1 both lead from C to H, 7 and -5
    // both to G.
    const std::pair<int32_t, const char *> cases[] = {{2, "D"}, {5, "F"}, {7, "G"}, {11, "H"}, {-1, "H"}, {-5, "G"}};
    for (auto [semitones, chord] : cases) {
        auto song = SongWithPart();
        song->ChordList.AddText(0, 0, "C", false);
        auto record = DoTransposeSong(*song, semitones, true);
        EXPECT_EQ(song->ChordList.Entry(0)->Text, chord) << semitones;
    }
}

TEST(GlobalOperations, TextEditsKeepEveryFieldBothWays)
{
    auto song = SongWithPart();
    auto chord = TStrCounter::CreateText(96, "Am", 4, 10, false);
    chord->yDelta = 3;
    song->ChordList.AddInOrder(TStrCounter::CreateCopy(*chord));
    song->KaraokeList.AddInOrder(TStrCounter::CreateText(96, "la", 2, 0, false));
    TRecordingUndoWindow window(song.get());
    // Differs from the first chord in text, Pos, PressChg and attributes, so undo has each of
    // these to put back.
    auto other = TStrCounter::CreateText(96, "Dm", 9, 10, true);
    other->Attributes = std::make_unique<TAttributeList>();
    ExpectExactUndo(CheckEdit(window, [&](TTapeSong &s) { return DoChordEdit(s, 3, *chord, other.get()); }));
    EXPECT_EQ(song->ChordList.Entry(0)->Pos, 9);
    UndoRedo(window, true);
    EXPECT_EQ(song->ChordList.Entry(0)->Pos, 4);
    EXPECT_FALSE(song->ChordList.Entry(0)->PressChg);
    UndoRedo(window, false);
    // Inserted whole: position, offsets and attributes, found again by redo.
    auto inserted = TStrCounter::CreateText(200, "E7", 6, 7, true);
    inserted->yDelta = 2;
    ExpectExactUndo(CheckEdit(window, [&](TTapeSong &s) { return DoChordEdit(s, 1, *inserted, nullptr); }));
    ExpectExactUndo(CheckEdit(window, [&](TTapeSong &s) {
        // This copy lives only until the lambda returns, while CheckEdit undoes and redoes later,
        // so the record must keep a text of its own.
        auto flagged = TStrCounter::CreateCopy(*s.KaraokeList.Entry(0));
        flagged->PressChg = true;
        flagged->Text = "lo";
        return DoKaraokeEdit(s, 3, *s.KaraokeList.Entry(0), nullptr, flagged.get());
    }));
    ExpectExactUndo(CheckEdit(window, [&](TTapeSong &s) {
        std::vector<std::unique_ptr<TStrCounter>> chords;
        chords.push_back(TStrCounter::CreateText(0, "C", 0, 0, false));
        return DoReplaceChordList(s, std::move(chords));
    }));
}

TEST(GlobalOperations, RangeRemovalsExcludeTheRangeEnd)
{
    auto song = SongWithTempi({{0, 100}, {96, 110}, {192, 120}});
    for (int32_t tick : {96, 150, 192})
        song->KaraokeList.AddText(tick, 0, "k", false);
    // The range is half open: the tempo at 96 goes and the one at 192 stays, and of the texts
    // those at 96 and 150 go. Both calls hand back what they took out, here one tempo and two
    // texts.
    auto tempi = RemoveGlobalCtrlRange(*song, 96, 192);
    auto texts = RemoveKaraokeRange(*song, 96, 192);
    EXPECT_EQ(TempiOf(*song), TTempi({{0, 100}, {192, 120}}));
    ASSERT_EQ(song->KaraokeList.Count(), 1);
    EXPECT_EQ(song->KaraokeList.Entry(0)->Tick, 192);
    EXPECT_EQ(tempi->Values.Count(), 1);
    EXPECT_EQ(texts->Values.Count(), 2);
}

TEST(GlobalOperations, SettingsSwapBackAndForth)
{
    auto song = SongWithPart();
    song->Track(2)->Condition = 0;
    song->EnsureScoreData();
    TRecordingUndoWindow window(song.get());
    ExpectExactUndo(CheckEdit(window, [](TTapeSong &s) {
        auto compound = NewCompound(13277);
        DoSetMasterDelta(s, *compound, 20, nullptr);
        DoSetAllaBreve(s, *compound, 0, true, 1);
        DoSetBarGrouping(s, *compound, 2, 1);
        return compound;
    }));
    EXPECT_EQ(song->MasterDelta, 20);
    // The song's delta is also passed on to the track: the same 20 ends up in its VolumePercent.
    EXPECT_EQ(song->Track(2)->VolumePercent, 20);
    // Without a time map the grouping is recorded and nothing changes.
    song->TaktArtList.ClearItems();
    auto compound = NewCompound(13267);
    DoSetBarGrouping(*song, *compound, 4, 0);
    EXPECT_EQ(compound->Items.Count(), 1);
}

}   // namespace globalops_tests
