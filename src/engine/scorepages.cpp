#include "engine/scorepages.h"

#include "engine/scorebase.h"

#include "document/song.h"
#include "layout/barranges.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "layout/spacingtables.h"
#include "platform/canvas/recordingcanvas.h"
#include "render/scorefonts.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr double PageUnitsPerInch = 600.0;

}  // namespace

TScorePages::TScorePages(TTapeSong &song, TScoreData &score, int dpi, TWOX_Canvas &measure)
    : song_(song), score_(score), dpi_(dpi), engine_(std::make_unique<TScoreBase>())
{
    if (dpi < 10 || dpi > 2400)
        throw std::invalid_argument("the resolution must be 10 to 2400 dots per inch, not " + std::to_string(dpi));
    if (!score.PrintSection || !score.PrintSection->PrintTrackList)
        throw std::invalid_argument("the arrangement has no print section");
    const double noteSize = score.PrintSection->NotSize;
    noteSize_ = noteSize > 0 ? noteSize : 1.0;
    zoom_ = noteSize_ * dpi / PageUnitsPerInch;
    FillLines(measure);
}

TScorePages::~TScorePages() = default;

int32_t TScorePages::Pixels(int32_t pageUnits) const
{
    return int32_t(std::lround(pageUnits * dpi_ / PageUnitsPerInch));
}

int32_t TScorePages::PageWidthPixels() const
{
    return Pixels(score_.PWith);
}

int32_t TScorePages::PageHeightPixels() const
{
    return Pixels(score_.PHeight);
}

void TScorePages::FillLines(TWOX_Canvas &measure)
{
    UpdateNoteLengthTable();
    TScoreBase &e = *engine_;
    TScoreData &score = score_;
    if (!score.FieldList)
        score.FieldList = std::make_unique<TFieldCollection>();
    if (score.FieldList->TotalBars() <= 0) {
        // An arrangement without bar ranges shows the whole song.
        const int32_t bars = std::max(1, song_.TaktArtList.BarAtTick(std::max(0, song_.LastTick() - 1)));
        score.FieldList->SetSingleRange(0, bars);
    }
    score.FieldList->Renumber();

    e.Song = &song_;
    e.TimeSignatures = &song_.TaktArtList;
    e.Keys = &song_.TuneList;
    e.KaraokeTexts = &song_.KaraokeList;
    e.ChordTexts = &song_.ChordList;
    e.Symbols = score.GlobalGraficList.get();
    e.Score = &score;
    e.ScoreBarCount = score.FieldList->TotalBars();
    e.ViewMode = vmPageEditor;
    e.Zoom = zoom_;
    e.Scale2 = zoom_;
    e.NoteBest = 2;
    e.SetCanvas(&measure);
    e.UpdateLineWidth();
    // The usable paper width in score units.
    const int32_t usable = score.PWith - score.LM - score.RM;
    e.LineWidth = std::max<int32_t>(100, int32_t(usable / noteSize_));

    const TPrintSectionData &section = *score.PrintSection;
    const int32_t systemGap = std::max<int32_t>(0, section.yToNextSys);
    // A first page left empty (a cover) holds no lines; the first page with
    // lines keeps the first page's head, every later one the next pages' head.
    if (section.FirstEmpty)
        pages_.emplace_back();
    int32_t bar = 1;
    int32_t y = 0, bottom = 0;   // page units from the paper's top edge
    bool newPage = true;
    while (bar <= e.ScoreBarCount) {
        auto line = std::make_unique<TPageLineObject>(bar, 0, nullptr, section.PrintTrackList.get(), nullptr, 0, 0,
                                                      300, zoom_);
        const int32_t count = e.FillLine(&measure, bar, e.ScoreBarCount, *line, nullptr, -1, true, false);
        if (count <= 0)
            break;   // a line that takes no bar ends the filling
        bar += count;
        line->ArrangeStaves(nullptr, 0, false, zoom_);
        // The gap to the next system is not needed below a page's last line.
        const int32_t height = int32_t(std::lround(line->StavesHeight * noteSize_));
        const int32_t gap = int32_t(std::lround(systemGap * noteSize_));
        // A line taller than the room stands alone on its page.
        if (!newPage && y + height > bottom)
            newPage = true;
        if (newPage) {
            const bool firstHead = pages_.size() == 0 || (pages_.size() == 1 && section.FirstEmpty);
            y = score.TM + std::max<int32_t>(0, firstHead ? section.FirstHH : section.NextHH);
            bottom = score.PHeight - score.BM - std::max<int32_t>(0, section.FoodHigh);
            pages_.emplace_back();
            newPage = false;
        }
        pages_.back().Tops.push_back(y);
        pages_.back().Lines.push_back(std::move(line));
        y += height + gap;
    }
    if (pages_.empty())
        pages_.emplace_back();   // an empty score still gives its paper
}

std::string TScorePages::Summary() const
{
    std::string text;
    for (size_t p = 0; p < pages_.size(); ++p) {
        text += "page " + std::to_string(p + 1) + ":";
        for (const auto &line : pages_[p].Lines) {
            const int count = line->Bars ? line->Bars->Count() : 0;
            if (count == 0)
                continue;
            const int32_t from = line->Bars->Bar(0)->Ordinal, to = line->Bars->Bar(count - 1)->Ordinal;
            text += " " + std::to_string(from) + (to != from ? "-" + std::to_string(to) : std::string());
        }
        text += "\n";
    }
    return text;
}

void TScorePages::PaintPage(TWOX_Canvas &canvas, const TPage &page, const TPageLineObject *&previous)
{
    const int32_t left = Pixels(score_.LM);
    const int32_t right = PageWidthPixels();
    for (size_t i = 0; i < page.Lines.size(); ++i) {
        engine_->PaintLine(canvas, left, Pixels(page.Tops[i]), right, i == 0, true, true, *page.Lines[i], nullptr,
                           previous);
        previous = page.Lines[i].get();
    }
}

void TScorePages::PaintPages(int first, int last, const std::function<TWOX_Canvas &(int page)> &begin,
                             const std::function<void(int page)> &end)
{
    if (first < 1 || last > PageCount() || first > last)
        throw std::out_of_range("pages " + std::to_string(first) + "-" + std::to_string(last) +
                                " are not pages of the score (1-" + std::to_string(PageCount()) + ")");
    SetupMusicFonts(43, 115, dpi_, zoom_);
    TScoreBase::ApplyScoreMetrics(*score_.PrintSection);
    engine_->ResetStaffState();
    const TPageLineObject *previous = nullptr;
    TRecording_Canvas nowhere(dpi_);
    for (int p = 1; p < first; ++p) {
        PaintPage(nowhere, pages_[size_t(p - 1)], previous);
        nowhere.Clear();
    }
    for (int p = first; p <= last; ++p) {
        PaintPage(begin(p), pages_[size_t(p - 1)], previous);
        end(p);
    }
}
