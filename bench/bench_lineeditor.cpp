// The line editor on the orchestral file, in a 1200 x 800 view at zoom 0.3:
//   LineScrollBar     the line moved on by one bar and the view painted (the
//                     line filled and laid out anew, every staff shown)
//   LineZoomStep      a zoom step in or out, painted
//   LineFollowScroll  the play position reaching the line's last beat while
//                     following: the line starts at the position's bar and
//                     the view is painted with the cursor
// Counters: bars on the line, staves.
#include "benchapp.h"
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "engine/scoreline.h"
#include "foundation/globals.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/scoreeditorhost.h"
#include "song/document/undostore.h"
#include "song/maps/timesigmap.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

class TLineBenchHost : public TScoreEditorHost {
public:
    void PagesChanged(int, bool) override {}
    void CurrentPageChanged(int) override {}
    void ScrollChanged(QSize, int32_t, int32_t) override {}
    void ZoomStepChanged(int) override {}
    void BarsSelected(bool) override {}
    void ShowMessage(int, int) override {}
    void ShowError(const std::string &text) override { throw std::runtime_error(text); }
    void PointerOver(const TScoreHit &) override {}
};

struct TLineBench {
    std::unique_ptr<TTapeSong> Song;
    TLineBenchHost Host;
    std::unique_ptr<TLineEditor> Editor;
    int32_t Bars = 0;
    TLineBench()
    {
        EnsureBenchApplication();
        RegisterProgramFonts(std::string(SONAVIA_BENCH_DATA_DIR) + "/");
        const std::string path = std::string(SONAVIA_BENCH_SCORES_DIR) + "/concerto_for_orchestra_1.mid";
        Song = std::make_unique<TTapeSong>(path);
        TSmfImport reader(*Song, TSmfImportOptions{}, nullptr);
        if (!reader.ImportFile(path).Ok())
            throw std::runtime_error("the orchestral file cannot be imported");
        Song->EnsureScoreData();
        Editor = std::make_unique<TLineEditor>(nullptr, Host);
        Editor->resize(1200, 800);
        Editor->SetSong(Song.get(), 0, 0);
        Bars = Song->TaktArtList.BarAtTick(Song->LastTick() - 1);
        (void)Editor->Grab(1);
    }
};

TLineBench &SharedLineBench()
{
    return BenchFixture<TLineBench>();
}

void LineCounters(benchmark::State &state, TLineEditor &e)
{
    state.counters["bars on the line"] = e.Line()->BarCount();
    state.counters["staves"] = e.StaffCount();
}

void LineScrollBar(benchmark::State &state)
{
    TLineEditor &e = *SharedLineBench().Editor;
    const int32_t bars = SharedLineBench().Bars;
    int32_t bar = 0;
    for (auto _ : state) {
        bar = (bar + 1) % std::max(1, bars - 10);
        e.SetFirstBar(bar);
        benchmark::DoNotOptimize(e.Grab(1));
    }
    LineCounters(state, e);
}

void LineZoomStep(benchmark::State &state)
{
    TLineEditor &e = *SharedLineBench().Editor;
    e.SetFirstBar(20);
    bool in = true;
    for (auto _ : state) {
        if (in)
            e.ZoomIn();
        else
            e.ZoomOut();
        in = !in;
        benchmark::DoNotOptimize(e.Grab(1));
    }
    LineCounters(state, e);
}

void LineFollowScroll(benchmark::State &state)
{
    TLineEditor &e = *SharedLineBench().Editor;
    TTapeSong &song = *SharedLineBench().Song;
    const int32_t bars = SharedLineBench().Bars;
    e.SetFirstBar(0);
    for (auto _ : state) {
        // The last beat of the line: the line scrolls to the position's bar.
        int32_t tick = e.LineEndTick() - song.ppQTickerRes / 2;
        if (song.TaktArtList.BarAtTick(tick) >= bars - 10) {
            e.SetFirstBar(0);
            tick = e.LineEndTick() - song.ppQTickerRes / 2;
        }
        e.SetPlayPosition(tick, true);
        benchmark::DoNotOptimize(e.Grab(1));
    }
    LineCounters(state, e);
}

}  // namespace

BENCHMARK(LineScrollBar)->Unit(benchmark::kMillisecond);
BENCHMARK(LineZoomStep)->Unit(benchmark::kMillisecond);
BENCHMARK(LineFollowScroll)->Unit(benchmark::kMillisecond);
