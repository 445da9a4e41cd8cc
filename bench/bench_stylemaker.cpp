// The style maker: switching to a pattern of 2,000 notes (goal under 16 ms).
//
// StyleMakerSwitchToLargePattern: the bass of a default 4/4 style holds a
// small pattern and one of 2,000 notes (a bar of 250 chords of eight keys).
// Each iteration switches from the small pattern to the large one through
// the pattern list, as a click does: the small one is written back, the
// large one copied into the working song's part, the note editor and the
// event list rebuilt, the background pattern selectors refilled. Only the
// switch to the large pattern is timed; the way back is not.
#include "benchapp.h"
#include "styles/windows/stylemaker.h"

#include <QListWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const TChordRhythmTexts MakerBenchRhythms = {"whole-", "half-", "beat-", "on-", "held-"};

std::unique_ptr<TStyleObject> MakerBenchStyle()
{
    auto style = std::make_unique<TStyleObject>("Bench", uint8_t(4), uint8_t(1), MakerBenchRhythms);
    TStyleInstr &bass = *style->Instruments[1];
    auto large = std::make_unique<TPattern>(2, 0, 0, 0, 5, MakerBenchRhythms);
    for (int chord = 0; chord < 250; ++chord)
        for (int k = 0; k < 8; ++k) {
            const int32_t tick = chord * 384 / 250;
            const uint8_t key = uint8_t(36 + (chord % 12) + k * 5);
            large->Notes.AddMsg(tick, 0x90, key, 100, 0, nullptr);
            large->Notes.AddMsg(tick + 1, 0x80, key, 0, 0, nullptr);
        }
    bass.Patterns.push_back(std::move(large));
    return style;
}

void StyleMakerSwitchToLargePattern(benchmark::State &state)
{
    EnsureBenchApplication();
    std::unique_ptr<TStyleObject> style = MakerBenchStyle();
    TStyleMakerServices services;
    services.Rhythms = MakerBenchRhythms;
    TStyleMakerDlg dialog(nullptr, *style, services);
    dialog.resize(1200, 760);
    dialog.show();
    dialog.SelectInstrument(1);
    for (auto _ : state) {
        state.PauseTiming();
        dialog.PatternList()->setCurrentRow(0);
        state.ResumeTiming();
        dialog.PatternList()->setCurrentRow(1);
    }
    if (dialog.CurrentPattern()->Notes.Count() < 250)
        state.SkipWithError("the large pattern was not shown");
    dialog.WorkStyle().Modified = false;
}

}  // namespace

BENCHMARK(StyleMakerSwitchToLargePattern)->Unit(benchmark::kMillisecond);
