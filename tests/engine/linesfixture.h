#pragma once
// Scores laid out into lines for the line tests: a song from a fixture table,
// an engine set up as a page view sets it up, lines filled one after another,
// and the staves with their line starts painted on any surface (staff lines
// and bar lines drawn plainly, so that a picture of the headers can be judged).
#include "songfixture.h"

#include "engine/scorebase.h"

#include "document/song.h"
#include "foundation/tickresolution.h"
#include "layout/barranges.h"
#include "layout/barspacing.h"
#include "layout/lineinfos.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "layout/spacingtables.h"
#include "platform/canvas/canvas.h"
#include "render/scorefonts.h"
#include "support/fixedmetrics.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace linesfixture {

struct TLineScore {
    TSongFixture Fixture;
    std::unique_ptr<TScoreBase> Engine = std::make_unique<TScoreBase>();
    // Measures every byte 10 units wide, whatever fonts are installed.
    std::unique_ptr<TFixedMetricsRecording> Measure = std::make_unique<TFixedMetricsRecording>();
    std::vector<std::unique_ptr<TPageLineObject>> Lines;

    TScoreData &Score() { return *Fixture.Score; }
    TPrintSectionData &Section() { return *Fixture.Score->PrintSection; }
    TPrintTrackList &Tracks() { return *Fixture.Score->PrintSection->PrintTrackList; }
};

struct TLineOptions {
    uint8_t ViewMode = vmPageEditor;
    int32_t LineWidth = 1200;     // units
    double Zoom = 1.0;
    int32_t LineLeft = 80;        // pixels
    std::function<void(TLineScore &)> Prepare;   // changes before the engine is set up
};

inline TLineScore MakeLineScore(const std::string &table, const TLineOptions &options = {})
{
    TLineScore s;
    s.Fixture = BuildSongFixture(table, 96);
    TTapeSong &song = *s.Fixture.Song;
    TScoreData &score = *s.Fixture.Score;
    const int32_t bars = std::max(1, song.TaktArtList.BarAtTick(song.LastTick() - 1));
    if (!score.FieldList)
        score.FieldList = std::make_unique<TFieldCollection>();
    score.FieldList->SetSingleRange(0, bars);
    score.FieldList->Renumber();
    if (options.Prepare)
        options.Prepare(s);
    TScoreBase &e = *s.Engine;
    e.Song = &song;
    e.TimeSignatures = &song.TaktArtList;
    e.Keys = &song.TuneList;
    e.KaraokeTexts = &song.KaraokeList;
    e.ChordTexts = &song.ChordList;
    e.Symbols = score.GlobalGraficList.get();
    e.Score = &score;
    e.ScoreBarCount = score.FieldList->TotalBars();
    e.ViewMode = options.ViewMode;
    e.Zoom = options.Zoom;
    e.Scale2 = options.Zoom;
    e.NoteBest = 2;
    e.SetCanvas(s.Measure.get());
    e.UpdateLineWidth();
    e.LineWidth = options.LineWidth;
    return s;
}

inline std::unique_ptr<TPageLineObject> NewLine(TLineScore &s, int32_t left, int32_t top,
                                                const TLineInfoObject *lineInfo = nullptr)
{
    return std::make_unique<TPageLineObject>(1, 0, nullptr, &s.Tracks(), lineInfo, left, top, 300, s.Engine->Zoom);
}

// Lines filled by width from score bar 1 to the end, each from the bar after
// the previous line; lineInfos (may be empty) go to the lines in order; the
// lines are filled for the target surface (the fixed-metrics one by default).
inline void FillAllLines(TLineScore &s, int32_t left = 80, const std::vector<const TLineInfoObject *> &lineInfos = {},
                         TWOX_Canvas *target = nullptr)
{
    TScoreBase &e = *s.Engine;
    int32_t bar = 1;
    for (size_t i = 0; bar <= e.ScoreBarCount; ++i) {
        const TLineInfoObject *info = i < lineInfos.size() ? lineInfos[i] : nullptr;
        auto line = NewLine(s, left, 0, info);
        const int32_t count = e.FillLine(target ? target : s.Measure.get(), bar, e.ScoreBarCount, *line, info, -1, true, false);
        if (count <= 0)
            break;   // never loops: a line that takes no bar ends the filling
        bar += count;
        s.Lines.push_back(std::move(line));
    }
}

// "b1 b2 | b3 ..." : the score bars of every line.
inline std::string LineBars(const TLineScore &s)
{
    std::string text;
    for (const auto &line : s.Lines) {
        if (!text.empty())
            text += " | ";
        for (int i = 0; i < line->Bars->Count(); ++i)
            text += (i ? " " : "") + std::to_string(line->Bars->Bar(i)->Ordinal);
    }
    return text;
}

// The staff's top line in pixels of a line painted at (x0, y0).
inline int32_t StaffTopLine(const TScoreBase &e, const TPrintTrackObject &track, int32_t y0)
{
    return y0 + int32_t(track.TrackTop * e.Zoom) + int32_t(track.ActiveOffsets[0] * e.Zoom);
}

// Staff lines, bar lines and the line start of every bar that shows one.
inline void PaintLineWithHeaders(TLineScore &s, TWOX_Canvas &canvas, const TPageLineObject &line, int32_t y0,
                                 const TLineInfoObject *lineInfo = nullptr, bool names = false)
{
    TScoreBase &e = *s.Engine;
    const double z = e.Zoom;
    const int32_t right = line.Bars->Bar(line.Bars->Count() - 1)->Right;
    for (int m = 0; m < line.StaffCount(); ++m) {
        const TPrintTrackObject &track = *line.Staff(m)->PrintTrack;
        const int32_t areaTop = y0 + int32_t(track.TrackTop * z);
        const int32_t top = StaffTopLine(e, track, y0);
        std::vector<int32_t> staffTops = {top};
        if (track.KeyType == 1 || track.KeyType == 9 || track.KeyType == 10 || track.KeyType == 15)
            staffTops.push_back(top + int32_t(track.ActiveOffsets[2] * z));
        const bool tablature = track.KeyType == 9 || track.KeyType == 10 || track.KeyType == 15;
        const double staffZoom = track.SmallNote ? 0.7 * z : z;
        int32_t bottom = top;
        for (size_t p = 0; p < staffTops.size(); ++p) {
            const bool tabPart = (tablature && p == 1) || track.KeyType == 11;
            const int lines = tabPart ? track.TabArray[0] : 5;
            const double gap = tabPart ? 25 * z : 20 * staffZoom;
            for (int l = 0; l < lines; ++l)
                canvas.DrawLine(line.Left, staffTops[p] + int32_t(l * gap), right, staffTops[p] + int32_t(l * gap), 0);
            bottom = staffTops[p] + int32_t((lines - 1) * gap);
        }
        for (int i = 0; i < line.Bars->Count(); ++i)
            canvas.DrawLine(line.Bars->Bar(i)->Left, top, line.Bars->Bar(i)->Left, bottom + 1, 0);
        canvas.DrawLine(right, top, right, bottom + 1, 0);
        for (int i = 0; i < line.Bars->Count(); ++i) {
            const TBarInfoObject &bar = *line.Bars->Bar(i);
            if (i > 0 && !bar.ShowClef && !bar.ShowKeySignature && !bar.ShowTimeSignature)
                continue;
            const TScoreBase::TLineStartValues values =
                e.LineStartValuesOf(line, m, i, areaTop, top, bottom, names && i == 0, lineInfo);
            e.PaintLineStart(canvas, bar.Left, values);
        }
    }
}

}  // namespace linesfixture
