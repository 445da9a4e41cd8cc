// A single line filled again after a change of notes reported with the parts
// and bars it touched: it reads the notes as they are now and takes over
// only the staff bars no change reaches, so it paints as a line filled
// afresh on a fresh engine does.
#include "songfixture.h"

#include "engine/rendercontext.h"
#include "engine/scoreline.h"
#include "engine/scoresetup.h"

#include "document/song.h"
#include "document/songchange.h"
#include "layout/barranges.h"
#include "layout/scoredata.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const char *const RefillTable = "time 4/4\n"
                                "track 2: C4 q, E4 q, G4 q, C5 q, D5 h, B4 h, C5 q, G4 q, E4 q, C4 q, D4 w\n"
                                "track 3: C3 h, G2 h, G2 w, C3 h, E3 h, G2 w\n";

// The painted line of bars 1 to 4 of the song, filled on a line of its own.
std::string FreshLine(TSongFixture &f, TFixedMetricsRecording &measure)
{
    TScoreLine line(MakeRenderContext(*f.Song, nullptr), vmLineEditor);
    line.Bind(f.Song.get(), f.Score.get(), 0, measure);
    line.Fill(1, 4, 4000, 1.0, 0);
    TFixedMetricsRecording canvas;
    line.Paint(canvas, 0, 0, 4000, 1.0);
    return canvas.Text();
}

}  // namespace

TEST(ScoreLineRefill, ALineFilledAgainAfterANoteChangePaintsAsAFreshLine)
{
    struct Case {
        const char *Name;
        int Track;
        int32_t FromBar, ToBar;   // the song bars the change reports
        std::function<void(TPart &, int32_t barTicks)> Change;
    };
    const Case cases[] = {
        {"a note inserted into bar 2", 2, 2, 2,
         [](TPart &part, int32_t bar) {
             TMidiMsg *on = nullptr, *off = nullptr;
             part.Notes->PlaceNote(bar + bar / 4, bar + bar / 2, 0x90, 84, 90, 0, 0, 0, on, off, false, nullptr,
                                   nullptr);
         }},
        {"the first note of bar 3 deleted", 2, 3, 3,
         [](TPart &part, int32_t bar) { part.Notes->DeleteNoteAt(2 * bar, 72); }},
        {"the bass's last note of bar 1 held into bar 2", 3, 1, 2,
         [](TPart &part, int32_t bar) {
             part.Notes->DeleteNoteAt(bar / 2, 43);
             TMidiMsg *on = nullptr, *off = nullptr;
             part.Notes->PlaceNote(bar / 2, bar + bar / 4, 0x91, 43, 100, 0, 0, 0, on, off, false, nullptr, nullptr);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TSongFixture f = BuildSongFixture(RefillTable, 96);
        f.Score->FieldList = std::make_unique<TFieldCollection>();
        f.Score->FieldList->SetSingleRange(0, 4);
        f.Score->FieldList->Renumber();
        TFixedMetricsRecording measure;
        TScoreLine line(MakeRenderContext(*f.Song, nullptr), vmLineEditor);
        line.Bind(f.Song.get(), f.Score.get(), 0, measure);
        ASSERT_EQ(line.Fill(1, 4, 4000, 1.0, 0), 4);
        TFixedMetricsRecording before;
        line.Paint(before, 0, 0, 4000, 1.0);

        TPart &part = *f.Song->GetPart(c.Track, 0);
        c.Change(part, f.Song->TaktArtList.BarToTick(2));
        line.NotesChanged({TChangedPartBars{c.Track, 0, c.FromBar, c.ToBar}});
        ASSERT_EQ(line.Fill(1, 4, 4000, 1.0, 0), 4);
        TFixedMetricsRecording after;
        line.Paint(after, 0, 0, 4000, 1.0);

        const std::string fresh = FreshLine(f, measure);
        EXPECT_NE(fresh, before.Text()) << "the change shows in the line";
        EXPECT_EQ(after.Text(), fresh);
    }
}
