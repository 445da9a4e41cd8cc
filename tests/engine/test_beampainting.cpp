// Beam and tuplet groups as the engine paints them, read back from the
// recording surface: which chords share a beam, its slant, the second beams
// of sixteenths, and the tuplet marks.
#include "paintfixture.h"

#include "document/song.h"
#include "foundation/tickresolution.h"
#include "render/scorefonts.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class BeamPainting : public ::testing::Test {
protected:
    void SetUp() override { SetupMusicFonts(43, 115, 96, 1.0); }
    void TearDown() override { TickerResolution.SetPPQ(96); }
};

struct TBeam {
    int32_t X1, Y1, X2, Y2;   // the upper edge from the first to the last stem
};

struct TPainted {
    std::vector<TBeam> Beams;
    int Flags = 0;       // flag glyphs of single stems
    int Triplets = 0;    // tuplet numbers
};

TPainted PaintOf(const std::string &table)
{
    auto score = BuildPaintedScore(table, 96);
    TFixedMetricsRecording canvas;
    score->Paint(canvas);
    TPainted painted;
    for (const TRecordedOperation &op : canvas.Operations()) {
        TBeam b{};
        int32_t x3, y3, x4, y4;
        if (std::sscanf(op.Line.c_str(), "Polygon %d,%d %d,%d %d,%d %d,%d", &b.X1, &b.Y1, &b.X2, &b.Y2, &x3, &y3, &x4,
                        &y4) == 8)
            painted.Beams.push_back(b);
        const auto codes = op.Line.find("codes=");
        if (op.Line.rfind("TextOut", 0) == 0 && codes != std::string::npos) {
            const std::string code = op.Line.substr(codes + 6, 2);
            // Flags of eighths, sixteenths and thirty-seconds, up and down.
            if (code == "64" || code == "65" || code == "67" || code == "69" || code == "6A" || code == "6B")
                ++painted.Flags;
        }
        if (op.Line.rfind("TextOut", 0) == 0 && op.Line.find(" \"3\" ") != std::string::npos)
            ++painted.Triplets;
    }
    return painted;
}

}  // namespace

TEST_F(BeamPainting, SlantFollowsOnlyAStrictlyRisingOrFallingLine)
{
    struct Case {
        const char *table;
        bool slanted;
    } cases[] = {
        {"track 2: C4 e, E4 e, G4 e, B4 e, r h", true},    // rising
        {"track 2: B4 e, G4 e, E4 e, C4 e, r h", true},    // falling
        {"track 2: C4 e, E4 e, E4 e, G4 e, r h", false},   // a repeated note
        {"track 2: C4 e, G4 e, E4 e, B4 e, r h", false},   // up and down
        {"track 2: E4 e, E4 e, E4 e, E4 e, r h", false},   // level
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        const TPainted painted = PaintOf(c.table);
        ASSERT_FALSE(painted.Beams.empty());
        const TBeam &main = painted.Beams.front();
        EXPECT_EQ(main.Y1 != main.Y2, c.slanted);
    }
}

TEST_F(BeamPainting, SixteenthsShareASecondBeam)
{
    struct Case {
        const char *table;
        size_t beams;   // main beam and second beams (stubs count)
        int flags;
    } cases[] = {
        {"track 2: C5 s, D5 s, E5 s, F5 s, r h.", 2, 0},           // one second beam over all four
        {"track 2: C5 e, D5 s, E5 s, r h.", 2, 0},                 // over the last two
        {"track 2: C5 s, D5 e, E5 s, r h.", 3, 0},                 // a stub at each end
        {"track 2: C5 e, D5 e, E5 e, F5 e, r h", 1, 0},            // eighths: the main beam only
        {"track 2: C5 e, r e, r h.", 0, 1},                        // one note: its own flag
        {"track 2: C5 s3, D5 s3, E5 s3, F5 e, r h.", 2, 0},        // triplet sixteenths before an eighth
        {"track 2: C5 q3, A4 e3, r q, r h", 0, 1},                 // a quarter triplet carries no beam
        {"track 2: C5 e3, D5 q3, r q, r h", 0, 1},                 // ... also at the group's end
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        const TPainted painted = PaintOf(c.table);
        EXPECT_EQ(painted.Beams.size(), c.beams);
        EXPECT_EQ(painted.Flags, c.flags);
    }
}

TEST_F(BeamPainting, TripletsGetOneMarkPerGroup)
{
    struct Case {
        const char *table;
        int marks;
    } cases[] = {
        {"track 2: C5 e3, D5 e3, E5 e3, r q, r h", 1},
        {"track 2: C5 e3, D5 e3, E5 e3, F5 e3, G5 e3, A5 e3, r h", 2},
        {"track 2: C5 s3, D5 s3, E5 s3, F5 s3, G5 s3, A5 s3, r q, r h", 2},
        {"track 2: C5 e, D5 e, r h.", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(PaintOf(c.table).Triplets, c.marks);
    }
}
