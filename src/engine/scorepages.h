#pragma once
// A score arrangement laid out on pages and painted page by page, headless:
// lines filled one after another to the paper's usable width, stacked on
// pages down to the bottom margin, and painted in page order on any surface
// (a PDF document, one picture per page, the recording surface of a test).
//
// Paper and margins are page units (600 per inch); the section's note size
// is page units per score unit, so the engine's zoom at d pixels per inch
// is note size x d / 600.
//
// A line the arrangement keeps a line info for takes it (hidden staves,
// offsets, bar count); the score's first line shows every staff; any other
// line hides the staves without a note on it, unless every staff is empty;
// a score of fewer players than HidingEnsemble (a chamber group, a combo)
// hides only staves that are no player's (a track without notes, the
// voices of a keyboard piece on staves of their own).
// A system taller than the page's room is laid out again with smaller notes
// (in hundredths) until it fits. A line with a page break at its start
// begins a page.
#include "engine/barbuilder.h"
#include "engine/barcache.h"
#include "engine/layoutworkers.h"
#include "engine/linedrawing.h"
#include "layout/layoutstore.h"
#include "platform/canvas/canvas.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class TLineInfoObject;
class TPageLineObject;
class TPrintTrackObject;
class TRenderContext;
class TScoreBase;
class TScoreObserver;
class TScoreData;
class TTapeSong;
class TWOX_Canvas;

class TStrCounterColl;

// How the engine shows a score: the view mode (engine/scoresetup.h) and the
// chord texts it writes (nil: the song's chord list). The chord sheet shows
// a band score with its own chords.
struct TPagesShowAs {
    uint8_t ViewMode = 3;   // vmPageEditor
    TStrCounterColl *ChordTexts = nullptr;
    // The fewest players (the staves joined into one system part counting
    // once) of a score whose lines leave out the staves silent on them:
    // nonets and smaller groups show each player's staff throughout.
    int HidingEnsemble = 10;
};

class TScorePages {
public:
    using TShowAs = TPagesShowAs;

    // How much is laid out when the pages are made: the whole score, or the
    // lines of the first page only (the rest when asked for, see
    // LayOutThroughPage and LayOutMore).
    enum class TFill { Whole, FirstPageFirst };

    // Lays the score of the song out for surfaces of dpi pixels per inch;
    // text is measured on measure (the screen reference surface), which
    // outlives the pages. The song and the score stay referenced. The render
    // context of the score: made for the song's own resolution with the
    // default settings when none is given. Throws std::invalid_argument for a
    // dpi outside 10..2400.
    TScorePages(const TTapeSong &song, const TScoreData &score, int dpi, TWOX_Canvas &measure,
                std::shared_ptr<TRenderContext> context = nullptr, TFill fill = TFill::Whole,
                TShowAs showAs = {});
    ~TScorePages();
    TScorePages(const TScorePages &) = delete;
    TScorePages &operator=(const TScorePages &) = delete;

    // The pages laid out so far: every page once Complete().
    int PageCount() const { return int(pages_.size()); }
    bool Complete() const { return complete_; }
    // Work left for idle time: lines to lay out, a change to check against
    // the note size, or lines replaced by a change still to be freed
    // (LayOutMore does each).
    bool IdleWork() const
    {
        return !complete_ || sizeCheck_.has_value() || !dropped_.empty() || !droppedRecords_.empty();
    }
    // Lays out lines until the page is whole (the next line starts the page
    // after it) or the score ends.
    void LayOutThroughPage(int page);
    // Lays out at most the number of lines more; true when the score is
    // laid out whole. With a time given, the work stops once it has passed
    // it: after the line being filled (one at least), or while lines
    // replaced by a change are freed (the rest go on the next call).
    bool LayOutMore(int lines,
                    std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());

    // After a change to the render context (note spacing or another setting
    // the layout reads): the same pages are laid out anew with it, through
    // the page given now (1-based) and the rest when asked for
    // (LayOutThroughPage, LayOutMore). With the song's resolution as before,
    // the lines filled anew take over the staves' bars of the lines laid out
    // before wherever they come out the same (pages made first page first,
    // for a view, keep what that needs; unless the take-over is off);
    // the lines laid out before are freed once the layout is whole, or at
    // the next change. Laid out whole, the pages are those a new layout with
    // the context makes.
    void SetContext(std::shared_ptr<TRenderContext> context, int throughPage);
    const std::shared_ptr<TRenderContext> &Context() const { return context_; }

    // The paper in pixels at the dpi.
    int32_t PageWidthPixels() const;
    int32_t PageHeightPixels() const;
    double Zoom() const { return zoom_; }
    // Page units per score unit: the section's note size, or less where a
    // system would not fit on the paper at it.
    double NoteSize() const { return noteSize_; }
    // The system lines of a page (1-based), top to bottom.
    int LineCount(int page) const;
    const TPageLineObject &Line(int page, int line) const;
    // The paper rectangle a line's staves take, in page units (left, top,
    // right, bottom).
    struct TLineBox {
        int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    };
    TLineBox LineBox(int page, int line) const;
    // One line per page: "page 1: 1-4 5-8", the score bars of each line.
    std::string Summary() const;

    // After the song changed in score bars first..last (and nowhere else):
    // the lines that hold them are laid out again, from the line that tried
    // to take the first of them, and the lines after them only until a
    // line's break, its start state and what its first bar takes over come
    // out as they were; the pages are stacked again. Laid out whole, the
    // pages would be the same. A change to the bars of a line beyond the
    // lines laid out so far needs nothing. With throughPage (1-based) above
    // 0, only the lines through that page are laid out again now: where more
    // would follow, the lines after it are dropped and laid out when asked
    // for (LayOutThroughPage, LayOutMore), as after TFill::FirstPageFirst.
    // Where the change reaches the lines that made the notes smaller, a whole
    // layout may choose another size: without a page, that is checked now
    // (laid out anew at once where it does); with one, the lines keep their
    // size until LayOutMore checks it first.
    void Relayout(int32_t firstBar, int32_t lastBar, int throughPage = 0);
    // The same after a change to song bars first..last, the range the song
    // document reports for an edit and its undo: every score bar that shows
    // one of them (a repeated range shows a song bar more than once).
    void RelayoutSongBars(int32_t firstSongBar, int32_t lastSongBar);
    // A part a change touched (track number, index in the track's parts) and
    // the song bars it changed in.
    struct TChangedPart {
        int32_t Track = 0;
        int32_t PartIndex = 0;
        int32_t FromSongBar = 0;
        int32_t ToSongBar = 0;
    };
    // The parts the next Relayout's change touched, each with its song bars;
    // the list is complete (parts not in it did not change). Used by the next
    // Relayout only, then forgotten.
    void SetChangedParts(std::vector<TChangedPart> parts);
    // How many lines the last Relayout filled again.
    int LinesRefilled() const { return refilled_; }
    // The threads that build a line's staves together, each staff's bars on
    // one (1: the calling thread alone, the default). A line laid out again
    // after a change is built first with as many bars as it had. The layout
    // is the same with any number.
    void SetLayoutThreads(int threads);
    int LayoutThreads() const;
    // A line that hides its empty staves is built with every staff, then
    // with the staves it shows; a line filled by width builds one bar past
    // its end, the next line's first. Staves' bars built once are taken over
    // where they come out the same (the default: by the second build, and by
    // the next line filled in the same call), or built again. The layout is
    // the same either way.
    void SetStaffBarTakeOver(bool takeOver);
    // How many staves' bars were taken over instead of built again, and
    // how many were built.
    int64_t StaffBarsTakenOver() const;
    int64_t StaffBarsBuilt() const;

    // Paints pages first..last (1-based) in order, each on the surface begin
    // gives for it, then calls end; lays out the lines up to the last page
    // first. Over its lines a page shows the free drawing objects (text and
    // filled boxes, pictures, grips) the arrangement keeps for it. Each line keeps what it takes over from the lines before it, so
    // a page paints alone: only its own lines are laid out and painted.
    // Throws std::out_of_range for pages the score does not have.
    void PaintPages(int first, int last, const std::function<TWOX_Canvas &(int page)> &begin,
                    const std::function<void(int page)> &end);
    // Paints page (1-based) as it is printed: the page's head and foot texts
    // (the titles on the first page, the head of the pages after it, the
    // footer and the page number), then its lines and page objects as
    // PaintPages paints them. An empty first page ("FirstEmpty") shows only
    // its page objects and takes no number: the page after it is page 1.
    // The page editor, printing, PDF and SVG output and songtool all paint
    // their pages here. Throws std::out_of_range for a page the score does
    // not have.
    void PaintPrintedPage(TWOX_Canvas &canvas, int page);
    // The same with only the lines and objects that reach into the band
    // top..bottom, as PaintPageBand paints them; the texts whole.
    void PaintPrintedPageBand(TWOX_Canvas &canvas, int page, int32_t top, int32_t bottom);
    // Paints one line of a page (line 0-based) alone, as PaintPages paints it.
    // Throws std::out_of_range for a line the page does not have.
    void PaintLine(TWOX_Canvas &canvas, int page, int line);
    // Paints the staves of a page's lines whose ink may reach into the band
    // top..bottom (pixels at the dpi from the paper's top), in the order
    // PaintPages paints them: on a surface clipped to the band, what the
    // whole page paints there. Ink reaches at most InkMargin() beyond a
    // staff's area and bar lines.
    void PaintPageBand(TWOX_Canvas &canvas, int page, int32_t top, int32_t bottom);
    int32_t InkMargin() const { return dpi_ / 2; }
    // The layout items drawn at a pixel of a page (pixels at the dpi from the
    // paper's top left), last drawn first: the editors' hit test. Only the
    // lines of the page whose boxes hold the pixel's height are painted again,
    // on a recording surface. Throws std::out_of_range for a page the score
    // does not have.
    std::vector<TPaintedItem> ItemsAt(int page, int32_t x, int32_t y);
    // The editor observing what is painted (nil: none).
    void SetObserver(TScoreObserver *observer);

    // The drawings of every line are made anew when the line is next painted
    // (after a change to how notes are shown, a selection or a colour).
    void ForgetDrawings();
    // How many lines were filled with bars, laid out (their drawings made)
    // and painted.
    int64_t LinesFilled() const { return filled_; }
    int64_t LinesLaidOut() const;
    int64_t LinesPainted() const;
    // How many of the song's notes the line starts went through for open slurs.
    int64_t SlurNotesScanned() const;
    // How many line records were made new, not taken over from lines dropped.
    int64_t LineRecordsMade() const { return recordsMade_; }

private:
    // The head and foot texts of a page; false for an empty first page.
    bool PaintPrintedTexts(TWOX_Canvas &canvas, int page);
    // A line of the score with what it was filled from.
    struct TLine {
        std::unique_ptr<TPageLineObject> Line;
        const TLineInfoObject *Info = nullptr;        // nullptr: every staff shown
        std::unique_ptr<TLineInfoObject> OwnInfo;     // the info of a line that hides empty staves
        int32_t FirstBar = 0, BarCount = 0;
        int32_t Left = 0;                             // page units from the paper's left edge
        int32_t Height = 0;                           // page units
        // Of the height, the room under the last staff that its ink leaves
        // free: a page's last line may stand in it (page units).
        int32_t FreeBelow = 0;
        bool PageBreak = false;                       // a page break stands at its start
        // What the bar builder recorded of the line's staves' bars, for
        // building the line again after a change (nil: none; every line
        // keeps one while staves' bars are taken over).
        std::unique_ptr<TBarBuilder::TLineRecord> Record;
        // A line that hides staves: its first build with every staff, and
        // what the bar builder recorded of it (nil: none).
        std::unique_ptr<TPageLineObject> Hidden;
        std::unique_ptr<TBarBuilder::TLineRecord> HiddenRecord;
    };
    struct TPage {
        int FirstLine = 0;                            // into lines_
        std::vector<int32_t> Tops;                    // page units from the paper's top edge
    };
    void PrepareEngine();
    // The print section's name indents from the names the lines show.
    void SetNameIndents();
    // Starts the layout over (at the note size of the attempt).
    void Restart();
    // Fills the next line; false when the score has no more bars. A line
    // taller than the page's room starts the layout over with smaller notes,
    // until the last attempt.
    bool FillNext();
    // Fills a line from the bar as the line with the number after the line
    // previous (nil: the first); the bar builder's carry is the line's first
    // bar's.
    // expectedBars: the bars the line is likely to take (0: not known).
    // keepRecord: the line keeps what the bar builder recorded of its
    // staves' bars (a line laid out again after a change, for the next
    // one). With a line before the change starting at the bar given and the
    // parts the change touched, the line takes over that line's bars the
    // change does not reach; the line given goes after this.
    TLine FillLineAt(int32_t bar, int lineNumber, const TPageLineObject *previous, int32_t expectedBars = 0,
                     bool keepRecord = false, TLine *replaced = nullptr,
                     const std::vector<TBarBuilder::TPartChange> *changes = nullptr,
                     const TLineStart *knownStart = nullptr);
    // Whether the two carries of the bar builder give the line's first bar
    // the same notes and ties.
    bool SameCarryInto(const TPageLineObject &line, const TCarriedVoices &a, const TCarriedVoices &b) const;
    // The same for the print tracks of a line's staves, by position, with
    // the song bar its first bar shows and the tick it starts at.
    bool SameCarryInto(std::span<const TPrintTrackObject *const> staves, int32_t songBar, int32_t startTick,
                       const TCarriedVoices &a, const TCarriedVoices &b) const;
    // Whether a line laid out before a change starts as it did when it
    // follows the line previous, with the bar builder's carry as it is.
    bool StartsAsBefore(TPageLineObject &line, TPageLineObject &previous) const;
    // Stacks the line on the pages.
    void Place(int index);
    void Paginate();
    // Takes the stale lines over once the filling reaches the first of them
    // past the changed bars with the start it had.
    void TakeOverStale();
    // False when the time given passed before every line was freed.
    bool FreeDropped(std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());
    // The records of the lines dropped (from the one at from on) and the
    // records dropped become spares (SpareRecord), as many as are kept.
    void SpareDroppedRecords(size_t from = 0);
    void KeepSpare(std::unique_ptr<TBarBuilder::TLineRecord> &record);
    // A record for a line to keep: one a line no longer keeps, with the
    // room of its lists, or a new one.
    std::unique_ptr<TBarBuilder::TLineRecord> SpareRecord();
    // The bar builder's own record for a line to keep, a spare in its place.
    std::unique_ptr<TBarBuilder::TLineRecord> TakeBuilderRecord();
    // The line's records, and its first build kept with them, go in idle time.
    void ShedRecords(TLine &line);
    // Brings the part indexes up to the song after a change to score bars
    // first..last: the changed parts' over their own bars where they are
    // known (returning their tracks), else every part's over the ticks of
    // the bars (returning none).
    std::optional<std::vector<int32_t>> UpdatePartIndexes(int32_t firstBar, int32_t lastBar);
    // The lines laid out before a change of the render context stop
    // lending their bars and are freed in idle time.
    void DropBarCache();
    // The bar after the last line that made the notes smaller (0: none did).
    int32_t SizeDecidedThrough() const;
    // Whether the lines that made the notes smaller, filled again at the
    // sizes they were tried at, make way for the same sizes: a whole layout
    // then chooses the size the pages have. The steps take the lines' bars.
    // After a change to bars firstBar..lastBar the lines tried before it
    // stand, and a line after it that starts as it did before ends the check.
    // Lines filled again take over the bars the changes do not reach from
    // the lines the last check filled.
    bool SameSizeSteps(int32_t firstBar, int32_t lastBar, const std::vector<TBarBuilder::TPartChange> &changes);
    // A change to score bars first..last that names no parts: every part
    // changed in their song bars, and nowhere else.
    std::vector<TBarBuilder::TPartChange> EveryPartIn(int32_t firstBar, int32_t lastBar) const;
    // Checks the changes waiting for it against the sizes: where a whole
    // layout may choose another size, the layout starts over from the
    // section's note size, laid out again as far as it was (through the page
    // the change gave, where it gave one). False then.
    bool CheckSizes();
    // The lines the last check filled are freed in idle time.
    void DropSizeLines();
    std::unique_ptr<TPageLineObject> NewLine(int32_t bar, const TLineInfoObject *info) const;
    // The line info that leaves out the line's staves without notes or words
    // (none where every staff stays or none would). everyPlayer keeps every
    // player's staff, as the score's first line shows them.
    std::unique_ptr<TLineInfoObject> HideEmptyStaves(const TPageLineObject &line, bool everyPlayer = false) const;
    // Per print track: whether its staff is a player's (see HideEmptyStaves).
    std::vector<bool> PlayerStaves() const;
    int32_t LineHeight(const TPageLineObject &line) const;
    int32_t FreeRoomBelow(const TPageLineObject &line) const;   // page units
    // How much further down than at top a line must stand under the line
    // above (at aboveTop) for the ink of the first's top staff to keep
    // InkGap clear of the ink under the other's last staff (page units).
    int32_t InkClearance(const TLine &above, int32_t aboveTop, const TLine &line, int32_t top) const;
    // How far the ink under the line above (at aboveTop) reaches over the
    // ink on top of the line at top, and how far apart their facing staves'
    // top lines stand (page units); nothing where the ink is not known or
    // does not face.
    struct TFacing {
        int64_t Overlap, Distance;
    };
    std::optional<TFacing> Facing(const TLine &above, int32_t aboveTop, const TLine &line, int32_t top) const;
    // How far up from top a line may move under the line above (at aboveTop)
    // while the ink of the two keeps the system distance clear (page units,
    // 0 where their ink is not known or does not face).
    int32_t RoomToClose(const TLine &above, int32_t aboveTop, const TLine &line, int32_t top) const;
    // Moves the current page's lines up, each gap by its share of the room
    // its ink leaves, for a line at top that reaches `over` below the page's
    // foot to fit; false (nothing moved) where the room is short of it.
    bool CloseGaps(const TLine &line, int32_t top, int32_t over);
    // Page units from the paper's top edge: where a page's first line may
    // start (below the first or the next pages' head) and where the lines end.
    int32_t PageTop(bool firstHead) const;
    int32_t PageBottom() const;
    int32_t PageRoom(bool firstHead) const;                  // page units
    // Where the last page of a whole score should start so that a last page
    // holding one short line shares the lines of the page before; -1 as placed.
    int BalancedLastPageStart() const;
    const TLine &LineOf(int page, int line) const;
    void PaintPage(TWOX_Canvas &canvas, int page);
    // The free drawing objects the arrangement keeps for the page, drawn over
    // its lines in their order; with a band, only those that may reach into it.
    void PaintPageObjects(TWOX_Canvas &canvas, int page, const int32_t *bandTop = nullptr,
                          const int32_t *bandBottom = nullptr);
    int32_t Pixels(int32_t pageUnits) const;

    const TTapeSong &song_;
    const TScoreData &score_;
    int dpi_;
    TWOX_Canvas &measure_;
    std::shared_ptr<TRenderContext> context_;
    // The bar notes, note items and bar structures of the layout; outlives them.
    std::unique_ptr<TLayoutStore> store_ = std::make_unique<TLayoutStore>();
    // The stores of the layout threads, kept as long as the pages.
    std::vector<std::unique_ptr<TLayoutStore>> workerStores_;
    std::unique_ptr<TLayoutWorkers> workers_;
    double noteSize_ = 1.0;   // page units per score unit
    double sectionNoteSize_ = 1.0;   // where a layout starts
    double zoom_ = 1.0;       // pixels per score unit
    int attempt_ = 1;
    // Each time the notes were made smaller: the size tried, the size it
    // made way for and the bars of the first line too tall at it.
    struct TSizeStep {
        double NoteSize = 1.0, Smaller = 1.0;
        int32_t FirstBar = 0, BarCount = 0;
        // The lines tried at NoteSize before that line: where each started.
        std::vector<TLineStart> Lines;
    };
    std::vector<TSizeStep> sizeSteps_;
    // The lines the last check of the steps filled, at sizeLinesSize_, with
    // their records: the next check takes over their bars.
    std::vector<TLine> sizeLines_;
    double sizeLinesSize_ = 0;
    // The changes since the last check of the steps: their bars, their parts
    // and the page they were laid out again through.
    struct TSizeCheck {
        int32_t FirstBar = 0, LastBar = 0;
        std::vector<TBarBuilder::TPartChange> Changes;
        int ThroughPage = 0;
    };
    std::optional<TSizeCheck> sizeCheck_;
    std::unique_ptr<TScoreBase> engine_;
    TScoreObserver *observer_ = nullptr;
    TShowAs showAs_;
    std::vector<TLine> lines_;
    std::vector<TPage> pages_;
    // The lines after a relayout cut short at a page, as laid out before the
    // change (their line numbers then), and what the filling had reached
    // after the last of them: the bar builder's carry and whether the score
    // was whole.
    std::vector<TLine> stale_;
    std::vector<int> staleNumbers_;
    int32_t staleUntil_ = 0;   // the last changed bar
    std::vector<TChangedPart> changedParts_;
    bool changedPartsKnown_ = false;
    bool staleComplete_ = false;
    TCarriedVoices staleCarried_;
    // Lines a change replaced, freed in idle time rather than in the step.
    std::vector<TLine> dropped_;
    std::vector<std::unique_ptr<TBarBuilder::TLineRecord>> droppedRecords_;
    // Records of lines dropped, kept with the room of their lists for the
    // lines filled next (at most as many as the lines keep).
    std::vector<std::unique_ptr<TBarBuilder::TLineRecord>> spareRecords_;
    int64_t recordsMade_ = 0;
    // The lines laid out before a change of the render context, lending
    // their staves' bars to the lines filled anew (see SetContext).
    std::vector<TLine> cachedLines_;
    std::unique_ptr<TBarCache> barCache_;
    // The contexts the bars taken over were built with: their note values
    // stay referenced by the bars.
    std::vector<std::shared_ptr<TRenderContext>> lentContexts_;
    // The filling: the next line's first bar, the stacking of the last page.
    int32_t nextBar_ = 1;
    bool complete_ = false;
    int32_t y_ = 0, bottom_ = 0;
    bool newPage_ = true;
    // The line that starts the last page of a whole score, balanced with the
    // page before; -1 none.
    int balanceFrom_ = -1;
    int refilled_ = 0;
    // A layout started over after a change in these bars: the lines that
    // hold them keep what the bar builder recorded (none: through < from).
    int32_t recordFrom_ = 0, recordThrough_ = -1;
    // Every line keeps what the bar builder recorded of it, for a change of
    // context (pages made for a view, filled first page first); else only
    // the lines of the last change do.
    bool keepRecords_ = false;
    int64_t filled_ = 0;
    bool takeOverBars_ = true;
    // Set while the first line is filled again without its silent staves.
    bool firstLineHides_ = false;
    // PlayerStaves of the score as laid out from the start (made when first asked).
    mutable std::vector<bool> playerStaves_;
};
