// Scores of played music that read as music: where the score ends and
// what closes it.
#include "songfixture.h"

#include "engine/scorepages.h"

#include "document/song.h"
#include "layout/barranges.h"
#include "layout/pagelines.h"
#include "layout/scoredata.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The default arrangement of a fixture song, as a song read from a file gets.
TScoreData &ReadRightArrangement(TSongFixture &fixture)
{
    TScoreData *score = fixture.Song->GetScoreData(0);
    if (!score)
        throw std::runtime_error("no arrangement");
    return *score;
}

}  // namespace

// The arrangement ends at the bar that holds the last note-off; one a
// little after a bar line (a late release) counts to the bar before, and
// the last bar closes with the final bar line on every staff.
TEST(ReadRight, TheScoreEndsWithTheBarOfTheLastNoteOff)
{
    struct Case {
        const char *Notes;
        int32_t Bars;
    } cases[] = {
        {"C4 w, D4 w, E4 w", 3},           // released on the bar line
        {"C4 w, D4 w, E4 w:w+%10", 3},     // released just after it
        {"C4 w, D4 w, E4 w:w+%23", 3},     // a sixteenth less a tick after it
        {"C4 w, D4 w, E4 w:w+e", 4},       // held into the next bar
        {"C4 w, r w, r h, D4 s", 3},       // a short last note
        {"r w, r w, r w, r w, C4 q", 5},   // music after silence
    };
    for (int32_t ppq : {96, 480}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + ": " + c.Notes);
            TSongFixture fixture = BuildSongFixture(std::string("time 4/4\ntrack 2: ") + c.Notes + "\n"
                                                    "track 3: C3 w\n", ppq);
            TScoreData &score = ReadRightArrangement(fixture);
            EXPECT_EQ(score.FieldList->TotalBars(), c.Bars);

            TFixedMetricsRecording measure, canvas;
            TScorePages pages(*fixture.Song, score, 96, measure);
            pages.PaintPages(pages.PageCount(), pages.PageCount(), [&](int) -> TWOX_Canvas & { return canvas; },
                             [](int) {});
            // The final bar line: a thick bar, one per staff (bar lines are a
            // pixel or two wide).
            const std::string text = canvas.Text();
            int thick = 0;
            for (size_t at = text.find("Rectangle "); at != std::string::npos; at = text.find("Rectangle ", at + 1)) {
                int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                if (std::sscanf(text.c_str() + at, "Rectangle %d,%d %d,%d", &x1, &y1, &x2, &y2) == 4 && x2 - x1 >= 3)
                    ++thick;
            }
            EXPECT_EQ(thick, 2);
        }
    }
}
