// Notes, rests and stems as the engine paints them, read back from the
// recording surface: stem lengths and directions, colours, the centred
// whole-bar rest, small staves and the drawing metrics.
#include "paintfixture.h"

#include "document/song.h"
#include "engine/barnotes.h"
#include "engine/painting.h"
#include "engine/scorepages.h"
#include "foundation/configfile.h"
#include "foundation/tickresolution.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/notemap.h"
#include "render/scorefonts.h"
#include "render/scorelines.h"
#include "support/fixedmetrics.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class NotePainting : public ::testing::Test {};

struct TSegment {
    int32_t X1, Y1, X2, Y2;
};

// The vertical lines of a recording that are not bar lines: the stems.
std::vector<TSegment> Stems(const TRecording_Canvas &canvas)
{
    std::vector<TSegment> stems;
    for (const TRecordedOperation &op : canvas.Operations()) {
        TSegment s{};
        if (std::sscanf(op.Line.c_str(), "LineTo %d,%d -> %d,%d", &s.X1, &s.Y1, &s.X2, &s.Y2) == 4 && s.X1 == s.X2)
            stems.push_back(s);
    }
    return stems;
}

std::vector<std::string> LinesWith(const TRecording_Canvas &canvas, const std::string &start)
{
    std::vector<std::string> lines;
    for (const TRecordedOperation &op : canvas.Operations())
        if (op.Line.rfind(start, 0) == 0)
            lines.push_back(op.Line);
    return lines;
}

std::unique_ptr<TPaintedScore> Build(const std::string &table, const TPaintOptions &options = {})
{
    return BuildPaintedScore(table, 96, options);
}

}  // namespace

TEST_F(NotePainting, StemsByValueAndNoteMap)
{
    struct Case {
        const char *name;
        const char *table;
        bool shortNeck;
        bool small;
        std::vector<int32_t> lengths;   // pixels at zoom 1, stem by stem
    } cases[] = {
        {"whole notes have no stem", "track 2: C5/E5 w", false, false, {}},
        // From the lowest head (two steps below the highest) to 70 units
        // beyond the highest; the flag end overlaps the stem by 2.
        {"a half-note chord stems 70 units", "track 2: A4/C5 h, r h", false, false, {88}},
        {"a short-neck map stems 60", "track 2: A4/C5 h, r h", true, false, {78}},
        {"a small staff stems 0.7 of it", "track 2: A4/C5 h, r h", false, true, {62}},
        {"a wide chord reaches from its lowest head", "track 2: G4/E5 h, r h", false, false, {118}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TPaintOptions options;
        options.Prepare = [&c](TScoreData &score) {
            TPrintTrackObject &track = *score.PrintSection->PrintTrackList->Track(0);
            track.SmallNote = c.small;
            if (c.shortNeck) {
                std::array<uint8_t, 256> table;
                for (int k = 0; k < 128; ++k) {
                    table[size_t(2 * k)] = uint8_t(k);
                    table[size_t(2 * k + 1)] = 0;
                }
                track.SetLegacyNoteMap(table, 5, false);
                track.NoteMap->ShortNeck = true;
            }
        };
        auto score = Build(c.table, options);
        TFixedMetricsRecording canvas;
        score->Paint(canvas);
        std::vector<int32_t> lengths;
        for (const TSegment &s : Stems(canvas))
            lengths.push_back(std::abs(s.Y2 - s.Y1));
        // The bar lines are rectangles; the opening one too.
        EXPECT_EQ(lengths, c.lengths);
    }
}

TEST_F(NotePainting, StemDirections)
{
    struct Case {
        int32_t highest, lowest, staffType, voice;
        bool chgDir;
        uint8_t expected;
    } cases[] = {
        {33, 30, 0, 9, false, sdUp},          // below the middle line
        {38, 35, 0, 9, false, sdDown},        // above it
        {34, 34, 0, 9, false, sdDown},        // on it
        {38, 33, 0, 9, false, sdDown},        // further above than below
        {36, 30, 0, 9, false, sdUp},          // further below than above
        {25, 21, 2, 9, false, sdDown},        // bass clef: middle line 22
        {20, 18, 2, 9, false, sdUp},
        {33, 30, 0, 9, true, sdDownInverted}, // changed: inverted and marked
        {38, 35, 0, 9, true, sdUpInverted},
        {38, 35, 0, 0, false, sdUp},          // voice 0 of base 0: up whatever the notes
        {30, 28, 0, 1, false, sdDown},        // voice 1: down
        {40, 30, 12, 9, false, sdUp},         // accordion: by the lowest note
        {40, 36, 12, 9, false, sdDown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.highest) + "/" + std::to_string(c.lowest) + " type " +
                     std::to_string(c.staffType) + " voice " + std::to_string(c.voice));
        EXPECT_EQ(TNoteLayout::StemDirection(c.highest, c.lowest, c.staffType, 0, c.voice, c.chgDir),
                  c.expected);
    }
}

namespace {

// The lines drawn in the music font: heads, rests, flags and fret numbers,
// without the bar numbers and part names of the bar elements.
std::vector<std::string> MusicTexts(const TFixedMetricsRecording &canvas)
{
    std::vector<std::string> texts;
    for (const std::string &line : LinesWith(canvas, "TextOut"))
        if (line.find("font=\"Vanto6") != std::string::npos)
            texts.push_back(line);
    return texts;
}

}  // namespace

TEST_F(NotePainting, MarkedNotesAreBlueAndUnknownKeysRed)
{
    auto score = Build("track 2: C5 q, D5 q, E5 h");
    TBarNoteObject &bar = *score->Lines[0]->Staff(0)->BarNotes(1)[0];
    bar.NoteItem(0)->Selected = 1;
    bar.NoteItem(1)->Key = 255;
    TFixedMetricsRecording canvas;
    score->Paint(canvas);
    const std::vector<std::string> heads = MusicTexts(canvas);
    ASSERT_GE(heads.size(), 3u);
    EXPECT_NE(heads[0].find("$FF0000"), std::string::npos) << heads[0];
    EXPECT_NE(heads[1].find("$0000FF"), std::string::npos) << heads[1];
    EXPECT_NE(heads[2].find("$000000"), std::string::npos) << heads[2];
}

TEST_F(NotePainting, MarkedAndUnknownNotesKeepTheirColoursOnABitmap)
{
    auto score = Build("track 2: C5 q, D5 q, E5 h");
    TBarNoteObject &bar = *score->Lines[0]->Staff(0)->BarNotes(1)[0];
    bar.NoteItem(0)->Selected = 1;
    bar.NoteItem(1)->Key = 255;
    const std::string path = WritePaintedPng(*score, "notes_marked_colours", 500, 96);
    ASSERT_FALSE(path.empty());
    const QImage image(QString::fromStdString(path));
    int blue = 0, red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            blue += c.blue() > 150 && c.red() < 80 && c.green() < 80;
            red += c.red() > 150 && c.blue() < 80 && c.green() < 80;
        }
    EXPECT_GT(blue, 20);
    EXPECT_GT(red, 20);
}

TEST_F(NotePainting, AWholeBarRestStandsInTheMiddleOfItsBar)
{
    for (const char *table : {"track 2: C4 w, r w", "time 3/4\ntrack 2: C4 h., r h.", "time 6/8\ntrack 2: C4 h., r h.",
                              "time 2/4\ntrack 2: C4 h, r h", "time 3/8\ntrack 2: C4 q., r q."}) {
        SCOPED_TRACE(table);
        auto score = Build(table);
        TFixedMetricsRecording canvas;
        score->Paint(canvas);
        const std::vector<std::string> texts = LinesWith(canvas, "TextOut");
        ASSERT_FALSE(texts.empty());
        int32_t x = 0, y = 0;
        ASSERT_EQ(std::sscanf(texts.back().c_str(), "TextOut %d,%d", &x, &y), 2);
        const TBarInfoObject &bar = *score->Lines[0]->Bars->Bar(1);
        const int32_t middle = 40 + bar.X + bar.TotalWidth / 2;
        EXPECT_NEAR(x + 12, middle, 2);
    }
}

// A bar wholly at rest on a staff shows the whole rest, whatever the meter,
// centred in the room its bar leaves for notes: at a line's start after
// the clef, key and time signature, not under them.
TEST_F(NotePainting, AWholeBarRestAtALineStartStandsInTheMiddleOfItsNoteRoom)
{
    const struct {
        const char *Time, *Bar;   // the meter and one bar's value
        const char *Key;
    } cases[] = {
        {"2/4", "h", ""}, {"3/4", "h.", ""}, {"6/8", "h.", ""}, {"3/8", "q.", ""}, {"4/4", "w", "key D\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Time);
        const std::string bar(c.Bar);
        // Bar 1 opens the score, bar 3 the second line; both rest on staff 1.
        TSongFixture fixture = BuildSongFixture(std::string("time ") + c.Time + "\n" + c.Key + "track 2: C5 " + bar +
                                                    ", D5 " + bar + ", E5 " + bar + ", F5 " + bar + "\n" +
                                                    "track 3 from=2: C3 " + bar + ", r " + bar + ", C3 " + bar + "\n",
                                                96);
        TPrintSectionData &section = *fixture.Score->PrintSection;
        section.FreeLDiv = false;
        section.BarsPLine = 2;
        TFixedMetricsRecording measure, canvas;
        TScorePages pages(*fixture.Song, *fixture.Score, 96, measure);
        pages.PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
        for (const int bar : {1, 3}) {
            SCOPED_TRACE(bar);
            int32_t headerEnd = INT32_MIN, restLeft = 0, restRight = 0;
            std::string rest;
            std::vector<int32_t> barLines;
            for (const TRecordedOperation &op : canvas.Operations()) {
                if (op.Item.Staff != 1 || op.Item.Bar != bar)
                    continue;
                if (op.Item.Kind == pkClef || op.Item.Kind == pkKeySignature || op.Item.Kind == pkTimeSignature)
                    headerEnd = std::max(headerEnd, op.Box.Right);
                else if (op.Item.Kind == pkBarLine)
                    barLines.push_back(op.Box.Left);
                else if (op.Item.Kind == pkRest) {
                    EXPECT_TRUE(rest.empty()) << op.Line;
                    rest = op.Line;
                    restLeft = op.Box.Left;
                    restRight = op.Box.Right;
                }
            }
            EXPECT_NE(rest.find("codes=5C "), std::string::npos) << rest;   // the whole rest
            ASSERT_NE(headerEnd, INT32_MIN);
            ASSERT_FALSE(barLines.empty());
            const int32_t end = *std::max_element(barLines.begin(), barLines.end());
            EXPECT_NEAR((restLeft + restRight) / 2, (headerEnd + end) / 2, 4);
        }
    }
}

TEST_F(NotePainting, AStaffWithoutNoteSymbolsShowsItsBarsOnly)
{
    TPaintOptions options;
    options.Prepare = [](TScoreData &score) { score.PrintSection->PrintTrackList->Track(0)->ShowNoteSymb = 1; };
    auto score = Build("track 2: C4 q, D4 q, E4 q, F4 q", options);
    TFixedMetricsRecording canvas;
    score->Paint(canvas);
    EXPECT_TRUE(MusicTexts(canvas).empty());
    EXPECT_FALSE(LinesWith(canvas, "LineTo").empty());
}

TEST_F(NotePainting, AStaffOnTheBrindoMapIsGrey)
{
    TPaintOptions options;
    options.Prepare = [](TScoreData &score) {
        TPrintTrackObject &track = *score.PrintSection->PrintTrackList->Track(0);
        std::array<uint8_t, 256> table;
        for (int k = 0; k < 128; ++k) {
            table[size_t(2 * k)] = uint8_t(k);
            table[size_t(2 * k + 1)] = 0;
        }
        track.SetLegacyNoteMap(table, 5, false);
        track.NoteMap->MapName = "Brindo 1";
    };
    auto score = Build("track 2: C5 q, D5 q, E5 h\ntrack 3: C5 w", options);
    TFixedMetricsRecording canvas;
    score->Paint(canvas);
    const std::vector<std::string> lines = LinesWith(canvas, "LineTo");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("$999999"), std::string::npos) << lines.front();   // the Brindo staff
    EXPECT_NE(lines.back().find("$000000"), std::string::npos) << lines.back();     // the next staff
}

TEST_F(NotePainting, AOneStaffLineWithStartOpenHasNoOpeningBarLine)
{
    for (bool open : {false, true}) {
        SCOPED_TRACE(open);
        TPaintOptions options;
        options.Prepare = [open](TScoreData &score) { score.PrintSection->StartOpen = open; };
        auto score = Build("track 2: C4 w", options);
        TFixedMetricsRecording canvas;
        score->Paint(canvas);
        // The bar line closing the bar, and the opening one unless open.
        EXPECT_EQ(LinesWith(canvas, "Rectangle").size(), open ? 1u : 2u);
    }
}

TEST_F(NotePainting, TheDrawingMetricsComeFromTheSettingsAndThePrintSection)
{
    TConfigFile settings("", 0);
    settings.SetReal(4008, 1.25);
    settings.SetReal(4009, 3.5);
    settings.SetReal(4010, 2.25);
    settings.SetReal(4011, 1.0);   // below the least beam height
    settings.SetReal(4012, 8.0);
    const TRenderContext context(96, &settings);
    TPrintSectionData section("test");
    section.LineW = 1.0;
    section.NeckLW = 2.5;
    section.BarLW = 0;   // a section of an old file without widths keeps the settings'
    section.BeamH = 2.0;
    section.PressH = 0;
    const TScoreLineWidths drawn = context.Style(96, 1.0, &section).LineWidths;
    EXPECT_EQ(drawn.Ledger, 1.0);
    EXPECT_EQ(drawn.Stem, 2.5);
    EXPECT_EQ(drawn.Thin, 3.5);
    EXPECT_EQ(drawn.Beam, 3.0);
    EXPECT_EQ(drawn.Extra, 8.0);
    EXPECT_EQ(context.Style(96, 1.0, nullptr).LineWidths.Beam, 3.0);
}

TEST_F(NotePainting, APickupBarShowsItsNotesOnly)
{
    TPaintOptions options;
    options.MakeEngine = [] {
        auto engine = std::make_unique<TScoreBase>();
        engine->Auft = 1;
        return engine;
    };
    options.Prepare = [](TScoreData &score) {
        score.PrintSection->Auft = true;
        score.PrintSection->Aufte = 3;   // quarters
        score.PrintSection->Auftn = 1;
    };
    auto score = Build("track 2: r h+q, G4 q, C5 q, B4 e, A4 e, G4 h", options);
    TFixedMetricsRecording canvas;
    score->Paint(canvas);
    // The pickup G4, then C5, B4, A4 and G4; no rest glyph anywhere.
    int heads = 0;
    for (const std::string &line : LinesWith(canvas, "TextOut")) {
        EXPECT_EQ(line.find("codes=5"), std::string::npos) << line;   // rests are codes 5C..61
        heads += line.find("codes=44") != std::string::npos || line.find("codes=45") != std::string::npos;
    }
    EXPECT_EQ(heads, 5);
}

TEST_F(NotePainting, TablatureStringsAndFrets)
{
    // Six strings tuned E4 B3 G3 D3 A2 E2, string 1 the highest.
    const std::array<uint8_t, 9> tuning = {6, 64, 59, 55, 50, 45, 40, 35, 31};
    struct Case {
        uint8_t key;
        int32_t transpose;
        int32_t string, fret;
    } cases[] = {
        {64, 0, 1, 0},    // the open first string
        {76, 0, 1, 12},
        {60, 0, 2, 1},    // the first string whose open pitch is not above the key
        {41, 0, 6, 1},
        {38, 0, 6, -1},   // below the lowest string: the last string, no fret
        {60, 4, 1, 0},    // transposed by the print track
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.key));
        TNoteItem item(c.key, 0, 0, 95, vcQuarter, nfNoteStart, 0, 0);
        int32_t string = 0, fret = 0;
        TabStringAndFret(tuning, item, c.transpose, string, fret);
        EXPECT_EQ(string, c.string);
        EXPECT_EQ(fret, c.fret);
    }
}

TEST_F(NotePainting, AChordOnATablatureTakesOneStringPerNote)
{
    TPaintOptions options;
    auto score = Build("track 2 staff=11: C5/E5/G5 w", options);
    TFixedMetricsRecording canvas;
    score->Paint(canvas);
    // G5 on the first string (fret 15), E5 passed on to the second (fret
    // 17) and C5 to the third (fret 17), each on its own line.
    std::vector<int32_t> rows;
    for (const std::string &line : LinesWith(canvas, "TextOut")) {
        int32_t x = 0, y = 0;
        if (line.find("\"1\"") != std::string::npos || line.find("\"P\"") != std::string::npos)
            continue;   // the bar number and the part name
        if (std::sscanf(line.c_str(), "TextOut %d,%d", &x, &y) == 2 && (rows.empty() || rows.back() != y))
            rows.push_back(y);
    }
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1] - rows[0], 25);
    EXPECT_EQ(rows[2] - rows[1], 25);
}
