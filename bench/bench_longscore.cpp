// The score view on a song as long as a song gets laid out while the window
// paints: the form made, the song attached and painted (its first page laid
// out), then the event loop run with the form painted after each pass until
// the idle layout is done. Counters:
//   longest ms    the longest pass (idle layout step and the whole form
//                 painted): the gap between two frames, to stay within 16 ms
//   longest step ms  the longest event-loop pass alone (an idle layout step)
//   first ms      the song attached and the first frame painted
//   passes        event-loop passes until the score was laid out whole
//   pages         pages of the score
// Arguments: the song's bars (1,999: as far as an import fills; 9,999: the
// last bar of a song; 4: a short song to compare the first frame with), and
// 1 for a note in every bar (a line of a few bars, many pages) or 0 for a
// note in the first and the last bar only (the bars between one multi-bar
// rest on one line).
#include "benchapp.h"
#include "document/song.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"

#include <QCoreApplication>
#include <QPixmap>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

// A melody track with one part over the bars, a quarter note in the first
// and in the last bar, or in every bar.
std::unique_ptr<TTapeSong> LongSong(int32_t bars, bool everyBar)
{
    auto song = std::make_unique<TTapeSong>("long.tsn");
    const int32_t bar = 4 * song->ppQTickerRes;
    TTrackHeader &track = *song->Track(2);
    track.Setup("Melody", 2, 1, 0, 90, 0, nullptr, true);
    int index = -1;
    TPart *part = track.CreatePart("Long", 0, bars * bar - 1, song->BeatStyle, bars, 1, index);
    for (int32_t b = 0; b < bars; b += everyBar ? 1 : std::max(bars - 1, 1)) {
        const int32_t at = b * bar;
        part->Notes->AddMsg(at, 0x90, 60 + b % 12, 100, 0, nullptr);
        part->Notes->AddMsg(at + bar / 4 - 1, 0x80, 60 + b % 12, 0, 0, nullptr);
    }
    return song;
}

double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void PaintLongScore(QWidget &form)
{
    QPixmap picture(form.size());
    form.render(&picture);
    benchmark::DoNotOptimize(picture);
}

void LongScoreStaysPainting(benchmark::State &state)
{
    if (!RegisterBenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    auto song = LongSong(int32_t(state.range(0)), state.range(1) != 0);
    TBenchScoreFormHost host(*song);
    double longest = 0, longestStep = 0, first = 0;
    int passes = 0, pages = 0;
    for (auto _ : state) {
        TScoreForm form(nullptr, &host, 4);
        form.resize(1400, 900);
        form.LayoutEditorForm(true);
        // What making the form left for the event loop is not the song's.
        QCoreApplication::processEvents();
        auto start = std::chrono::steady_clock::now();
        form.SetSong(song.get(), true, false);
        PaintLongScore(form);
        first = MsSince(start);
        TScoreEditor &editor = *form.EditorForm()->PageEditor();
        passes = 0;
        longest = longestStep = 0;
        while (editor.Pages() && editor.Pages()->IdleWork()) {
            start = std::chrono::steady_clock::now();
            QCoreApplication::processEvents();
            longestStep = std::max(longestStep, MsSince(start));
            PaintLongScore(form);
            longest = std::max(longest, MsSince(start));
            ++passes;
        }
        pages = editor.Pages() ? editor.Pages()->PageCount() : 0;
    }
    state.counters["longest ms"] = longest;
    state.counters["longest step ms"] = longestStep;
    state.counters["first ms"] = first;
    state.counters["passes"] = passes;
    state.counters["pages"] = pages;
}

} // namespace

BENCHMARK(LongScoreStaysPainting)
    ->Args({4, 1})
    ->Args({1999, 0})
    ->Args({1999, 1})
    ->Args({9999, 0})
    ->Args({9999, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
