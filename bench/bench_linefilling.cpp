// Filling score lines by width and painting their line starts on the
// recording surface: 250 to 1,000 lines of a two-staff score (a melody in
// eighths with a key change every eight bars, and a bass in halves). The
// cost must grow in proportion to the number of lines.
#include "engine/scorebase.h"

#include "document/song.h"
#include "foundation/tickresolution.h"
#include "layout/barranges.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "layout/spacingtables.h"
#include "platform/canvas/recordingcanvas.h"
#include "render/scorefonts.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The engine keeps plain pointers to the song, the score and the canvas of this struct. Members
// are destroyed in reverse order, so the engine goes before the song and the score it points into,
// and the struct is handed around by unique_ptr so that the canvas address stays valid.
struct TBenchScore {
    std::unique_ptr<TTapeSong> Song;
    std::unique_ptr<TScoreData> Score;
    TScoreBase Engine;
    TRecording_Canvas Canvas;
};

// Fills one track with a single part over all the bars, one note every step ticks with no gaps.
void AddNotes(TTapeSong &song, int trackNr, int32_t bars, int32_t step, uint8_t low)
{
    TTrackHeader &track = *song.Track(trackNr);
    track.Setup("Track " + std::to_string(trackNr), 2, uint8_t(trackNr - 2), 0, 100, 0, nullptr, true);
    int index = 0;
    // Bars count from 1, so the tick of bar bars + 1 less one is the last tick of the last bar.
    TPart *part = track.CreatePart("P", 0, song.TaktArtList.BarToTick(bars + 1) - 1, song.BeatStyle, bars, 0, index);
    const int32_t end = song.TaktArtList.BarToTick(bars + 1);
    int n = 0;
    for (int32_t t = 0; t < end; t += step, ++n) {
        TMidiMsg *on = nullptr, *off = nullptr;
        // The status byte is a note-on with the channel in its low four bits: track 2 gives 0x90,
        // track 3 gives 0x91. Steps of 5 modulo 12 pass through all twelve semitones before
        // repeating, so low = 67 gives keys 67, 72, 77, 70 and so on, none above 78. Each note
        // ends one tick before the next begins.
        part->Notes->PlaceNote(t, t + step - 1, uint8_t(0x90 | (trackNr - 2)), uint8_t(low + (n * 5) % 12), 100, 0,
                               0, 0, on, off, false, nullptr, nullptr);
    }
}

// Text is measured with the platform's fonts: one application for the run.
void EnsureGuiApplication()
{
    // Qt allows one application object per process, so an existing one is kept.
    if (QGuiApplication::instance())
        return;
    // Qt reads this variable while the application is constructed, so it is set before that, and
    // only if the environment has not chosen a platform.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "sonavia_bench";
    static char *argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}

std::unique_ptr<TBenchScore> MakeScore(int32_t bars)
{
    EnsureGuiApplication();
    TickerResolution.SetPPQ(96);
    SetSpacingStyle(ssStandard, nullptr);
    UpdateNoteLengthTable();
    SetupMusicFonts(43, 115, 96, 1.0);
    auto s = std::make_unique<TBenchScore>();
    s->Song = std::make_unique<TTapeSong>("Bench");
    TTapeSong &song = *s->Song;
    // The song and its bar map take the same 96 ticks a quarter as the global resolution; the
    // steps of 48 and 192 below are eighths and halves only at that value.
    song.ppQTickerRes = 96;
    song.TaktArtList.RecalcTicks(96);
    // The key value runs from 1 to 12 and wraps: bar 9 gets 2, bar 89 gets 12, bar 97 gets 1.
    // Neighbouring changes therefore always differ.
    for (int32_t bar = 9; bar <= bars; bar += 8)
        song.TuneList.SetKeyAtBar(bar, song.TaktArtList.BarToTick(bar), uint8_t((bar / 8) % 12 + 1));
    AddNotes(song, 2, bars, 48, 67);
    AddNotes(song, 3, bars, 192, 43);
    s->Score = std::make_unique<TScoreData>(5);
    s->Score->UpdatePrintTracks(song.Tracks, true);
    s->Score->PrintSection->PrintTrackList->Track(1)->KeyType = 2;
    if (!s->Score->FieldList)
        s->Score->FieldList = std::make_unique<TFieldCollection>();
    s->Score->FieldList->SetSingleRange(0, bars);
    s->Score->FieldList->Renumber();
    TScoreBase &e = s->Engine;
    e.Song = &song;
    e.TimeSignatures = &song.TaktArtList;
    e.Keys = &song.TuneList;
    e.Score = s->Score.get();
    e.Symbols = s->Score->GlobalGraficList.get();
    e.ScoreBarCount = bars;
    e.ViewMode = vmPageEditor;
    e.SetCanvas(&s->Canvas);
    e.UpdateLineWidth();
    // Set after UpdateLineWidth, so that the fixed width is the one the lines are filled to.
    e.LineWidth = 1800;
    return s;
}

void BM_FillAndPaintLines(benchmark::State &state)
{
    // The song gets five bars for each line, 1,250 for 250 lines. At about four bars to a line the
    // line count ends a pass, not the end of the song.
    const int32_t lines = int32_t(state.range(0));
    // About four bars to a line of 1,800 units.
    auto s = MakeScore(lines * 5);
    TScoreBase &e = s->Engine;
    const TPrintTrackList &tracks = *s->Score->PrintSection->PrintTrackList;
    int64_t filled = 0;
    for (auto _ : state) {
        // Without this the recording would grow from one pass to the next.
        s->Canvas.Clear();
        int32_t bar = 1;
        for (int32_t n = 0; n < lines && bar <= e.ScoreBarCount; ++n) {
            TPageLineObject line(bar, 0, nullptr, &tracks, nullptr, 80, 0, 300, 1.0);
            // FillLine returns how many bars it took, which gives the first bar of the next line.
            bar += e.FillLine(&s->Canvas, bar, e.ScoreBarCount, line, nullptr, -1, true, false);
            for (int m = 0; m < line.StaffCount(); ++m)
                for (int b = 0; b < line.Bars->Count(); ++b) {
                    // A line start is painted at the first bar and again wherever a clef, key or
                    // time signature shows, so key changes inside a line are paid for too.
                    const TBarInfoObject &info = *line.Bars->Bar(b);
                    if (b == 0 || info.ShowClef || info.ShowKeySignature || info.ShowTimeSignature)
                        e.PaintLineStart(s->Canvas, info.Left,
                                         e.LineStartValuesOf(line, m, b, 0, 90, 170, b == 0, nullptr));
                }
            ++filled;
        }
        benchmark::DoNotOptimize(s->Canvas.Operations().size());
    }
    // Lines are summed over all passes. The inverted rate gives seconds per line: 2,000 lines in
    // one second read as 0.0005, and the figure should stay level as the score grows.
    state.counters["lines"] = benchmark::Counter(double(filled), benchmark::Counter::kIsRate);
    state.counters["s_per_line"] =
        benchmark::Counter(double(filled), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetComplexityN(lines);
}

}  // namespace

BENCHMARK(BM_FillAndPaintLines)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
