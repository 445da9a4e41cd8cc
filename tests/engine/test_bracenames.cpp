// Staff names beside a keyboard's brace: a piano's two hands on two staves
// joined into one system part leave their names the room of the brace
// beside that of a bracket, so that the longest name ends clear of it.
#include "songfixture.h"

#include "document/song.h"
#include "song/document/track.h"
#include "engine/scorepages.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

// How far right of where the first page writes the name its staff lines
// start.
int NameRoom(const std::string &table, bool joined, const std::string &name, uint8_t program = 0)
{
    TSongFixture fixture = BuildSongFixture(table, 96);
    for (int t : {2, 3})
        fixture.Song->Track(t)->SetupByte = program;
    TScoreData &score = *fixture.Score;
    TPrintTrackList &tracks = *score.PrintSection->PrintTrackList;
    score.PrintSection->TAllways = true;
    tracks.Track(0)->TrackTitle = name;
    if (joined) {
        tracks.Track(0)->ToNext = true;
        tracks.Track(1)->FromLast = true;
        tracks.Track(1)->TrackTitle = "Piano left";
    }
    TFixedMetricsRecording measure, canvas;
    TScorePages pages(*fixture.Song, score, 600, measure);
    std::string text;
    pages.PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [&](int) { text = canvas.Text(); });
    const size_t at = text.find("\"" + name + "\"");
    if (at == std::string::npos)
        return -1;
    const int nameX = std::stoi(text.substr(text.rfind("TextOut ", at) + 8));
    // The staff lines: the leftmost horizontal line drawn.
    int staffX = INT_MAX;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (std::sscanf(line.c_str(), "LineTo %d,%d -> %d,%d", &x1, &y1, &x2, &y2) == 4 && y1 == y2 && x2 > x1)
            staffX = std::min(staffX, x1);
    }
    return staffX - nameX;
}

}  // namespace

TEST(BraceNames, AKeyboardsJoinedStavesLeaveTheirNamesRoomForTheBrace)
{
    const std::string hands = "time 4/4\ntrack 2: C5 q, E5 q, G5 h\ntrack 3 staff=2: C3 h, G2 h\n";
    const std::string grand = "time 4/4\ntrack 2 staff=1: C5 q, E5 q, G5 h\n";
    for (const char *name : {"Piano right", "Grand piano, right hand"}) {
        SCOPED_TRACE(name);
        // A piano's hands, two string parts joined under a bracket, a grand staff.
        const int pair = NameRoom(hands, true, name), strings = NameRoom(hands, true, name, 48),
                  single = NameRoom(grand, false, name);
        ASSERT_GE(strings, 0);
        EXPECT_GT(pair, strings);
        EXPECT_GT(pair, single);
    }
}
