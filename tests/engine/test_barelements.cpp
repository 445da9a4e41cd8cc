// The bar elements of painted lines: staff lines, bar numbers, the closing
// bar line and the courtesy key at a line end, against golden recordings,
// and the rules of the closing bar line and of restarted bar numbers.
#include "paintfixture.h"

#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "render/scorefonts.h"
#include "song/events/attributekinds.h"
#include "song/events/attributes.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// The engine with the bar-element painter behind the line painter's hook.
class TBarElemEngine : public TScoreBase {
protected:
    void PaintBarElementsHook(TWOX_Canvas &canvas, const TBarPaintCall &call) override { PaintBarElements(canvas, call); }
};

class BarElements : public ::testing::Test {};

// A score with the arrangement symbols of the list and the engine's options.
struct TBarElemScore {
    std::shared_ptr<TGraficCollection> Symbols = std::make_shared<TGraficCollection>();
    std::unique_ptr<TPaintedScore> Painted;
};

TBarElemScore BarElemBuild(const std::string &table, int barsPerLine,
                           const std::function<void(TGraficCollection &)> &symbols,
                           const std::function<void(TScoreData &)> &prepare = nullptr, bool shift = false)
{
    TBarElemScore s;
    if (symbols)
        symbols(*s.Symbols);
    TPaintOptions options;
    options.BarsPerLine = barsPerLine;
    options.Prepare = prepare;
    auto list = s.Symbols;
    options.MakeEngine = [list, shift] {
        auto engine = std::make_unique<TBarElemEngine>();
        engine->Symbols = list.get();
        engine->BarNumberShift = shift;
        return engine;
    };
    s.Painted = BuildPaintedScore(table, 96, options);
    return s;
}

std::string BarElemRecording(TPaintedScore &score)
{
    TFixedMetricsRecording canvas;
    score.Paint(canvas);
    return canvas.Text();
}

// Gives the line's last bar the courtesy space (units) and places the bars again.
void BarElemGiveCourtesy(TPageLineObject &line, int32_t width)
{
    TBarInfoObject &bar = *line.Bars->Bar(line.Bars->Count() - 1);
    bar.HasCourtesy = 1;
    bar.CourtesyWidth = width;
    bar.Trail += width;
    bar.UpdateTotalWidth();
    line.Bars->PlaceBars(0);
}

void BarElemNumbersEveryBar(TScoreData &score) { score.PrintSection->NumTyp = 1; }

// A bar-settings mark whose numbering restarts at value.
void BarElemRestart(TGraficCollection &list, int32_t tick, int32_t value)
{
    TGraficCharCounter *mark = list.AddSymbol(tick, 0, 0, TGraficCharCounter::BarSettingsChar, 0, 10, 0, 0, nullptr);
    if (!mark->Attributes)
        mark->Attributes = std::make_unique<TAttributeList>();
    auto info = std::make_unique<TBarInfoAttribut>(0);
    info->TakeNewStartBarNr = 1;
    info->NewStartBarNr = value;
    mark->Attributes->Append(std::move(info));
    mark->CacheBarInfo();
}

// The count of lines in the recording that contain every one of the parts.
int BarElemCount(const std::string &recording, std::initializer_list<std::string> parts)
{
    int count = 0;
    size_t start = 0;
    while (start < recording.size()) {
        size_t end = recording.find('\n', start);
        if (end == std::string::npos)
            end = recording.size();
        const std::string line = recording.substr(start, end - start);
        bool all = true;
        for (const auto &p : parts)
            all = all && line.find(p) != std::string::npos;
        count += all;
        start = end + 1;
    }
    return count;
}

const char *const BarElemFourBars = "track 2: C4 w, D4 w, E4 w, F4 w, G4 w, A4 w";

TEST_F(BarElements, LinesAgainstTheirRecordings)
{
    struct TCase {
        const char *Name;
        const char *Table;
        int BarsPerLine;
        std::function<void(TGraficCollection &)> Symbols;
        std::function<void(TScoreData &)> Prepare;
        bool Shift;
    };
    const TCase cases[] = {
        {"numbers", BarElemFourBars, 3, nullptr, BarElemNumbersEveryBar, false},
        {"numbers_shift", BarElemFourBars, 3, nullptr, BarElemNumbersEveryBar, true},
        {"numbers_restart", BarElemFourBars, 3, [](TGraficCollection &l) { BarElemRestart(l, 4 * 384, 1); },
         BarElemNumbersEveryBar, false},
        {"barlines", BarElemFourBars, 3,
         [](TGraficCollection &l) {
             l.AddSymbol(384, 0, 0, 126, 0, 0, 0, 0, nullptr);
             l.AddSymbol(2 * 384 - 1, 0, 0, 127, 0, 0, 0, 0, nullptr);
             l.AddSymbol(4 * 384, 0, 0, 130, 0, 0, 0, 0, nullptr);
             l.AddSymbol(5 * 384, 0, 0, 131, 0, 0, 0, 0, nullptr);
         },
         nullptr, false},
        {"drums_maplines", "track 10 drum: k36 w, k38 w, k42 w", 3, nullptr,
         [](TScoreData &score) { score.PrintSection->PrintTrackList->Track(0)->nMapLine = 1; }, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto s = BarElemBuild(c.Table, c.BarsPerLine, c.Symbols, c.Prepare, c.Shift);
        EXPECT_TRUE(MatchesGoldenText(BarElemRecording(*s.Painted),
                                      std::string(SONAVIA_TEST_DATA "/barelem_") + c.Name + ".txt"));
        WritePaintedPng(*s.Painted, std::string("barelem_") + c.Name, 1100, 96);
    }
}

TEST_F(BarElements, CourtesyKeyAtALineEnd)
{
    // Key D from bar 3; lines of two bars: the first line ends before the change.
    const char *table = "key C\nkey D from 3\ntrack 2: C4 w, D4 w, E4 w, F#4 w";
    auto s = BarElemBuild(table, 2, nullptr);
    BarElemGiveCourtesy(*s.Painted->Lines[0], 90);
    const std::string withCourtesy = BarElemRecording(*s.Painted);
    EXPECT_TRUE(MatchesGoldenText(withCourtesy, SONAVIA_TEST_DATA "/barelem_courtesy_key.txt"));
    WritePaintedPng(*s.Painted, "barelem_courtesy_key", 900, 96);

    // The courtesy key comes after a double bar, and no line closes the bar after it.
    const TBarInfoObject &bar = *s.Painted->Lines[0]->Bars->Bar(1);
    const int32_t x = 40 + bar.X + bar.TotalWidth;   // the fixture's left margin at zoom 1
    EXPECT_EQ(BarElemCount(withCourtesy, {"Rectangle " + std::to_string(x - 1) + ","}), 0);
    EXPECT_EQ(BarElemCount(withCourtesy, {"Rectangle " + std::to_string(x - 90) + ","}), 1);
    EXPECT_EQ(BarElemCount(withCourtesy, {"Rectangle " + std::to_string(x - 102) + ","}), 1);
}

TEST_F(BarElements, ClosingBarLineIsDrawnWhenTheKeyChangesWithoutCourtesy)
{
    const char *table = "key C\nkey D from 3\ntrack 2: C4 w, D4 w, E4 w, F#4 w";
    auto s = BarElemBuild(table, 2, nullptr);
    const std::string recording = BarElemRecording(*s.Painted);
    const TBarInfoObject &bar = *s.Painted->Lines[0]->Bars->Bar(1);
    const int32_t x = 40 + bar.X + bar.TotalWidth;
    // Both lines end at the same x: the first one, before the new key, is closed too.
    EXPECT_EQ(BarElemCount(recording, {"Rectangle " + std::to_string(x - 1) + ","}), 2) << recording;
}

TEST_F(BarElements, BarNumbersRestartAtTheRestartValue)
{
    // Numbers from the restart value on, not the score bar plus the value.
    auto s = BarElemBuild(BarElemFourBars, 6, [](TGraficCollection &l) { BarElemRestart(l, 2 * 384, 10); },
                          BarElemNumbersEveryBar);
    const std::string recording = BarElemRecording(*s.Painted);
    for (const char *shown : {"1", "2", "10", "11", "12", "13"})
        EXPECT_EQ(BarElemCount(recording, {"TextOut", std::string("\"") + shown + "\" font=\"Times"}), 1) << shown;
    EXPECT_EQ(BarElemCount(recording, {"\"3\" font"}), 0);   // bar 3 shows 10, not 3 + 10
}

TEST_F(BarElements, BarNumberShiftLeavesTheFirstBarUnnumbered)
{
    auto s = BarElemBuild(BarElemFourBars, 6, nullptr, BarElemNumbersEveryBar, true);
    const std::string recording = BarElemRecording(*s.Painted);
    EXPECT_EQ(BarElemCount(recording, {"\"0\" font"}), 0);   // bar 1 has none
    EXPECT_EQ(BarElemCount(recording, {"\"5\" font"}), 1);   // bar 6 shows 5
    EXPECT_EQ(BarElemCount(recording, {"\"6\" font"}), 0);
}

}  // namespace
