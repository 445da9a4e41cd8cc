// The band generator on a long band song: 64 band bars in four sections of
// sixteen, the first with a four-bar repeat, laid out A-B-A (about 200 song
// bars) with a style of five instruments whose patterns fill every beat.
// BandGeneration builds and commits one generation (goal: under 100 ms);
// BandUndo and BandRedo take that step back and forth through the song
// window (goal: each within a frame, 16 ms). ShippedStyleGeneration builds
// and commits 100 bars with the largest of the shipped styles, the one whose
// patterns hold the most notes (goal: under 100 ms).
#include "benchapp.h"
#include "document/song.h"
#include "editing/bandgeneration.h"
#include "editing/bandbars.h"
#include "editing/undowindow.h"
#include "foundation/textfile.h"
#include "styles/model/ownstyle.h"
#include "styles/model/stylefiles.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace benchband {

const TChordRhythmTexts BandRhythms = {"w-", "h-", "b-", "c-", "d-"};

void AddBenchPattern(TStyleInstr &instrument, uint8_t section, uint8_t detail)
{
    auto pattern = std::make_unique<TPattern>(instrument.GeneratorType == 1 ? 1 : 2, section, detail, 0, 10,
                                              BandRhythms);
    for (int32_t eighth = 0; eighth < 8; ++eighth) {
        const uint8_t key = instrument.GeneratorType == 1 ? uint8_t(36 + eighth % 3) : uint8_t(eighth % 2 ? 67 : 60);
        const uint16_t flags = instrument.GeneratorType == 4 ? uint16_t(1u << 10) : 0;
        pattern->Notes.AddMsg(eighth * 48, 0x90, key, 90, flags, nullptr);
        pattern->Notes.AddMsg(eighth * 48 + 40, 0x80, key, 0, 0, nullptr);
    }
    pattern->Controllers.AddMsg(0, 0xB0, 11, 100, 0, nullptr);
    instrument.Patterns.push_back(std::move(pattern));
}

std::unique_ptr<TStyleObject> BenchStyle()
{
    auto style = std::make_unique<TStyleObject>("Bench", uint8_t(4), uint8_t(1), BandRhythms);
    style->Instruments[3]->GeneratorType = 3;
    for (size_t i = 0; i < style->Instruments.size(); ++i) {
        TStyleInstr &instrument = *style->Instruments[i];
        instrument.Active = true;
        instrument.Patterns.clear();
        if (instrument.GeneratorType == 1) {
            for (uint8_t section = 0; section <= 2; ++section)
                for (uint8_t detail : {0, 1, 2, 3, 4, 6, 7, 10, 11})
                    AddBenchPattern(instrument, section, detail);
            continue;
        }
        for (uint8_t code = 0; code < 50; ++code)
            if (code % 20 <= 9)
                for (uint8_t rhythm = 0; rhythm < 6; ++rhythm)
                    AddBenchPattern(instrument, code, rhythm);
    }
    return style;
}

std::unique_ptr<TTapeSong> BenchBandSong()
{
    auto song = std::make_unique<TTapeSong>("band bench");
    song->BandSong = std::make_unique<TBandSong>(0);
    DoBandBarsInsertDelete(*song, 1, song->BandSong->BarCount() + 1, 64 - song->BandSong->BarCount());
    const char *chords[] = {"C", "Am", "Dm7", "G7", "F", "G/B", "Em", "A7"};
    for (int32_t bar = 0; bar < 64; ++bar) {
        DoBandChordEdit(*song, bar, 1, chords[bar % 8], 31);
        DoBandChordEdit(*song, bar, 3, chords[(bar + 3) % 8], 31);
        if (bar % 16 == 0)
            DoBandBarFlag(*song, 1, bar, 2);
    }
    DoBandBarFlag(*song, 1, 4, 1);
    DoBandBarFlag2(*song, 1, 7, 1);
    DoBandBarFlag2(*song, 1, 63, 0);
    return song;
}

void GenerateOnce(TTapeSong &song, const TStyleObject &style, TGenRandom &random)
{
    if (GenerateBand(song, style, bandABA, random) != bfNone)
        throw std::runtime_error("the bench band song did not generate");
}

void BM_BandGeneration(benchmark::State &state)
{
    auto song = BenchBandSong();
    auto style = BenchStyle();
    TGenRandom random(1);
    TBenchUndoWindow window(*song);
    for (auto _ : state) {
        GenerateOnce(*song, *style, random);
        state.PauseTiming();
        UndoRedo(window, true);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BandGeneration)->Unit(benchmark::kMillisecond);

void BM_BandUndoRedo(benchmark::State &state)
{
    auto song = BenchBandSong();
    auto style = BenchStyle();
    TGenRandom random(1);
    TBenchUndoWindow window(*song);
    GenerateOnce(*song, *style, random);
    const bool undoTimed = state.range(0) == 0;
    for (auto _ : state) {
        if (!undoTimed)
            state.PauseTiming();
        UndoRedo(window, true);
        if (!undoTimed)
            state.ResumeTiming();
        else
            state.PauseTiming();
        UndoRedo(window, false);
        if (undoTimed)
            state.ResumeTiming();
    }
}
// Argument 0 times the undo, 1 the redo.
BENCHMARK(BM_BandUndoRedo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The shipped style whose patterns hold the most notes.
std::unique_ptr<TStyleObject> LargestShippedStyle()
{
    const std::string folder = std::string(SONAVIA_BENCH_PROGRAM_DIR) + "/Styles/";
    std::unique_ptr<TStyleObject> largest;
    int64_t most = -1;
    for (const TStyleDir &dir : ParseStyleDirList(ReadTextLines(folder + StyleDirFileName)))
        for (const TStyleFile &file : dir.Files) {
            std::unique_ptr<TStyleObject> style;
            if (!LoadStyleFile(folder + file.FileName, style, BandRhythms))
                throw std::runtime_error("a shipped style did not load: " + file.FileName);
            int64_t notes = 0;
            for (const auto &instrument : style->Instruments)
                for (const auto &pattern : instrument->Patterns)
                    for (const TMidiCounter *counter : pattern->Notes)
                        notes += counter->Msgs.Count();
            if (notes > most) {
                most = notes;
                largest = std::move(style);
            }
        }
    if (!largest)
        throw std::runtime_error("no shipped style in " + folder);
    return largest;
}

// 100 band bars in the style's meter: an intro bar, a section, the end on
// the last; two chords in every other bar.
std::unique_ptr<TTapeSong> HundredBarSong(const TStyleObject &style)
{
    auto song = std::make_unique<TTapeSong>("hundred bars");
    if (style.Numerator != 4)
        song->TaktArtList.ResetFrom(0, style.Numerator, style.Denominator);
    song->BandSong = std::make_unique<TBandSong>(style.Numerator == 3 ? 1 : 0);
    DoBandBarsInsertDelete(*song, 1, song->BandSong->BarCount() + 1, 100 - song->BandSong->BarCount());
    const char *chords[] = {"C", "Am", "Dm7", "G7", "F", "G/B", "Em", "A7"};
    for (int32_t bar = 0; bar < 100; ++bar) {
        DoBandChordEdit(*song, bar, 1, chords[bar % 8], 31);
        if (bar % 2)
            DoBandChordEdit(*song, bar, 2, chords[(bar + 3) % 8], 31);
    }
    DoBandBarFlag(*song, 1, 0, 0);
    DoBandBarFlag(*song, 1, 1, 2);
    DoBandBarFlag2(*song, 1, 99, 0);
    return song;
}

void BM_ShippedStyleGeneration(benchmark::State &state)
{
    const std::unique_ptr<TStyleObject> style = LargestShippedStyle();
    auto song = HundredBarSong(*style);
    TGenRandom random(1);
    TBenchUndoWindow window(*song);
    int32_t bars = 0;
    for (auto _ : state) {
        if (GenerateBand(*song, *style, bandA, random) != bfNone)
            throw std::runtime_error("the hundred bars did not generate");
        state.PauseTiming();
        // The bars the generation filled, counted before the undo empties them.
        bars = song->TaktArtList.BarAtTick(song->LastTick());
        UndoRedo(window, true);
        state.ResumeTiming();
    }
    state.SetLabel(style->Name + ", " + std::to_string(bars) + " bars");
}
BENCHMARK(BM_ShippedStyleGeneration)->Unit(benchmark::kMillisecond);

} // namespace benchband
