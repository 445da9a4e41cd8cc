// Short sequences of song-form edits that once undid or redid to another
// song, or left one that could not be saved: a tempo deleted, bars removed
// and bars pasted over the tick it stood at (each tempo comes back to the
// microsecond); a clip part and an imported part starting at one tick, then
// bars removed that only one of them reaches (the part each step placed is
// the one it takes back); a part moved by ticks alone, then split in its last
// bar or its bars renumbered by a time signature before it, and a track's
// bar taken out with its time between a note ending and one beginning (the
// song saves).
#include "editharness.h"

#include "document/song.h"
#include "editing/globaloperations.h"
#include "editing/partoperations.h"
#include "editing/song/songtimeline.h"
#include "editing/song/trackranges.h"
#include "editing/song/songbarpaste.h"
#include "editing/songbars.h"
#include "editing/undorecords.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/maps/tempomap.h"
#include "song/maps/timesigmap.h"

#include <gtest/gtest.h>

namespace barsequences_tests {

// Two tempi of one whole tempo and different exact values: 71.7 and 72.3
// quarters a minute, both 72 as whole numbers.
constexpr uint32_t FirstMicros = 836820, SecondMicros = 829876;

TEST(BarSequences, ATempoDeletedThenBarsRemovedAndPastedOverItsTickUndoToEveryExactTempo)
{
    TUndoDepthSetting depth(8);
    auto song = ImportSong("bach_846.mid");
    TRecordingUndoWindow window(song.get());
    const int32_t bar3 = song->TaktArtList.BarToTick(3), bar5 = song->TaktArtList.BarToTick(5);
    song->GlobalCtrlColl.SetTempoMicros(bar3, FirstMicros);
    song->GlobalCtrlColl.SetTempoMicros(bar5, SecondMicros);
    ASSERT_EQ(song->GlobalCtrlColl.TempoAt(bar3), song->GlobalCtrlColl.TempoAt(bar5));

    const std::vector<TNamedEdit> edits{
        {"the first tempo deleted",
         [&](TTapeSong &s) { return DoGlobalCtrlEdit(s, 2, bar3, s.GlobalCtrlColl.TempoAt(bar3), 0, 0); }},
        // The second tempo now stands where the first stood.
        {"bars 3 and 4 removed", [](TTapeSong &s) { return DoRemoveBars(s, 3, 2); }},
        {"bar 3 pasted over itself", [](TTapeSong &s) {
             TTapeClip clip(64);
             s.CopyBarsToClip(3, 1, 4, true, clip);
             clip.ClipTicksPerQuarter = s.ppQTickerRes;
             return DoPasteBarsToSong(s, clip, 1, 3, TBarPasteMode::Mix);
         }},
    };
    const TSequenceCheck check = CheckEditSequence(window, edits);
    EXPECT_TRUE(ExactSequence(check));
    // Undone once more: the tempi as they were, to the microsecond.
    while (UndoRedo(window, true)) {
    }
    EXPECT_EQ(song->GlobalCtrlColl.EntryMicros(bar3), FirstMicros);
    EXPECT_EQ(song->GlobalCtrlColl.EntryMicros(bar5), SecondMicros);
}

TEST(BarSequences, PartsStartingAtOneTickAreTakenBackByWhichPartEachStepPlaced)
{
    TUndoDepthSetting depth(8);
    auto song = ImportSong("bach_846.mid");
    const auto parts = PartsWithNotes(*song);
    ASSERT_FALSE(parts.empty());
    const int32_t track = parts.front().first;
    const TPart &imported = *song->GetPart(track, parts.front().second);
    const int32_t start = imported.PartStart, bar = song->TaktArtList.BarAtTick(start);
    ASSERT_GT(imported.PartEnd, song->TaktArtList.BarToTick(bar + 8));
    // A clip part of one bar pasted where the imported part starts.
    int index = -1;
    TPart &clip = *song->Track(track)->CreatePart("Clip", start, song->TaktArtList.BarToTick(bar + 1) - 1,
                                                  song->BeatStyle, 1, bar - 1, index);
    clip.Notes->AddMsg(0, 0x90, 72, 100, 0, nullptr);
    clip.Notes->AddMsg(96, 0x80, 72, 0, 0, nullptr);
    TRecordingUndoWindow window(song.get());
    const std::vector<TNamedEdit> edits{
        // Bars only the imported part reaches: its pieces start where the clip part does.
        {"two bars after the clip part removed", [&](TTapeSong &s) { return DoRemoveBars(s, bar + 2, 2); }},
        {"a bar inserted before both", [&](TTapeSong &s) { return DoInsertBars(s, bar, 1, 3 + 256 * 4); }},
        {"a bar further on removed", [&](TTapeSong &s) { return DoRemoveBars(s, bar + 5, 1); }},
    };
    const TSequenceCheck check = CheckEditSequence(window, edits);
    EXPECT_TRUE(ExactSequence(check));
}

// The first part with notes, moved by the ticks of three bars without its
// bar numbers (as the tape view's tick shift moves parts): it counts its
// bars from three bars before it.
std::unique_ptr<TUndoBasisObject> ShiftFirstPartByTicks(TTapeSong &song)
{
    const auto [track, index] = PartsWithNotes(song).front();
    const TPart &part = *song.GetPart(track, index);
    auto compound = NewCompound(13282);
    EXPECT_TRUE(DoShiftPartsAfter(*compound, song, track, song.TaktArtList.BarToTick(4), 0, part.PartStart - 1));
    return compound;
}

TEST(BarSequences, APartMovedByTicksAloneSplitOrRenumberedGivesASongThatSaves)
{
    struct TCase {
        const char *Name;
        std::function<std::unique_ptr<TUndoBasisObject>(TTapeSong &)> Edit;
    };
    const TCase cases[] = {
        {"split in its last bar",
         [](TTapeSong &s) {
             const auto [track, index] = PartsWithNotes(s).front();
             const TPart &part = *s.GetPart(track, index);
             auto compound = NewCompound(13286);
             DoSplitPartsAt(*compound, s, track, s.TaktArtList.BarToTick(s.TaktArtList.BarAtTick(part.PartEnd)));
             return compound;
         }},
        {"bars before it in a longer time signature",
         [](TTapeSong &s) { return DoChangeTaktartRange(s, 0, s.TaktArtList.BarToTick(3), 8 + 256 * 4); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TUndoDepthSetting depth(4);
        auto song = ImportSong("bach_846.mid");
        TRecordingUndoWindow window(song.get());
        const TSequenceCheck check =
            CheckEditSequence(window, {{"moved by ticks", ShiftFirstPartByTicks}, {c.Name, c.Edit}});
        EXPECT_TRUE(ExactSequence(check));
        EXPECT_TRUE(SavesAndReadsBack(*song));
    }
}

// A note ending where bar 3 of a track begins and one beginning where it
// ends come to one tick when the bar goes with its time.
TEST(BarSequences, ATracksBarTakenOutBetweenANoteEndingAndOneBeginningGivesASongThatSaves)
{
    struct TCase {
        const char *Name;
        bool RecordTime;
    };
    for (const TCase c : {TCase{"with its time and bars", true}, TCase{"with its time", false}}) {
        SCOPED_TRACE(c.Name);
        TUndoDepthSetting depth(4);
        auto song = ImportSong("bach_846.mid");
        const int32_t track = PartsWithNotes(*song).front().first;
        TPart &part = *song->GetPart(track, PartsWithNotes(*song).front().second);
        const int32_t bar3 = song->TaktArtList.BarToTick(3), bar4 = song->TaktArtList.BarToTick(4);
        ASSERT_GT(part.PartEnd, bar4 + 192);
        // A low note ending where the bar begins, a high one beginning where it ends.
        part.Notes->AddMsg(bar3 - part.PartStart - 96, 0x90, 30, 90, 0, nullptr);
        part.Notes->AddMsg(bar3 - part.PartStart, 0x80, 30, 0, 0, nullptr);
        part.Notes->AddMsg(bar4 - part.PartStart, 0x90, 100, 90, 0, nullptr);
        part.Notes->AddMsg(bar4 - part.PartStart + 96, 0x80, 100, 0, 0, nullptr);
        TRecordingUndoWindow window(song.get());
        const TSequenceCheck check = CheckEditSequence(window, {{c.Name, [&](TTapeSong &s) {
                                                                     auto compound = NewCompound(13292);
                                                                     DoDeleteTrackRange(*compound, s, track, c.RecordTime,
                                                                                        true, bar4 - bar3, bar3, 1);
                                                                     return compound;
                                                                 }}});
        EXPECT_TRUE(ExactSequence(check));
        EXPECT_TRUE(SavesAndReadsBack(*song));
    }
}

}   // namespace barsequences_tests
