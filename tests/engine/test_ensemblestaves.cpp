// Which systems leave out the staves silent on them: a small group (up to a
// nonet, a keyboard's two hands counting as one player) shows each player's
// staff on every system; a larger ensemble leaves the silent ones out.
#include "songfixture.h"

#include "engine/scorepages.h"

#include "document/song.h"

#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/track.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Players each on a staff of their own: the first rests from bar 5 to 8,
// the others play every bar; four bars a line.
TSongFixture EnsembleFixture(int players)
{
    std::string table = "time 4/4\ntrack 2: C5 w, D5 w, E5 w, F5 w, r w, r w, r w, r w, G5 w, A5 w, B5 w, C6 w\n";
    for (int p = 1; p < players; ++p)
        table += "track " + std::to_string(p + 2) + ": E4 w, F4 w, G4 w, A4 w, E4 w, F4 w, G4 w, A4 w, E4 w, F4 w, "
                                                    "G4 w, A4 w\n";
    TSongFixture fixture = BuildSongFixture(table, 96);
    // Strings, each a player; a keyboard's hands are joined below.
    for (int p = 0; p < players; ++p)
        fixture.Song->Track(p + 2)->SetupByte = 40;
    TPrintSectionData &section = *fixture.Score->PrintSection;
    section.NotSize = 1.2;
    section.FreeLDiv = false;
    section.BarsPLine = 4;
    return fixture;
}

}  // namespace

TEST(EnsembleStaves, SmallGroupsShowEveryPlayerOnEverySystemLargerEnsemblesHideSilentStaves)
{
    const struct {
        const char *Name;
        int Players;
        bool JoinedHands;   // the second and third staves one keyboard's hands
        int SecondLineStaves;
    } cases[] = {
        {"a duo", 2, false, 2},
        {"a string quartet", 4, false, 4},
        {"a nonet", 9, false, 9},
        {"ten players", 10, false, 9},
        {"ten staves, a keyboard's two among them: nine players", 10, true, 10},
        {"eleven staves, a keyboard's two among them: ten players", 11, true, 10},
        {"an orchestra of twelve", 12, false, 11},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TSongFixture fixture = EnsembleFixture(c.Players);
        if (c.JoinedHands) {
            TPrintTrackList &tracks = *fixture.Score->PrintSection->PrintTrackList;
            tracks.Track(1)->ToNext = true;
            tracks.Track(2)->FromLast = true;
            fixture.Song->Track(3)->SetupByte = fixture.Song->Track(4)->SetupByte = 0;
        }
        TFixedMetricsRecording measure;
        TScorePages pages(*fixture.Song, *fixture.Score, 96, measure);
        ASSERT_GE(pages.PageCount(), 1);
        // The line of bars 5 to 8, wherever it stands.
        const TPageLineObject *second = nullptr;
        for (int page = 1; page <= pages.PageCount() && !second; ++page)
            for (int l = 0; l < pages.LineCount(page); ++l)
                if (pages.Line(page, l).FirstBar == 5)
                    second = &pages.Line(page, l);
        ASSERT_TRUE(second) << pages.Summary();
        int shown = 0;
        for (int s = 0; s < second->StaffCount(); ++s)
            shown += second->Staff(s)->Visible ? 1 : 0;
        EXPECT_EQ(shown, c.SecondLineStaves);
    }
}
