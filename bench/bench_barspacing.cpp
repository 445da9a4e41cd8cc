// Spacing and justifying system lines of four staves, 250 to 1,000 lines: the
// cost must grow in proportion to the number of lines.
#include "layout/barspacing.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int32_t SpacingQ = 96;
constexpr int32_t SpacingBarsPerLine = 4;
constexpr int32_t Staves = 4;

// One line as the score engine builds it: the events of four staves (eighths,
// sixteenths, quarters and halves with accidentals), a lyric per note of the
// first staff and a chord per beat, then placing and justifying.
void SpaceLine(TBarInfoColl &line, int32_t firstBar)
{
    for (int32_t b = 0; b < SpacingBarsPerLine; ++b) {
        const int32_t start = (firstBar + b) * 4 * SpacingQ;
        TBarInfoObject &bar = *line.AddBar(firstBar + b + 2, firstBar + b + 2, firstBar + b + 3, firstBar + b + 1,
                                           b == 0, 4 | (4 << 8), b == 0, false, start, b == 0 ? 168 : 38, -9,
                                           false, 0, 0);
        for (int32_t staff = 0; staff < Staves; ++staff) {
            const int32_t step = (SpacingQ / 2) >> (staff % 2);
            const int32_t cls = staff % 2 ? 19 : 13;
            for (int32_t t = 0; t < 4 * SpacingQ; t += staff == 3 ? 2 * SpacingQ : step)
                bar.AddSpaceNeed(start + t, staff == 3 ? 4 : cls, step - 1, (t / step) % 3 == 0 ? 1 : 0, 0, 0, 0, 0);
        }
        bar.ComputeEntryWidths(0);
        for (int32_t t = 0; t < 4 * SpacingQ; t += SpacingQ / 2)
            bar.AddTextWidth(start + t, 60 + (t % 5) * 20, '2');
        bar.FitTexts();
        for (int32_t t = 0; t < 4 * SpacingQ; t += SpacingQ)
            bar.AddTextWidth(start + t, 90, '3');
        bar.FitTexts();
    }
    line.PlaceBars(0);
    line.JustifyLine(4400, 200, 0.35, 1000, 700);
}

void SpaceAndJustifyLines(benchmark::State &state)
{
    const int64_t lines = state.range(0);
    for (auto _ : state) {
        std::vector<std::unique_ptr<TBarInfoColl>> score;
        score.reserve(size_t(lines));
        for (int64_t i = 0; i < lines; ++i) {
            score.push_back(std::make_unique<TBarInfoColl>());
            SpaceLine(*score.back(), int32_t(i) * SpacingBarsPerLine);
        }
        benchmark::DoNotOptimize(score.back()->LineRight());
    }
    state.SetComplexityN(lines);
}

}  // namespace

BENCHMARK(SpaceAndJustifyLines)->Arg(250)->Arg(500)->Arg(1000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
