// The layout pass of the score engine on the orchestral file of the real
// scores (36 tracks, 18 pages), and on the file repeated end to end:
//   LayoutOrchestral            the whole score laid out (no painting)
//   FirstPage/FirstPageFirst    page 1 painted, only its lines laid out first
//   FirstPage/Whole             page 1 painted after the whole score is laid out
//   PaintPageAlone/<page>       one page of a 108-page score painted alone
//                               (its lines laid out and painted): the time does
//                               not grow with the page number
//   EditOnPage40/AnyPart        a note added to (or taken from) a bar on page 40
//                               of the 108-page score, laid out again and the
//                               page painted, the staves of a bar built on 1, 2
//                               and 4 threads
//   EditOnPage40/NamedPart      the same with the changed part named, as the
//                               song's change report names it: the other
//                               staves' bars are taken over (counter: the
//                               staves' bars built an edit)
//   LayoutMemory                the heap the layout result of the 108-page
//                               score holds
//   Tiled/<copies>              the file repeated 1, 5, 10 and 50 times: read,
//                               laid out and every page painted; time and the
//                               layout's heap per page are linear when their
//                               counters stay level
// Pages are painted on a picture at 100 dpi with the program's fonts.
#include "benchapp.h"
#include "benchtiling.h"
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "engine/scorepages.h"
#include "foundation/globals.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/scoredata.h"
#include "platform/canvas/surfaces.h"
#include "song/document/part.h"
#include "song/events/collections.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int LayoutDpi = 100;
// The orchestral file six times: 108 pages.
constexpr int HundredPageCopies = 6;

const std::vector<uint8_t> &OrchestralFile()
{
    static const std::vector<uint8_t> bytes = [] {
        const std::string path = std::string(SONAVIA_BENCH_SCORES_DIR) + "/concerto_for_orchestra_1.mid";
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (data.empty())
            throw std::runtime_error("the orchestral file cannot be read: " + path);
        return data;
    }();
    return bytes;
}

bool BenchFonts()
{
    EnsureBenchApplication();
    static const bool fonts = RegisterProgramFonts(std::string(SONAVIA_BENCH_DATA_DIR) + "/") > 0;
    return fonts;
}

// A page-sized picture at the dpi and a surface on it.
struct TPicture {
    QImage Image;
    std::unique_ptr<TBitmap_Canvas> Canvas;
    TPicture(int width, int height) : Image(std::max(width, 8), std::max(height, 8), QImage::Format_RGB32)
    {
        const int dotsPerMeter = int(LayoutDpi / 0.0254 + 0.5);
        Image.setDotsPerMeterX(dotsPerMeter);
        Image.setDotsPerMeterY(dotsPerMeter);
    }
    TWOX_Canvas &Fresh()
    {
        Canvas.reset();
        Image.fill(Qt::white);
        Canvas = std::make_unique<TBitmap_Canvas>(&Image);
        return *Canvas;
    }
};

// The orchestral file repeated, read, with a measuring surface.
struct TOrchestral {
    std::unique_ptr<TTapeSong> Song;
    TScoreData *Score = nullptr;
    TPicture Reference{8, 8};
    std::unique_ptr<TBitmap_Canvas> Measure;

    explicit TOrchestral(int copies)
    {
        const std::vector<uint8_t> bytes = copies == 1 ? OrchestralFile() : benchtiling::Tiled(OrchestralFile(), copies);
        Song = std::make_unique<TTapeSong>("orchestral");
        TSmfImport reader(*Song, TSmfImportOptions{}, nullptr);
        if (!reader.ImportMemory(bytes).Ok())
            throw std::runtime_error("the orchestral file cannot be imported");
        Song->EnsureScoreData();
        Score = Song->GetScoreData(0);
        Measure = std::make_unique<TBitmap_Canvas>(&Reference.Image);
    }
    std::unique_ptr<TScorePages> LayOut(TScorePages::TFill fill = TScorePages::TFill::Whole)
    {
        return std::make_unique<TScorePages>(*Song, *Score, LayoutDpi, *Measure, nullptr, fill);
    }
};

double Milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

double HeapMegabytes()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

int LinesOf(const TScorePages &pages)
{
    int lines = 0;
    for (int p = 1; p <= pages.PageCount(); ++p)
        lines += pages.LineCount(p);
    return lines;
}

void PaintPage(TScorePages &pages, TPicture &picture, int page)
{
    pages.PaintPages(page, page, [&](int) -> TWOX_Canvas & { return picture.Fresh(); }, [](int) {});
}

void LayoutOrchestral(benchmark::State &state)
{
    if (!BenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    TOrchestral score(1);
    int pages = 0, lines = 0;
    for (auto _ : state) {
        auto laidOut = score.LayOut();
        pages = laidOut->PageCount();
        lines = LinesOf(*laidOut);
    }
    state.counters["pages"] = pages;
    state.counters["lines"] = lines;
}

// Page 1 painted: with the first page laid out first, or after the whole score.
void FirstPage(benchmark::State &state)
{
    if (!BenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    const auto fill = state.range(0) ? TScorePages::TFill::FirstPageFirst : TScorePages::TFill::Whole;
    TOrchestral score(1);
    int64_t lines = 0;
    for (auto _ : state) {
        auto pages = score.LayOut(fill);
        TPicture picture(pages->PageWidthPixels(), pages->PageHeightPixels());
        PaintPage(*pages, picture, 1);
        lines = pages->LinesFilled();
    }
    state.counters["lines filled"] = double(lines);
}

// The 108-page score, laid out once for the benchmarks that paint and edit it.
TOrchestral &HundredPages()
{
    static TOrchestral *score = [] {
        auto *made = new TOrchestral(HundredPageCopies);
        ReleaseBeforeExit([made] { delete made; });
        return made;
    }();
    return *score;
}

TScorePages &HundredPagesLaidOut()
{
    static TScorePages *pages = [] {
        TScorePages *made = HundredPages().LayOut().release();
        ReleaseBeforeExit([made] { delete made; });
        return made;
    }();
    return *pages;
}

void PaintPageAlone(benchmark::State &state)
{
    if (!BenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    TScorePages &pages = HundredPagesLaidOut();
    const int page = state.range(0) > 0 ? int(state.range(0)) : pages.PageCount();
    TPicture picture(pages.PageWidthPixels(), pages.PageHeightPixels());
    const int64_t laidOut = pages.LinesLaidOut();
    for (auto _ : state) {
        pages.ForgetDrawings();
        PaintPage(pages, picture, page);
    }
    state.counters["page"] = page;
    state.counters["lines laid out"] = double(pages.LinesLaidOut() - laidOut) / double(state.iterations());
}

void EditOnPage40(benchmark::State &state, bool namedParts)
{
    if (!BenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    TOrchestral &score = HundredPages();
    TScorePages &pages = HundredPagesLaidOut();
    constexpr int Page = 40;
    TPicture picture(pages.PageWidthPixels(), pages.PageHeightPixels());
    PaintPage(pages, picture, Page);
    // A bar in the middle of the page's first line, and the first part that
    // plays in it.
    const TPageLineObject &line = pages.Line(Page, 0);
    const TBarInfoObject &bar = *line.Bars->Bar(line.Bars->Count() / 2);
    const int32_t barNumber = bar.Ordinal, start = bar.StartTick;
    TPart *part = nullptr;
    for (int t = 1; t < TTapeSong::TrackCount && !part; ++t)
        if (TTrackHeader *track = score.Song->Track(t); track && track->Parts)
            for (int p = 0; p < track->Parts->Count() && !part; ++p) {
                TPart *candidate = track->Parts->Part(p);
                if (candidate->PartStart <= start && candidate->PartEnd > start && candidate->Notes->Count() > 0)
                    part = candidate;
            }
    if (!part) {
        state.SkipWithError("no part in the bar");
        return;
    }
    const int32_t at = start - part->PartStart;
    int32_t trackNr = 0, partIndex = 0;
    for (int t = 1; t < TTapeSong::TrackCount && !trackNr; ++t)
        if (TTrackHeader *track = score.Song->Track(t); track && track->Parts)
            for (int p = 0; p < track->Parts->Count(); ++p)
                if (track->Parts->Part(p) == part) {
                    trackNr = t;
                    partIndex = p;
                }
    const int32_t songBar = score.Song->TaktArtList.BarAtTick(start);
    // Each staff's bars of a line built on a thread of this many.
    const int threads = pages.LayoutThreads();
    pages.SetLayoutThreads(int(state.range(0)));
    int refilled = 0;
    bool added = false;
    double relayoutMs = 0, paintMs = 0;
    const int64_t builtBefore = pages.StaffBarsBuilt();
    for (auto _ : state) {
        if (!added) {
            part->Notes->AddMsg(at, 0x90, 100, 90, 0, nullptr);
            part->Notes->AddMsg(at + score.Song->ppQTickerRes, 0x80, 100, 0, 0, nullptr);
        } else {
            part->Notes->DeleteMsgsAt(at, 0x90, 100, -1);
            part->Notes->DeleteMsgsAt(at + score.Song->ppQTickerRes, 0x80, 100, -1);
        }
        added = !added;
        auto started = std::chrono::steady_clock::now();
        if (namedParts)
            pages.SetChangedParts({{trackNr, partIndex, songBar, songBar}});
        pages.Relayout(barNumber, barNumber);
        relayoutMs += Milliseconds(started);
        started = std::chrono::steady_clock::now();
        PaintPage(pages, picture, Page);
        paintMs += Milliseconds(started);
        refilled = pages.LinesRefilled();
    }
    // The score as it was: the next run (the harness runs the function again
    // with more iterations) starts from the same notes.
    if (added) {
        part->Notes->DeleteMsgsAt(at, 0x90, 100, -1);
        part->Notes->DeleteMsgsAt(at + score.Song->ppQTickerRes, 0x80, 100, -1);
        if (namedParts)
            pages.SetChangedParts({{trackNr, partIndex, songBar, songBar}});
        pages.Relayout(barNumber, barNumber);
    }
    pages.SetLayoutThreads(threads);
    state.counters["relayout ms"] = relayoutMs / double(state.iterations());
    state.counters["paint ms"] = paintMs / double(state.iterations());
    state.counters["pages"] = pages.PageCount();
    state.counters["lines refilled"] = refilled;
    state.counters["staff bars built"] = double(pages.StaffBarsBuilt() - builtBefore) / double(state.iterations());
}

void LayoutMemory(benchmark::State &state)
{
    if (!BenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    TOrchestral score(HundredPageCopies);
    double megabytes = 0;
    int pageCount = 0;
    for (auto _ : state) {
        const double before = HeapMegabytes();
        auto pages = score.LayOut();
        megabytes = HeapMegabytes() - before;
        pageCount = pages->PageCount();
    }
    state.counters["pages"] = pageCount;
    state.counters["layout MB"] = megabytes;
    state.counters["KB/page"] = megabytes * 1024.0 / std::max(pageCount, 1);
}

void Tiled(benchmark::State &state)
{
    if (!BenchFonts()) {
        state.SkipWithError("no music fonts");
        return;
    }
    const int copies = int(state.range(0));
    double readMs = 0, layoutMs = 0, paintMs = 0, layoutMegabytes = 0;
    int pageCount = 0;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        TOrchestral score(copies);
        readMs += Milliseconds(started);
        const double heap = HeapMegabytes();
        started = std::chrono::steady_clock::now();
        auto pages = score.LayOut();
        layoutMs += Milliseconds(started);
        layoutMegabytes = HeapMegabytes() - heap;
        started = std::chrono::steady_clock::now();
        TPicture picture(pages->PageWidthPixels(), pages->PageHeightPixels());
        pages->PaintPages(1, pages->PageCount(), [&](int) -> TWOX_Canvas & { return picture.Fresh(); }, [](int) {});
        paintMs += Milliseconds(started);
        pageCount = pages->PageCount();
    }
    const double runs = double(state.iterations());
    state.counters["pages"] = pageCount;
    state.counters["read ms"] = readMs / runs;
    state.counters["layout ms"] = layoutMs / runs;
    state.counters["paint ms"] = paintMs / runs;
    state.counters["ms/page"] = (layoutMs + paintMs) / runs / std::max(pageCount, 1);
    state.counters["layout MB"] = layoutMegabytes;
    state.counters["layout KB/page"] = layoutMegabytes * 1024.0 / std::max(pageCount, 1);
}

}  // namespace

BENCHMARK(LayoutOrchestral)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FirstPage)->ArgName("FirstPageFirst")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PaintPageAlone)->ArgName("page")->Arg(1)->Arg(40)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(EditOnPage40, AnyPart, false)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(EditOnPage40, NamedPart, true)->ArgName("threads")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LayoutMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Tiled)->ArgName("copies")->Arg(1)->Arg(5)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);
