// The band song's chord-sheet score.
#include "document/bandscore.h"
#include "layout/layoutsettings.h"
#include "layout/barranges.h"
#include "layout/scoredata.h"

#include "document/song.h"
#include "document/songscores.h"
#include "foundation/tickresolution.h"
#include "song/events/ticklist.h"
#include "layout/printsection.h"

#include <algorithm>

namespace {

// The symbol of each band mark, in the order they are added; a mark with a
// line break first puts symbol 130 on the tick before the bar.
struct TBandMarkSymbol {
    // Chooses both the mask the bit is tested in, EndMarks or StartMarks, and the tick the symbol
    // lands on, the bar's last or its first.
    bool AtEnd;
    uint8_t Mark;
    uint8_t Code;
    bool BreakBefore;
};

// The row order is the order in which AddBandBarToScore adds the symbols, so moving a row changes
// the order within GlobalGraficList.
constexpr TBandMarkSymbol BandMarkSymbols[] = {
    {false, TBandBar::bmIntro, 128, false},       {false, TBandBar::bmPartStart, 129, true},
    {false, TBandBar::bmRepeatBegin, 126, false}, {false, TBandBar::bmFirstEnding, 132, false},
    {false, TBandBar::bmCoda, 101, true},         {true, TBandBar::bmFine, 131, false},
    {true, TBandBar::bmRepeatEnd, 127, false},    {true, TBandBar::bmAlCoda, 106, false},
};
constexpr uint8_t LineBreakSymbol = 130;

constexpr int32_t BandSymbolWidth = 10;
constexpr int32_t BandSymbolVal2 = 16;

void AddMark(TScoreData &score, int32_t tick, uint8_t code)
{
    score.GlobalGraficList->AddSymbol(tick, 0, 0, code, 0, BandSymbolWidth, 0, BandSymbolVal2, nullptr);
}

// Only an exact tick counts: a chord one tick off the beat is not found. The early stop needs the
// list in ascending ticks, and of several chords on one tick the first wins. The result points at
// text that is not copied, so use it before the list changes.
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

void AddBandBarToScore(TScoreData &score, const TBandBar &bar, int32_t startTick, int32_t barLength, int numerator)
{
    // The last tick still inside the bar: with start 768 and length 768 it is 1535, while 1536
    // already belongs to the next bar.
    const int32_t end = AddTicks(startTick, int64_t(barLength) - 1);
    for (const TBandMarkSymbol &m : BandMarkSymbols) {
        if (((m.AtEnd ? bar.EndMarks : bar.StartMarks) & m.Mark) == 0)
            continue;
        // A bar at tick 0 has no tick before it, so its line break is left out and only the mark
        // itself is added.
        if (m.BreakBefore && startTick > 0)
            AddMark(score, startTick - 1, LineBreakSymbol);
        AddMark(score, m.AtEnd ? end : startTick, m.Code);
    }
    // Slots count from 1 and sit a quarter apart: slot 3 lies 2 * PPQ after the start. The limit
    // of 4 keeps the index within the chord slots when the numerator is larger, such as 6.
    for (int slot = 1; slot <= std::min(numerator, 4); ++slot) {
        const std::string &text = bar.Chords[size_t(slot - 1)].ChordText;
        if (!text.empty())
            score.GlobalTexts->AddText(AddTicks(startTick, int64_t(slot - 1) * TickerResolution.PPQ), 0, text,
                                       false);
    }
}

void BandSongFromChordList(TTapeSong &song, bool clear)
{
    // The meter is taken from bar 1 only when the band song is created here: numerator 3 gives 1,
    // any other gives 0. An existing band song keeps its meter.
    if (!song.BandSong) {
        uint16_t style = 0;
        int32_t start = 0;
        song.TaktArtList.BarInfo(1, style, start);
        song.BandSong = std::make_unique<TBandSong>(StyleNumerator(style) == 3 ? 1 : 0);
    }
    TBandSong &band = *song.BandSong;
    if (clear)
        band.Bars.ClearItems();

    // A song without events skips the snapping and stays at bar 1, which gives 1 + 2 = 3 bars to
    // write into.
    int32_t lastBar = 1;
    const int32_t last = song.LastTick();
    if (last != TTapeSong::EmptySongLastTick) {
        int32_t snapped = 0;
        song.TaktArtList.SnapTick(last, false, lastBar, snapped);
    }
    // A song of notes gets the bars of its music and of its chords; one
    // without notes two bars beyond its parts to write into.
    int64_t bars = int64_t(lastBar) + 2;
    // Replaces the estimate above instead of extending it. With the last note in bar 12 and the
    // last chord in bar 14 the result is 14; with the last chord in bar 9 it stays 12.
    if (const int32_t sounding = LastSoundingBar(song); sounding > 0) {
        bars = sounding;
        if (!song.ChordList.Empty()) {
            int32_t chordBar = 1, barStart = 0;
            song.TaktArtList.TickToBar(song.ChordList.Last()->Tick, chordBar, barStart);
            bars = std::max<int64_t>(bars, chordBar);
        }
    }
    // Band bar numbers are 16 bits.
    const int barCount = int(std::clamp<int64_t>(bars, 1, 65535));
    // Bars are only added here. A band song that is already longer keeps its further bars, and the
    // loop below does not touch them.
    while (band.BarCount() < barCount)
        band.Bars.Add(std::make_unique<TBandBar>(uint16_t(band.BarCount() + 1), band.Meter));
    // After clearing there are exactly barCount bars, at least one, so both indexes exist. In a
    // song of one bar the same bar gets both marks.
    if (clear) {
        band.Bar(0)->StartMarks = 4;
        band.Bar(barCount - 1)->EndMarks = 1;
    }

    for (int n = 1; n <= barCount; ++n) {
        TBandBar &bar = *band.Bar(n - 1);
        uint16_t style = 0;
        int32_t start = 0;
        song.TaktArtList.BarInfo(n, style, start);
        // The lower bound of 1 keeps the division below from dividing by zero. A denominator of 8
        // makes a beat of PPQ / 2, one of 2 a beat of 2 * PPQ.
        const uint8_t denominator = std::max<uint8_t>(StyleDenominator(style), 1);
        const int32_t beat = TickerResolution.PPQ * 4 / denominator;
        const int beats = StyleNumerator(style) == 4 ? 4 : 3;
        // A bar read with three beats must not keep a fourth chord from an earlier filling.
        if (beats != 4)
            bar.Chords[3].ChordText.clear();
        // A beat without a chord in the list leaves its slot as it is, so without clear the texts
        // already in the band song survive there.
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
    // AddBandBarToScore only appends, so without emptying both lists each rebuild would double the
    // symbols and texts.
    score.GlobalGraficList->ClearItems();
    score.GlobalTexts->ClearItems();
    const TBandSong &band = *song.BandSong;
    for (int n = 1; n <= band.BarCount(); ++n) {
        uint16_t style = 0;
        int32_t start = 0;
        song.TaktArtList.BarInfo(n, style, start);
        const TTaktArtFeld *field = song.TaktArtList.FieldAtTick(start);
        const int32_t length = field ? field->TicksPerBar : 0;
        AddBandBarToScore(score, *band.Bar(n - 1), start, length, StyleNumerator(style));
    }
    score.FieldList->SetSingleRange(0, band.BarCount());
}

void CreateBandScore(TTapeSong &song, const TSongScoreDefaults &defaults)
{
    // The new score is built apart and handed to the song in the last step, so an error on the way
    // leaves the song with no band score, not a half-built one.
    song.BandScore.reset();
    auto score = std::make_unique<TScoreData>(rkScore);
    score->TM = score->BM = score->LM = score->RM = 236;
    TPrintSectionData &section = *score->PrintSection;
    section.Schlussl = false;
    section.PageString = PageWord();

    uint16_t style = 0;
    int32_t start = 0;
    song.TaktArtList.BarInfo(1, style, start);
    const int numerator = StyleNumerator(style) == 3 ? 3 : 4;

    // An existing band song is refilled without clearing and keeps its marks; a missing one is
    // created with the clear flag and so gets its first and last mark.
    if (!song.BandFromFile) {
        score->GlobalTexts = std::make_unique<TStrCounterColl>();
        BandSongFromChordList(song, !song.BandSong);
    }
    // Reached only when BandFromFile is set but the song holds no band song; everything below
    // needs one.
    if (!song.BandSong)
        BandSongFromChordList(song, true);
    TBandSong &band = *song.BandSong;
    band.Meter = numerator == 4 ? 0 : 1;

    const int32_t barLength = numerator * TickerResolution.PPQ;
    // Bars are placed by multiplication, not by the song's time signatures: in 3/4 bar 5 starts
    // after 12 quarters. BuildBandScore uses the real bar starts instead.
    for (int n = 1; n <= band.BarCount(); ++n)
        AddBandBarToScore(*score, *band.Bar(n - 1), AddTicks(0, int64_t(n - 1) * barLength), barLength,
                          numerator);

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
