#include "engine/scorepages.h"

#include "engine/linefiller.h"
#include "engine/pagetexts.h"
#include "engine/scorebase.h"

#include "document/keyboardpairs.h"
#include "document/song.h"
#include "layout/barranges.h"
#include "layout/freedraw.h"
#include "layout/lineinfos.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/pages.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "layout/spacingtables.h"
#include "platform/canvas/recordingcanvas.h"
#include "render/scorefonts.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/events/collections.h"
#include "song/events/graficcollection.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

constexpr double PageUnitsPerInch = 600.0;
static_assert(TPagesShowAs{}.ViewMode == vmPageEditor, "pages show the page editor's view unless told");

}  // namespace

TScorePages::TScorePages(const TTapeSong &song, const TScoreData &score, int dpi, TWOX_Canvas &measure,
                         std::shared_ptr<TRenderContext> context, TFill fill, TShowAs showAs)
    : song_(song), score_(score), dpi_(dpi), measure_(measure),
      context_(context ? std::move(context) : MakeRenderContext(song, nullptr)),
      engine_(std::make_unique<TScoreBase>()), showAs_(showAs), keepRecords_(fill == TFill::FirstPageFirst)
{
    if (dpi < 10 || dpi > 2400)
        throw std::invalid_argument("the resolution must be 10 to 2400 dots per inch, not " + std::to_string(dpi));
    if (!score.PrintSection || !score.PrintSection->PrintTrackList)
        throw std::invalid_argument("the arrangement has no print section");
    const double noteSize = score.PrintSection->NotSize;
    sectionNoteSize_ = noteSize_ = noteSize > 0 ? noteSize : 1.0;
    if (!score.FieldList)
        throw std::invalid_argument("the arrangement has no bar ranges");
    if (score.FieldList->TotalBars() <= 0) {
        // An arrangement without bar ranges shows the whole song, up to its
        // last bar: no layout is given bars the song cannot have.
        const int32_t bars = std::clamp(song_.TaktArtList.BarAtTick(std::max(0, song_.LastTick() - 1)), 1,
                                        LastSongBarNumber);
        score.FieldList->SetSingleRange(0, bars);
    }
    score.FieldList->Renumber();
    SetLayoutThreads(TLayoutWorkers::DefaultThreads());
    Restart();
    if (fill == TFill::Whole)
        LayOutMore(INT_MAX);
    else
        LayOutThroughPage(1);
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

void TScorePages::PrepareEngine()
{
    TScoreBase &e = *engine_;
    zoom_ = noteSize_ * dpi_ / PageUnitsPerInch;
    e.Context = context_;
    e.Song = &song_;
    e.TimeSignatures = &song_.TaktArtList;
    e.Keys = &song_.TuneList;
    e.KaraokeTexts = &song_.KaraokeList;
    e.ChordTexts = showAs_.ChordTexts ? showAs_.ChordTexts : &song_.ChordList;
    e.Symbols = score_.GlobalGraficList.get();
    e.Score = &score_;
    // Note attributes of an arrangement are stored under its place in the list.
    for (int i = 0; i < song_.ArrangeList.Count(); ++i)
        if (song_.ArrangeList.Entry(i)->Score.get() == &score_)
            e.ArrangementNr = i;
    e.ScoreBarCount = score_.FieldList->TotalBars();
    e.ViewMode = showAs_.ViewMode;
    e.Zoom = zoom_;
    e.Scale2 = zoom_;
    // The display options the page layout takes from the print section.
    const TPrintSectionData &section = *score_.PrintSection;
    e.SwingOn = section.SwingOn;
    e.NoteMin = section.NoteMin;
    e.NoteBest = section.NoteBest;
    e.Auft = section.Auft;
    e.Schluss = section.Schluss;
    // The chord texts as the context's settings ask.
    e.ChordMusicFont = context_->Settings.ChordMusicFont;
    e.ChordShowH = context_->Settings.ChordShowH;
    e.SetCanvas(&measure_);
    SetNameIndents();
    e.UpdateLineWidth();
    // The usable paper width in score units.
    const int32_t usable = score_.PWith - score_.LM - score_.RM;
    e.LineWidth = std::max<int32_t>(100, int32_t(usable / noteSize_));
}

void TScorePages::SetNameIndents()
{
    // The room for the staff names left of the lines, in score units: the
    // widest name and a gap, past the brackets and braces.
    const TPrintSectionData &section = *score_.PrintSection;
    const bool first = section.TAllways || section.TFirstPage, next = section.TAllways || section.TNextPage;
    if (!first && !next)
        return;
    const TPrintTrackList &tracks = *section.PrintTrackList;
    constexpr int32_t Scale = 4;   // measured four times the size, for whole units
    measure_.SetFontDefaultCharset(section.TkNFontName, std::max(1, section.TkNHigh) * Scale, 0, section.TkNStyle);
    int32_t full = 0, brief = 0;
    bool bracket = false, brace = false;
    for (int t = 0; t < tracks.Count(); ++t) {
        const TPrintTrackObject &track = *tracks.Track(t);
        if (first && !track.TrackTitle.empty())
            full = std::max(full, measure_.TextWidth(track.TrackTitle) / Scale + 20);
        if (next && !track.ShortTitle.empty())
            brief = std::max(brief, measure_.TextWidth(track.ShortTitle) / Scale + 20);
        bracket = bracket || track.FromLast || track.ToNext;
        brace = brace || track.KeyType == 1 || track.KeyType == 9 || track.KeyType == 10 || track.KeyType == 15;
        // A keyboard's joined staves take a brace too.
        if (track.FromLast || track.ToNext)
            if (const TTrackHeader *header = song_.Track(track.TrackNr))
                brace = brace || (header->MidiChannel != 9 && KeyboardProgram(header->SetupByte));
    }
    // Kept with the layout: looking at a score leaves the song as it was.
    const int32_t room = (bracket ? 20 : 0) + (brace ? 25 : 0);
    engine_->NameIndentFirst = full > 0 ? full + room : 0;
    engine_->NameIndentNext = brief > 0 ? brief + room : 0;
}

namespace {

// A system taller than the room on a page is laid out again with the notes
// made smaller by as much as it is too tall; more bars then fit on a line,
// so the heights are measured anew each time. The filling stops at the first
// system that is too tall, so a score that needs smaller notes is not laid
// out whole at each size.
constexpr double SmallestNoteSize = 0.25;
constexpr int Attempts = 4;

// The size for a system too tall at size, in whole hundredths: a change that
// makes the system a little taller or shorter mostly keeps the size, so the
// pages need not be laid out anew at another.
double SmallerNoteSize(double size, int32_t room, int32_t height)
{
    return std::max(SmallestNoteSize, std::floor(size * room / height * 0.98 * 100.0) / 100.0);
}

}  // namespace

void TScorePages::Restart()
{
    if (observer_ && (!lines_.empty() || !stale_.empty()))
        observer_->LinesLetGo();
    DropSizeLines();
    playerStaves_.clear();
    engine_->Builder.ForgetBarAfterLine();
    engine_->Builder.ForgetKeyEstimates();
    PrepareEngine();
    lines_.clear();
    stale_.clear();
    staleNumbers_.clear();
    nextBar_ = 1;
    complete_ = false;
    Paginate();
    // The parts are indexed once for the filling, afresh after a change.
    engine_->Builder.UsePartIndexes(true);
    engine_->Builder.ForgetPartIndexes();
}

bool TScorePages::FillNext()
{
    if (complete_)
        return false;
    const TLayoutStore::TUse pooled(store_.get());
    TScoreBase &e = *engine_;
    TLine line;
    const bool keepRecord = keepRecords_ || nextBar_ <= recordThrough_;
    if (nextBar_ <= e.ScoreBarCount)
        line = FillLineAt(nextBar_, int(lines_.size()), lines_.empty() ? nullptr : lines_.back().Line.get(), 0,
                          keepRecord);
    if (line.BarCount <= 0) {
        // The bars are all placed, or a line that takes no bar ends the
        // filling. The part indexes stay for laying out changes.
        complete_ = true;
        DropBarCache();
        for (TLine &stale : stale_)
            dropped_.push_back(std::move(stale));
        stale_.clear();
        staleNumbers_.clear();
        // The whole score known, its last page may share the page before's lines.
        Paginate();
        return false;
    }
    const int32_t room = std::min(PageRoom(true), PageRoom(false));
    const bool last = room <= 0 || attempt_ == Attempts || noteSize_ <= SmallestNoteSize;
    if (!last && line.Height > room) {
        const double smaller = SmallerNoteSize(noteSize_, room, line.Height);
        TSizeStep &step = sizeSteps_.emplace_back(TSizeStep{noteSize_, smaller, line.FirstBar, line.BarCount, {}});
        step.Lines.reserve(lines_.size());
        for (const TLine &tried : lines_)
            step.Lines.push_back(LineStateOf(*tried.Line).Start);
        noteSize_ = smaller;
        ++attempt_;
        Restart();
        return true;
    }
    nextBar_ += line.BarCount;
    if (!keepRecords_ && line.Record && nextBar_ <= recordFrom_)
        ShedRecords(line);
    lines_.push_back(std::move(line));
    Place(int(lines_.size()) - 1);
    TakeOverStale();
    return true;
}

void TScorePages::TakeOverStale()
{
    if (stale_.empty())
        return;
    // Stale lines the filling has passed are dropped.
    size_t passed = 0;
    while (passed < stale_.size() && stale_[passed].FirstBar < nextBar_)
        ++passed;
    for (size_t i = 0; i < passed; ++i)
        dropped_.push_back(std::move(stale_[i]));
    stale_.erase(stale_.begin(), stale_.begin() + std::ptrdiff_t(passed));
    staleNumbers_.erase(staleNumbers_.begin(), staleNumbers_.begin() + std::ptrdiff_t(passed));
    if (stale_.empty() || nextBar_ <= staleUntil_ || stale_.front().FirstBar != nextBar_)
        return;
    // Where the lines keep stored infos, only a line with its old number.
    const bool numbered = score_.LineList && score_.LineList->Count() > 0;
    if (numbered && staleNumbers_.front() != int(lines_.size()))
        return;
    if (!StartsAsBefore(*stale_.front().Line, *lines_.back().Line))
        return;
    TScoreBase &e = *engine_;
    for (TLine &line : stale_) {
        lines_.push_back(std::move(line));
        Place(int(lines_.size()) - 1);
    }
    stale_.clear();
    staleNumbers_.clear();
    nextBar_ = lines_.back().FirstBar + lines_.back().BarCount;
    complete_ = staleComplete_ && nextBar_ > e.ScoreBarCount;
    if (complete_)
        Paginate();
    else
        e.Builder.SetCarried(staleCarried_);   // the filling goes on after the stale lines
}

bool TScorePages::FreeDropped(std::chrono::steady_clock::time_point until)
{
    const TLayoutStore::TUse pooled(store_.get());
    SpareDroppedRecords();
    droppedRecords_.clear();
    // In order, a few lines between looks at the clock: a hundred lines of
    // a large score take about ten milliseconds.
    constexpr size_t LinesBetweenLooks = 8;
    size_t freed = 0;
    while (freed < dropped_.size()) {
        for (const size_t end = std::min(dropped_.size(), freed + LinesBetweenLooks); freed < end; ++freed)
            dropped_[freed] = TLine();
        if (freed < dropped_.size() && std::chrono::steady_clock::now() >= until)
            break;
    }
    dropped_.erase(dropped_.begin(), dropped_.begin() + std::ptrdiff_t(freed));
    return dropped_.empty();
}

void TScorePages::SpareDroppedRecords(size_t from)
{
    for (size_t i = from; i < dropped_.size(); ++i) {
        KeepSpare(dropped_[i].Record);
        KeepSpare(dropped_[i].HiddenRecord);
    }
    for (auto &record : droppedRecords_)
        KeepSpare(record);
    std::erase(droppedRecords_, nullptr);
}

void TScorePages::KeepSpare(std::unique_ptr<TBarBuilder::TLineRecord> &record)
{
    // Its lists keep their room for the lines filled next.
    const size_t keep = 2 * std::max(lines_.size(), cachedLines_.size()) + 8;
    if (record && spareRecords_.size() < keep)
        spareRecords_.push_back(std::move(record));
}

std::unique_ptr<TBarBuilder::TLineRecord> TScorePages::SpareRecord()
{
    if (spareRecords_.empty()) {
        ++recordsMade_;
        return std::make_unique<TBarBuilder::TLineRecord>();
    }
    std::unique_ptr<TBarBuilder::TLineRecord> record = std::move(spareRecords_.back());
    spareRecords_.pop_back();
    return record;
}

std::unique_ptr<TBarBuilder::TLineRecord> TScorePages::TakeBuilderRecord()
{
    std::unique_ptr<TBarBuilder::TLineRecord> record = SpareRecord();
    *record = engine_->Builder.TakeOwnRecord(std::move(*record));
    return record;
}

void TScorePages::ShedRecords(TLine &line)
{
    if (line.Record)
        droppedRecords_.push_back(std::move(line.Record));
    if (line.Hidden || line.HiddenRecord) {
        TLine first;
        first.Line = std::move(line.Hidden);
        first.Record = std::move(line.HiddenRecord);
        dropped_.push_back(std::move(first));
    }
}

void TScorePages::LayOutThroughPage(int page)
{
    // The song may have changed since the last line was filled.
    engine_->Builder.ForgetBarAfterLine();
    while (!complete_ && int(pages_.size()) <= page)
        FillNext();
}

void TScorePages::DropBarCache()
{
    barCache_.reset();
    for (TLine &line : cachedLines_)
        dropped_.push_back(std::move(line));
    cachedLines_.clear();
}

void TScorePages::SetContext(std::shared_ptr<TRenderContext> context, int throughPage)
{
    if (!context)
        context = MakeRenderContext(song_, nullptr);
    // What an earlier change dropped and no idle time has freed yet goes
    // first: the lines filled now take its memory instead of new pages.
    FreeDropped();
    // A bar's notes read of the context only the note values of the song's
    // resolution: with the same, the lines laid out so far lend their bars,
    // before those still lent by a change of context the layout has not
    // caught up with.
    const bool keepBars = takeOverBars_ && context->Values.Ticks.Quarter == context_->Values.Ticks.Quarter;
    std::vector<TLine> lending = std::exchange(cachedLines_, {});
    barCache_.reset();
    if (!keepBars) {
        for (TLine &line : lending)
            dropped_.push_back(std::move(line));
        lending.clear();
    }
    // The lines laid out last lend first; a line that would lend no bar of
    // its own is freed, and its records take the new lines' bars.
    auto cache = std::make_unique<TBarCache>();
    const auto lend = [&](TLine &line) {
        if (cache->Covers(*line.Line)) {
            dropped_.push_back(std::move(line));
            return;
        }
        cache->Add(*line.Line, *line.Record, line.Hidden.get(), line.HiddenRecord.get());
        cachedLines_.push_back(std::move(line));
    };
    for (TLine &line : lines_) {
        if (keepBars && line.Record)
            lend(line);
        else
            dropped_.push_back(std::move(line));
    }
    for (TLine &line : lending)
        lend(line);
    for (TLine &line : stale_)
        dropped_.push_back(std::move(line));
    lines_.clear();
    stale_.clear();
    staleNumbers_.clear();
    changedParts_.clear();
    changedPartsKnown_ = false;
    recordThrough_ = -1;
    if (!cachedLines_.empty()) {
        barCache_ = std::move(cache);
        if (std::find(lentContexts_.begin(), lentContexts_.end(), context_) == lentContexts_.end())
            lentContexts_.push_back(context_);
    }
    // The records of the lines dropped take the new lines' bars; the lines
    // themselves are freed in idle time.
    SpareDroppedRecords();
    // A fresh engine: nothing laid out with the old context stays with it.
    const int threads = LayoutThreads();
    const TScoreBase::TLineCounts counts = engine_->Counts;
    engine_->Builder.SetWorkers(nullptr);
    workers_.reset();
    std::unique_ptr<TScoreBase> before = std::exchange(engine_, std::make_unique<TScoreBase>());
    engine_->Counts = counts;
    engine_->SetObserver(observer_);
    SetLayoutThreads(threads);
    context_ = std::move(context);
    noteSize_ = sectionNoteSize_;
    attempt_ = 1;
    sizeSteps_.clear();
    sizeCheck_.reset();
    Restart();
    // The song is as it was: what the bars learnt from its notes holds.
    if (keepBars)
        engine_->Builder.TakeSongTablesFrom(before->Builder);
    before.reset();
    LayOutThroughPage(std::max(1, throughPage));
}

bool TScorePages::LayOutMore(int lines, std::chrono::steady_clock::time_point until)
{
    CheckSizes();
    engine_->Builder.ForgetBarAfterLine();
    if (!FreeDropped(until))
        return complete_;
    for (int i = 0; i < lines && FillNext(); ++i)
        if (std::chrono::steady_clock::now() >= until)
            break;
    return complete_;
}

TScorePages::TLine TScorePages::FillLineAt(int32_t bar, int lineNumber, const TPageLineObject *previous,
                                           int32_t expectedBars, bool keepRecord, TLine *replaced,
                                           const std::vector<TBarBuilder::TPartChange> *changes,
                                           const TLineStart *knownStart)
{
    TScoreBase &e = *engine_;
    const TPrintSectionData &section = *score_.PrintSection;
    const TLineInfoList *stored = score_.LineList.get();
    const int32_t usable = score_.PWith - score_.LM - score_.RM;
    // Bars go on a line by width, or a fixed number per line.
    const bool byWidth = section.FreeLDiv;
    const int32_t barsPerLine = std::max<int32_t>(1, section.BarsPLine);
    const TLineInfoObject *info = stored && lineNumber < stored->Count() ? stored->Line(lineNumber) : nullptr;
    const int32_t last = byWidth ? e.ScoreBarCount : std::min(e.ScoreBarCount, bar + barsPerLine - 1);
    // A stored line may start further right and end further right than the margins.
    // Lines that show staff names start after them: the first line after
    // the full names, the others after the short ones.
    const int32_t names = bar == 1 ? (section.TAllways || section.TFirstPage ? e.NameIndentFirst : 0)
                                   : (section.TAllways || section.TNextPage ? e.NameIndentNext : 0);
    const int32_t shift = (info ? info->xLeft : 0) + int32_t(std::lround(std::max(0, names) * noteSize_));
    const int32_t extension = info ? info->xRight : 0;
    e.LineWidth = std::max<int32_t>(100, int32_t((usable - shift + extension) / noteSize_));
    TLine result;
    result.Line = NewLine(bar, info);
    // What the bar builder carries into the line's first bar, kept with
    // the line's start state.
    TCarriedVoices carried = e.Builder.Carried();
    // The line's bars follow each other closely: the layout threads wait for them awake.
    const TLayoutWorkers::TAwake awake(workers_.get());
    // The builder stops recording and lets go of the line it takes bars
    // from however the build ends.
    struct TTaking {
        TBarBuilder &Builder;
        ~TTaking()
        {
            Builder.RecordStaffBars(false);
            Builder.TakeStaffBarsFrom(nullptr);
            Builder.TakeStaffBarsFromCache(nullptr);
        }
    } taking{e.Builder};
    // The first build is recorded for a second one (a line that hides
    // staves), for the next line's first bar and for building the line
    // again; it takes over what it can of the line it replaces.
    e.Builder.RecordStaffBars(takeOverBars_);
    if (takeOverBars_ && replaced && replaced->Record && changes && replaced->FirstBar == bar)
        e.Builder.TakeStaffBarsFrom(replaced->Line.get(), replaced->Record.get(), changes, replaced->Hidden.get(),
                                    replaced->HiddenRecord.get());
    else if (takeOverBars_ && barCache_)
        e.Builder.TakeStaffBarsFromCache(barCache_.get(), changes);
    // A line that may hide staves is filled again with those it shows: its
    // staves' ink is measured on the line kept.
    const bool inkMeasured = info != nullptr;
    const int32_t count =
        e.FillLine(&measure_, bar, last, *result.Line, info, -1, byWidth, false, expectedBars, inkMeasured);
    e.Builder.RecordStaffBars(false);
    e.Builder.TakeStaffBarsFrom(nullptr);
    e.Builder.TakeStaffBarsFromCache(nullptr);
    ++filled_;
    if (count <= 0)
        return result;
    std::unique_ptr<TPageLineObject> first;
    // The score's first line shows every player's staff where they fit on a
    // page, so that the reader sees the whole set of instruments once; a
    // keyboard's staves beyond its hands show only where they play, unless
    // the line with every staff takes a quarter of the page or less. Later
    // lines, and a first line too tall for that, leave out the empty ones.
    // The staves' own heights, before their notes move them apart, tell a
    // large score without arranging it; a line that still proves too tall
    // is filled again below.
    const int32_t room = std::min(PageRoom(true), PageRoom(false));
    bool showAll = false, showEvery = false;
    if (!info && bar == 1 && !firstLineHides_) {
        int64_t least = 0;
        for (int s = 0; s < result.Line->StaffCount(); ++s)
            if (const TPrintTrackObject *track = result.Line->Staff(s)->PrintTrack) {
                const TTrackOffsets &o = track->ActiveOffsets;
                least += int64_t(o[0]) + o[1] + (StaffTypeHasSecondStaff(track->KeyType) ? o[2] : 0);
            }
        showAll = double(least) * noteSize_ <= room;
        // Up to a quarter of the page the keyboard's silent staves show too.
        showEvery = 4 * double(least) * noteSize_ <= room;
    }
    if (!info && !showEvery) {
        if (auto hiding = HideEmptyStaves(*result.Line, showAll)) {
            info = hiding.get();
            result.OwnInfo = std::move(hiding);
            first = std::move(result.Line);
            result.Line = NewLine(bar, info);
            if (takeOverBars_) {
                e.Builder.TakeStaffBarsFrom(first.get());
                if (keepRecord) {
                    result.Record = SpareRecord();
                    e.Builder.RecordStaffBars(true, result.Record.get());
                }
            }
            e.FillLine(&measure_, bar, bar + count - 1, *result.Line, info, -1, false, false);
            e.Builder.RecordStaffBars(false);
            e.Builder.TakeStaffBarsFrom(nullptr);
        }
    }
    if (!first && !inkMeasured)
        e.Filler.MeasureInk(*result.Line);
    if (takeOverBars_ && keepRecord && !first)
        result.Record = TakeBuilderRecord();
    if (takeOverBars_ && keepRecord && first) {
        // The staves the line hides stay built with the first build's record.
        result.Hidden = std::move(first);
        result.HiddenRecord = TakeBuilderRecord();
    }
    TPageLineObject &line = *result.Line;
    line.ArrangeStaves(info, 0, false, zoom_);
    LineStateOf(line).Start.Carried = std::move(carried);
    if (knownStart)
        e.TakeLineStart(line, *knownStart);
    else
        e.StartLine(line, previous);
    if (e.MeasurePaintedInk(line, noteSize_))
        line.ArrangeStaves(info, 0, false, zoom_);
    result.Info = info;
    result.FirstBar = bar;
    result.BarCount = count;
    result.Left = score_.LM + shift;
    result.Height = LineHeight(line);
    result.FreeBelow = FreeRoomBelow(line);
    result.PageBreak = score_.GlobalGraficList && line.Bars && line.Bars->Count() > 0 &&
                       score_.GlobalGraficList->HasCodeAt(line.Bars->Bar(0)->StartTick, 242);
    if (showAll && result.Height > room && HideEmptyStaves(line)) {
        // Every staff does not fit on a page: the first line as the others.
        struct THiding {
            bool &Flag;
            ~THiding() { Flag = false; }
        } hiding{firstLineHides_};
        firstLineHides_ = true;
        e.Builder.ForgetBarAfterLine();
        e.Builder.SetCarried(LineStateOf(line).Start.Carried);
        return FillLineAt(bar, lineNumber, previous, expectedBars, keepRecord, replaced, changes);
    }
    return result;
}

void TScorePages::Place(int index)
{
    const TPrintSectionData &section = *score_.PrintSection;
    const TLine &line = lines_[size_t(index)];
    // The gap to the next system is not needed below a page's last line.
    const int32_t gap = int32_t(std::lround(std::max<int32_t>(0, section.yToNextSys) * noteSize_));
    const int32_t clearance = newPage_ || index == 0 || pages_.empty() || pages_.back().Tops.empty()
                                  ? 0
                                  : InkClearance(lines_[size_t(index - 1)], pages_.back().Tops.back(), line, y_);
    // A line taller than the room stands alone on its page; a page break
    // starts a page. A line that misses the page's foot by less than the
    // room the ink leaves between the page's lines stays as they close up.
    if (!newPage_ && (line.PageBreak || index == balanceFrom_))
        newPage_ = true;
    else if (!newPage_) {
        const int32_t over = y_ + clearance + line.Height - line.FreeBelow - bottom_;
        if (over <= 0)
            y_ += clearance;
        else if (CloseGaps(line, y_ + clearance, over))
            y_ += clearance - over;
        else
            newPage_ = true;
    }
    if (newPage_) {
        const bool firstHead = pages_.size() == 0 || (pages_.size() == 1 && section.FirstEmpty);
        y_ = PageTop(firstHead);
        bottom_ = PageBottom();
        pages_.push_back(TPage{index, {}});
        newPage_ = false;
    }
    pages_.back().Tops.push_back(y_);
    y_ += line.Height + gap;
}

void TScorePages::Paginate()
{
    balanceFrom_ = -1;
    for (int pass = 0; pass < 2; ++pass) {
        pages_.clear();
        y_ = bottom_ = 0;
        newPage_ = true;
        // A first page left empty (a cover) holds no lines; the first page with
        // lines keeps the first page's head, every later one the next pages' head.
        if (score_.PrintSection->FirstEmpty)
            pages_.push_back(TPage{0, {}});
        for (int i = 0; i < int(lines_.size()); ++i)
            Place(i);
        if (complete_ && pages_.empty())
            pages_.emplace_back();
        if (pass > 0 || !complete_ || (balanceFrom_ = BalancedLastPageStart()) < 0)
            break;
    }
}

int TScorePages::BalancedLastPageStart() const
{
    if (pages_.size() < 2)
        return -1;
    const TPage &last = pages_.back(), &before = pages_[pages_.size() - 2];
    const int lineCount = int(lines_.size());
    if (last.Tops.size() != 1 || before.Tops.size() < 2 || last.FirstLine != lineCount - 1 ||
        before.FirstLine + int(before.Tops.size()) != last.FirstLine || lines_[size_t(last.FirstLine)].PageBreak)
        return -1;
    // Only a short last line, half the bars of the line before or fewer.
    if (2 * lines_[size_t(last.FirstLine)].BarCount > lines_[size_t(last.FirstLine - 1)].BarCount)
        return -1;
    const TPrintSectionData &section = *score_.PrintSection;
    const int32_t gap = int32_t(std::lround(std::max<int32_t>(0, section.yToNextSys) * noteSize_));
    // Half of the two pages' lines go to the last page, fewer where they
    // would not fit on it or a page break stands among them.
    for (int start = before.FirstLine + (int(before.Tops.size()) + 2) / 2; start < last.FirstLine; ++start) {
        int32_t y = PageTop(false);
        bool fits = true;
        for (int i = start, aboveTop = 0; i < lineCount && fits; ++i) {
            if (i > start)
                y += InkClearance(lines_[size_t(i - 1)], aboveTop, lines_[size_t(i)], y);
            fits = y + lines_[size_t(i)].Height - lines_[size_t(i)].FreeBelow <= PageBottom() &&
                   (i == start || !lines_[size_t(i)].PageBreak);
            aboveTop = y;
            y += lines_[size_t(i)].Height + gap;
        }
        if (fits)
            return start;
    }
    return -1;
}

bool TScorePages::SameCarryInto(const TPageLineObject &line, const TCarriedVoices &a, const TCarriedVoices &b) const
{
    // The line's first bar takes over what the bar before it left for a
    // staff's voice list only when that is the song bar before and the same
    // part; anything else it looks up afresh.
    if (!line.Bars || line.Bars->Count() == 0)
        return true;
    std::vector<const TPrintTrackObject *> staves(size_t(std::max(line.StaffCount(), 0)));
    for (int m = 0; m < line.StaffCount(); ++m)
        staves[size_t(m)] = line.Staff(m)->PrintTrack;
    return SameCarryInto(staves, line.Bars->Bar(0)->BarNumber, line.Bars->Bar(0)->StartTick, a, b);
}

bool TScorePages::SameCarryInto(std::span<const TPrintTrackObject *const> staves, int32_t songBar,
                                int32_t startTick, const TCarriedVoices &a, const TCarriedVoices &b) const
{
    const auto partOf = [&](int staff) -> const TPart * {
        const TPrintTrackObject *track = staff >= 0 && size_t(staff) < staves.size() ? staves[size_t(staff)] : nullptr;
        const TTrackHeader *header = track ? song_.Track(track->TrackNr) : nullptr;
        return header ? header->PartAtBar(songBar) : nullptr;
    };
    auto taken = [&](const TCarriedVoices &carried, const std::pair<int, int> &key) -> const TCarriedVoice * {
        const auto it = carried.find(key);
        if (it == carried.end() || key.first < 0 || size_t(key.first) >= staves.size())
            return nullptr;
        const TCarriedVoice &carry = it->second;
        return carry.AfterSongBar == songBar - 1 && carry.Part == partOf(key.first) ? &carry : nullptr;
    };
    // A carry looked up where no note of the part sounds enters as a known
    // one without notes does.
    auto nothingSounds = [&](int staff) {
        const TPart *part = partOf(staff);
        return !part || !part->Notes || engine_->Builder.NothingSoundsAt(*part->Notes, startTick - part->PartStart);
    };
    auto same = [&](const TCarriedVoices &from, const TCarriedVoices &other) {
        for (const auto &[key, carry] : from) {
            const TCarriedVoice *x = taken(from, key), *y = taken(other, key);
            if (x && y && (x->Notes != y->Notes || x->TiedOut != y->TiedOut))
                return false;
            if (bool(x) != bool(y) && (!(x ? x : y)->Notes.empty() || !nothingSounds(key.first)))
                return false;
        }
        return true;
    };
    return same(a, b) && same(b, a);
}

bool TScorePages::StartsAsBefore(TPageLineObject &line, TPageLineObject &previous) const
{
    TScoreBase &e = *engine_;
    const TLineState &kept = LineStateOf(line);
    if (!SameCarryInto(line, e.Builder.Carried(), kept.Start.Carried))
        return false;
    return e.LineStarts.StartOf(line, &previous, &LineStateOf(previous).Start, e.NoteLayout).SameButCarry(kept.Start);
}

void TScorePages::SetLayoutThreads(int threads)
{
    engine_->Builder.SetWorkers(nullptr);
    workers_.reset();
    if (threads > 1) {
        std::vector<TLayoutStore *> stores;
        for (int i = 1; i < threads; ++i) {
            if (workerStores_.size() < size_t(i))
                workerStores_.push_back(std::make_unique<TLayoutStore>());
            stores.push_back(workerStores_[size_t(i - 1)].get());
        }
        workers_ = std::make_unique<TLayoutWorkers>(threads, stores);
        engine_->Builder.SetWorkers(workers_.get());
    }
}

void TScorePages::SetStaffBarTakeOver(bool takeOver)
{
    takeOverBars_ = takeOver;
    if (!takeOver)
        DropBarCache();
    engine_->Builder.ForgetBarAfterLine();
}

int64_t TScorePages::StaffBarsTakenOver() const
{
    return engine_->Builder.StaffBarsTakenOver();
}

int64_t TScorePages::StaffBarsBuilt() const
{
    return engine_->Builder.StaffBarsBuilt();
}

int TScorePages::LayoutThreads() const
{
    return workers_ ? workers_->Threads() : 1;
}

void TScorePages::RelayoutSongBars(int32_t firstSongBar, int32_t lastSongBar)
{
    int32_t first = INT32_MAX, last = INT32_MIN;
    const int32_t total = score_.FieldList->TotalBars();
    for (int32_t s = 1; s <= total; ++s) {
        const int32_t songBar = score_.FieldList->ScoreBarToSongBar(s);
        if (songBar >= firstSongBar && songBar <= lastSongBar) {
            first = std::min(first, s);
            last = std::max(last, s);
        }
    }
    if (first <= last) {
        Relayout(first, last);
        return;
    }
    refilled_ = 0;
    changedParts_.clear();
    changedPartsKnown_ = false;
    DropBarCache();
}

void TScorePages::SetChangedParts(std::vector<TChangedPart> parts)
{
    changedParts_ = std::move(parts);
    changedPartsKnown_ = true;
}

std::optional<std::vector<int32_t>> TScorePages::UpdatePartIndexes(int32_t firstBar, int32_t lastBar)
{
    TBarBuilder &builder = engine_->Builder;
    const TTaktArtListe &bars = song_.TaktArtList;
    if (changedPartsKnown_) {
        changedPartsKnown_ = false;
        std::vector<int32_t> tracks;
        for (const TChangedPart &changed : std::exchange(changedParts_, {})) {
            tracks.push_back(changed.Track);
            if (const TPart *part = song_.GetPart(changed.Track, changed.PartIndex); part && part->Notes) {
                const int32_t from = bars.BarToTick(changed.FromSongBar);
                const int32_t to = bars.BarToTick(changed.ToSongBar + 1);
                builder.UpdatePartIndex(part->Notes.get(), from - part->PartStart, to - part->PartStart);
                builder.TrackNotesChanged(changed.Track, from, to);
            }
        }
        return tracks;
    }
    int32_t fromTick = INT32_MAX, toTick = INT32_MIN;
    // Score bars mostly show song bars in order: a bar's start is the end
    // of the bar before.
    int32_t nextBar = INT32_MIN, nextTick = 0;
    for (int32_t s = std::max(1, firstBar); s <= std::min(lastBar, engine_->ScoreBarCount); ++s) {
        const int32_t songBar = score_.FieldList->ScoreBarToSongBar(s);
        fromTick = std::min(fromTick, songBar == nextBar ? nextTick : bars.BarToTick(songBar));
        nextBar = songBar + 1;
        nextTick = bars.BarToTick(nextBar);
        toTick = std::max(toTick, nextTick);
    }
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        if (const TTrackHeader *track = song_.Track(t); track && track->Parts)
            for (int p = 0; p < track->Parts->Count(); ++p) {
                const TPart &part = *track->Parts->Part(p);
                if (part.PartStart < toTick && part.PartEnd >= fromTick)
                    builder.UpdatePartIndex(part.Notes.get(), fromTick - part.PartStart, toTick - part.PartStart);
            }
    return std::nullopt;
}

void TScorePages::Relayout(int32_t firstBar, int32_t lastBar, int throughPage)
{
    refilled_ = 0;
    recordThrough_ = -1;
    // The song changed: the bars of the lines before a change of context are old.
    DropBarCache();
    engine_->Builder.ForgetBarAfterLine();
    const TLayoutStore::TUse pooled(store_.get());
    TScoreBase &e = *engine_;
    e.ScoreBarCount = score_.FieldList->TotalBars();
    // A line laid out again takes over the bars of the line it replaces
    // that no change reaches: the parts the change names, or every part in
    // the changed bars.
    std::vector<TBarBuilder::TPartChange> partChanges;
    if (changedPartsKnown_) {
        for (const TChangedPart &changed : changedParts_)
            partChanges.push_back({song_.GetPart(changed.Track, changed.PartIndex), changed.FromSongBar,
                                   changed.ToSongBar});
    } else {
        partChanges = EveryPartIn(firstBar, lastBar);
    }
    // Also where the changed bars are laid out later.
    const std::optional<std::vector<int32_t>> changedTracks = UpdatePartIndexes(firstBar, lastBar);
    e.Builder.UsePartIndexes(true);
    // A key estimated from a staff's notes spells all its bars: where the
    // change moved it, every bar is laid out again.
    std::vector<int32_t> movedKeys;
    if (e.Builder.RefreshKeyEstimates(changedTracks ? &*changedTracks : nullptr, &movedKeys)) {
        firstBar = 1;
        lastBar = std::max(lastBar, e.ScoreBarCount);
        // Their staves' bars are all spelled anew.
        for (const int32_t track : movedKeys)
            if (const TTrackHeader *header = song_.Track(track); header && header->Parts)
                for (int p = 0; p < header->Parts->Count(); ++p)
                    partChanges.push_back({header->Parts->Part(p), INT32_MIN, INT32_MAX});
    }
    // Where the change reaches a line that made the notes smaller (or the
    // bar after it, which the filling tried), a whole layout may choose
    // another size: unless those lines, filled again, make way for the same
    // sizes, the layout starts over from the section's note size.
    // A change the sizes are checked for, now or with the ones before it.
    const bool reachesSizes = !sizeSteps_.empty() && firstBar <= SizeDecidedThrough();
    if (reachesSizes && !sizeCheck_) {
        sizeCheck_ = TSizeCheck{firstBar, lastBar, partChanges, throughPage};
    } else if (sizeCheck_) {
        // The bars beyond the lines tried keep out of the check; their parts
        // stay changed for the lines it takes bars from.
        TSizeCheck &check = *sizeCheck_;
        if (reachesSizes) {
            check.FirstBar = std::min(check.FirstBar, firstBar);
            check.LastBar = std::max(check.LastBar, lastBar);
        }
        check.Changes.insert(check.Changes.end(), partChanges.begin(), partChanges.end());
        check.ThroughPage = throughPage;
    } else {
        DropSizeLines();   // the change may reach bars they hold
    }
    // The pages in view first: with a page given, the sizes are checked in
    // idle time.
    if (sizeCheck_ && throughPage <= 0 && !CheckSizes())
        return;
    // Stale lines (laid out before a change, not yet taken over) are taken
    // over only once the filling has passed the changed bars.
    if (!stale_.empty())
        staleUntil_ = std::max(staleUntil_, lastBar);
    // The first line that holds the first bar; the line before it tried the
    // bar as its next one.
    size_t k = 0;
    while (k < lines_.size() && lines_[k].FirstBar + lines_[k].BarCount - 1 < firstBar)
        ++k;
    if (k == lines_.size())
        return;
    if (k > 0 && lines_[k].FirstBar >= firstBar)
        --k;
    const TCarriedVoices carriedAtEnd = e.Builder.TakeCarried();
    e.Builder.SetCarried(LineStateOf(*lines_[k].Line).Start.Carried);
    const bool numbered = score_.LineList && score_.LineList->Count() > 0;
    std::vector<TLine> fresh;
    bool cut = false;
    int32_t bar = lines_[k].FirstBar;
    size_t resume = lines_.size();   // the first old line kept after the fresh ones
    // Bars no line held before are laid out when asked for, as before the change.
    const int32_t laidOutTo = complete_ ? INT32_MAX : nextBar_;
    // With a page given, the lines after it are laid out when asked for
    // rather than now: the old lines past the first line of the page after
    // it go once the fresh lines reach that line.
    const size_t cutAfter = throughPage > 0 && size_t(throughPage) < pages_.size()
                                ? size_t(pages_[size_t(throughPage)].FirstLine)
                                : SIZE_MAX;
    // An old line that starts where the next fresh one would, with the same
    // number where the lines keep stored infos, and takes over the same: the
    // old lines from it on stay (lines_.size(): none).
    const auto keptFrom = [&]() -> size_t {
        size_t m = k + fresh.size();
        if (!numbered)
            while (m < lines_.size() && lines_[m].FirstBar < bar)
                ++m;
        if (m >= lines_.size() || lines_[m].FirstBar != bar)
            return lines_.size();
        return StartsAsBefore(*lines_[m].Line, *fresh.back().Line) ? m : lines_.size();
    };
    // Old lines whose bars were taken over cannot stay if the layout fails.
    const int64_t takenBefore = e.Builder.StaffBarsTakenOver();
    struct TFailing {
        TScorePages &Pages;
        int64_t TakenBefore;
        ~TFailing()
        {
            if (std::uncaught_exceptions() > 0 && Pages.engine_->Builder.StaffBarsTakenOver() != TakenBefore)
                Pages.Restart();
        }
    } failing{*this, takenBefore};
    // A line that now starts elsewhere takes the bars the change does not
    // reach from the old lines that held them; old lines join the cache
    // as the filling comes near them.
    struct TShifted {
        std::unique_ptr<TBarCache> &Cache;
        ~TShifted() { Cache.reset(); }
    } shifted{barCache_};
    size_t lending = k;
    const auto lendThrough = [&](int32_t lastLent) {
        if (!takeOverBars_)
            return;
        if (!barCache_)
            barCache_ = std::make_unique<TBarCache>();
        for (; lending < lines_.size() && lines_[lending].FirstBar <= lastLent; ++lending)
            if (TLine &old = lines_[lending]; old.Record)
                barCache_->Add(*old.Line, *old.Record, old.Hidden.get(), old.HiddenRecord.get());
    };
    while (bar <= e.ScoreBarCount && bar < laidOutTo) {
        const TPageLineObject *previous = !fresh.empty() ? fresh.back().Line.get()
                                          : k > 0        ? lines_[k - 1].Line.get()
                                                         : nullptr;
        // The old line that started at the bar most likely takes as many
        // bars now; it goes after this, with the same number where the lines
        // keep stored infos.
        TLine *replaced = nullptr;
        for (size_t m = k; m < lines_.size() && lines_[m].FirstBar <= bar && !replaced; ++m)
            if (lines_[m].FirstBar == bar)
                replaced = &lines_[m];
        const int32_t expected = replaced ? replaced->BarCount : 0;
        if (replaced && numbered && replaced - lines_.data() != std::ptrdiff_t(k + fresh.size()))
            replaced = nullptr;
        if (!replaced)
            lendThrough(bar + std::max<int32_t>(64, 2 * (fresh.empty() ? 0 : fresh.back().BarCount)));
        TLine line = FillLineAt(bar, int(k + fresh.size()), previous, expected, true, replaced,
                                &partChanges);
        ++refilled_;
        if (line.BarCount <= 0)
            break;
        bar += line.BarCount;
        const bool past = line.FirstBar + line.BarCount - 1 >= lastBar;
        fresh.push_back(std::move(line));
        if (past && (resume = keptFrom()) < lines_.size())
            break;
        if (k + fresh.size() > cutAfter) {
            cut = true;   // the lines after are laid out when asked for
            break;
        }
    }
    // The fresh lines take the place of the old ones up to the first one
    // kept. Cut short, the old lines from where the next fresh one starts are
    // kept stale, to be taken over when the filling reaches them unchanged;
    // the lines replaced are freed in idle time.
    const bool keptTail = resume < lines_.size();
    const size_t oldEnd = lines_.size();
    size_t staleFrom = oldEnd;
    if (cut && !keptTail) {
        staleFrom = k;
        while (staleFrom < oldEnd && lines_[staleFrom].FirstBar < bar)
            ++staleFrom;
        if (staleFrom < oldEnd) {
            if (stale_.empty()) {
                staleComplete_ = complete_;
                staleCarried_ = carriedAtEnd;
                staleUntil_ = lastBar;
            }
            std::vector<TLine> stale;
            std::vector<int> numbers;
            stale.reserve(oldEnd - staleFrom + stale_.size());
            for (size_t i = staleFrom; i < oldEnd; ++i) {
                stale.push_back(std::move(lines_[i]));
                numbers.push_back(int(i));
            }
            for (size_t i = 0; i < stale_.size(); ++i) {
                stale.push_back(std::move(stale_[i]));
                numbers.push_back(staleNumbers_[i]);
            }
            stale_ = std::move(stale);
            staleNumbers_ = std::move(numbers);
        }
    }
    // A fresh line is drawn into the room of the drawing of the line it replaces.
    for (size_t i = k, f = 0; i < std::min(resume, staleFrom) && f < fresh.size(); ++i, ++f) {
        TLineState &old = LineStateOf(*lines_[i].Line), &now = LineStateOf(*fresh[f].Line);
        std::swap(old.Drawing, now.Drawing);
        old.HasDrawing = now.HasDrawing = false;
    }
    // Their records take the next change's lines at once: the lines go in idle time.
    const size_t droppedBefore = dropped_.size();
    for (size_t i = k; i < std::min(resume, staleFrom); ++i)
        dropped_.push_back(std::move(lines_[i]));
    SpareDroppedRecords(droppedBefore);
    // Unless every line keeps its record, only the lines of the last change
    // keep theirs, for the next change in them; the others' go in idle time.
    for (size_t i = 0; i < lines_.size() && !keepRecords_; ++i)
        if (lines_[i].Record && (i < k || i >= std::min(resume, staleFrom)))
            ShedRecords(lines_[i]);
    std::vector<TLine> tail;
    for (size_t i = resume; i < oldEnd; ++i)
        tail.push_back(std::move(lines_[i]));
    lines_.resize(k);
    for (TLine &line : fresh)
        lines_.push_back(std::move(line));
    for (TLine &line : tail)
        lines_.push_back(std::move(line));
    nextBar_ = lines_.empty() ? 1 : lines_.back().FirstBar + lines_.back().BarCount;
    if (cut && !keptTail)
        complete_ = false;
    if (complete_ && nextBar_ <= e.ScoreBarCount)
        complete_ = false;   // the score grew
    Paginate();
    if (!complete_ && keptTail)
        e.Builder.SetCarried(carriedAtEnd);   // the filling goes on after the kept lines
    // A line now taller than the page's room: laid out again, smaller.
    const int32_t room = std::min(PageRoom(true), PageRoom(false));
    const bool last = room <= 0 || attempt_ == Attempts || noteSize_ <= SmallestNoteSize;
    for (const TLine &line : lines_)
        if (!last && line.Height > room) {
            const bool whole = complete_;
            Restart();
            if (whole)
                LayOutMore(INT_MAX);
            return;
        }
}

std::vector<TBarBuilder::TPartChange> TScorePages::EveryPartIn(int32_t firstBar, int32_t lastBar) const
{
    int32_t from = INT32_MAX, to = INT32_MIN;
    const int32_t last = std::min(lastBar, score_.FieldList->TotalBars());
    for (int32_t s = std::max(firstBar, 1); s <= last; ++s) {
        const int32_t songBar = score_.FieldList->ScoreBarToSongBar(s);
        from = std::min(from, songBar);
        to = std::max(to, songBar);
    }
    // Bars beyond the score reach every song bar after those.
    if (from > to)
        from = INT32_MIN;
    if (from == INT32_MIN || lastBar > last)
        to = INT32_MAX;
    std::vector<TBarBuilder::TPartChange> changes;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        if (const TTrackHeader *track = song_.Track(t); track && track->Parts)
            for (int p = 0; p < track->Parts->Count(); ++p)
                changes.push_back({track->Parts->Part(p), from, to});
    return changes;
}

bool TScorePages::CheckSizes()
{
    if (!sizeCheck_)
        return true;
    const TSizeCheck check = *std::exchange(sizeCheck_, std::nullopt);
    if (SameSizeSteps(check.FirstBar, check.LastBar, check.Changes))
        return true;
    const bool whole = complete_;
    noteSize_ = sectionNoteSize_;
    attempt_ = 1;
    sizeSteps_.clear();
    Restart();
    // The lines that hold the changed bars keep their records for the next
    // change, as lines laid out again do.
    recordFrom_ = check.FirstBar;
    recordThrough_ = check.LastBar;
    if (whole && check.ThroughPage > 0)
        LayOutThroughPage(check.ThroughPage);
    else if (whole)
        LayOutMore(INT_MAX);
    refilled_ = int(lines_.size());
    return false;
}

void TScorePages::DropSizeLines()
{
    for (TLine &line : sizeLines_)
        dropped_.push_back(std::move(line));
    sizeLines_.clear();
}

int32_t TScorePages::SizeDecidedThrough() const
{
    int32_t through = 0;
    for (const TSizeStep &step : sizeSteps_)
        through = std::max(through, step.FirstBar + step.BarCount);
    return through;
}

bool TScorePages::SameSizeSteps(int32_t firstBar, int32_t lastBar,
                                const std::vector<TBarBuilder::TPartChange> &changes)
{
    TScoreBase &e = *engine_;
    if (lines_.empty())
        return false;
    // The filling goes on at the size and with the carry it had, however
    // the check ends.
    struct TRestore {
        TScorePages &Pages;
        double NoteSize;
        TCarriedVoices Carried;
        ~TRestore()
        {
            Pages.noteSize_ = NoteSize;
            Pages.PrepareEngine();
            Pages.engine_->Builder.ForgetBarAfterLine();
            Pages.engine_->Builder.SetCarried(std::move(Carried));
        }
    } restore{*this, noteSize_, e.Builder.TakeCarried()};
    const TCarriedVoices &start = LineStateOf(*lines_.front().Line).Start.Carried;
    const int32_t room = std::min(PageRoom(true), PageRoom(false));
    enum class TFound { Same, Other, Unsure };
    // Whether a line started as one tried before: what the builder carries
    // into its first bar, and the rest of its start.
    const auto StartsAs = [&](const TPageLineObject &line, const TLineStart &started, const TLineStart &before) {
        if (started.FirstBar != before.FirstBar || !SameCarryInto(line, started.Carried, before.Carried))
            return false;
        return started.SameButCarry(before);
    };
    // Whether the line after line, starting at the bar, starts as the one
    // tried before did: found from its first bar, without filling it.
    std::vector<const TPrintTrackObject *> staves;
    const auto NextStartsAs = [&](const TPageLineObject &line, const TLineStart &lineStart, size_t index,
                                  int32_t bar, const TLineStart &before) {
        if (before.FirstBar != bar)
            return false;
        TBarInfoObject first;
        first.Ordinal = bar;
        if (!ScoreBarStart(e, bar, first.BarNumber, first.StartTick))
            return false;
        // What the bar builder carries in is read by the staves of the
        // line's first build: the print tracks its line info shows.
        const TLineInfoList *stored = score_.LineList.get();
        const int number = int(index) + 1;
        const TLineInfoObject *info = stored && number < stored->Count() ? stored->Line(number) : nullptr;
        const TPrintTrackList &tracks = *score_.PrintSection->PrintTrackList;
        staves.clear();
        for (int t = 0; t < tracks.Count(); ++t)
            if (!info || t >= info->Singles->Count() || info->Singles->Single(t)->Visible)
                staves.push_back(tracks.Track(t));
        if (!SameCarryInto(staves, first.BarNumber, first.StartTick, e.Builder.Carried(), before.Carried))
            return false;
        e.LineStarts.Restart();
        return e.LineStarts.StartOf(first, &line, &lineStart, e.NoteLayout).SameButCarry(before);
    };
    // Whether a start tried before names the score's staves as they are.
    const auto StavesAsNow = [&](const TLineStart &before) {
        const TPrintTrackList *tracks = score_.PrintSection->PrintTrackList.get();
        if (!tracks || before.Tracks.size() != size_t(std::max(tracks->Count(), 0)))
            return false;
        for (int t = 0; t < tracks->Count(); ++t)
            if (before.Tracks[size_t(t)].Track != tracks->Track(t))
                return false;
        return true;
    };
    // The step's lines filled from the from'th line tried before, which
    // starts as it did (the change lies after the bar it starts with); unsure
    // where its start names staves the score no longer has.
    const auto check = [&](TSizeStep &step, size_t from) {
        std::vector<TLineStart> &tried = step.Lines;
        if (from > 0 && !StavesAsNow(tried[from]))
            return TFound::Unsure;
        // The lines the last check filled at the size lend their bars.
        std::vector<TLine> lending;
        if (sizeLinesSize_ == step.NoteSize)
            lending = std::exchange(sizeLines_, {});
        const auto lent = [&](int32_t first) -> TLine * {
            for (TLine &old : lending)
                if (old.FirstBar == first && old.Record)
                    return &old;
            return nullptr;
        };
        struct TFilled {
            TScorePages &Pages;
            std::vector<TLine> &Lending, Lines;
            bool Keep = false;
            ~TFilled()
            {
                // The records of the lines let go take the next lines' bars at once.
                const auto drop = [&](TLine &line) {
                    Pages.KeepSpare(line.Record);
                    Pages.KeepSpare(line.HiddenRecord);
                    Pages.dropped_.push_back(std::move(line));
                };
                Pages.DropSizeLines();
                for (TLine &old : Lending)
                    drop(old);
                if (Keep)
                    Pages.sizeLines_ = std::move(Lines);
                for (TLine &line : Lines)
                    drop(line);
            }
        } filled{*this, lending, {}};
        noteSize_ = step.NoteSize;
        sizeLinesSize_ = step.NoteSize;
        PrepareEngine();
        e.Builder.ForgetBarAfterLine();
        e.Builder.SetCarried(from > 0 ? tried[from].Carried : start);
        int32_t bar = from > 0 ? tried[from].FirstBar : 1;
        // The starts of the lines filled, from the from'th on.
        std::vector<TLineStart> lines;
        const auto keep = [&] {
            for (size_t i = 0; i < lines.size(); ++i)
                tried[from + i] = std::move(lines[i]);
        };
        // The lines as a whole layout fills them at the size, up to the
        // first one too tall: it must make way for the same size.
        for (size_t index = from;; ++index) {
            if (bar > e.ScoreBarCount)
                return TFound::Other;
            TLine *replaced = lent(bar);
            TLine line = FillLineAt(bar, int(index), filled.Lines.empty() ? nullptr : filled.Lines.back().Line.get(),
                                    replaced ? replaced->BarCount : 0, true, replaced, &changes,
                                    index == from && from > 0 ? &tried[from] : nullptr);
            if (line.BarCount <= 0)
                return TFound::Other;
            const TLineStart &started = LineStateOf(*line.Line).Start;
            if (line.Height > room) {
                if (SmallerNoteSize(step.NoteSize, room, line.Height) != step.Smaller)
                    return TFound::Other;
                step.FirstBar = line.FirstBar;
                step.BarCount = line.BarCount;
                tried.resize(from);
                std::move(lines.begin(), lines.end(), std::back_inserter(tried));
                filled.Lines.push_back(std::move(line));
                filled.Keep = true;
                return TFound::Same;
            }
            // A line after the change that starts as the one tried before
            // did fills as it did, and so do the lines after it.
            if (bar > lastBar && index < tried.size() && StartsAs(*line.Line, started, tried[index])) {
                keep();
                filled.Lines.push_back(std::move(line));
                filled.Keep = true;
                return TFound::Same;
            }
            lines.push_back(started);
            bar += line.BarCount;
            if (bar > lastBar && index + 1 < tried.size() &&
                NextStartsAs(*line.Line, started, index, bar, tried[index + 1])) {
                keep();
                filled.Lines.push_back(std::move(line));
                filled.Keep = true;
                return TFound::Same;
            }
            // Only the lines near the change are kept: the one before goes.
            if (filled.Lines.size() == 2) {
                KeepSpare(filled.Lines.front().Record);
                KeepSpare(filled.Lines.front().HiddenRecord);
                filled.Lines.erase(filled.Lines.begin());
            }
            filled.Lines.push_back(std::move(line));
        }
    };
    for (TSizeStep &step : sizeSteps_) {
        // The lines tried before the one that holds the bar before the
        // change fill as they did.
        size_t from = 0;
        while (from + 1 < step.Lines.size() && step.Lines[from + 1].FirstBar < firstBar)
            ++from;
        TFound found = check(step, from);
        if (found == TFound::Unsure)
            found = check(step, 0);
        if (found != TFound::Same)
            return false;
    }
    return true;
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

int32_t TScorePages::FreeRoomBelow(const TPageLineObject &line) const
{
    for (int s = line.StaffCount() - 1; s >= 0; --s) {
        const TPageLineTrackObject &staff = *line.Staff(s);
        if (staff.StaffHeight <= 0)
            continue;
        if (!staff.InkKnown)
            return 0;
        const int64_t free =
            int64_t(staff.StaffHeight) - staff.yFirst - staff.InkBelow - TPageLineObject::InkGap;
        return free > 0 ? int32_t(std::lround(double(free) * noteSize_)) : 0;
    }
    return 0;
}

std::optional<TScorePages::TFacing> TScorePages::Facing(const TLine &above, int32_t aboveTop, const TLine &line,
                                                        int32_t top) const
{
    const TPageLineObject &upper = *above.Line, &lower = *line.Line;
    if (upper.BottomInk.empty() || lower.TopInk.empty() || upper.StaffCount() == 0 || lower.StaffCount() == 0)
        return std::nullopt;
    // The staves' top lines as the ink was measured: a page unit a pixel.
    const TPageLineTrackObject &last = *upper.Staff(upper.StaffCount() - 1);
    const TPageLineTrackObject &first = *lower.Staff(0);
    const int64_t lastLine = aboveTop + int64_t(std::trunc((int64_t(last.yOffset) + last.yFirst) * noteSize_));
    const int64_t firstLine = top + int64_t(std::trunc((int64_t(first.yOffset) + first.yFirst) * noteSize_));
    // The columns of the two lines from their own left edges.
    const int64_t overlap = TPageLineObject::FacingInk(upper, lower, int64_t(line.Left) - above.Left);
    if (overlap == INT64_MIN)
        return std::nullopt;
    return TFacing{overlap, firstLine - lastLine};
}

int32_t TScorePages::InkClearance(const TLine &above, int32_t aboveTop, const TLine &line, int32_t top) const
{
    const std::optional<TFacing> facing = Facing(above, aboveTop, line, top);
    if (!facing)
        return 0;
    const int64_t needed = facing->Overlap + int64_t(std::ceil(TPageLineObject::InkGap * noteSize_));
    return int32_t(std::clamp<int64_t>(needed - facing->Distance, 0, INT32_MAX / 4));
}

int32_t TScorePages::RoomToClose(const TLine &above, int32_t aboveTop, const TLine &line, int32_t top) const
{
    const std::optional<TFacing> facing = Facing(above, aboveTop, line, top);
    if (!facing)
        return 0;
    // The systems' ink keeps the distance set between systems, at least.
    const int64_t gap = int64_t(std::lround(std::max<int32_t>(0, score_.PrintSection->yToNextSys) * noteSize_));
    const int64_t needed =
        facing->Overlap + std::max<int64_t>(gap, int64_t(std::ceil(TPageLineObject::InkGap * noteSize_)));
    return int32_t(std::clamp<int64_t>(facing->Distance - needed, 0, INT32_MAX / 4));
}

bool TScorePages::CloseGaps(const TLine &line, int32_t top, int32_t over)
{
    if (pages_.empty() || pages_.back().Tops.empty())
        return false;
    TPage &page = pages_.back();
    const size_t count = page.Tops.size();
    // The room above each of the page's lines after its first, and above
    // the line coming.
    std::vector<int64_t> room(count, 0);
    int64_t total = 0;
    for (size_t i = 1; i <= count; ++i) {
        const TLine &above = lines_[size_t(page.FirstLine) + i - 1];
        const TLine &below = i < count ? lines_[size_t(page.FirstLine) + i] : line;
        room[i - 1] = RoomToClose(above, page.Tops[i - 1], below, i < count ? page.Tops[i] : top);
        total += room[i - 1];
    }
    if (total < over)
        return false;
    // The gaps nearest the line coming close first, so that a change to a
    // line moves none of the lines above the gaps it closes.
    std::vector<int64_t> given(count, 0);
    int64_t left = over;
    for (size_t i = count; i-- > 0 && left > 0;) {
        given[i] = std::min(left, room[i]);
        left -= given[i];
    }
    int64_t moved = 0;
    for (size_t i = 1; i < count; ++i) {
        moved += given[i - 1];
        page.Tops[i] -= int32_t(moved);
    }
    return true;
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

namespace {

bool PagesTrackHasNotes(const TTrackHeader &track)
{
    for (int p = 0; p < track.Parts->Count(); ++p)
        if (const TPart *part = track.Parts->Part(p); part->Notes && part->Notes->Count() > 0)
            return true;
    return false;
}

}  // namespace

std::vector<bool> TScorePages::PlayerStaves() const
{
    // A staff is a player's: a track with notes, and not one of a keyboard
    // spread over more than one system part (the hands of a prelude and the
    // voices of a fugue on staves of their own), whose staves show as the
    // music moves between them. The staves joined into one system part are
    // one player.
    const TPrintTrackList &tracks = *score_.PrintSection->PrintTrackList;
    std::vector<bool> players(size_t(tracks.Count()), false);
    std::array<int, 128> keyboardParts{};
    std::vector<int> programs(size_t(tracks.Count()), -1);
    for (int t = 0; t < tracks.Count(); ++t) {
        const TPrintTrackObject &print = *tracks.Track(t);
        const TTrackHeader *track = song_.Track(print.TrackNr);
        if (!track || !PagesTrackHasNotes(*track))
            continue;
        players[size_t(t)] = true;
        if (track->MidiChannel == 9 || !KeyboardProgram(track->SetupByte) || track->SetupByte >= 128)
            continue;
        programs[size_t(t)] = track->SetupByte;
        if (!(t > 0 && tracks.Track(t - 1)->ToNext && print.FromLast))
            ++keyboardParts[track->SetupByte];
    }
    for (int t = 0; t < tracks.Count(); ++t)
        if (programs[size_t(t)] >= 0 && keyboardParts[size_t(programs[size_t(t)])] > 1)
            players[size_t(t)] = false;
    return players;
}

std::unique_ptr<TLineInfoObject> TScorePages::HideEmptyStaves(const TPageLineObject &line, bool everyPlayer) const
{
    const TPrintTrackList &tracks = *score_.PrintSection->PrintTrackList;
    // A small group prints every player's staff on every system, resting or
    // not; only a larger ensemble (an orchestra, a big band) leaves out the
    // players' staves silent on a system.
    if (playerStaves_.size() != size_t(tracks.Count()))
        playerStaves_ = PlayerStaves();
    int players = 0;
    for (int t = 0; t < tracks.Count(); ++t)
        if (playerStaves_[size_t(t)] && !(t > 0 && tracks.Track(t - 1)->ToNext && tracks.Track(t)->FromLast))
            ++players;
    const bool ensemble = !everyPlayer && players >= showAs_.HidingEnsemble;
    // A staff stays for its notes, and for the words sung on the line even
    // where its melody rests.
    std::vector<bool> notes(size_t(tracks.Count()), false);
    for (int t = 0; t < tracks.Count(); ++t)
        for (int s = 0; s < line.StaffCount() && !notes[size_t(t)]; ++s)
            if (line.Staff(s)->PrintTrack == tracks.Track(t))
                notes[size_t(t)] = (!ensemble && playerStaves_[size_t(t)]) || PagesStaffHasNotes(*line.Staff(s)) ||
                                   StaffSingsOnLine(*engine_, *tracks.Track(t), line);
    // Staves joined into one system part (the two hands of a keyboard)
    // show together or not at all.
    for (int t = 0; t < tracks.Count();) {
        int end = t;
        while (end + 1 < tracks.Count() && tracks.Track(end)->ToNext && tracks.Track(end + 1)->FromLast)
            ++end;
        const bool any = std::any_of(notes.begin() + t, notes.begin() + end + 1, [](bool n) { return n; });
        std::fill(notes.begin() + t, notes.begin() + end + 1, any);
        t = end + 1;
    }
    auto info = std::make_unique<TLineInfoObject>();
    int hidden = 0;
    for (int t = 0; t < tracks.Count(); ++t) {
        TPrintTrackObject *track = tracks.Track(t);
        auto single = std::make_unique<TSingleLineInfoObject>(track->TrackNr);
        single->SetStaffHeight(track->TrackH);
        single->Visible = notes[size_t(t)];
        hidden += notes[size_t(t)] ? 0 : 1;
        info->Singles->Add(std::move(single));
    }
    if (hidden == 0 || hidden == tracks.Count())
        return nullptr;
    return info;
}

const TScorePages::TLine &TScorePages::LineOf(int page, int line) const
{
    const TPage &p = pages_.at(size_t(page - 1));
    if (line < 0 || size_t(line) >= p.Tops.size())
        throw std::out_of_range("line " + std::to_string(line) + " is not a line of page " + std::to_string(page));
    return lines_[size_t(p.FirstLine + line)];
}

int TScorePages::LineCount(int page) const
{
    return int(pages_.at(size_t(page - 1)).Tops.size());
}

const TPageLineObject &TScorePages::Line(int page, int line) const
{
    return *LineOf(page, line).Line;
}

TScorePages::TLineBox TScorePages::LineBox(int page, int line) const
{
    const TLine &entry = LineOf(page, line);
    const TPageLineObject &l = *entry.Line;
    TLineBox box;
    box.Left = entry.Left;
    box.Top = pages_[size_t(page - 1)].Tops[size_t(line)];
    box.Bottom = box.Top + entry.Height;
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
        for (size_t i = 0; i < pages_[p].Tops.size(); ++i) {
            const TPageLineObject &line = *lines_[size_t(pages_[p].FirstLine) + i].Line;
            const int count = line.Bars ? line.Bars->Count() : 0;
            if (count == 0)
                continue;
            const int32_t from = line.Bars->Bar(0)->Ordinal, to = line.Bars->Bar(count - 1)->Ordinal;
            text += " " + std::to_string(from) + (to != from ? "-" + std::to_string(to) : std::string());
        }
        text += "\n";
    }
    return text;
}

void TScorePages::PaintPage(TWOX_Canvas &canvas, int page)
{
    const int32_t right = PageWidthPixels();
    const TPage &p = pages_[size_t(page - 1)];
    for (size_t i = 0; i < p.Tops.size(); ++i) {
        TLine &entry = lines_[size_t(p.FirstLine) + i];
        engine_->LayOutLine(*entry.Line, Pixels(entry.Left), Pixels(p.Tops[i]), right);
        engine_->PaintLaidOutLine(canvas, *entry.Line, i == 0, true, true);
    }
    PaintPageObjects(canvas, page);
}

void TScorePages::PaintPageObjects(TWOX_Canvas &canvas, int page, const int32_t *bandTop, const int32_t *bandBottom)
{
    // The arrangement's stored pages hold the objects, page for page.
    if (!score_.PageList || page < 1 || page > score_.PageList->Count())
        return;
    const TFreeDrawList &objects = *score_.PageList->Page(page - 1)->FreeDrawings;
    const double zoom = dpi_ / PageUnitsPerInch;
    for (int i = 0; i < objects.Count(); ++i) {
        TFreeDrawMainObject &object = *objects.Object(i);
        if (bandTop && (Pixels(object.y + std::max(0, object.h)) + InkMargin() < *bandTop ||
                        Pixels(object.y) - InkMargin() > *bandBottom))
            continue;
        // A text box read from a file has its lines wrapped when first shown;
        // showing keeps its stored height (only an edit sets it).
        if (auto *text = dynamic_cast<TFreeDrawTextObject *>(&object); text && text->TextLines.empty()) {
            const int32_t height = text->h;
            text->WrapText(measure_, false, zoom);
            text->h = height;
        }
        TPaintedItem item;
        item.Kind = pkPageObject;
        item.Object = &object;
        const TPaintingItem painting(canvas, item);
        object.Paint(canvas, 0, 0, {}, zoom);
    }
}

void TScorePages::PaintPages(int first, int last, const std::function<TWOX_Canvas &(int page)> &begin,
                             const std::function<void(int page)> &end)
{
    LayOutThroughPage(last);
    if (first < 1 || last > PageCount() || first > last)
        throw std::out_of_range("pages " + std::to_string(first) + "-" + std::to_string(last) +
                                " are not pages of the score (1-" + std::to_string(PageCount()) + ")");
    for (int p = first; p <= last; ++p) {
        PaintPage(begin(p), p);
        end(p);
    }
}

bool TScorePages::PaintPrintedTexts(TWOX_Canvas &canvas, int page)
{
    LayOutThroughPage(page);
    if (page < 1 || page > PageCount())
        throw std::out_of_range("page " + std::to_string(page) + " is not a page of the score (1-" +
                                std::to_string(PageCount()) + ")");
    const bool firstEmpty = score_.PrintSection && score_.PrintSection->FirstEmpty;
    if (firstEmpty && page == 1)
        return false;
    PaintPageTexts(canvas, score_,
                   {firstEmpty ? page - 1 : page, score_.LM, score_.RM, dpi_ / PageUnitsPerInch});
    return true;
}

void TScorePages::PaintPrintedPage(TWOX_Canvas &canvas, int page)
{
    if (PaintPrintedTexts(canvas, page))
        PaintPage(canvas, page);
    else
        PaintPageObjects(canvas, page);
}

void TScorePages::PaintPrintedPageBand(TWOX_Canvas &canvas, int page, int32_t top, int32_t bottom)
{
    if (PaintPrintedTexts(canvas, page))
        PaintPageBand(canvas, page, top, bottom);
    else
        PaintPageObjects(canvas, page, &top, &bottom);
}

void TScorePages::PaintLine(TWOX_Canvas &canvas, int page, int line)
{
    LayOutThroughPage(page);
    if (page < 1 || page > PageCount())
        throw std::out_of_range("page " + std::to_string(page) + " is not a page of the score (1-" +
                                std::to_string(PageCount()) + ")");
    const TPage &p = pages_[size_t(page - 1)];
    (void)LineOf(page, line);   // throws for a line the page does not have
    TLine &entry = lines_[size_t(p.FirstLine + line)];
    engine_->LayOutLine(*entry.Line, Pixels(entry.Left), Pixels(p.Tops[size_t(line)]), PageWidthPixels());
    engine_->PaintLaidOutLine(canvas, *entry.Line, line == 0, true, true);
}

void TScorePages::PaintPageBand(TWOX_Canvas &canvas, int page, int32_t top, int32_t bottom)
{
    LayOutThroughPage(page);
    if (page < 1 || page > PageCount())
        throw std::out_of_range("page " + std::to_string(page) + " is not a page of the score (1-" +
                                std::to_string(PageCount()) + ")");
    const TPage &p = pages_[size_t(page - 1)];
    const TScoreBase::TPaintBand band{top, bottom, InkMargin()};
    for (size_t i = 0; i < p.Tops.size(); ++i) {
        const TLineBox box = LineBox(page, int(i));
        if (Pixels(box.Bottom) + band.Margin < top || Pixels(box.Top) - band.Margin > bottom)
            continue;
        TLine &entry = lines_[size_t(p.FirstLine) + i];
        engine_->LayOutLine(*entry.Line, Pixels(entry.Left), Pixels(p.Tops[i]), PageWidthPixels());
        engine_->PaintLaidOutLine(canvas, *entry.Line, i == 0, true, true, &band);
    }
    PaintPageObjects(canvas, page, &top, &bottom);
}

std::vector<TPaintedItem> TScorePages::ItemsAt(int page, int32_t x, int32_t y)
{
    LayOutThroughPage(page);
    if (page < 1 || page > PageCount())
        throw std::out_of_range("page " + std::to_string(page) + " is not a page of the score (1-" +
                                std::to_string(PageCount()) + ")");
    const TPage &p = pages_[size_t(page - 1)];
    // Texts, slurs and signs reach beyond a line's staves: a margin of half an inch.
    const int32_t margin = dpi_ / 2;
    TRecording_Canvas canvas(dpi_);
    // Nothing is painted for the observer: its selection stays as it is.
    struct TObserverBack {
        TScoreBase &Engine;
        TScoreObserver *Observer;
        ~TObserverBack() { Engine.SetObserver(Observer); }
    } back{*engine_, observer_};
    engine_->SetObserver(nullptr);
    for (size_t i = 0; i < p.Tops.size(); ++i) {
        const TLineBox box = LineBox(page, int(i));
        if (y < Pixels(box.Top) - margin || y > Pixels(box.Bottom) + margin)
            continue;
        TLine &entry = lines_[size_t(p.FirstLine) + i];
        engine_->LayOutLine(*entry.Line, Pixels(entry.Left), Pixels(p.Tops[i]), PageWidthPixels());
        engine_->PaintLaidOutLine(canvas, *entry.Line, i == 0, true, true);
    }
    PaintPageObjects(canvas, page, &y, &y);
    return canvas.ItemsAt(x, y);
}

void TScorePages::SetObserver(TScoreObserver *observer)
{
    observer_ = observer;
    engine_->SetObserver(observer);
}

void TScorePages::ForgetDrawings()
{
    for (TLine &line : lines_)
        LineStateOf(*line.Line).HasDrawing = false;
    for (TLine &line : stale_)
        LineStateOf(*line.Line).HasDrawing = false;
}

int64_t TScorePages::LinesLaidOut() const
{
    return engine_->Counts.LaidOut;
}

int64_t TScorePages::LinesPainted() const
{
    return engine_->Counts.Painted;
}

int64_t TScorePages::SlurNotesScanned() const
{
    return engine_->LineStarts.NotesScanned();
}
