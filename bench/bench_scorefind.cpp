// The frame selection and the lyrics hand-over in the page editor on the
// orchestral file repeated nine times (about 100 pages):
//   FrameFindAndMark/page  a frame over the upper half of page 1 or 40 (the
//                          page's recording kept, as the editor keeps it),
//                          every object it touches found and marked, then
//                          unmarked; goal under 16 ms
//   LyricsHandOver         a memo of 200 lines of 10 syllables (2,000) joined,
//                          the caret mapped, split into syllables and the
//                          current one selected; goal under 16 ms
// Counters: objects marked per frame, syllables per hand-over.
#include "benchapp.h"
#include "benchtiling.h"
#include "document/markedlist.h"
#include "document/song.h"
#include "foundation/globals.h"
#include "platform/canvas/recordingcanvas.h"
#include "scoreeditor/forms/lyricsmemo.h"
#include "scoreeditor/lyricsyllables.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/scoreeditorhost.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

struct TFindBench {
    std::unique_ptr<TTapeSong> Song = ImportTiledOrchestralSong(9);
    TBenchScoreEditorHost Host{*Song};
    TScoreEditor Editor{nullptr, Host};
    std::map<int, std::unique_ptr<TRecording_Canvas>> Recordings;
    TFindBench()
    {
        Editor.resize(1200, 800);
        Editor.SetSong(Song.get(), 0);
        Editor.LayOutAll();
    }
    const TRecording_Canvas &PageRecording(int page)
    {
        std::unique_ptr<TRecording_Canvas> &kept = Recordings[page];
        if (!kept) {
            kept = std::make_unique<TRecording_Canvas>(TScoreEditorBase::LayoutDpi, rkBoxes);
            Editor.Geometry()->RecordPage(page, *kept);
        }
        return *kept;
    }
};

void FrameFindAndMark(benchmark::State &state)
{
    if (!RegisterBenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    TFindBench &bench = BenchFixture<TFindBench>();
    TScoreEditor &e = bench.Editor;
    const int page = int(state.range(0));
    if (page > e.Pages()->PageCount()) {
        state.SkipWithError("the song has fewer pages");
        return;
    }
    const TRecording_Canvas &painted = bench.PageRecording(page);
    const QRect frame(0, 0, e.Pages()->PageWidthPixels(), e.Pages()->PageHeightPixels() / 2);
    std::vector<TMarkPlace> marks;
    int64_t marked = 0;
    for (auto _ : state) {
        marks.clear();
        e.MarkInFrame(painted, page, frame, marks);
        marked += e.Selection().Count();
        e.UnmarkAll(false);
    }
    state.counters["marked"] = double(marked) / double(state.iterations());
}

void LyricsHandOver(benchmark::State &state)
{
    TFindBench &bench = BenchFixture<TFindBench>();
    TScoreEditor &e = bench.Editor;
    QStringList lines;
    for (int l = 0; l < 200; ++l)
        lines.push_back(QStringLiteral("la-la-lu sing a-long the night through now"));
    const int caret = int(lines.join(QLatin1Char('\n')).size()) / 2;
    for (auto _ : state) {
        const TMemoText text(lines, 2);
        e.SetLyricsText(text.Text(), text.TextPosition(caret));
        int32_t start = -1, length = 0;
        e.LyricSelection(start, length);
        benchmark::DoNotOptimize(text.MemoPosition(start + length) - text.MemoPosition(start));
    }
    TMemoList list;
    list.SplitText(TMemoText(lines, 2).Text());
    state.counters["syllables"] = list.Count();
}

}  // namespace

BENCHMARK(FrameFindAndMark)->Arg(1)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(LyricsHandOver)->Unit(benchmark::kMillisecond);
