// Repaints of the page editor on the orchestral file repeated three times
// (36 tracks, empty staves hidden per system), the view 1200 x 800 at the
// printed size of a 96-dpi screen, the score laid out before the timing; only
// the paint (`Grab(1)`) is timed:
//   PaintOpened      the view as opened (page 1 at the top left), every
//                    picture made anew (a zoom step there and back, not timed)
//   PaintMarked      the same with 2,000 notes over all staves marked and
//                    their marks shown
//   PaintScrolled    the view scrolled on by a third of its width through the
//                    score (the pictures near the view kept, as on the screen;
//                    every page painted once before, not timed)
//   PaintZoomStep    a zoom step in or out from the view as opened
//   PaintOverlay     the view as opened again with nothing changed and the
//                    2,000 marks shown: the pictures copied, the marks drawn
#include "benchapp.h"
#include "document/markedlist.h"
#include "document/song.h"
#include "engine/scorepages.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "scoreeditor/page/scoreeditor.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr size_t PaintBenchNotes = 2000;
constexpr double PaintBenchZoom = 96.0 / 600;

struct TPaintBenchNote {
    int32_t Track, Part, Tick, Key, Staff;
};

struct TPaintBench {
    std::unique_ptr<TTapeSong> Song = ImportTiledOrchestralSong(3);
    TBenchScoreEditorHost Host{*Song};
    TScoreEditor Editor{nullptr, Host};
    std::vector<TPaintBenchNote> Notes;
    TPaintBench()
    {
        Editor.resize(1200, 800);
        Editor.SetSong(Song.get(), 0);
        Editor.LayOutAll();
        Editor.SetZoom(PaintBenchZoom);
        const TPrintTrackList &staves = *Editor.Score()->PrintSection->PrintTrackList;
        // The first notes of every staff, round by round, until 2,000.
        std::vector<std::vector<TPaintBenchNote>> perStaff(size_t(staves.Count()));
        for (int s = 0; s < staves.Count(); ++s) {
            const int32_t track = staves.Track(s)->TrackNr;
            const TTrackHeader *header = Song->Track(track);
            for (int p = 0; header && p < header->Parts->Count(); ++p) {
                const TPart &part = *header->Parts->Part(p);
                for (int i = 0; i < part.Notes->Count() && perStaff[size_t(s)].size() < PaintBenchNotes; ++i) {
                    const TMidiCounter &c = *part.Notes->Counter(i);
                    for (int j = 0; j < c.Msgs.Count(); ++j)
                        if (c.Msgs.Msg(j)->EffectiveStatus() == 0x90 && c.Msgs.Msg(j)->Data2 > 0)
                            perStaff[size_t(s)].push_back({track, p, part.PartStart + c.Tick, c.Msgs.Msg(j)->Data1, s});
                }
            }
        }
        for (size_t round = 0; Notes.size() < PaintBenchNotes; ++round) {
            bool any = false;
            for (const auto &staff : perStaff)
                if (round < staff.size() && Notes.size() < PaintBenchNotes) {
                    Notes.push_back(staff[round]);
                    any = true;
                }
            if (!any)
                break;
        }
        Opened();
    }
    // Page 1 at the top left, painted once.
    void Opened()
    {
        Editor.UnmarkAll(false);
        Editor.SetZoom(PaintBenchZoom);
        Editor.ScrollToPage(0, true);
        (void)Editor.Grab(1);
    }
    // The pictures dropped: a zoom step there and back.
    void DropPictures()
    {
        Editor.SetZoom(PaintBenchZoom * 1.25);
        Editor.SetZoom(PaintBenchZoom);
    }
    void MarkAll()
    {
        Editor.UnmarkAll(false);
        for (const TPaintBenchNote &n : Notes) {
            TScoreHitRec hit;
            hit.Track = n.Track;
            hit.PartIndex = n.Part;
            hit.Tick = hit.PositionKey = n.Tick;
            hit.Key = uint8_t(n.Key);
            hit.EditorE = n.Staff;
            auto item = std::make_unique<TMarkedNotenObj>(hit);
            item->Key = hit.Key;
            item->SourceTick = n.Tick;
            Editor.Selection().InsertMarked(std::move(item));
        }
        Editor.ShowMarkedNotes();
    }
};

TPaintBench &SharedPaintBench()
{
    return BenchFixture<TPaintBench>();
}

// The shared bench as opened; null (the benchmark skipped) without the music fonts.
TPaintBench *OpenedPaintBench(benchmark::State &state)
{
    if (!RegisterBenchFonts()) {
        state.SkipWithError("no music fonts");
        return nullptr;
    }
    TPaintBench &bench = SharedPaintBench();
    bench.Opened();
    return &bench;
}

void PaintOpened(benchmark::State &state)
{
    TPaintBench *opened = OpenedPaintBench(state);
    if (!opened)
        return;
    TPaintBench &bench = *opened;
    for (auto _ : state) {
        state.PauseTiming();
        bench.DropPictures();
        state.ResumeTiming();
        benchmark::DoNotOptimize(bench.Editor.Grab(1));
    }
    state.counters["pictures"] = bench.Editor.Pictures().Count();
}

void PaintMarked(benchmark::State &state)
{
    TPaintBench *opened = OpenedPaintBench(state);
    if (!opened)
        return;
    TPaintBench &bench = *opened;
    bench.MarkAll();
    for (auto _ : state) {
        state.PauseTiming();
        bench.DropPictures();
        state.ResumeTiming();
        benchmark::DoNotOptimize(bench.Editor.Grab(1));
    }
    state.counters["marked"] = double(bench.Editor.Selection().Count());
    bench.Editor.UnmarkAll(false);
}

void PaintOverlay(benchmark::State &state)
{
    TPaintBench *opened = OpenedPaintBench(state);
    if (!opened)
        return;
    TPaintBench &bench = *opened;
    bench.MarkAll();
    (void)bench.Editor.Grab(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.Editor.Grab(1));
    state.counters["marked"] = double(bench.Editor.Selection().Count());
    bench.Editor.UnmarkAll(false);
}

void PaintScrolled(benchmark::State &state)
{
    TPaintBench *opened = OpenedPaintBench(state);
    if (!opened)
        return;
    TPaintBench &bench = *opened;
    TScoreEditor &e = bench.Editor;
    const int32_t step = e.width() / 3;
    const int32_t start = e.Strip().ScrollX;
    const int32_t end = e.GetScrollExtent().width() - e.width();
    // Every page painted once before: the lines' note drawings are made.
    for (int32_t x = start; x <= end; x += e.width()) {
        e.SetScrollX(x);
        (void)e.Grab(1);
    }
    e.SetScrollX(start);
    for (auto _ : state) {
        int32_t next = e.Strip().ScrollX + step;
        if (next > end) {
            // Back to the start, not timed.
            state.PauseTiming();
            e.SetScrollX(start);
            (void)e.Grab(1);
            next = start + step;
            state.ResumeTiming();
        }
        e.SetScrollX(next);
        benchmark::DoNotOptimize(e.Grab(1));
    }
    state.counters["picture MB"] = double(e.Pictures().Bytes()) / (1024.0 * 1024.0);
}

void PaintZoomStep(benchmark::State &state)
{
    TPaintBench *opened = OpenedPaintBench(state);
    if (!opened)
        return;
    TPaintBench &bench = *opened;
    TScoreEditor &e = bench.Editor;
    // Steps a quarter apart around the zoom as opened.
    std::array<double, TScoreEditor::HighestZoomStep + 1> steps{};
    for (int i = 0; i <= TScoreEditor::HighestZoomStep; ++i)
        steps[size_t(i)] = PaintBenchZoom * std::pow(1.25, i - e.ZoomStep());
    e.SetZoomSteps(steps);
    bool in = e.ZoomStep() < TScoreEditor::HighestZoomStep;
    for (auto _ : state) {
        if (in)
            e.ZoomIn();
        else
            e.ZoomOut();
        in = !in;
        benchmark::DoNotOptimize(e.Grab(1));
    }
    state.counters["zoom"] = e.Zoom();
}

}  // namespace

BENCHMARK(PaintOpened)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintMarked)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintOverlay)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintScrolled)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintZoomStep)->Unit(benchmark::kMillisecond);
