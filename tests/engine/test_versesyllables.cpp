#include "paintfixture.h"

#include "document/song.h"
#include "foundation/tickresolution.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"
#include "render/scorefonts.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/textcolls.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// The engine with the verses of a view that has selected the syllable
// "blue"; bars only, as the painting fixtures: no line header.
class TVerseEngine : public TScoreBase {
public:
    TVerseEngine() { MarkedText = [](const TStrCounter &e) { return e.GetText() == "blue"; }; }

protected:
    bool PaintLineHeader(TWOX_Canvas &, const TBarPaintCall &) override { return false; }
};

std::unique_ptr<TPaintedScore> BuildVerseScore(const std::string &table, int32_t ppq, int barsPerLine,
                                               std::function<void(TScoreData &)> prepare = {})
{
    TPaintOptions options;
    options.BarsPerLine = barsPerLine;
    options.Prepare = std::move(prepare);
    options.MakeEngine = [] {
        // Texts are measured on the engine's surface while bars are built.
        static TRecording_Canvas measure;
        auto engine = std::make_unique<TVerseEngine>();
        engine->SetCanvas(&measure);
        return engine;
    };
    // The music fonts as a view at 96 dpi sets them up.
    RegisterTestFonts();
    return BuildPaintedScore(table, ppq, options);
}

const char *const VerseSong = R"(
    time 4/4
    track 2: C4 q, D4 q, E4 q, F4 q, G4 q, A4 q, G4 h, E4 q, D4 q, C4 h
    lyrics 2 verse=1: Hal_ le lu_ ja, sing_ - a long song
    lyrics 2 verse=2: oh what a love_ ly day it is, sing it
    lyrics 2 verse=5: five five five five five five five five five five
)";

} // namespace

TEST(VerseSyllables, SplitWordsHyphensAndFiveVersesOverTwoLines)
{
    // The staff leaves room below it for the five rows.
    auto score = BuildVerseScore(VerseSong, 96, 2, [](TScoreData &data) {
        data.PrintSection->PrintTrackList->Track(0)->ActiveOffsets[1] = 400;
    });
    TRecording_Canvas canvas;
    score->Paint(canvas);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/lyrics_verses.txt"));
    const std::string ops = canvas.Text();
    // The split marks are never shown; the fifth verse is written.
    EXPECT_EQ(ops.find("Hal_"), std::string::npos);
    EXPECT_NE(ops.find("\"Hal\""), std::string::npos) << ops;
    EXPECT_NE(ops.find("\"five\""), std::string::npos);
    WritePaintedPng(*score, "lyrics_verses", 1400, 96);
}

TEST(VerseSyllables, TheFifthVerseIsMeasuredWhenBarsAreBuilt)
{
    const char *plain = "time 4/4\ntrack 2: C4 q, D4 q, E4 q, F4 q\nlyrics 2 verse=1: a b c d";
    const char *fifth = "time 4/4\ntrack 2: C4 q, D4 q, E4 q, F4 q\nlyrics 2 verse=1: a b c d\n"
                        "lyrics 2 verse=5: Wonderfullylong b c d";
    auto without = BuildVerseScore(plain, 96, 1);
    auto with = BuildVerseScore(fifth, 96, 1);
    auto widths = [](const TBarInfoObject &bar) {
        int64_t sum = 0;
        for (int i = 0; i < bar.Entries.Count(); ++i)
            sum += bar.Entries.Entry(i)->Width;
        return sum;
    };
    EXPECT_LT(widths(*without->Lines[0]->Bars->Bar(0)), widths(*with->Lines[0]->Bars->Bar(0)));
}

TEST(VerseSyllables, SyllablesOfAPartStandUnderTheirNotes)
{
    // The part starts at bar 2: its syllable ticks count from there.
    const char *table = R"(
        time 4/4
        track 2 part=2 from=2: C4 h, E4 h
        lyrics 2 verse=1: one two
    )";
    auto score = BuildVerseScore(table, 96, 2);
    TRecording_Canvas canvas;
    score->Paint(canvas);
    TPageLineObject &line = *score->Lines[0];
    const int32_t partStart = line.Bars->Bar(1)->StartTick;
    int found = 0;
    for (const TRecordedOperation &op : canvas.Operations()) {
        if (op.Line.find("\"one\"") == std::string::npos && op.Line.find("\"two\"") == std::string::npos)
            continue;
        ++found;
        // Both syllables are written in the second bar, not over the first.
        EXPECT_GE(op.Box.Right, line.Bars->Bar(1)->X) << op.Line;
    }
    EXPECT_EQ(found, 2);
    EXPECT_GT(partStart, 0);
}

TEST(VerseSyllables, RowsThatWouldReachTheNextSystemAreSqueezedAboveIt)
{
    // Five verse rows with the next system 60 units below the staff's area.
    auto score = BuildVerseScore(VerseSong, 96, 4, [](TScoreData &data) { data.PrintSection->yToNextSys = 60; });
    TRecording_Canvas canvas;
    score->Paint(canvas);
    const TPageLineTrackObject &staff = *score->Lines[0]->Staff(0);
    // The fixture paints the first line's area from 60 units down.
    const int32_t next = 60 + staff.yOffset + staff.StaffHeight + 60;
    TRecording_Canvas measure;
    measure.SetFont("Times New Roman", 30, 0, 0);
    const int32_t cell = measure.TextHeight("Xg");
    int count = 0;
    int32_t first = INT32_MAX, second = INT32_MAX, fifth = 0;
    for (const TRecordedOperation &op : canvas.Operations()) {
        if (op.Line.rfind("TextOut", 0) != 0 || op.Box.Top > next)
            continue;
        const int32_t y = std::stoi(op.Line.substr(op.Line.find(',') + 1));
        const bool five = op.Line.find("\"five\"") != std::string::npos;
        count += five;
        if (op.Line.find("\"Hal\"") != std::string::npos)
            first = std::min(first, y);
        if (op.Line.find("\"oh\"") != std::string::npos)
            second = std::min(second, y);
        if (five)
            fifth = std::max(fifth, y);
        // The text's cell, from the y it is written at, ends above the next system.
        EXPECT_LE(y + cell, next) << op.Line;
    }
    // No syllable is lost, and the rows keep their order, the used ones a
    // smaller font apart (the third and fourth verse lines are empty).
    EXPECT_EQ(count, 10);
    EXPECT_LT(first, second);
    EXPECT_LT(second, fifth);
    EXPECT_GE(fifth - second, cell / 2);
    WritePaintedPng(*score, "verses_next_system", 1400, 96);
}

TEST(VerseSyllables, AVerseInAProgramFontKeepsItsJoinsAndDrawsNoHyphens)
{
    auto score = BuildVerseScore(VerseSong, 96, 4, [](TScoreData &data) {
        data.PrintSection->SLFontNameArray[0] = "Vanto 6";
    });
    TRecording_Canvas canvas;
    score->Paint(canvas);
    EXPECT_NE(canvas.Text().find("\"Hal_\""), std::string::npos);
}
