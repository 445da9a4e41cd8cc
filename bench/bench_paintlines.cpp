// Building and painting system lines onto the recording surface: a song of
// two staves (a melody in eighths, sixteenths, triplets and ties with
// slurs, and chords in quarters and halves), four bars to a line, 250 to
// 1,000 lines. The time per line is the figure; it must not grow with the
// number of lines.
#include "benchapp.h"
#include "document/song.h"
#include "engine/scorebase.h"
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
#include "song/events/attributes.h"
#include "song/events/collections.h"
#include "song/events/midimsg.h"
#include "song/events/slurs.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Measures the cost per system line of building and painting a score onto a recording canvas. A
// generated two-staff song is turned into score data, an engine is pointed at both, and lines of
// four bars are built in order and then painted in order. The engine carries staff state from one
// line to the next, so that state is reset before building and again before each painting pass.
// One benchmark times building and painting together, the other painting alone. The resolution of
// 96 divides evenly into the eighths (48), triplets (32) and sixteenths (24) used.
constexpr int32_t PaintQ = 96;
constexpr int32_t BarsPerLine = 4;

struct TBenchSong {
    std::unique_ptr<TTapeSong> Song;
    std::unique_ptr<TScoreData> Score;
};

// Channel must be 0 to 15, as it is merged into the low half of the status byte. A slur above 0 is
// its length in ticks and is attached to the note-on; without a note-on from PlaceNote no slur is
// added.
void AddNote(TPart &part, int32_t tick, int32_t length, uint8_t channel, uint8_t key, int32_t slur = 0)
{
    TMidiMsg *on = nullptr, *off = nullptr;
    part.Notes->PlaceNote(tick, tick + length, uint8_t(0x90 | channel), key, 100, 0, 0, 0, on, off, false, nullptr,
                          nullptr);
    if (on && slur > 0) {
        auto bow = std::make_unique<TBogenAttribut>(akBogen, 0);
        bow->TickDelta = slur;
        on->EnsureAttributes().Append(std::move(bow));
    }
}

TBenchSong MakeSong(int32_t bars)
{
    // The resolution is set before the bar table is recalculated, because every tick position
    // below is derived from that table.
    TickerResolution.SetPPQ(PaintQ);
    TBenchSong made;
    made.Song = std::make_unique<TTapeSong>("Bench");
    TTapeSong &song = *made.Song;
    song.TaktArtList.RecalcTicks(PaintQ);
    // The part ends on the last tick before the bar that follows, as bars are numbered from 1.
    const int32_t end = song.TaktArtList.BarToTick(bars + 1) - 1;
    static const uint8_t melody[] = {60, 62, 64, 65, 67, 69, 71, 72, 74, 72, 71, 69};
    for (int trackNr : {2, 3}) {
        TTrackHeader &track = *song.Track(trackNr);
        const uint8_t channel = uint8_t(trackNr - 2);
        track.Setup("Track", 2, channel, 0, 100, 0, nullptr, true);
        int index = 0;
        TPart &part = *track.CreatePart("P", 0, end, song.BeatStyle, bars, 0, index);
        for (int32_t b = 0; b < bars; ++b) {
            const int32_t start = song.TaktArtList.BarToTick(b + 1);
            if (trackNr == 2) {
                // Each bar starts one step further into the 12 melody keys, so the pattern repeats
                // after 12 bars: bar 1 begins 60, 62, 64, 65 and bar 2 begins 62, 64, 65, 67.
                int32_t t = start, i = b;
                // The first eighth carries the slur. Its 144 ticks reach the start of the fourth
                // eighth, which lies 3 times 48 ticks on.
                for (int k = 0; k < 4; ++k)   // eighths under a slur
                    AddNote(part, t + k * PaintQ / 2, PaintQ / 2, channel, melody[(i + k) % 12], k == 0 ? 3 * PaintQ / 2 : 0);
                t += 2 * PaintQ;
                for (int k = 0; k < 3; ++k)   // eighth triplets
                    AddNote(part, t + k * PaintQ / 3, PaintQ / 3, channel, melody[(i + k + 3) % 12]);
                t += PaintQ;
                for (int k = 0; k < 2; ++k)   // sixteenths
                    AddNote(part, t + k * PaintQ / 4, PaintQ / 4, channel, melody[(i + k + 5) % 12]);
                // Starts 336 ticks into the bar and lasts 96, so it ends at 432, 48 ticks past a
                // bar of four quarters (384).
                AddNote(part, t + PaintQ / 2, PaintQ, channel, melody[(i + 7) % 12]);   // tied over the bar line
            } else {
                AddNote(part, start, 2 * PaintQ, channel, 48);
                AddNote(part, start, 2 * PaintQ, channel, 52);
                AddNote(part, start + 2 * PaintQ, PaintQ, channel, 55);
                AddNote(part, start + 3 * PaintQ, PaintQ, channel, 53);
                AddNote(part, start + 3 * PaintQ, PaintQ, channel, 57);
            }
        }
    }
    made.Score = std::make_unique<TScoreData>(5);
    made.Score->UpdatePrintTracks(song.Tracks, true);
    TPrintTrackList &tracks = *made.Score->PrintSection->PrintTrackList;
    // Fills the active offsets from each print track's own values; this has to be done before
    // BuildLines uses the track list.
    for (int i = 0; i < tracks.Count(); ++i) {
        TPrintTrackObject &t = *tracks.Track(i);
        t.ActiveOffsets = {t.yFirst, t.yNext, t.ySec, t.yText, t.yChord};
    }
    return made;
}


// The lines of the song, built by the engine and justified.
std::vector<std::unique_ptr<TPageLineObject>> BuildLines(TScoreBase &engine, const TBenchSong &made, int32_t lines)
{
    std::vector<std::unique_ptr<TPageLineObject>> built;
    built.reserve(size_t(lines));
    for (int32_t l = 0; l < lines; ++l) {
        auto infos = std::make_unique<TBarInfoColl>();
        for (int32_t b = 1 + l * BarsPerLine; b <= (l + 1) * BarsPerLine; ++b)
            infos->AddBar(b, b, b + 1, b - 1, b == 1, 1028, b == 1, false, made.Song->TaktArtList.BarToTick(b),
                          60, 10, false, 0, 0);
        // The line takes over the bar infos but gets only a raw pointer to the print tracks, so
        // the song data in made must outlive the lines.
        auto line = std::make_unique<TPageLineObject>(1 + l * BarsPerLine, 0, std::move(infos),
                                                      made.Score->PrintSection->PrintTrackList.get(), nullptr, 0, 0,
                                                      300, 0.5);
        // The order matters: the bars are built first, then the staves arranged, and the finished
        // line is justified last.
        engine.BuildBars(nullptr, 1 + l * BarsPerLine, *line, (l + 1) * BarsPerLine);
        line->ArrangeStaves(nullptr, 0, false, 0.5);
        line->Bars->JustifyLine(4400, 0, 0.5, 0, 0);
        built.push_back(std::move(line));
    }
    return built;
}

// The engine gets plain pointers and owns nothing, so made has to live longer than the engine.
void Prepare(TScoreBase &engine, const TBenchSong &made)
{
    engine.Song = made.Song.get();
    engine.TimeSignatures = &made.Song->TaktArtList;
    engine.Score = made.Score.get();
    engine.Zoom = 0.5;
    engine.ResetStaffState();
}

void PaintLines(TScoreBase &engine, TRecording_Canvas &canvas, std::vector<std::unique_ptr<TPageLineObject>> &lines)
{
    // Building or an earlier pass leaves staff state behind; the reset makes each pass start
    // alike.
    engine.ResetStaffState();
    for (size_t l = 0; l < lines.size(); ++l)
        engine.PaintLine(canvas, 20, int32_t(300 * l), 30000, l % 8 == 0, false, false, *lines[l], nullptr,
                         l == 0 ? nullptr : lines[l - 1].get());
}

void BuildAndPaintLines(benchmark::State &state)
{
    EnsureBenchApplication();
    const int32_t lines = int32_t(state.range(0));
    TBenchSong made = MakeSong(lines * BarsPerLine);
    SetupMusicFonts(43, 115, 96, 0.5);
    for (auto _ : state) {
        // A new engine and canvas in every iteration keep results of the last one from being
        // reused; the song itself is made once, outside the timing.
        TScoreBase engine;
        Prepare(engine, made);
        auto built = BuildLines(engine, made, lines);
        TRecording_Canvas canvas;
        PaintLines(engine, canvas, built);
        benchmark::DoNotOptimize(canvas.Operations().size());
    }
    // The rate is lines times iterations per second, and inverting it gives seconds per line: 250
    // lines in half a second show as 2 ms.
    state.counters["per line"] =
        benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Painting alone: the lines built once, painted again and again.
void PaintBuiltLines(benchmark::State &state)
{
    EnsureBenchApplication();
    const int32_t lines = int32_t(state.range(0));
    TBenchSong made = MakeSong(lines * BarsPerLine);
    SetupMusicFonts(43, 115, 96, 0.5);
    TScoreBase engine;
    Prepare(engine, made);
    auto built = BuildLines(engine, made, lines);
    for (auto _ : state) {
        // A fresh canvas each time keeps the recorded operations from piling up over the
        // iterations.
        TRecording_Canvas canvas;
        PaintLines(engine, canvas, built);
        benchmark::DoNotOptimize(canvas.Operations().size());
    }
    state.counters["per line"] =
        benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BuildAndPaintLines)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintBuiltLines)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);
