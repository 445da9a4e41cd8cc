// Building the bars of a 36-track song, line by line, as a page view does:
// every staff's notes, rests, ties, beams, stems and accidentals and the space
// they need. 75, 150 and 300 bars: the cost must grow in proportion to the bars.
#include "document/song.h"
#include "engine/scorebase.h"
#include "foundation/tickresolution.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int32_t Q = 96;
constexpr int BuildTracks = 36;
constexpr int BuildBarsPerLine = 4;

// One bar of a track's figure, in ticks from the bar start: start, length, key.
struct TFigureNote {
    int32_t Start, Length;
    int Key;
};

// Four figures a score has plenty of: an eighth melody with accidentals,
// sixteenth runs, quarter chords with a half tied over the bar line, and
// eighth triplets with a dotted rhythm.
std::vector<TFigureNote> Figure(int kind, int bar)
{
    const int shift = bar % 5;
    std::vector<TFigureNote> notes;
    switch (kind) {
    case 0:
        for (int i = 0; i < 8; ++i)
            notes.push_back({i * Q / 2, Q / 2, 60 + (i * 3 + shift) % 14});
        break;
    case 1:
        for (int i = 0; i < 16; ++i)
            notes.push_back({i * Q / 4, Q / 4, 67 + (i * 5 + shift) % 12});
        break;
    case 2:
        // The half of the previous bar sounds into beat 1; beat 4's half sounds on.
        for (int i = 1; i < 3; ++i)
            for (int key : {48, 52, 55})
                notes.push_back({i * Q, Q, key + shift});
        notes.push_back({3 * Q, 2 * Q, 43 + shift});
        break;
    default:
        for (int i = 0; i < 6; ++i)
            notes.push_back({i * Q / 3, Q / 3, 72 - (i + shift) % 7});
        notes.push_back({2 * Q, Q * 3 / 4, 74});
        notes.push_back({2 * Q + Q * 3 / 4, Q / 4, 76});
        notes.push_back({3 * Q, Q, 77 - shift});
        break;
    }
    return notes;
}

struct TBuildSong {
    std::unique_ptr<TTapeSong> Song;
    std::unique_ptr<TScoreData> Score;
};

TBuildSong MakeBuildSong(int bars)
{
    TickerResolution.SetPPQ(Q);
    TBuildSong made;
    made.Song = std::make_unique<TTapeSong>("Bench");
    TTapeSong &song = *made.Song;
    song.ppQTickerRes = Q;
    song.TaktArtList.RecalcTicks(Q);
    song.TuneList.SetFirstKey(3);   // D major
    const int32_t barTicks = 4 * Q;
    for (int t = 0; t < BuildTracks; ++t) {
        const int trackNr = 2 + t;
        TTrackHeader &track = *song.Track(trackNr);
        const uint8_t channel = uint8_t(t % 16 == 9 ? 10 : t % 16);
        track.Setup("Track " + std::to_string(trackNr), 2, channel, 0, 100, 0, nullptr, true);
        track.KeyTyp = t % 9 == 4 ? 2 : 0;   // a bass staff now and then
        int index = 0;
        TPart *part = track.CreatePart("P", 0, bars * barTicks - 1, song.BeatStyle, bars, 0, index);
        for (int b = 0; b < bars; ++b)
            for (const TFigureNote &n : Figure(t % 4, b)) {
                const int32_t start = b * barTicks + n.Start;
                const int32_t end = std::min(start + n.Length, bars * barTicks);
                TMidiMsg *on = nullptr, *off = nullptr;
                part->Notes->PlaceNote(start, end, uint8_t(0x90 | channel), uint8_t(n.Key), 100, 0, 0, 0, on, off,
                                       false, nullptr, nullptr);
            }
    }
    made.Score = std::make_unique<TScoreData>(5);
    made.Score->UpdatePrintTracks(song.Tracks, true);
    TPrintTrackList &printTracks = *made.Score->PrintSection->PrintTrackList;
    for (int i = 0; i < printTracks.Count(); ++i)
        printTracks.Track(i)->KeyType = song.Track(printTracks.Track(i)->TrackNr)->KeyTyp;
    return made;
}

// The lines of the score, each with its bar infos, as the line filler makes them.
std::vector<std::unique_ptr<TPageLineObject>> MakeLines(TBuildSong &made, int bars)
{
    TTapeSong &song = *made.Song;
    std::vector<std::unique_ptr<TPageLineObject>> lines;
    for (int first = 1; first <= bars; first += BuildBarsPerLine) {
        auto infos = std::make_unique<TBarInfoColl>();
        for (int b = first; b < first + BuildBarsPerLine && b <= bars; ++b) {
            uint16_t style = 0;
            int32_t start = 0;
            song.TaktArtList.BarInfo(b, style, start);
            infos->AddBar(b, b, b + 1, b - 1, b == first, style, b == first, false, start, 0, 0, false, 0, 0);
        }
        lines.push_back(std::make_unique<TPageLineObject>(first, 0, std::move(infos),
                                                          made.Score->PrintSection->PrintTrackList.get(), nullptr, 0,
                                                          0, 300, 1.0));
    }
    return lines;
}

void BuildSongBars(benchmark::State &state)
{
    const int bars = int(state.range(0));
    TBuildSong made = MakeBuildSong(bars);
    TScoreBase engine;
    engine.Song = made.Song.get();
    engine.TimeSignatures = &made.Song->TaktArtList;
    engine.Keys = &made.Song->TuneList;
    engine.Score = made.Score.get();
    engine.ScoreBarCount = bars;
    engine.NoteBest = 2;
    int64_t items = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto lines = MakeLines(made, bars);
        state.ResumeTiming();
        engine.ResetStaffState();
        for (auto &line : lines)
            engine.BuildBars(nullptr, line->Bars->Bar(0)->Ordinal, *line,
                             line->Bars->Bar(line->Bars->Count() - 1)->Ordinal);
        state.PauseTiming();
        items = 0;
        for (auto &line : lines)
            for (int m = 0; m < line->StaffCount(); ++m)
                for (const auto &bar : line->Staff(m)->BarNotes(1))
                    items += bar->Count();
        lines.clear();
        state.ResumeTiming();
    }
    state.counters["items"] = double(items);
    state.SetComplexityN(bars);
}

}  // namespace

BENCHMARK(BuildSongBars)->Arg(75)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
