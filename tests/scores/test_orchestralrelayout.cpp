// Laying out again what an edit touched on the 36 staves of the orchestral
// score gives the pages of a whole layout of the edited song, for edits
// over every staff across many lines and over one staff: after
// a whole layout, after only the first page was laid out, and where only the
// lines through page 1 are laid out again at once (the rest when asked for),
// also for edits in turn, with lines left stale by one changed by the next.
// The score shows the first 12 bars on paper of half the size (two pages of
// a few lines), so that each layout stays short.
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "engine/partnotes.h"
#include "engine/scorepages.h"
#include "layout/barranges.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/slurs.h"
#include "song/maps/timesigmap.h"
#include "orchestralscore.h"
#include "support/pagespictures.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int32_t OrchestralBars = 12;

// Paper of half the height and the width divided by widthDivisor. Without
// layOut no pages yet: the whole layout comes after the edits, once.
std::unique_ptr<TOrchestralScore> OrchestralScore(TScorePages::TFill fill, int widthDivisor = 2, bool layOut = true)
{
    return OrchestralScore(OrchestralBars, fill, widthDivisor, layOut);
}

// A note-on of a part: its counter's tick (part ticks) and its key.
struct TPartNote {
    TPart *Part = nullptr;
    int32_t Tick = 0;
    TMidiMsg *On = nullptr;
};

// The first note-on of the track in song bar `bar` (1-based); no part: none there.
TPartNote FirstNoteInBar(TTapeSong &song, int track, int32_t bar)
{
    const int32_t from = song.TaktArtList.BarToTick(bar), to = song.TaktArtList.BarToTick(bar + 1);
    TTrackHeader *header = song.Track(track);
    for (int p = 0; header && header->Parts && p < header->Parts->Count(); ++p) {
        TPart &part = *header->Parts->Part(p);
        for (int c = part.Notes->LowerBound(from - part.PartStart); c < part.Notes->Count(); ++c) {
            TMidiCounter &counter = *part.Notes->Counter(c);
            if (counter.Tick + part.PartStart >= to)
                break;
            for (int m = 0; m < counter.Msgs.Count(); ++m)
                if (counter.Msgs.Msg(m)->EffectiveStatus() == 0x90)
                    return {&part, counter.Tick, counter.Msgs.Msg(m)};
        }
    }
    return {};
}

// Moves the note by steps semitones: its note-on and note-off go, and come
// back at the other key.
void MoveNote(const TPartNote &note, int steps)
{
    TMidiCounterColl &notes = *note.Part->Notes;
    const uint8_t key = note.On->Data1, velocity = note.On->Data2, status = note.On->Status;
    int32_t offTick = 0;
    if (!NoteStartingIn(notes, note.Tick, key, offTick) || offTick <= note.Tick)
        throw std::runtime_error("the note has no note-off");
    const TMidiMsg *off = nullptr;
    TMidiCounter *at = nullptr;
    int index = 0;
    if (notes.FindTick(offTick, at, index) == tsrAtTick)
        for (int m = 0; m < at->Msgs.Count() && !off; ++m)
            if (at->Msgs.Msg(m)->Data1 == key && at->Msgs.Msg(m)->EffectiveStatus() == 0x80)
                off = at->Msgs.Msg(m);
    if (!off)
        throw std::runtime_error("the note has no note-off message");
    const uint8_t offStatus = off->Status, offVelocity = off->Data2;
    notes.DeleteMsgsAt(note.Tick, status, key, velocity);
    notes.DeleteMsgsAt(offTick, offStatus, key, offVelocity);
    notes.AddMsg(note.Tick, status, uint8_t(key + steps), velocity, 0, nullptr);
    notes.AddMsg(offTick, offStatus, uint8_t(key + steps), offVelocity, 0, nullptr);
}

struct TOrchestralEdit {
    std::string Name;
    // Edits the song; the score bars changed (the score shows song bars 1 to 1).
    std::function<std::pair<int32_t, int32_t>(TTapeSong &)> Apply;
};

const std::vector<TOrchestralEdit> OrchestralEdits = {
    {"a_note_of_every_staff_up_in_bars_across_the_score",
     [](TTapeSong &song) {
         for (int t = 1; t <= TTapeSong::TrackCount; ++t)
             for (int32_t bar = 2; bar <= 11; bar += 3)
                 if (const TPartNote note = FirstNoteInBar(song, t, bar); note.Part)
                     MoveNote(note, t % 2 == 0 ? 1 : -1);
         return std::pair{2, 11};
     }},
    {"slurs_on_every_staff_across_the_score",
     [](TTapeSong &song) {
         for (int t = 1; t <= TTapeSong::TrackCount; ++t)
             for (int32_t bar = 3; bar <= 10; bar += 3) {
                 const TPartNote note = FirstNoteInBar(song, t, bar), end = FirstNoteInBar(song, t, bar + 1);
                 if (!note.Part || !end.Part || note.Part != end.Part)
                     continue;
                 auto bow = std::make_unique<TBogenAttribut>(akBogen, 0);
                 bow->TickDelta = end.Tick - note.Tick;
                 bow->EndAbsKey = end.On->Data1;
                 note.On->EnsureAttributes().Append(std::move(bow));
             }
         return std::pair{3, 11};
     }},
    {"a_staff_emptied_over_a_line",
     [](TTapeSong &song) {
         for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
             const TPartNote first = FirstNoteInBar(song, t, 6);
             if (!first.Part)
                 continue;
             TMidiCounterColl &notes = *first.Part->Notes;
             const int32_t from = song.TaktArtList.BarToTick(6) - first.Part->PartStart;
             const int32_t to = song.TaktArtList.BarToTick(10) - first.Part->PartStart;
             for (int c = notes.Count() - 1; c >= 0; --c)
                 if (notes.Counter(c)->Tick >= from && notes.Counter(c)->Tick < to)
                     notes.DeleteCounterAt(notes.Counter(c)->Tick);
             return std::pair{5, 10};
         }
         throw std::runtime_error("no note in bar 6");
     }},
};

// How the edited score was laid out before the edit, and how again after it.
struct TRelayoutWay {
    const char *Name;
    TScorePages::TFill Fill;
    int ThroughPage;   // 0: every page
};

constexpr TRelayoutWay RelayoutWays[] = {
    {"whole", TScorePages::TFill::Whole, 0},
    {"first_page_first", TScorePages::TFill::FirstPageFirst, 0},
    {"through_page_1", TScorePages::TFill::Whole, 1},
};

class OrchestralRelayout : public ::testing::TestWithParam<TOrchestralEdit> {};

TEST_P(OrchestralRelayout, GivesTheWholeLayoutOfTheEditedSong)
{
    auto whole = OrchestralScore(TScorePages::TFill::Whole, 2, false);
    GetParam().Apply(*whole->Song);
    whole->Pages = std::make_unique<TScorePages>(*whole->Song, *whole->Score, 96, whole->Measure);
    const std::string expected = PagesPictures(*whole->Pages);
    ASSERT_GE(whole->Pages->PageCount(), 2) << whole->Pages->Summary();

    for (const TRelayoutWay &way : RelayoutWays) {
        SCOPED_TRACE(way.Name);
        auto edited = OrchestralScore(way.Fill);
        int linesThrough = 0;   // the lines of the pages laid out again at once
        for (int p = 1; p <= way.ThroughPage && p <= edited->Pages->PageCount(); ++p)
            linesThrough += edited->Pages->LineCount(p);
        const auto [first, last] = GetParam().Apply(*edited->Song);
        edited->Pages->Relayout(first, last, way.ThroughPage);
        if (way.ThroughPage > 0)
            EXPECT_LE(edited->Pages->LinesRefilled(), linesThrough + 1);
        edited->Pages->LayOutMore(INT_MAX);
        EXPECT_EQ(PagesPictures(*edited->Pages), expected);
    }
}

// Edits in turn, each laid out again at once only through the page given,
// with pages asked for between them: the lines left stale by one edit are
// changed by the next or taken over unchanged. Same as a whole layout of the
// song after all of them, and a late small edit reuses the lines after it.
TEST(OrchestralRelayoutInTurn, EditsInTurnGiveTheWholeLayoutOfTheEditedSong)
{
    const TOrchestralEdit small{"a_note_of_every_staff_up_in_bar_2", [](TTapeSong &song) {
                                    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
                                        if (const TPartNote note = FirstNoteInBar(song, t, 2); note.Part)
                                            MoveNote(note, 2);
                                    return std::pair{2, 2};
                                }};
    // The edits in order, and the page asked for after each (0: none).
    const std::vector<std::pair<const TOrchestralEdit *, int>> turns = {
        {&OrchestralEdits[2], 0}, {&OrchestralEdits[0], 2}, {&OrchestralEdits[1], 0}, {&small, 0}};
    // Lines of fewer bars: lines stale beyond the next one.
    constexpr int Divisor = 4;
    auto whole = OrchestralScore(TScorePages::TFill::Whole, Divisor, false);
    for (const auto &[edit, page] : turns)
        edit->Apply(*whole->Song);
    whole->Pages = std::make_unique<TScorePages>(*whole->Song, *whole->Score, 96, whole->Measure);
    const std::string expected = PagesPictures(*whole->Pages);
    int wholeLines = 0;
    for (int p = 1; p <= whole->Pages->PageCount(); ++p)
        wholeLines += whole->Pages->LineCount(p);

    for (const TRelayoutWay &way : RelayoutWays) {
        SCOPED_TRACE(way.Name);
        auto edited = OrchestralScore(way.Fill, Divisor);
        int64_t filled = 0;
        for (const auto &[edit, page] : turns) {
            SCOPED_TRACE(edit->Name);
            if (edit == &small)
                edited->Pages->LayOutMore(INT_MAX);
            const auto [first, last] = edit->Apply(*edited->Song);
            filled = edited->Pages->LinesFilled();
            edited->Pages->Relayout(first, last, way.ThroughPage);
            if (page > 0)
                edited->Pages->LayOutThroughPage(page);
        }
        edited->Pages->LayOutMore(INT_MAX);
        EXPECT_EQ(PagesPictures(*edited->Pages), expected);
        // Bar 2 changed: the lines from the one after it on come out as before.
        EXPECT_LT(edited->Pages->LinesFilled() - filled, wholeLines);
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, OrchestralRelayout, ::testing::ValuesIn(OrchestralEdits),
                         [](const ::testing::TestParamInfo<TOrchestralEdit> &info) { return info.param.Name; });

}  // namespace
