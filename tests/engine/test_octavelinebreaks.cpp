// An octave line broken by the end of a line: it runs open to the end of the
// first line, and on the next it starts again with its sign before the
// first note, its dashes running over the notes it still covers (a single
// chord too) to its end hook.
#include "paintfixture.h"

#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/events/graficcollection.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One drawn piece of an octave line: its sign's place, where its dashes end,
// whether an end hook follows them and the x of the first black head drawn
// after them (the first note of the bar it starts in).
struct TOctavePiece {
    int SignX = 0, SignY = 0;
    int DashesRight = 0;
    bool Hook = false;
    int HeadX = -1;
};

std::vector<TOctavePiece> OctavePieces(const std::string &text)
{
    std::vector<std::string> ops;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        ops.push_back(text.substr(at, end - at));
    std::vector<TOctavePiece> pieces;
    for (size_t i = 0; i < ops.size(); ++i) {
        if (ops[i].find("codes=3B font=\"Vanto6 Symbole\"") == std::string::npos)
            continue;
        TOctavePiece piece;
        std::sscanf(ops[i].c_str(), "TextOut %d,%d", &piece.SignX, &piece.SignY);
        size_t k = i + 1;
        for (int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
             k < ops.size() && std::sscanf(ops[k].c_str(), "FillRect %d,%d %d,%d", &x1, &y1, &x2, &y2) == 4; ++k)
            piece.DashesRight = x2;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        piece.Hook = k < ops.size() &&
                     std::sscanf(ops[k].c_str(), "LineTo %d,%d -> %d,%d", &x1, &y1, &x2, &y2) == 4 && x1 == x2 &&
                     std::abs(x1 - piece.DashesRight) <= 2;
        for (size_t h = k; h < ops.size() && piece.HeadX < 0; ++h)
            if (ops[h].find(" codes=45 font=\"Vanto6\"") != std::string::npos)
                std::sscanf(ops[h].c_str(), "TextOut %d", &piece.HeadX);
        pieces.push_back(piece);
    }
    return pieces;
}

}  // namespace

TEST(OctaveLineBreaks, ALineRunningOnEndsOpenAndTakesUpItsNotesOnTheNextLine)
{
    const struct {
        const char *Name;
        const char *NextLine;   // bar 3, the next line's first bar
        int32_t Ends;           // the line's last tick
    } cases[] = {
        {"one chord runs on", "C7/E7 e, r e, r q, r h, ", 96 * 8 + 47},
        {"a bar runs on", "C7 q, D7 q, E7 q, C7 q, ", 96 * 12 - 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TPaintOptions options;
        options.BarsPerLine = 2;
        options.Prepare = [&](TScoreData &score) {
            TPrintTrackObject &track = *score.PrintSection->PrintTrackList->Track(0);
            track.TrackGraficList->AddSymbol(96 * 4, -50, 0, 186, c.Ends - 96 * 4, 0, 0, 0, nullptr);
        };
        auto score = BuildPaintedScore(std::string("time 4/4\ntrack 2: C5 w, C7 q, D7 q, E7 q, F7 q, ") + c.NextLine +
                                           "C5 w",
                                       96, options);
        TFixedMetricsRecording canvas;
        score->Paint(canvas);
        const std::vector<TOctavePiece> pieces = OctavePieces(canvas.Text());
        ASSERT_EQ(pieces.size(), 2u) << canvas.Text();
        const TOctavePiece &first = pieces[0], &next = pieces[1];
        EXPECT_FALSE(first.Hook) << "the first line's piece runs on open";
        EXPECT_TRUE(next.Hook) << "the next line's piece ends with its hook";
        // Its sign stands before the line's first note, its dashes run over
        // that note's head (about 26 units wide) to the hook.
        EXPECT_GT(next.SignY, first.SignY) << "on the next line";
        ASSERT_GE(next.HeadX, 0);
        EXPECT_LT(next.SignX, next.HeadX);
        EXPECT_GT(next.DashesRight, next.HeadX + 26);
    }
}
