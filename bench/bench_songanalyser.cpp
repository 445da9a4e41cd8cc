// The song analyser on the whole orchestral song (36 tracks, 522 bars): the
// key, then one or two chord symbols per bar from the notes of its tracks,
// as Start in the analyser's dialog runs it on the GUI thread. Goal: under
// 250 ms, so that the dialog's progress bar is the only wait. The counter
// gives the chord symbols written.
#include "benchapp.h"
#include "document/song.h"
#include "editing/song/songanalysis.h"

#include <benchmark/benchmark.h>

static void BM_SongAnalyserWholeSong(benchmark::State &state)
{
    auto song = ImportOrchestralSong(9);
    size_t chords = 0;
    for (auto _ : state) {
        TSongAnalysis analysis = AnalyseSong(*song, 1);
        chords = analysis.Chords.size();
        benchmark::DoNotOptimize(analysis);
    }
    state.counters["chords"] = double(chords);
}

BENCHMARK(BM_SongAnalyserWholeSong)->Unit(benchmark::kMillisecond);
