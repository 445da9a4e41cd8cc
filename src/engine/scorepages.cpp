#include "engine/scorepages.h"

#include "engine/scorebase.h"

#include "document/song.h"
#include "layout/barranges.h"
#include "layout/lineinfos.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "layout/spacingtables.h"
#include "render/scorefonts.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr double PageUnitsPerInch = 600.0;

}  // namespace

TScorePages::TScorePages(TTapeSong &song, TScoreData &score, int dpi, TWOX_Canvas &measure,
                         std::shared_ptr<TRenderContext> context)
    : song_(song), score_(score), dpi_(dpi),
      context_(context ? std::move(context) : std::make_shared<TRenderContext>(song.ppQTickerRes)),
      engine_(std::make_unique<TScoreBase>())
{
    if (dpi < 10 || dpi > 2400)
        throw std::invalid_argument("the resolution must be 10 to 2400 dots per inch, not " + std::to_string(dpi));
    if (!score.PrintSection || !score.PrintSection->PrintTrackList)
        throw std::invalid_argument("the arrangement has no print section");
    const double noteSize = score.PrintSection->NotSize;
    noteSize_ = noteSize > 0 ? noteSize : 1.0;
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

void TScorePages::PrepareEngine(TWOX_Canvas &measure)
{
    TScoreBase &e = *engine_;
    zoom_ = noteSize_ * dpi_ / PageUnitsPerInch;
    e.Context = context_;
    e.Song = &song_;
    e.TimeSignatures = &song_.TaktArtList;
    e.Keys = &song_.TuneList;
    e.KaraokeTexts = &song_.KaraokeList;
    e.ChordTexts = &song_.ChordList;
    e.Symbols = score_.GlobalGraficList.get();
    e.Score = &score_;
    // Note attributes of an arrangement are stored under its place in the list.
    for (int i = 0; i < song_.ArrangeList.Count(); ++i)
        if (song_.ArrangeList.Entry(i)->Score.get() == &score_)
            e.ArrangementNr = i;
    e.ScoreBarCount = score_.FieldList->TotalBars();
    e.ViewMode = vmPageEditor;
    e.Zoom = zoom_;
    e.Scale2 = zoom_;
    // The display options the page layout takes from the print section.
    const TPrintSectionData &section = *score_.PrintSection;
    e.SwingOn = section.SwingOn;
    e.NoteMin = section.NoteMin;
    e.NoteBest = section.NoteBest;
    e.Auft = section.Auft;
    e.Schluss = section.Schluss;
    e.SetCanvas(&measure);
    e.UpdateLineWidth();
    // The usable paper width in score units.
    const int32_t usable = score_.PWith - score_.LM - score_.RM;
    e.LineWidth = std::max<int32_t>(100, int32_t(usable / noteSize_));
}

void TScorePages::FillLines(TWOX_Canvas &measure)
{
    const TLayoutStore::TUse pooled(store_.get());
    TScoreData &score = score_;
    if (!score.FieldList)
        score.FieldList = std::make_unique<TFieldCollection>();
    if (score.FieldList->TotalBars() <= 0) {
        // An arrangement without bar ranges shows the whole song.
        const int32_t bars = std::max(1, song_.TaktArtList.BarAtTick(std::max(0, song_.LastTick() - 1)));
        score.FieldList->SetSingleRange(0, bars);
    }
    score.FieldList->Renumber();

    // A system taller than the room on a page is laid out again with the
    // notes made smaller by as much as it is too tall; more bars then fit on
    // a line, so the heights are measured anew each time.
    constexpr double SmallestNoteSize = 0.25;
    constexpr int Attempts = 4;
    // The filling stops at the first system that is too tall, so a score that
    // needs smaller notes is not laid out whole at each size.
    const int32_t room = std::min(PageRoom(true), PageRoom(false));
    for (int attempt = 1;; ++attempt) {
        PrepareEngine(measure);
        const bool last = room <= 0 || attempt == Attempts || noteSize_ <= SmallestNoteSize;
        const int32_t tallest = FillPages(measure, last ? 0 : room);
        if (tallest <= 0 || last)
            break;
        noteSize_ = std::max(SmallestNoteSize, noteSize_ * room / tallest * 0.98);
    }
}

// The stacked staff heights: a line arranged with a line info keeps its
// StavesHeight from before.
int32_t TScorePages::LineHeight(const TPageLineObject &line) const
{
    int64_t height = 0;
    for (int s = 0; s < line.StaffCount(); ++s)
        height += line.Staff(s)->StaffHeight;
    return int32_t(std::lround(double(height) * noteSize_));
}

int32_t TScorePages::PageTop(bool firstHead) const
{
    const TPrintSectionData &section = *score_.PrintSection;
    return score_.TM + std::max<int32_t>(0, firstHead ? section.FirstHH : section.NextHH);
}

int32_t TScorePages::PageBottom() const
{
    return score_.PHeight - score_.BM - std::max<int32_t>(0, score_.PrintSection->FoodHigh);
}

int32_t TScorePages::PageRoom(bool firstHead) const
{
    return PageBottom() - PageTop(firstHead);
}

std::unique_ptr<TPageLineObject> TScorePages::NewLine(int32_t bar, const TLineInfoObject *info) const
{
    return std::make_unique<TPageLineObject>(bar, 0, nullptr, score_.PrintSection->PrintTrackList.get(), info, 0, 0,
                                             300, zoom_);
}

namespace {

// A note or a piece of one tied in from before; not a rest or a filler.
bool PagesItemIsNote(const TNoteItem &item)
{
    return !item.HasFlag(nfHidden) && !item.HasFlag(nfNoHitTest) && item.Key != 0;
}

bool PagesStaffHasNotes(const TPageLineTrackObject &staff)
{
    for (int voice = 1; voice <= TPageLineTrackObject::Voices; ++voice)
        for (const auto &bar : staff.BarNotes(voice))
            for (int i = 0; bar && i < bar->Count(); ++i)
                if (PagesItemIsNote(*bar->NoteItem(i)))
                    return true;
    return false;
}

}  // namespace

std::unique_ptr<TLineInfoObject> TScorePages::HideEmptyStaves(const TPageLineObject &line) const
{
    const TPrintTrackList &tracks = *score_.PrintSection->PrintTrackList;
    auto info = std::make_unique<TLineInfoObject>();
    int hidden = 0;
    for (int t = 0; t < tracks.Count(); ++t) {
        TPrintTrackObject *track = tracks.Track(t);
        auto single = std::make_unique<TSingleLineInfoObject>(track->TrackNr);
        single->SetStaffHeight(track->TrackH);
        bool notes = false;
        for (int s = 0; s < line.StaffCount() && !notes; ++s)
            if (line.Staff(s)->PrintTrack == track)
                notes = PagesStaffHasNotes(*line.Staff(s));
        single->Visible = notes;
        hidden += notes ? 0 : 1;
        info->Singles->Add(std::move(single));
    }
    if (hidden == 0 || hidden == tracks.Count())
        return nullptr;
    return info;
}

int32_t TScorePages::FillPages(TWOX_Canvas &measure, int32_t room)
{
    TScoreBase &e = *engine_;
    const TBarBuilder::TPass pass(e.Builder);
    pages_.clear();
    ownInfos_.clear();
    const TPrintSectionData &section = *score_.PrintSection;
    const int32_t systemGap = std::max<int32_t>(0, section.yToNextSys);
    const TLineInfoList *stored = score_.LineList.get();
    const int32_t usable = score_.PWith - score_.LM - score_.RM;
    // Bars go on a line by width, or a fixed number per line.
    const bool byWidth = section.FreeLDiv;
    const int32_t barsPerLine = std::max<int32_t>(1, section.BarsPLine);
    // A first page left empty (a cover) holds no lines; the first page with
    // lines keeps the first page's head, every later one the next pages' head.
    if (section.FirstEmpty)
        pages_.emplace_back();
    int32_t bar = 1;
    int lineNumber = 0;
    const TPageLineObject *previous = nullptr;
    int32_t y = 0, bottom = 0;   // page units from the paper's top edge
    bool newPage = true;
    while (bar <= e.ScoreBarCount) {
        const TLineInfoObject *info = stored && lineNumber < stored->Count() ? stored->Line(lineNumber) : nullptr;
        const int32_t last = byWidth ? e.ScoreBarCount : std::min(e.ScoreBarCount, bar + barsPerLine - 1);
        // A stored line may start further right and end further right than the margins.
        const int32_t shift = info ? info->xLeft : 0, extension = info ? info->xRight : 0;
        e.LineWidth = std::max<int32_t>(100, int32_t((usable - shift + extension) / noteSize_));
        auto line = NewLine(bar, info);
        // What the bar builder carries into the line's first bar, kept with
        // the line's start state.
        const TCarriedVoices carried = e.Builder.Carried();
        const int32_t count = e.FillLine(&measure, bar, last, *line, info, -1, byWidth, false);
        if (count <= 0)
            break;   // a line that takes no bar ends the filling
        if (!info) {
            if (auto hiding = HideEmptyStaves(*line)) {
                info = hiding.get();
                ownInfos_.push_back(std::move(hiding));
                line = NewLine(bar, info);
                e.FillLine(&measure, bar, bar + count - 1, *line, info, -1, false, false);
            }
        }
        bar += count;
        ++lineNumber;
        line->ArrangeStaves(info, 0, false, zoom_);
        LineStateOf(*line).Start.Carried = carried;
        e.StartLine(*line, previous);
        previous = line.get();
        // The gap to the next system is not needed below a page's last line.
        const int32_t height = LineHeight(*line);
        if (room > 0 && height > room)
            return height;
        const int32_t gap = int32_t(std::lround(systemGap * noteSize_));
        // A line taller than the room stands alone on its page.
        if (!newPage && y + height > bottom)
            newPage = true;
        if (newPage) {
            const bool firstHead = pages_.size() == 0 || (pages_.size() == 1 && section.FirstEmpty);
            y = PageTop(firstHead);
            bottom = PageBottom();
            pages_.emplace_back();
            newPage = false;
        }
        pages_.back().Tops.push_back(y);
        pages_.back().Lefts.push_back(score_.LM + shift);
        pages_.back().Infos.push_back(info);
        pages_.back().Lines.push_back(std::move(line));
        y += height + gap;
    }
    if (pages_.empty())
        pages_.emplace_back();   // an empty score still gives its paper
    return 0;
}

int TScorePages::LineCount(int page) const
{
    return int(pages_.at(size_t(page - 1)).Lines.size());
}

const TPageLineObject &TScorePages::Line(int page, int line) const
{
    return *pages_.at(size_t(page - 1)).Lines.at(size_t(line));
}

TScorePages::TLineBox TScorePages::LineBox(int page, int line) const
{
    const TPage &p = pages_.at(size_t(page - 1));
    const TPageLineObject &l = *p.Lines.at(size_t(line));
    TLineBox box;
    box.Left = p.Lefts[size_t(line)];
    box.Top = p.Tops[size_t(line)];
    box.Bottom = box.Top + LineHeight(l);
    // The line's right end: its last bar's end in score units.
    int32_t right = 0;
    if (l.Bars && l.Bars->Count() > 0) {
        const TBarInfoObject &last = *l.Bars->Bar(l.Bars->Count() - 1);
        right = last.X + last.TotalWidth;
    }
    box.Right = box.Left + int32_t(std::lround(right * noteSize_));
    return box;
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

void TScorePages::PaintPage(TWOX_Canvas &canvas, const TPage &page)
{
    const int32_t right = PageWidthPixels();
    for (size_t i = 0; i < page.Lines.size(); ++i) {
        TPageLineObject &line = *page.Lines[i];
        engine_->LayOutLine(line, Pixels(page.Lefts[i]), Pixels(page.Tops[i]), right);
        engine_->PaintLaidOutLine(canvas, line, i == 0, true, true);
    }
}

void TScorePages::PaintPages(int first, int last, const std::function<TWOX_Canvas &(int page)> &begin,
                             const std::function<void(int page)> &end)
{
    if (first < 1 || last > PageCount() || first > last)
        throw std::out_of_range("pages " + std::to_string(first) + "-" + std::to_string(last) +
                                " are not pages of the score (1-" + std::to_string(PageCount()) + ")");
    for (int p = first; p <= last; ++p) {
        PaintPage(begin(p), pages_[size_t(p - 1)]);
        end(p);
    }
}

void TScorePages::ForgetDrawings()
{
    for (TPage &page : pages_)
        for (auto &line : page.Lines)
            LineStateOf(*line).HasDrawing = false;
}

int64_t TScorePages::LinesLaidOut() const
{
    return engine_->Counts.LaidOut;
}

int64_t TScorePages::LinesPainted() const
{
    return engine_->Counts.Painted;
}
