// The staves of a bar built on several threads give the pages of building
// them on one: the orchestral score (36 staves) laid out whole and laid out
// again after an edit over every staff.
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "engine/partnotes.h"
#include "engine/scorepages.h"
#include "layout/barranges.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/maps/timesigmap.h"
#include "orchestralscore.h"
#include "support/pagespictures.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Compares text pictures of the same score laid out with one, two and four threads. Each round
// builds its own score, pictures it after a full relayout, raises the notes of some bars, lays
// those bars out again and pictures it once more. The one-thread round supplies both expected
// texts, so it has to run first.
constexpr int32_t ThreadedScoreBars = 16;

// Every note that starts in bars first..last one semitone up, its note-off
// with it; the same edit on every copy of the song.
void RaiseThreadedNotes(TTapeSong &song, int32_t first, int32_t last)
{
    // The range is half open: for bars 3 to 9 it ends at the tick where bar 10 starts, and a note
    // there stays as it is.
    const int32_t from = song.TaktArtList.BarToTick(first), to = song.TaktArtList.BarToTick(last + 1);
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        TTrackHeader *header = song.Track(t);
        for (int p = 0; header && header->Parts && p < header->Parts->Count(); ++p) {
            TMidiCounterColl &notes = *header->Parts->Part(p)->Notes;
            const int32_t partStart = header->Parts->Part(p)->PartStart;
            // Counter ticks count from the start of their part, so the song tick is shifted by
            // partStart for the search and back again for the end test.
            for (int c = notes.LowerBound(from - partStart); c < notes.Count(); ++c) {
                TMidiCounter &counter = *notes.Counter(c);
                if (counter.Tick + partStart >= to)
                    break;
                for (int m = 0; m < counter.Msgs.Count(); ++m) {
                    TMidiMsg &on = *counter.Msgs.Msg(m);
                    int32_t offTick = 0;
                    TMidiCounter *at = nullptr;
                    int index = 0;
                    // Key 127 is the highest in MIDI and can't go up. A note whose note-off isn't
                    // found is also left alone.
                    if (on.EffectiveStatus() != 0x90 || on.Data1 >= 127 ||
                        !NoteStartingIn(notes, counter.Tick, on.Data1, offTick) ||
                        notes.FindTick(offTick, at, index) != tsrAtTick)
                        continue;
                    for (int o = 0; o < at->Msgs.Count(); ++o)
                        if (TMidiMsg &off = *at->Msgs.Msg(o); off.EffectiveStatus() == 0x80 && off.Data1 == on.Data1) {
                            // Both keys change together, and only once the matching note-off is
                            // found, so a note-on never loses its partner.
                            off.Data1 += 1;
                            on.Data1 += 1;
                            break;
                        }
                }
            }
        }
    }
}

TEST(LayoutThreads, GiveThePagesOfOneThread)
{
    std::string wholeAlone, editedAlone;
    for (const int threads : {1, 2, 4}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        auto score = OrchestralScore(ThreadedScoreBars, TScorePages::TFill::Whole, 1);
        score->Pages->SetLayoutThreads(threads);
        EXPECT_EQ(score->Pages->LayoutThreads(), threads);
        // The pages already exist when the thread count is set, so all bars are laid out again
        // under it.
        score->Pages->Relayout(1, ThreadedScoreBars);
        const std::string whole = PagesPictures(*score->Pages);
        RaiseThreadedNotes(*score->Song, 3, 9);
        score->Pages->Relayout(3, 9);
        score->Pages->LayOutMore(INT_MAX);
        const std::string edited = PagesPictures(*score->Pages);
        if (threads == 1) {
            ASSERT_GE(score->Pages->PageCount(), 2) << score->Pages->Summary();
            // Were the edit invisible, comparing the edited pages would show nothing about the
            // second relayout.
            ASSERT_NE(edited, whole);
            wholeAlone = whole;
            editedAlone = edited;
            continue;
        }
        EXPECT_EQ(whole, wholeAlone);
        EXPECT_EQ(edited, editedAlone);
    }
}

}  // namespace
