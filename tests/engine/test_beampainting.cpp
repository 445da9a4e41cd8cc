// Beam and tuplet groups as the engine paints them, read back from the
// recording surface: which chords share a beam, its slant, the second beams
// of sixteenths, and the tuplet marks.
#include "layout/pagelines.h"
#include "layout/scoredata.h"
#include "paintfixture.h"

#include "document/song.h"
#include "foundation/tickresolution.h"
#include "render/scorefonts.h"
#include "support/fixedmetrics.h"
#include "support/renderfixtures.h"

#include <QtGlobal>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class BeamPainting : public ::testing::Test {};

struct TBeam {
    int32_t X1, Y1, X2, Y2;   // the upper edge from the first to the last stem
};

struct TPainted {
    std::vector<TBeam> Beams;
    int Flags = 0;       // flag glyphs of single stems
    int Triplets = 0;    // tuplet numbers
};

TPainted PaintOf(const std::string &table, const TPaintOptions &options = {})
{
    auto score = BuildPaintedScore(table, 96, options);
    TFixedMetricsRecording canvas;
    score->Paint(canvas);
    TPainted painted;
    for (const TRecordedOperation &op : canvas.Operations()) {
        TBeam b{};
        int32_t x3, y3, x4, y4;
        // The range markers are blue polygons; beams are not.
        if (op.Line.find("$0000FF") == std::string::npos &&
            std::sscanf(op.Line.c_str(), "Polygon %d,%d %d,%d %d,%d %d,%d", &b.X1, &b.Y1, &b.X2, &b.Y2, &x3, &y3, &x4,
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

TEST_F(BeamPainting, ShortValuesCarryABeamPerFlag)
{
    // Thirty-seconds come from a score whose shortest value is the 32nd; with
    // the sixteenth (the default) they are written on the sixteenth grid.
    struct Case {
        const char *table;
        uint8_t shortest;   // the score's shortest note value: 2 a sixteenth, 3 a thirty-second
        size_t beams;       // one band per beam level and per stub
        int flags;
    } cases[] = {
        {"track 2: C5 t, D5 t, E5 t, F5 t, r e, r q, r h", 3, 3, 0},      // thirty-seconds: three beams
        {"track 2: C5 s, D5 t, E5 t, F5 s, r e, r q, r h", 3, 3, 0},      // the third over the 32nds
        {"track 2: C5 t, D5 s., r e, r q, r h", 3, 3, 0},                 // a 32nd first: a stub
        {"track 2: C5 t, r t, r s, r e, r q, r h", 3, 0, 1},              // alone: its own flags
        {"track 2: C5 t, D5 t, E5 t, F5 t, r e, r q, r h", 2, 2, 0},      // on the sixteenth grid
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table + std::string(" shortest ") + std::to_string(c.shortest));
        TPaintOptions options;
        options.NoteMin = c.shortest;
        const TPainted painted = PaintOf(c.table, options);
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

namespace {

// A beam band as recorded: its edge from the first to the last stem and its
// thickness (negative when it hangs above the edge, for stems down).
struct TBeamBand {
    int32_t X1, Y1, X2, Y2, Thickness;
    // y of the edge at x, as the polygon's edge runs.
    double EdgeAt(int32_t x) const { return X2 == X1 ? Y1 : Y1 + double(Y2 - Y1) * (x - X1) / (X2 - X1); }
};

struct TStemLine {
    int32_t X, Y1, Y2;
};

// Where each stem of a beamed group ends against the outermost band over it:
// the distance in pixels from the band's outer edge into the band (0 at the
// edge; the band's thickness at its inner edge); stems without a band are left out.
std::vector<double> StemDepthsInBeams(const std::string &table, double zoom)
{
    TPaintOptions options;
    options.Zoom = zoom;
    options.BarsPerLine = 2;
    auto score = BuildPaintedScore(table, 96, options);
    TFixedMetricsRecording canvas;
    score->Paint(canvas);
    std::vector<TBeamBand> bands;
    std::vector<TStemLine> stems;
    for (const TRecordedOperation &op : canvas.Operations()) {
        int32_t x1, y1, x2, y2, x3, y3, x4, y4;
        if (op.Line.find("$0000FF") == std::string::npos &&
            std::sscanf(op.Line.c_str(), "Polygon %d,%d %d,%d %d,%d %d,%d", &x1, &y1, &x2, &y2, &x3, &y3, &x4, &y4) ==
            8)
            bands.push_back({x1, y1, x2, y2, y4 - y1});
        else if (std::sscanf(op.Line.c_str(), "LineTo %d,%d -> %d,%d", &x1, &y1, &x2, &y2) == 4 && x1 == x2 &&
                 std::abs(y2 - y1) > 10 * zoom)
            stems.push_back({x1, y1, y2});
    }
    std::vector<double> depths;
    for (const TStemLine &stem : stems) {
        const TBeamBand *outer = nullptr;
        double outerEdge = 0;
        const bool up = stem.Y2 < stem.Y1;
        for (const TBeamBand &band : bands) {
            if (stem.X < std::min(band.X1, band.X2) - 1 || stem.X > std::max(band.X1, band.X2) + 1 ||
                (band.Thickness > 0) != up)
                continue;
            const double edge = band.EdgeAt(stem.X);
            // The band must lie at the stem's far end, not somewhere else on the line.
            if (std::abs(edge - stem.Y2) > 40 * zoom)
                continue;
            if (!outer || (up ? edge < outerEdge : edge > outerEdge)) {
                outer = &band;
                outerEdge = edge;
            }
        }
        if (outer)
            depths.push_back(up ? stem.Y2 - outerEdge : outerEdge - stem.Y2);
    }
    return depths;
}

}  // namespace

TEST_F(BeamPainting, EveryStemOfABeamedGroupReachesIntoItsOuterBeam)
{
    const char *tables[] = {
        "track 2: C5 s, D5 s, E5 s, F5 s, C5 e, D5 s, E5 s, C5 s, D5 e, E5 s, C5 s3, D5 s3, E5 s3, F5 e",
        "track 2: C4 e, E4 e, G4 e, B4 e, B4 e, G4 e, E4 e, C4 e",
        "track 2: C4 s, D4 s, F4 s, A4 s, E5 e, C5 e, A5 s, F5 s, D5 s, B4 s, G4 e, F4 e",
        "track 2: G5 e, A5 e, B5 e, D6 e, D6 e, B5 e, A5 e, G5 e",
        "track 2: C4 e, E4 e, E4 e, G4 e, C4 e, G4 e, E4 e, B4 e, B4 e, G4 e, E4 e, C4 e, G5 s, r s, A5 e, r h",
        ("track 2: C4 e3, D4 e3, E4 e3, F4 s, G4 s, A4 e, B4 s3, C5 s3, D5 s3, E5 e, F5 q, "
         "E5 e, D5 e, C5 e3, B4 e3, A4 e3, G4 s, F4 s, E4 e, D4 s, C4 e., r h"),
        "track 2: A3 s, C4 s, E4 s, G4 s, B4 s, D5 s, F5 s, A5 s, A5 s, E5 s, B4 s, F4 s, C4 s, G3 s, D3 s, A2 s",
    };
    for (size_t t = 0; t < std::size(tables); ++t)
        for (double zoom : {1.0, 600 / 96.0}) {
            const char *table = tables[t];
            SCOPED_TRACE(std::string(table) + " at zoom " + std::to_string(zoom));
            const std::vector<double> depths = StemDepthsInBeams(table, zoom);
            if (zoom > 1 && qEnvironmentVariableIsSet("SONAVIA_PAINT_PICTURES")) {
                TPaintOptions options;
                options.Zoom = zoom;
                options.BarsPerLine = 2;
                auto score = BuildPaintedScore(table, 96, options);
                EXPECT_FALSE(WritePaintedPng(*score, "beam_stems_" + std::to_string(t), 6000, 600).empty());
            }
            ASSERT_FALSE(depths.empty());
            // Every stem, the middle ones of a slanted beam too, runs the same
            // 2 units into the beam: its end lies on the beam's edge line.
            for (double depth : depths)
                EXPECT_NEAR(depth, int32_t(2 * zoom), 0.5);
        }
}

TEST_F(BeamPainting, TremoloStrokesOnAFlaggedNoteStandBetweenItsHeadAndItsFlags)
{
    // A lone eighth or sixteenth, stem up (E4) and down (C5), with one and
    // three strokes: its stem grows, and no stroke touches the flag.
    ASSERT_TRUE(RegisterTestFonts());
    const struct {
        const char *table;
        int key;
        uint8_t code;
    } cases[] = {
        {"track 2: E4 e, r e, r q, r h", 64, 18},  {"track 2: E4 e, r e, r q, r h", 64, 20},
        {"track 2: C5 e, r e, r q, r h", 72, 18},  {"track 2: C5 s, r s, r e, r q, r h", 72, 20},
        {"track 2: E4 s, r s, r e, r q, r h", 64, 21},
    };
    auto stemLength = [](const TRecording_Canvas &canvas) {
        for (const TRecordedOperation &op : canvas.Operations())
            if (op.Line.rfind("LineTo", 0) == 0 && op.Box.Right - op.Box.Left <= 3 && op.Box.Bottom - op.Box.Top > 40)
                return op.Box.Bottom - op.Box.Top;
        return 0;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table + std::string(" code ") + std::to_string(c.code));
        auto plain = BuildPaintedScore(c.table, 96);
        auto marked = BuildPaintedScore(c.table, 96);
        GiveArticulation(*marked, 0, c.key, c.code);
        TRecording_Canvas plainCanvas, markedCanvas;
        plain->Paint(plainCanvas);
        marked->Paint(markedCanvas);
        EXPECT_GT(stemLength(markedCanvas), stemLength(plainCanvas));
        std::vector<TRect> strokes;
        TRect flag{};
        for (const TRecordedOperation &op : markedCanvas.Operations()) {
            const auto codes = op.Line.find("codes=");
            if (op.Line.rfind("Polygon", 0) == 0 && op.Line.find("$0000FF") == std::string::npos)
                strokes.push_back(op.Box);
            else if (op.Line.rfind("TextOut", 0) == 0 && codes != std::string::npos) {
                const std::string code = op.Line.substr(codes + 6, 2);
                if (code == "64" || code == "65" || code == "69" || code == "6A")
                    flag = op.Box;
            }
        }
        ASSERT_EQ(int(strokes.size()), c.code - 17) << markedCanvas.Text();
        ASSERT_GT(flag.Bottom, flag.Top) << markedCanvas.Text();
        for (const TRect &s : strokes)
            EXPECT_TRUE(s.Bottom <= flag.Top || s.Top >= flag.Bottom)
                << "stroke " << s.Top << ".." << s.Bottom << ", flag " << flag.Top << ".." << flag.Bottom;
    }
}
