// The band song's chord-sheet score.
#include "document/bandscore.h"

#include "document/song.h"
#include "document/songscores.h"
#include "foundation/tickresolution.h"
#include "song/events/ticklist.h"
#include "layout/printsection.h"

#include <algorithm>

namespace {

// Symbol codes of the band marks.
enum : uint8_t {
    scIntro = 128,
    scPartStart = 129,
    scLineBreak = 130,
    scRepeatBegin = 126,
    scFirstEnding = 132,
    scCoda = 101,
    scFine = 131,
    scRepeatEnd = 127,
    scAlCoda = 106,
};

constexpr int32_t BandSymbolWidth = 10;
constexpr int32_t BandSymbolVal2 = 16;

void AddMark(TScoreData &score, int32_t tick, uint8_t code)
{
    score.GlobalGraficList->AddSymbol(tick, 0, 0, code, 0, BandSymbolWidth, 0, BandSymbolVal2, nullptr);
}

const std::string *ChordTextAt(const TStrCounterColl &chords, int32_t tick)
{
    for (int i = 0; i < chords.Count(); ++i) {
        const TStrCounter &entry = *chords.Entry(i);
        if (entry.Tick == tick)
            return &entry.GetText();
        if (entry.Tick > tick)
            break;
    }
    return nullptr;
}

} // namespace

void AddBandBarToScore(TScoreData &score, const TBandBar &bar, int32_t startTick, int numerator)
{
    const int32_t end = AddTicks(startTick, int64_t(numerator) * TickerResolution.PPQ - 1);
    const bool hasTickBefore = startTick > 0;
    if (bar.StartMarks & 1)
        AddMark(score, startTick, scIntro);
    if (bar.StartMarks & 4) {
        if (hasTickBefore)
            AddMark(score, startTick - 1, scLineBreak);
        AddMark(score, startTick, scPartStart);
    }
    if (bar.StartMarks & 2)
        AddMark(score, startTick, scRepeatBegin);
    if (bar.StartMarks & 8)
        AddMark(score, startTick, scFirstEnding);
    if (bar.StartMarks & 16) {
        if (hasTickBefore)
            AddMark(score, startTick - 1, scLineBreak);
        AddMark(score, startTick, scCoda);
    }
    if (bar.EndMarks & 1)
        AddMark(score, end, scFine);
    if (bar.EndMarks & 2)
        AddMark(score, end, scRepeatEnd);
    if (bar.EndMarks & 4)
        AddMark(score, end, scAlCoda);
    for (int slot = 1; slot <= std::min(numerator, 4); ++slot) {
        const std::string &text = bar.Chords[size_t(slot - 1)].ChordText;
        if (!text.empty())
            score.GlobalTexts->AddText(AddTicks(startTick, int64_t(slot - 1) * TickerResolution.PPQ), 0, text,
                                       false);
    }
}

void BandSongFromChordList(TTapeSong &song, bool clear)
{
    if (!song.BandSong) {
        uint16_t style = 0;
        int32_t start = 0;
        song.TaktArtList.BarInfo(1, style, start);
        song.BandSong = std::make_unique<TBandSong>(StyleNumerator(style) == 3 ? 1 : 0);
    }
    TBandSong &band = *song.BandSong;
    if (clear)
        band.Bars.ClearItems();

    int32_t lastBar = 1;
    const int32_t last = song.LastTick();
    if (last != TTapeSong::EmptySongLastTick) {
        int32_t snapped = 0;
        song.TaktArtList.SnapTick(last, false, lastBar, snapped);
    }
    // Band bar numbers are 16 bits.
    const int barCount = int(std::clamp<int64_t>(int64_t(lastBar) + 2, 1, 65535));
    while (band.BarCount() < barCount)
        band.Bars.Add(std::make_unique<TBandBar>(uint16_t(band.BarCount() + 1), band.Meter));
    if (clear) {
        band.Bar(0)->StartMarks = 4;
        band.Bar(barCount - 1)->EndMarks = 1;
    }

    for (int n = 1; n <= barCount; ++n) {
        TBandBar &bar = *band.Bar(n - 1);
        uint16_t style = 0;
        int32_t start = 0;
        song.TaktArtList.BarInfo(n, style, start);
        const uint8_t denominator = std::max<uint8_t>(StyleDenominator(style), 1);
        const int32_t beat = TickerResolution.PPQ * 4 / denominator;
        const int beats = StyleNumerator(style) == 4 ? 4 : 3;
        if (beats != 4)
            bar.Chords[3].ChordText.clear();
        for (int b = 1; b <= beats; ++b)
            if (const std::string *text = ChordTextAt(song.ChordList, AddTicks(start, int64_t(b - 1) * beat)))
                bar.Chords[size_t(b - 1)].ChordText = *text;
    }
}

void BuildBandScore(TTapeSong &song)
{
    if (!song.BandScore || !song.BandSong)
        return;
    TScoreData &score = *song.BandScore;
    score.GlobalGraficList->ClearItems();
    score.GlobalTexts->ClearItems();
    const TBandSong &band = *song.BandSong;
    for (int n = 1; n <= band.BarCount(); ++n) {
        uint16_t style = 0;
        int32_t start = 0;
        song.TaktArtList.BarInfo(n, style, start);
        AddBandBarToScore(score, *band.Bar(n - 1), start, StyleNumerator(style));
    }
    score.FieldList->SetSingleRange(0, band.BarCount());
}

void CreateBandScore(TTapeSong &song, const TSongScoreDefaults &defaults)
{
    song.BandScore.reset();
    auto score = std::make_unique<TScoreData>(rkScore);
    score->TM = score->BM = score->LM = score->RM = 236;
    TPrintSectionData &section = *score->PrintSection;
    section.Schlussl = false;

    uint16_t style = 0;
    int32_t start = 0;
    song.TaktArtList.BarInfo(1, style, start);
    const int numerator = StyleNumerator(style) == 3 ? 3 : 4;

    if (!song.BandFromFile) {
        score->GlobalTexts = std::make_unique<TStrCounterColl>();
        BandSongFromChordList(song, !song.BandSong);
    }
    if (!song.BandSong)
        BandSongFromChordList(song, true);
    TBandSong &band = *song.BandSong;
    band.Meter = numerator == 4 ? 0 : 1;

    const int32_t barLength = numerator * TickerResolution.PPQ;
    for (int n = 1; n <= band.BarCount(); ++n)
        AddBandBarToScore(*score, *band.Bar(n - 1), AddTicks(0, int64_t(n - 1) * barLength), numerator);

    section.FirstHH = 20;
    section.NotSize = 1.8;
    score->FieldList->SetSingleRange(0, band.BarCount());
    section.Ti1.clear();
    section.TeL1.clear();
    section.TeL2.clear();
    section.TeR1.clear();
    section.TeR2.clear();
    section.TeL1WOXF = section.TeL2WOXF = false;
    section.CHigh = 60;
    section.TNrHigh = 30;
    section.FreeLDiv = false;
    section.BarsPLine = 3;

    const TTrackHeader &track = *song.Track(1);
    TPrintTrackObject &printTrack =
        AddPrintTrack(*score, track, track.KeyTyp, 110, 80, defaults.yText, defaults.ySec, 120, false, defaults);
    printTrack.TrackTitle.clear();
    printTrack.Chords = true;
    printTrack.Lyrics = printTrack.Strophen = printTrack.GlobSymb = false;
    song.BandScore = std::move(score);
}
