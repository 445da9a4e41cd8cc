// The band sheet on a band song of 400 bars with two chords in each:
// BandSheetChordCommit types a chord into the box above bar 300 and commits
// it (one undo step, the sheet laid out again) and repaints the control
// (goal: under 16 ms); BandSheetCursorStep moves the play cursor a beat and
// repaints.
#include "benchapp.h"
#include "document/song.h"
#include "editing/bandbars.h"
#include "song/document/banddata.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/partkinds.h"
#include "styles/windows/bandeditor.h"

#include <QImage>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace benchsheet {

// Times a band sheet control that is driven directly, without the window that normally surrounds
// it. TSheetBenchOwner answers the editor's callbacks with nothing, so no scrolling or page
// turning of a host enters the figures. TSheetBench builds the song first, then the editor on it,
// and leaves the page with the edited bar showing. The benchmarks take that prepared state by
// reference and change it in place, so what one leaves in the song or the editor stays there.
class TSheetBenchOwner : public TBandEditorOwner {
public:
    void BandActivate() override {}
    void ShowBandTool(QPoint) override {}
    void ShowBarMarks(int32_t) override {}
    void TurnPageToward(int32_t) override {}
    void UpdatePageButtons() override {}
    void ScrollBy(int) override {}
    bool AskAddBars() override { return false; }
};

struct TSheetBench {
    TSheetBench()
    {
        // Qt needs its application object before a widget or a font can be made, so this comes
        // first.
        EnsureBenchApplication();
        RegisterBenchFonts();
        Song = std::make_unique<TTapeSong>("band sheet bench");
        Song->BandSong = std::make_unique<TBandSong>(0);
        // Appends behind the last bar just as many bars as are lacking, so the song has 400
        // whatever a new band song starts with.
        DoBandBarsInsertDelete(*Song, 1, Song->BandSong->BarCount() + 1, 400 - Song->BandSong->BarCount());
        const char *chords[] = {"C", "Am", "Dm7", "G7", "F", "G/B", "Em", "A7"};
        for (int32_t bar = 0; bar < 400; ++bar) {
            // Bars count from 0 here. Bar index 299 gets chords[3], "G7", on beat 1 and chords[6],
            // "Em", on beat 3.
            DoBandChordEdit(*Song, bar, 1, chords[bar % 8], 31);
            DoBandChordEdit(*Song, bar, 3, chords[(bar + 3) % 8], 31);
        }
        Editor = std::make_unique<TBandEditor>(nullptr, Owner);
        Editor->SetSong(Song.get(), 0);
        Editor->SetBoundsAndZoom(0, 0, 900, 1200);
        // The page that shows bar 300.
        for (int page = 0; page < Editor->PageCount() && !Editor->BeatPoint(Bar, 1); ++page)
            Editor->ShowPage(page);
        // The search also ends when the pages run out, so the bar is looked up once more to tell
        // the two cases apart.
        if (!Editor->BeatPoint(Bar, 1))
            throw std::runtime_error("bar 300 is on no page of the band sheet");
    }

    static constexpr int32_t Bar = 299;
    // Members are destroyed in reverse order, so the editor goes before the song and the owner it
    // was given.
    TSheetBenchOwner Owner;
    std::unique_ptr<TTapeSong> Song;
    std::unique_ptr<TBandEditor> Editor;
};

void BM_BandSheetChordCommit(benchmark::State &state)
{
    TSheetBench &bench = BenchFixture<TSheetBench>();
    TBandEditor &editor = *bench.Editor;
    const int32_t tick = bench.Song->TaktArtList.BarToTick(TSheetBench::Bar + 1);
    bool minor = false;
    for (auto _ : state) {
        if (!editor.OpenChordAt(tick))
            throw std::runtime_error("no chord box above bar 300");
        // The two texts alternate, so each commit changes the chord; the first one replaces "G7".
        editor.ChordBox()->setText(minor ? "dm7" : "Bb");
        minor = !minor;
        editor.CommitChord();
        benchmark::DoNotOptimize(editor.Grab(1));
    }
}
BENCHMARK(BM_BandSheetChordCommit)->Unit(benchmark::kMillisecond);

void BM_BandSheetCursorStep(benchmark::State &state)
{
    TSheetBench &bench = BenchFixture<TSheetBench>();
    TBandEditor &editor = *bench.Editor;
    const int32_t start = bench.Song->TaktArtList.BarToTick(TSheetBench::Bar + 1);
    int32_t beat = 0;
    for (auto _ : state) {
        // Eight steps of 96 ticks run from start to start + 672, then the cursor jumps back to
        // start.
        editor.FollowPosition(start + beat * 96);
        beat = (beat + 1) % 8;
        benchmark::DoNotOptimize(editor.Grab(1));
    }
}
BENCHMARK(BM_BandSheetCursorStep)->Unit(benchmark::kMillisecond);

void BM_BandSheetLayOut(benchmark::State &state)
{
    TSheetBench &bench = BenchFixture<TSheetBench>();
    TTrackHeader &record = *bench.Song->Track(1);
    record.Parts->ClearItems();
    if (state.range(0) == 1) {
        const int32_t end = bench.Song->TaktArtList.BarToTick(401);
        auto part = std::make_unique<TPart>("Tune", 0, end - 1, NormalPart, 1, 400, 0);
        const uint8_t keys[] = {31, 55, 67, 96, 40, 72, 100, 36};
        // Each note sounds for 180 of its 192 ticks, so it ends 12 ticks before the next begins;
        // the eight keys repeat every 1536 ticks.
        for (int32_t tick = 0, i = 0; tick < end; tick += 192, ++i) {
            part->Notes->AddMsg(tick, 0x90, keys[i % 8], 100, 0, nullptr);
            part->Notes->AddMsg(tick + 180, 0x80, keys[i % 8], 0, 0, nullptr);
        }
        record.Parts->Add(std::move(part));
    }
    for (auto _ : state) {
        bench.Editor->Relayout();
        benchmark::DoNotOptimize(bench.Editor->PageCount());
    }
    // Takes the tune out and lays out again, so the sheet no longer shows notes of a part that is
    // gone.
    record.Parts->ClearItems();
    bench.Editor->Relayout();
}
BENCHMARK(BM_BandSheetLayOut)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace benchsheet
