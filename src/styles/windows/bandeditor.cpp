// The band sheet control: the band score laid out by the score engine in
// its chord sheet mode, one page at a time, kept as a picture; the bar
// selection, the chord box and the play cursor drawn over it.
#include "styles/windows/bandeditor.h"

#include "controls/dialogs/messagedlg.h"
#include "document/song.h"
#include "editing/bandbars.h"
#include "editing/bandsheet.h"
#include "editing/songedit.h"
#include "editing/undocaptions.h"
#include "engine/rendercontext.h"
#include "engine/scorepages.h"
#include "engine/scoresetup.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/tickresolution.h"
#include "foundation/translate.h"
#include "layout/barranges.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/chords.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "platform/canvas/zoomedcanvas.h"
#include "song/document/banddata.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int SheetDpi = 600;            // layout units per inch
constexpr int SheetFrame = 15;           // control pixels around the page
constexpr uint32_t SelectionGreen = 0x008000;
// The red byte is the lowest one here, the order WinFromColor's results share on the same canvas
// calls.
constexpr uint32_t CursorRed = 0x0000FF;
// One bit for each of the five instrument items in the chord box's menu, bit 0 for the first.
constexpr uint16_t AllInstruments = 31;
constexpr int SlotsPerBar = 4;

// Popup of the chord box.
enum : int32_t {
    tidCopy = 12700,
    tidPaste = 12701,
    tidDelete = 12702,
    tidFirstInstrument = 12703,   // five: instruments 1 to 5
    tidNotAChord = 13723,
};

QString Text(int32_t id)
{
    return ToQString(TranslateE(id));
}

// The least gap (score units) between a staff's notes and the chord names
// over it or over the next line.
constexpr int32_t SheetInkGap = 10;

// A bar of the shown page in layout units.
struct TSheetBar {
    int32_t Index = 0;                   // band bar, from 0
    int Line = 0;                        // on the page, from 0
    int32_t Left = 0, Right = 0;         // the bar's extent
    int32_t LineTop = 0, StaffTop = 0, Bottom = 0;
    int32_t ChordLift = 0;               // chord names raised over high notes
    int32_t StartTick = 0, Length = 0;
};

// The band bar (from 1) the band structure plays at the song tick: that of
// the last item at or before it; before the first item the first's (1 for a
// structure of one item).
int32_t BandBarOfTick(const TBandStructCollection &structure, int32_t tick)
{
    if (structure.Count() == 0)
        return 1;
    if (structure.Item(0).Tick > tick)
        return structure.Count() >= 2 ? structure.Item(0).BandBarNr : 1;
    // The walk relies on items in ascending tick order, since it stops before the first one past
    // the tick. With items at 0, 1920 and 3840, tick 2000 ends at index 1.
    int index = 0;
    while (index + 1 < structure.Count() && structure.Item(index + 1).Tick <= tick)
        ++index;
    return structure.Item(index).BandBarNr;
}

}  // namespace

// Holds the sheet's state and does its work; the widget's methods mostly forward here. LayOut
// fills Pages, MeasurePage turns the shown page into Bars, and hit tests, the chord box, selection
// frames and play cursor all read Bars. MakePicture paints the page into Picture when PaintOn asks
// for it.
struct TBandEditor::TImpl {
    TImpl(TBandEditor &self, TBandEditorOwner &owner) : Self(self), Owner(owner) {}

    TBandEditor &Self;
    TBandEditorOwner &Owner;
    const TTapeSong *Song = nullptr;
    // Its callback holds a pointer to this object, so it is dropped before the object goes and
    // before another song is attached.
    TSongChangeSubscription Subscription;
    int Transposition = 0;

    QImage MeasureImage;
    std::unique_ptr<TBitmap_Canvas> Measure;
    std::shared_ptr<TRenderContext> Context;
    std::unique_ptr<TScorePages> Pages;
    int Page = 1;                        // 1-based
    double Zoom = 0.1;                   // control pixels per layout unit
    double Top = 0;                      // layout units scrolled off at the top
    std::vector<TSheetBar> Bars;         // of the shown page

    QImage Picture;                      // the shown page at Zoom
    // While false, the next MakePicture paints the whole page; while true, at most the stale band
    // is painted again.
    bool PictureValid = false;
    // A band of the shown page (layout units) the picture shows out of date.
    int32_t StaleTop = 0, StaleBottom = -1;
    // Tiled behind the page; a null image means plain white.
    QImage Paper;

    // Box and Menu are children of the widget, which deletes them; they outlive this object for a
    // moment during destruction.
    QLineEdit *Box = nullptr;
    QMenu *Menu = nullptr;
    std::vector<QAction *> InstrumentItems;
    QAction *PasteItem = nullptr;
    // The band score tick the box stands at, or -1 while no box is open.
    int32_t EditTick = -1;
    // HideBox saves the tick here, so that a Commit arriving after the box was hidden still finds
    // its beat.
    int32_t LastEditTick = -1;
    // The instruments the next Commit writes with the chord. The menu toggles its bits without
    // touching the song.
    uint16_t EditMask = AllInstruments;
    std::string Message;
    bool Quiet = false;                  // the box hides without committing
    bool Following = false;              // a scroll the play cursor asked for

    std::vector<int32_t> Selection;      // band bar indexes, ascending
    int32_t Anchor = -1;                 // the bar the arrows move from
    // Set to 3 by a left press on a bar's staff, so that the release that follows opens no chord
    // box.
    int DragState = 0;
    // Counted on the band score's bars, not on the song's; Follow converts between the two.
    std::optional<int32_t> CursorTick;

    bool ShowH = true;
    bool FontCoding = false;

    // ---- Geometry ----
    double PageUnitsWidth() const { return Song && Song->BandScore ? Song->BandScore->PWith : 4960; }
    // Without a band score the page counts as 4960 by 7016 units, which at 600 units per inch is
    // A4, so zoom and scroll range can be worked out before a song arrives.
    double PageUnitsHeight() const { return Song && Song->BandScore ? Song->BandScore->PHeight : 7016; }
    // Top is in layout units and must be scaled first: at zoom 0.1 with 1000 units scrolled off,
    // the page starts at y = 15 - 100 = -85.
    QPointF Origin() const { return QPointF(SheetFrame, SheetFrame - Top * Zoom); }
    QPointF ToUnits(QPointF view) const { return (view - Origin()) / Zoom; }
    QPoint ToView(double x, double y) const
    {
        // At zoom 0.1 and scroll top 1000, the point (2000, 3000) lands at (15 + 200, -85 + 300),
        // which is (215, 215).
        const QPointF p = Origin() + QPointF(x, y) * Zoom;
        return QPoint(int(std::lround(p.x())), int(std::lround(p.y())));
    }
    QRect ViewRect(double left, double top, double right, double bottom) const
    {
        const QPoint a = ToView(left, top), b = ToView(right, bottom);
        // A QRect built from two corners includes the second one, so one pixel comes off to make
        // the width exactly b.x - a.x.
        return QRect(a, b - QPoint(1, 1));
    }

    // ---- The song and its band score ----
    void Attach(const TTapeSong *song)
    {
        // The old song's subscription and pages go before Song is replaced, so nothing laid out
        // for the old song is read together with the new one.
        Subscription = {};
        Pages.reset();
        Song = song;
        Bars.clear();
        Selection.clear();
        Anchor = -1;
        CursorTick.reset();
        HideBox();
        // A null song stops here, with no pages, no bars and no subscription; PaintOn then fills
        // just the background.
        if (!Song)
            return;
        EnsureBandScore(*Song);
        // Subscribed after the band score stands, so that HearChange does not answer to its first
        // building with a layout of its own.
        Subscription = Song->Changes.Subscribe([this](const TSongChange &change) { HearChange(change); });
        Context = MakeRenderContext(*Song, SettingsFile.get());
        // Read once per song; Commit parses typed chord names by it.
        ShowH = Context->Settings.ChordShowH;
        FontCoding = false;
        Page = 1;
        Top = 0;
        LayOut();
    }

    // What the sheet shows of each band bar, to find the bars a change
    // touched.
    std::vector<std::string> Shown;

    // Each bar becomes two bytes of marks and then its chord names, one per line; the line breaks
    // keep a chord in slot 1 distinct from the same chord in slot 2. The instrument flags are left
    // out, so a change of them alone counts as no change to the sheet.
    std::vector<std::string> BandBarsShown() const
    {
        std::vector<std::string> bars;
        if (!Song || !Song->BandSong)
            return bars;
        bars.reserve(size_t(Song->BandSong->BarCount()));
        for (int i = 0; i < Song->BandSong->BarCount(); ++i) {
            const TBandBar &bar = *Song->BandSong->Bar(i);
            std::string text{char(bar.StartMarks), char(bar.EndMarks)};
            for (const TChordData &slot : bar.Chords)
                text += slot.ChordText + '\n';
            bars.push_back(std::move(text));
        }
        return bars;
    }

    void HearChange(const TSongChange &change)
    {
        // The sheet shows the band song on the song's bars.
        if (!Song || !change.Has(saBand | saGlobalMaps))
            return;
        // The band score is built anew by every band record; other edits may
        // change the bars it stands on: a changed time map places its bars
        // and chords anew.
        if (!Song->BandScore || !Song->BandSong)
            EnsureBandScore(*Song);
        else if (change.Has(saGlobalMaps))
            RebuildBandScore(*Song);
        // Taken before any layout, to tell at the end whether the sheet gained pages.
        const int before = Pages ? Pages->PageCount() : 0;
        std::vector<std::string> shown = BandBarsShown();
        // A band edit that keeps the bars lays out only the lines of the
        // bars it changed.
        if (Pages && change.Only(saBand) && shown.size() == Shown.size()) {
            // Finds the span from the first to the last differing bar. Changes in bars 2 and 5
            // give the span 2 to 5, with the unchanged 3 and 4 inside it.
            int32_t first = -1, last = -1;
            for (size_t i = 0; i < shown.size(); ++i)
                if (shown[i] != Shown[i]) {
                    first = first < 0 ? int32_t(i) : first;
                    last = int32_t(i);
                }
            Shown = std::move(shown);
            if (first >= 0) {
                // MeasurePage rebuilds Bars, marks the picture invalid and empties the stale band,
                // so everything needed to rescue the picture is copied out first.
                const std::vector<TSheetBar> placed = Bars;
                const bool pictured = PictureValid;
                // A band an earlier edit left to paint is painted with this one's.
                const int32_t staleTop = StaleTop, staleBottom = StaleBottom;
                const int page = Page, pages = Pages->PageCount();
                // Relayout counts bars from 1, the span found above from 0.
                Pages->Relayout(first + 1, last + 1);
                Page = std::clamp(Page, 1, std::max(1, Pages->PageCount()));
                MeasurePage();
                // The old picture can be kept only if it was valid, still shows the same page
                // number and the page count held; otherwise MeasurePage has left it marked for a
                // full repaint.
                if (pictured && Page == page && Pages->PageCount() == pages) {
                    StaleTop = staleTop;
                    StaleBottom = staleBottom;
                    KeepPictureBut(placed, first, last);
                }
                PlaceBox();
                Self.update();
            }
        } else {
            // A changed number of bars, or a change beyond the band record, can move anything, so
            // all pages are laid out again.
            LayOut();
        }
        // Page buttons are refreshed here just for growth from an existing layout; a first layout
        // or a loss of pages does not call the owner.
        if (Pages && Pages->PageCount() > before && before > 0)
            Owner.UpdatePageButtons();
    }

    // Lays out up to three times, because the distances depend on ink that is known only after a
    // layout: first to find how high the notes reach, then with the chords raised, and once more
    // if the lines must move apart.
    void LayOut()
    {
        Pages.reset();
        Bars.clear();
        PictureValid = false;
        if (!Song || !Song->BandScore)
            return;
        const TScoreData &score = *Song->BandScore;
        // Every band bar, the staff at its stored distances first.
        TBandSheetView view;
        view.Transpose = Transposition;
        ShowBandSheet(*Song, view);
        const TPrintTrackObject *track = score.PrintSection->PrintTrackList->Count() > 0
                                             ? score.PrintSection->PrintTrackList->Track(0)
                                             : nullptr;
        TScorePages::TShowAs showAs;
        showAs.ViewMode = vmBandSheet;
        const auto layOutPages = [&] {
            Pages = std::make_unique<TScorePages>(*Song, score, SheetDpi, *Measure, Context,
                                                  TScorePages::TFill::Whole, showAs);
        };
        // The chord names rise above the highest notes the staff shows.
        const TTrackHeader *shown = track ? Song->Track(track->TrackNr) : nullptr;
        if (shown && shown->Parts->Count() > 0) {
            layOutPages();
            // The lower edge of the chord names, half their height below yChord. With yChord 60
            // and CHigh 40 the edge lies at 40; notes reaching 45 need 45 + 10 - 40 = 15 more.
            const int32_t chordBottom = track->yChord - score.PrintSection->CHigh / 2;
            const int32_t rise = NotesAbove() + SheetInkGap - chordBottom;
            if (rise > 0) {
                view.ChordRise = rise;
                ShowBandSheet(*Song, view);
            }
        }
        // Added after the first pass, so that pass measures the notes without these texts; the
        // layouts from here on include them.
        showAs.ChordTexts = score.GlobalTexts.get();
        layOutPages();
        // Every line moves down as far as the deepest notes need: their
        // ledger lines and stems stay clear of the chord names of the line
        // below.
        if (const int32_t grow = LineGrowthForInk(); track && grow > 0) {
            // The view still carries the chord rise found above, so the last layout keeps both
            // corrections.
            view.LineGrowth = grow;
            ShowBandSheet(*Song, view);
            layOutPages();
        }
        // Brought up to date with the finished layout, since HearChange compares the next edit
        // against it.
        Shown = BandBarsShown();
        // Pages that shrank show the last page.
        Page = std::clamp(Page, 1, std::max(1, Pages->PageCount()));
        // Must come after the page number is clamped, and before PlaceBox, which looks its beat up
        // in Bars.
        MeasurePage();
        PlaceBox();
        Self.update();
    }

    // How far the notes reach over the top staff line as the lines painted
    // them (score units), the highest of every line.
    int32_t NotesAbove() const
    {
        // NoteSize is the number of layout units in one score unit. Ink of 90 layout units at a
        // note size of 4 becomes 22.5 and is rounded up to 23, so that rounding does not eat into
        // the gap.
        const double note = Pages->NoteSize();
        int32_t above = 0;
        for (int p = 1; p <= Pages->PageCount(); ++p)
            for (int l = 0; l < Pages->LineCount(p); ++l)
                if (const int32_t ink = Pages->Line(p, l).NotesAbove; ink != TPageLineObject::NoInk && note > 0)
                    above = std::max(above, int32_t(std::ceil(ink / note)));
        return above;
    }

    // How much further apart the sheet's lines must stand for the ink each
    // line painted under its staff (notes, stems, ledger lines) to keep its
    // gap to the ink the next line on the page painted over its own (chord
    // names, notes), column by column.
    int32_t LineGrowthForInk() const
    {
        const double note = Pages->NoteSize();
        int32_t grow = 0;
        // A note size of zero or less ends the loop at once, before anything is divided by it.
        for (int p = 1; p <= Pages->PageCount() && note > 0; ++p)
            for (int l = 0; l + 1 < Pages->LineCount(p); ++l) {
                const TPageLineObject &upper = Pages->Line(p, l), &lower = Pages->Line(p, l + 1);
                // The last argument is how far the lower line starts to the right of the upper
                // one, so that the columns compared lie over each other on paper.
                const int64_t overlap = TPageLineObject::FacingInk(
                    upper, lower, int64_t(Pages->LineBox(p, l + 1).Left) - Pages->LineBox(p, l).Left);
                // INT64_MIN stands for no measurement; such a pair of lines asks for no growth.
                if (overlap == INT64_MIN)
                    continue;
                const TPageLineTrackObject &last = *upper.Staff(upper.StaffCount() - 1);
                const TPageLineTrackObject &first = *lower.Staff(0);
                // The overlap is turned into score units, rounded up, and the minimum gap is
                // added.
                const int64_t needed = int64_t(std::ceil(double(overlap) / note)) + SheetInkGap;
                // The present distance from the upper line's last staff to the lower line's first.
                // With a StaffHeight of 120 and yFirst of 50 in both, the room is 120 - 50 + 50 =
                // 120; a need of 135 then asks for a growth of 15.
                const int64_t room = int64_t(last.StaffHeight) - last.yFirst + first.yFirst;
                // With the growth so far as lower bound, the clamp keeps the largest demand of all
                // pairs, one distance for the whole sheet. The upper bound leaves headroom in 32
                // bits for sums made with it later.
                grow = int32_t(std::clamp<int64_t>(needed - room, grow, INT32_MAX / 4));
            }
        return grow;
    }

    // When every bar of the page kept its place, only the lines of the bars
    // first..last are painted again: the band from the line above's bottom to
    // the line below's top.
    void KeepPictureBut(const std::vector<TSheetBar> &placed, int32_t first, int32_t last)
    {
        // Ticks and lengths are not compared, as they do not say where a bar is drawn.
        const auto samePlace = [](const TSheetBar &a, const TSheetBar &b) {
            return a.Index == b.Index && a.Line == b.Line && a.Left == b.Left && a.Right == b.Right &&
                   a.LineTop == b.LineTop && a.StaffTop == b.StaffTop && a.Bottom == b.Bottom &&
                   a.ChordLift == b.ChordLift;
        };
        // If a bar moved, the picture stays invalid, as MeasurePage left it, and the next paint
        // draws the whole page.
        if (placed.size() != Bars.size() || !std::equal(Bars.begin(), Bars.end(), placed.begin(), samePlace))
            return;
        int lineFirst = -1, lineLast = -1;
        for (const TSheetBar &bar : Bars)
            if (bar.Index >= first && bar.Index <= last) {
                lineFirst = lineFirst < 0 ? bar.Line : std::min(lineFirst, bar.Line);
                lineLast = std::max(lineLast, bar.Line);
            }
        PictureValid = true;
        // The picture is still good here. A stale band the caller put back from an earlier edit
        // remains waiting.
        if (lineFirst < 0)
            return;   // the change lies on another page
        int32_t top = 0, bottom = int32_t(PageUnitsHeight());
        for (const TSheetBar &bar : Bars) {
            if (bar.Line == lineFirst - 1)
                top = std::max(top, bar.Bottom);
            if (bar.Line == lineLast + 1)
                bottom = std::min(bottom, bar.LineTop);
        }
        // Where neighbouring line boxes overlap, the limits above could cut into the changed
        // lines, so the band is widened to hold these whole.
        for (const TSheetBar &bar : Bars)
            if (bar.Line >= lineFirst && bar.Line <= lineLast) {
                top = std::min(top, bar.LineTop);
                bottom = std::max(bottom, bar.Bottom);
            }
        // Joined with a band not yet painted, since there is room for just one; the rows between
        // the two are painted as well.
        if (StaleBottom >= StaleTop) {
            top = std::min(top, StaleTop);
            bottom = std::max(bottom, StaleBottom);
        }
        StaleTop = top;
        StaleBottom = bottom;
    }

    // Rebuilds Bars for the page in Page and invalidates the picture. It has to run after each
    // change of Page or of the layout, because the lookups below trust Bars to describe the shown
    // page. With no such page Bars stays empty and the lookups find nothing.
    void MeasurePage()
    {
        Bars.clear();
        PictureValid = false;
        // A bottom above the top means that no band is stale.
        StaleTop = 0;
        StaleBottom = -1;
        if (!Pages || Page > Pages->PageCount())
            return;
        const double note = Pages->NoteSize();
        for (int l = 0; l < Pages->LineCount(Page); ++l) {
            const TPageLineObject &line = Pages->Line(Page, l);
            const TScorePages::TLineBox box = Pages->LineBox(Page, l);
            const TPageLineTrackObject *staff = line.StaffCount() > 0 ? line.Staff(0) : nullptr;
            // The staff's top line: its offset in the line plus yFirst, scaled to layout units and
            // added to the line's top.
            const int32_t staffTop =
                box.Top + (staff ? int32_t(std::lround((staff->yOffset + staff->yFirst) * note)) : 0);
            for (int b = 0; line.Bars && b < line.Bars->Count(); ++b) {
                const TBarInfoObject &bar = *line.Bars->Bar(b);
                TSheetBar entry;
                // Ordinal counts from 1, Index from 0.
                entry.Index = bar.Ordinal - 1;
                entry.Line = l;
                entry.Left = box.Left + int32_t(std::lround(bar.X * note));
                // The sum is rounded rather than the width alone, so a bar that begins where this
                // one ends gets the same edge, without a gap or overlap of a unit.
                entry.Right = box.Left + int32_t(std::lround((bar.X + bar.TotalWidth) * note));
                entry.LineTop = box.Top;
                entry.StaffTop = staffTop;
                if (staff && staff->PrintTrack)
                    entry.ChordLift =
                        int32_t(std::lround(std::max(0, staff->yChord - staff->PrintTrack->yChord) * note));
                entry.Bottom = box.Bottom;
                entry.StartTick = bar.StartTick;
                entry.Length = bar.Length;
                Bars.push_back(entry);
            }
        }
    }

    const TSheetBar *BarOnPage(int32_t index) const
    {
        // The pointer leads into Bars and is good until the next MeasurePage.
        for (const TSheetBar &bar : Bars)
            if (bar.Index == index)
                return &bar;
        return nullptr;
    }

    const TSheetBar *BarAtTick(int32_t tick) const
    {
        // The end belongs to the next bar, so a tick on a bar line finds the bar that starts
        // there. A bar of length 0 still answers to its own start tick.
        for (const TSheetBar &bar : Bars)
            if (tick >= bar.StartTick && tick < bar.StartTick + std::max(1, bar.Length))
                return &bar;
        return nullptr;
    }

    // The x of a tick in its bar on the shown page (layout units).
    std::optional<int32_t> TickX(int32_t tick) const
    {
        if (!Pages)
            return std::nullopt;
        const TSheetBar *sheetBar = BarAtTick(tick);
        if (!sheetBar)
            return std::nullopt;
        // The line number in Bars is valid for this page alone, so Page and Bars must agree.
        const TPageLineObject &line = Pages->Line(Page, sheetBar->Line);
        // Bars keeps only rounded edges, so the bar's layout object is looked up again to place a
        // tick inside it.
        for (int b = 0; line.Bars && b < line.Bars->Count(); ++b) {
            TBarInfoObject &bar = *line.Bars->Bar(b);
            if (bar.Ordinal - 1 == sheetBar->Index)
                return Pages->LineBox(Page, sheetBar->Line).Left +
                       int32_t(std::lround(bar.TickToX(tick, false) * Pages->NoteSize()));
        }
        return std::nullopt;
    }

    // ---- Band bars and slots ----
    const TBandBar *BandBar(int32_t index) const
    {
        // Indexes out of range give null instead of failing; MaskFor relies on this when it asks
        // for the bar before the first.
        if (!Song || !Song->BandSong || index < 0 || index >= Song->BandSong->BarCount())
            return nullptr;
        return Song->BandSong->Bar(index);
    }
    int32_t Quarter() const { return TickerResolution.PPQ; }

    // The band bar (from 0) and slot (1-4) of a band score tick: the quarter
    // it lies in; false past the fourth quarter.
    bool SlotOfTick(int32_t tick, int32_t &index, int &slot) const
    {
        if (!Song || tick < 0)
            return false;
        int32_t bar = 1, start = 0;
        Song->TaktArtList.TickToBar(tick, bar, start);
        // With 480 ticks to the quarter, an offset of 1000 gives 1000 / 480 = 2 and so slot 3. An
        // offset of 1920, the fifth quarter of a 5/4 bar, has no slot.
        const int32_t offset = tick - start;
        if (offset / Quarter() >= SlotsPerBar)
            return false;
        index = bar - 1;
        slot = int(offset / Quarter()) + 1;
        // A tick behind the last band bar also gives false, though index and slot are filled in by
        // then.
        return BandBar(index) != nullptr;
    }

    std::string SlotText(int32_t index, int slot) const
    {
        // The slot must be 1 to 4, as it is not checked here; a missing bar gives an empty text.
        const TBandBar *bar = BandBar(index);
        return bar ? bar->Chords[size_t(slot - 1)].ChordText : std::string();
    }

    // The mask the slot offers: its own with a chord, else that of the
    // nearest chord before it in the bar, else of the bar before's last.
    uint16_t MaskFor(int32_t index, int slot) const
    {
        // If slot 1 has a chord with mask 3 and slots 2 to 4 are empty, slot 3 offers 3. The
        // search goes back one bar at most, then falls back to all instruments.
        const TBandBar *bar = BandBar(index);
        if (!bar)
            return AllInstruments;
        if (!bar->Chords[size_t(slot - 1)].ChordText.empty())
            return bar->Chords[size_t(slot - 1)].Flags;
        for (int s = slot - 1; s >= 1; --s)
            if (!bar->Chords[size_t(s - 1)].ChordText.empty())
                return bar->Chords[size_t(s - 1)].Flags;
        if (const TBandBar *before = BandBar(index - 1))
            for (int s = SlotsPerBar; s >= 1; --s)
                if (!before->Chords[size_t(s - 1)].ChordText.empty())
                    return before->Chords[size_t(s - 1)].Flags;
        return AllInstruments;
    }

    // ---- The chord box ----
    void MakeBox()
    {
        Box = new QLineEdit(&Self);
        // Framed, so that the empty box shows where the chord goes before
        // anything is typed.
        Box->hide();
        // The filter sees Return, Escape and the loss of focus before the line edit does.
        Box->installEventFilter(&Self);
        // Replaces the line edit's standard menu with the one built below.
        Box->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(Box, &QLineEdit::textChanged, &Self, [this] { SizeBox(); });
        QObject::connect(Box, &QLineEdit::customContextMenuRequested, &Self,
                         [this](const QPoint &at) { ShowMenu(Box->mapToGlobal(at)); });
        Menu = new QMenu(&Self);
        QObject::connect(Menu->addAction(Text(tidCopy)), &QAction::triggered, &Self, [this] {
            QApplication::clipboard()->setText(Box->text());
        });
        PasteItem = Menu->addAction(Text(tidPaste));
        QObject::connect(PasteItem, &QAction::triggered, &Self, [this] {
            Box->setText(QApplication::clipboard()->text());
            Box->setCursorPosition(0);
        });
        QObject::connect(Menu->addAction(Text(tidDelete)), &QAction::triggered, &Self, [this] { Box->clear(); });
        Menu->addSeparator();
        for (int i = 0; i < 5; ++i) {
            QAction *item = Menu->addAction(Text(tidFirstInstrument + i));
            item->setCheckable(true);
            // Flips one instrument in the pending mask; the song changes when the box is
            // committed.
            QObject::connect(item, &QAction::triggered, &Self, [this, i] { EditMask ^= uint16_t(1u << i); });
            InstrumentItems.push_back(item);
        }
        QObject::connect(Menu, &QMenu::aboutToShow, &Self, [this] { UpdateMenu(); });
    }

    void UpdateMenu()
    {
        PasteItem->setEnabled(!QApplication::clipboard()->text().isEmpty());
        // The checks are set from EditMask at each opening, so they show the mask of the beat now
        // being edited.
        for (size_t i = 0; i < InstrumentItems.size(); ++i)
            InstrumentItems[i]->setChecked((EditMask >> i) & 1u);
    }

    void ShowMenu(const QPoint &screen)
    {
        UpdateMenu();
        Menu->popup(screen);
    }

    void SizeBox()
    {
        const QFontMetrics metrics(Box->font());
        const int text = metrics.horizontalAdvance(Box->text());
        // Text 60 pixels wide gives a box of 84. Short text is held at 40 by the line below, the
        // same width as an empty box.
        const int width = Box->text().isEmpty() ? 40 : text + 24;
        Box->resize(std::max(40, width), Box->height());
    }

    // The box above the beat of EditTick on the shown page; hidden where the
    // beat is not shown.
    void PlaceBox()
    {
        // isHidden asks whether the box itself was hidden, not whether it is on screen, so the box
        // is placed even while its window is not yet shown.
        if (EditTick < 0 || Box->isHidden())
            return;
        const std::optional<int32_t> x = TickX(EditTick);
        const TSheetBar *bar = BarAtTick(EditTick);
        if (!x || !bar) {
            HideBox();
            return;
        }
        const int height = QFontMetrics(Box->font()).height() + 6;
        const QPoint at = ToView(*x, bar->StaffTop - bar->ChordLift);
        // The offsets shrink with the page: at zoom 0.1 they are 5 pixels to the left and 1 up.
        // The box's height comes off on top, so that its lower edge stands above the staff and any
        // raised chord names.
        Box->move(at.x() - int(std::lround(50 * Zoom)), at.y() - int(std::lround(10 * Zoom)) - height);
        Box->resize(Box->width(), height);
        SizeBox();
    }

    bool OpenAt(int32_t tick)
    {
        int32_t index = 0;
        int slot = 0;
        // The beat needs both a slot in the band song and a place on the shown page; a beat on
        // another page must be turned to first, as MoveTo does.
        if (!SlotOfTick(tick, index, slot) || !BarAtTick(tick)) {
            HideBox();
            return false;
        }
        EditTick = tick;
        EditMask = MaskFor(index, slot);
        Message.clear();
        Box->setText(ToQString(ChordTextNamePart(SlotText(index, slot))));
        // Shown before it is placed, because PlaceBox leaves a hidden box alone. PlaceBox may in
        // turn hide it, which the check after it catches.
        Box->show();
        PlaceBox();
        if (Box->isHidden())
            return false;
        Box->setFocus(Qt::OtherFocusReason);
        Box->selectAll();
        return true;
    }

    void HideBox()
    {
        if (!Box)
            return;
        // Giving the focus away sends the box a FocusOut, which eventFilter would answer with a
        // Commit; Quiet holds that back, so hiding discards what was typed.
        Quiet = true;
        // The focus is moved while the box is still visible, so it goes to the sheet and not to
        // whichever widget Qt would pick when a focused one is hidden.
        if (Box->hasFocus())
            Self.setFocus(Qt::OtherFocusReason);
        Box->hide();
        Quiet = false;
        if (EditTick >= 0)
            LastEditTick = EditTick;
        EditTick = -1;
        QToolTip::hideText();
    }

    // The next beat after EditTick: a half note in quarter meters, a dotted
    // quarter in compound ones, else a quarter, never past the bar's end nor
    // past the fourth slot.
    int32_t NextTick(int32_t tick) const
    {
        uint16_t style = 0;
        int32_t bar = 1, start = 0;
        Song->TaktArtList.TickToBar(tick, bar, start);
        Song->TaktArtList.BarSignature(bar, style, start);
        const int numerator = StyleNumerator(style), denominator = StyleDenominator(style);
        int32_t step = 0, end = 0;
        if (denominator == 4) {
            // With 480 ticks to the quarter, a 4/4 bar steps from 0 to 960 and then to 1920, the
            // next bar's start; a 3/4 bar goes from 960 to its end at 1440.
            step = 2 * Quarter();
            end = start + numerator * Quarter();
        } else {
            const bool compound = numerator == 3 || numerator == 6 || numerator == 9 || numerator == 12;
            // In 6/8 the step is 720 ticks and the bar ends at 6 * 480 * 4 / 8 = 1440, which makes
            // two stops.
            step = compound ? 3 * Quarter() / 2 : Quarter();
            end = start + numerator * Quarter() * 4 / std::max(1, denominator);
        }
        // A beat past the fourth slot is skipped: the step ends at the fourth
        // slot, from there at the bar's end.
        int32_t next = std::min(tick + step, end);
        // In 6/4 with 480 ticks to the quarter, the step from 960 would reach 1920, a fifth
        // quarter, so it stops at 1440, the fourth slot; from 1440 it goes to the bar's end at
        // 2880.
        if (next < end && (next - start) / Quarter() >= SlotsPerBar)
            next = (tick - start) / Quarter() + 1 < SlotsPerBar ? start + (SlotsPerBar - 1) * Quarter() : end;
        return next;
    }

    // Takes the box's text into the song. A text that is no chord keeps the box open, an emptied
    // chord closes it, and a stored or unchanged one moves the box to the next beat. Return, loss
    // of focus and CommitChord all end up here.
    void Commit()
    {
        if (!Song || !Song->BandSong)
            return;
        // If no box was ever open this is still -1, which SlotOfTick refuses.
        if (EditTick < 0)
            EditTick = LastEditTick;
        int32_t index = 0;
        int slot = 0;
        if (!SlotOfTick(EditTick, index, slot)) {
            HideBox();
            return;
        }
        std::string text = FromQString(Box->text().trimmed());
        if (!text.empty()) {
            TChordSymbolRec rec;
            // Parsing works on a copy, so the message can quote the text as typed.
            std::string root = text;
            if (!ParseChordSymbol(rec, root, ShowH)) {
                // A typo keeps the box and what was typed.
                Message = "\"" + text + "\": " + TranslateE(tidNotAChord);
                Box->show();
                Box->setFocus(Qt::OtherFocusReason);
                Box->selectAll();
                QToolTip::showText(Box->mapToGlobal(QPoint(0, Box->height())), ToQString(Message), Box);
                return;
            }
            // The chord is stored in the formatter's spelling, not as typed, so the comparison
            // with the old chord below is made in that spelling too.
            FormatChordSymbol(rec, root, FontCoding, SettingsFile ? TChordFormatOptions::FromSettings(*SettingsFile)
                                                                  : TChordFormatOptions{});
            text = root;
        }
        Message.clear();
        // Kept aside because the edit leads to a new layout, in which PlaceBox can hide the box
        // and reset EditTick.
        const int32_t tick = EditTick;
        // A copy, since the edit may replace the bar's data. SlotOfTick has already made sure that
        // the bar exists.
        const TChordData old = BandBar(index)->Chords[size_t(slot - 1)];
        // Asked before the edit, because added bars would change the answer.
        const bool lastBar = index == Song->BandSong->BarCount() - 1;
        bool grew = false, asked = false;
        {
            // A question asked here takes the focus: the box stays as it is.
            Quiet = true;
            // Clears Quiet on every way out of the block, exceptions included. It is declared
            // before the edit and so destroyed after it, which keeps the box quiet until the edit
            // is finished.
            struct TLoud {
                bool &Quiet;
                ~TLoud() { Quiet = false; }
            } loud{Quiet};
            TSongEdit edit(*Song, ucChangeBandChord);
            TTapeSong &song = edit.Song();
            if (text.empty()) {
                // Emptying a slot that was empty already changes nothing, and the box simply moves
                // on.
                if (!old.ChordText.empty())
                    edit.Take(DoBandChordEdit(song, index, slot, std::string(), old.Flags));
            } else {
                // The same name with the same instruments makes no edit, so pressing Return walks
                // through existing chords without changing the song.
                if (old.ChordText != text || old.Flags != EditMask)
                    edit.Take(DoBandChordEdit(song, index, slot, text, EditMask));
                // The question comes only when a chord was really entered or changed in the last
                // bar, not when passing over it.
                asked = lastBar && !edit.Empty();
                if (asked && Owner.AskAddBars()) {
                    // Bars count from 1 here, so in a song of 16 the insertion takes place at 17.
                    // It joins the chord's edit, and both are committed together.
                    edit.Add(DoBandBarsInsertDelete(song, leInsert, song.BandSong->BarCount() + 1, 4));
                    grew = true;
                }
            }
            edit.Commit();
        }
        if (text.empty() && !old.ChordText.empty()) {
            HideBox();
            return;
        }
        if (asked && !grew) {
            // No: the box stays at its beat.
            EditTick = tick;
            Box->setText(ToQString(text));
            Box->show();
            PlaceBox();
            Box->selectAll();
            return;
        }
        // If bars were added, the next beat may lie in one of them, even on a new page.
        MoveTo(NextTick(tick));
    }

    void MoveTo(int32_t tick)
    {
        // Tries the pages from the first on by making each the shown one, since BarAtTick knows
        // just the page in Bars. If none holds the tick, the page shown before is back at the end.
        // Page is set directly because ShowPage would clear the selection.
        if (!BarAtTick(tick) && Pages) {
            // The next beat on another page: that page is shown.
            for (int p = 1; p <= Pages->PageCount(); ++p) {
                const int keep = Page;
                Page = p;
                MeasurePage();
                if (BarAtTick(tick))
                    break;
                Page = keep;
                MeasurePage();
            }
            Owner.UpdatePageButtons();
            Self.update();
        }
        Box->show();
        if (!OpenAt(tick))
            HideBox();
    }

    // ---- Selection ----
    void Select(int32_t index, bool extend)
    {
        if (extend && !Selection.empty()) {
            // With bars 3 to 5 selected, extending to 1 gives 1 to 5 and extending to 7 gives 3 to
            // 7, while 4 cuts the selection back to 3 and 4. The list stays ascending and without
            // holes.
            const int32_t first = Selection.front(), last = Selection.back();
            if (index < first)
                for (int32_t i = first - 1; i >= index; --i)
                    Selection.insert(Selection.begin(), i);
            else if (index > last)
                for (int32_t i = last + 1; i <= index; ++i)
                    Selection.push_back(i);
            else
                Selection.erase(std::upper_bound(Selection.begin(), Selection.end(), index), Selection.end());
        } else {
            Selection = {index};
        }
        Anchor = index;
        // Marks belong to a single bar, so for several bars the owner is told -1.
        Owner.ShowBarMarks(Selection.size() == 1 ? Selection.front() : -1);
        Self.update();
    }

    void ClearSelection()
    {
        // Anchor stays, so the arrow keys go on from the bar last selected.
        Selection.clear();
        Owner.ShowBarMarks(-1);
        Self.update();
    }

    void Mark(bool second, int32_t code, bool down)
    {
        if (!Song || !Song->BandSong || Selection.empty())
            return;
        // With several bars selected, the mark is set on the first one.
        const int32_t index = Selection.front();
        TSongEdit edit(*Song, down ? ucSetBandBarMark : ucClearBandBarMark);
        edit.Take(second ? DoBandBarFlag2(edit.Song(), down ? bfSet : bfClear, index, code)
                         : DoBandBarFlag(edit.Song(), down ? bfSet : bfClear, index, code));
        edit.Commit();
    }

    // ---- Drawing ----
    void LoadPaper()
    {
        // Starts from a null image, so each early return and a failed load leave the sheet white.
        Paper = QImage();
        if (!SettingsFile || !SettingsFile->GetBoolean(1310, true))
            return;
        // No paper picture ships: none until the user chooses one.
        const std::string name = SettingsFile->GetString(1311, "");
        const QString path = ToQString(ProgramFolder + name);
        if (!name.empty() && QFile::exists(path))
            Paper.load(path);
    }

    // Size is counted in device pixels: 4960 by 7016 units at zoom 0.1 and ratio 2 make 992 by
    // 1404. A valid picture of the same size is reused, with at most its stale band repainted.
    void MakePicture(double ratio)
    {
        const QSize size(int(std::ceil(PageUnitsWidth() * Zoom * ratio)), int(std::ceil(PageUnitsHeight() * Zoom * ratio)));
        if (PictureValid && Picture.size() == size) {
            if (StaleBottom >= StaleTop)
                PaintStaleBand(ratio);
            return;
        }
        // Painting the whole page covers any stale band too.
        StaleTop = 0;
        StaleBottom = -1;
        Picture = QImage(size, QImage::Format_RGB32);
        // Gives the image the sheet's 600 dots per inch, converted to the dots per metre Qt
        // expects.
        const int dotsPerMeter = int(SheetDpi / 0.0254 + 0.5);
        Picture.setDotsPerMeterX(dotsPerMeter);
        Picture.setDotsPerMeterY(dotsPerMeter);
        if (Paper.isNull()) {
            Picture.fill(Qt::white);
        } else {
            TBitmap_Canvas tiles(&Picture);
            tiles.FillPattern(TRect{0, 0, Picture.width(), Picture.height()}, Paper);
        }
        if (Pages && Page <= Pages->PageCount()) {
            QTransform transform;
            transform.scale(Zoom * ratio, Zoom * ratio);
            TZoomedBitmapCanvas canvas(&Picture, transform);
            Pages->PaintPrintedPage(canvas, Page);
        }
        // Set after painting, because the transform already holds the ratio; a painter on an image
        // that has one would scale a second time.
        Picture.setDevicePixelRatio(ratio);
        PictureValid = true;
    }

    // The stale band painted on a strip of its own and copied into the picture.
    void PaintStaleBand(double ratio)
    {
        const double scale = Zoom * ratio;
        // The band is widened to whole pixels and a little beyond, to catch smoothed edges. At a
        // scale of 0.2, units 1003 to 1507 become rows 199 up to 304.
        const int y0 = std::max(0, int(std::floor(StaleTop * scale)) - 1);
        const int y1 = std::min(Picture.height(), int(std::ceil(StaleBottom * scale)) + 2);
        // Cleared once the rows are worked out; an early return then leaves no band waiting.
        StaleTop = 0;
        StaleBottom = -1;
        if (y1 <= y0 || !Pages || Page > Pages->PageCount())
            return;
        QImage strip(Picture.width(), y1 - y0, QImage::Format_RGB32);
        // The strip takes over the picture's resolution, so that the page is painted on it under
        // the same conditions.
        strip.setDotsPerMeterX(Picture.dotsPerMeterX());
        strip.setDotsPerMeterY(Picture.dotsPerMeterY());
        if (Paper.isNull()) {
            strip.fill(Qt::white);
        } else {
            // The paper's tiles as they lie in the picture, from its row y0.
            TZoomedBitmapCanvas tiles(&strip, QTransform::fromTranslate(0, -y0));
            tiles.FillPattern(TRect{0, y0, strip.width(), y0 + strip.height()}, Paper);
        }
        {
            QTransform transform;
            // Qt applies the call made last first: points are scaled to pixels and then moved up
            // by y0 rows, so row y0 of the picture becomes the strip's row 0.
            transform.translate(0, -y0);
            transform.scale(scale, scale);
            TZoomedBitmapCanvas canvas(&strip, transform);
            // The limits go back to layout units with one more pixel on each side, so notes that
            // reach into the strip from just outside are painted too.
            Pages->PaintPrintedPageBand(canvas, Page, int32_t(std::floor((y0 - 1) / scale)),
                                        int32_t(std::ceil((y1 + 1) / scale)));
        }
        // The strip is copied pixel for pixel, so the ratio must be out of the way until the copy
        // is done.
        Picture.setDevicePixelRatio(1);
        {
            TBitmap_Canvas copy(&Picture);
            copy.DrawImage(0, y0, strip);
        }
        Picture.setDevicePixelRatio(ratio);
    }

    void PaintOverlays(TWOX_Canvas &canvas) const
    {
        // Drawn in control pixels over the finished picture and not into it, so a new selection or
        // a moving cursor costs no repaint of the page.
        for (const QRect &frame : Self.SelectionFrames())
            canvas.DrawRectFrame(frame.x(), frame.y(), 2, frame.width(), frame.height(), SelectionGreen);
        if (const std::optional<QRect> cursor = Self.PlayCursor())
            canvas.DrawLine(cursor->x(), cursor->top(), cursor->x(), cursor->bottom() + 1, CursorRed);
    }

    void Follow(int32_t songTick)
    {
        if (!Song || !Pages || Pages->PageCount() == 0)
            return;
        int32_t songBar = 1, songBarStart = 0;
        Song->TaktArtList.TickToBar(songTick, songBar, songBarStart);
        // Without a band structure the band bar is the song bar.
        const int32_t bandBar = Song->BandStruct.Count() > 0 ? BandBarOfTick(Song->BandStruct, songTick) : songBar;
        // Keeps the distance from the song bar's start and moves it to the band bar. If band bar 3
        // starts at 3840 and the song is 300 ticks into its bar, the cursor stands at 4140.
        const int32_t tick = Song->TaktArtList.BarToTick(bandBar) + (songTick - songBarStart);
        // On another page the cursor vanishes and the owner is asked to turn, counting pages from
        // 0; a later call places the cursor once that page is shown.
        if (!BarAtTick(tick)) {
            CursorTick.reset();
            Self.update();
            const int target = PageOfTick(tick);
            if (target > 0)
                Owner.TurnPageToward(target - 1);
            return;
        }
        CursorTick = tick;
        const std::optional<QRect> cursor = Self.PlayCursor();
        if (cursor) {
            int amount = 0;
            // In a control 500 pixels high, a cursor ending at 560 asks for 80 pixels down; one
            // starting at -30 asks for 50 up. The extra 20 keep it off the edge.
            if (cursor->bottom() > Self.height())
                amount = cursor->bottom() - Self.height() + 20;
            else if (cursor->top() < 0)
                amount = cursor->top() - 20;
            if (amount != 0) {
                // The owner's scrolling comes back through SetScrollTop, which hides the chord box
                // unless this is set; playing on must not close a box in use.
                Following = true;
                Owner.ScrollBy(amount);
                Following = false;
            }
        }
        Self.update();
    }

    int PageOfTick(int32_t tick)
    {
        // Searches all pages without changing the shown one and gives 0 if none has the tick.
        // Pages must exist, which both callers check.
        for (int p = 1; p <= Pages->PageCount(); ++p)
            for (int l = 0; l < Pages->LineCount(p); ++l) {
                const TPageLineObject &line = Pages->Line(p, l);
                for (int b = 0; line.Bars && b < line.Bars->Count(); ++b) {
                    const TBarInfoObject &bar = *line.Bars->Bar(b);
                    if (tick >= bar.StartTick && tick < bar.StartTick + std::max(1, bar.Length))
                        return p;
                }
            }
        return 0;
    }
};

TBandEditor::TBandEditor(QWidget *parent, TBandEditorOwner &owner)
    : QWidget(parent), impl_(new TImpl(*this, owner))
{
    setFocusPolicy(Qt::StrongFocus);
    // PaintOn fills the entire widget itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Nothing shown is painted on this small image; it gives the layout a canvas with the sheet's
    // resolution to measure with.
    impl_->MeasureImage = QImage(8, 8, QImage::Format_RGB32);
    const int dotsPerMeter = int(SheetDpi / 0.0254 + 0.5);
    impl_->MeasureImage.setDotsPerMeterX(dotsPerMeter);
    impl_->MeasureImage.setDotsPerMeterY(dotsPerMeter);
    impl_->Measure = std::make_unique<TBitmap_Canvas>(&impl_->MeasureImage);
    // Comes before the widget can be used, since most methods read Box without a null check.
    impl_->MakeBox();
    impl_->LoadPaper();
}

TBandEditor::~TBandEditor()
{
    impl_->Subscription = {};
    // The box is a child and is deleted by the base class after impl_ is gone, so an event it gets
    // on the way must no longer reach eventFilter.
    if (impl_->Box)
        impl_->Box->removeEventFilter(this);
    delete impl_;
}

void TBandEditor::SetSong(const TTapeSong *song, int transposition)
{
    // Set first, because Attach lays the sheet out with it.
    impl_->Transposition = transposition;
    impl_->Attach(song);
}

const TTapeSong *TBandEditor::Song() const { return impl_->Song; }

void TBandEditor::SetBoundsAndZoom(int left, int top, int width, int height)
{
    impl_->HideBox();
    setGeometry(left, top, width, height);
    // The page fills the width between the two frames: 526 pixels give (526 - 30) / 4960 = 0.1.
    // The lower limit keeps the zoom positive when the widget is narrower than its frames.
    impl_->Zoom = std::max(0.01, double(width - 2 * SheetFrame) / impl_->PageUnitsWidth());
    impl_->PictureValid = false;
    // New bounds lead back to the first page and clear the selection.
    ShowPage(0);
}

void TBandEditor::Rebuild()
{
    if (!impl_->Song)
        return;
    // Builds the band score anew from the song before the layout, where Relayout keeps the score
    // it has.
    RebuildBandScore(*impl_->Song);
    impl_->LayOut();
}

void TBandEditor::Relayout()
{
    impl_->LayOut();
}

void TBandEditor::SetTranspose(int semitones)
{
    impl_->Transposition = semitones;
    impl_->LayOut();
    ShowPage(0);
}

int TBandEditor::PageCount() const { return impl_->Pages ? impl_->Pages->PageCount() : 0; }
int TBandEditor::CurrentPage() const { return impl_->Page; }

void TBandEditor::NextPage()
{
    if (impl_->Page < PageCount())
        ShowPage(impl_->Page);
}

void TBandEditor::PreviousPage()
{
    if (impl_->Page > 1)
        ShowPage(impl_->Page - 2);
}

void TBandEditor::ShowPage(int index)
{
    // Turning the page drops the selection, so a caller that wants to keep it has to put it back
    // afterwards.
    impl_->Selection.clear();
    impl_->Owner.ShowBarMarks(-1);
    impl_->Page = std::clamp(index + 1, 1, std::max(1, PageCount()));
    impl_->MeasurePage();
    impl_->PlaceBox();
    update();
}

double TBandEditor::PageHeightUnits() const { return impl_->PageUnitsHeight(); }
double TBandEditor::Zoom() const { return impl_->Zoom; }

void TBandEditor::SetScrollTop(double top)
{
    impl_->Top = top;
    // A scroll by the user closes the box without storing it; one made for the play cursor moves
    // the box along with the page.
    if (impl_->Following)
        impl_->PlaceBox();
    else
        impl_->HideBox();
    update();
}

double TBandEditor::ScrollTop() const { return impl_->Top; }

void TBandEditor::FollowPosition(int32_t songTick) { impl_->Follow(songTick); }

void TBandEditor::CommitChord() { impl_->Commit(); }
bool TBandEditor::IsEditing() const { return !impl_->Box->isHidden(); }

int32_t TBandEditor::SelectedBandBar() const
{
    return impl_->Selection.empty() ? -1 : impl_->Selection.front();
}

bool TBandEditor::SelectedRange(int32_t &first, int32_t &last) const
{
    if (impl_->Selection.empty())
        return false;
    first = impl_->Selection.front();
    last = impl_->Selection.back();
    return true;
}

// The first argument chooses between a bar's two sets of flags, and the codes count from 0 within
// each set.
void TBandEditor::SetIntro(bool down) { impl_->Mark(false, 0, down); }
void TBandEditor::SetRepeatBegin(bool down) { impl_->Mark(false, 1, down); }
void TBandEditor::SetSectionStart(bool down) { impl_->Mark(false, 2, down); }
void TBandEditor::SetFirstEnding(bool down) { impl_->Mark(false, 3, down); }
void TBandEditor::SetCoda(bool down) { impl_->Mark(false, 4, down); }
void TBandEditor::SetEnd(bool down) { impl_->Mark(true, 0, down); }
void TBandEditor::SetRepeatEnd(bool down) { impl_->Mark(true, 1, down); }
void TBandEditor::SetAlCoda(bool down) { impl_->Mark(true, 2, down); }

QLineEdit *TBandEditor::ChordBox() const { return impl_->Box; }
QMenu *TBandEditor::ChordMenu() const { return impl_->Menu; }
int32_t TBandEditor::EditTick() const { return impl_->EditTick; }
uint16_t TBandEditor::EditMask() const { return impl_->EditMask; }
std::string TBandEditor::Message() const { return impl_->Message; }
bool TBandEditor::OpenChordAt(int32_t tick) { return impl_->OpenAt(tick); }

std::optional<QPoint> TBandEditor::BeatPoint(int32_t barIndex, int slot) const
{
    const TSheetBar *bar = impl_->BarOnPage(barIndex);
    if (!bar)
        return std::nullopt;
    const std::optional<int32_t> x = impl_->TickX(bar->StartTick + (slot - 1) * impl_->Quarter());
    if (!x)
        return std::nullopt;
    // Lies 20 units right of the beat and 40 above the staff, within the reach of at least 200
    // units in which mouseReleaseEvent opens the box.
    return impl_->ToView(*x + 20, bar->StaffTop - 40);
}

std::optional<QPoint> TBandEditor::StaffPoint(int32_t barIndex) const
{
    const TSheetBar *bar = impl_->BarOnPage(barIndex);
    if (!bar)
        return std::nullopt;
    return impl_->ToView((bar->Left + bar->Right) / 2.0, (bar->StaffTop + bar->Bottom) / 2.0);
}

std::vector<QRect> TBandEditor::SelectionFrames() const
{
    std::vector<QRect> frames;
    // A selection can run over several pages; bars that are not on the shown one get no frame.
    for (int32_t index : impl_->Selection)
        if (const TSheetBar *bar = impl_->BarOnPage(index))
            frames.push_back(impl_->ViewRect(bar->Left, bar->StaffTop, bar->Right, bar->Bottom));
    return frames;
}

std::optional<QRect> TBandEditor::PlayCursor() const
{
    if (!impl_->CursorTick)
        return std::nullopt;
    const TSheetBar *bar = impl_->BarAtTick(*impl_->CursorTick);
    const std::optional<int32_t> x = impl_->TickX(*impl_->CursorTick);
    if (!bar || !x)
        return std::nullopt;
    // The cursor covers the whole line box, chord names included, unlike the selection frames,
    // which begin at the staff.
    const QPoint top = impl_->ToView(*x, bar->LineTop), bottom = impl_->ToView(*x, bar->Bottom);
    return QRect(top.x(), top.y(), 1, std::max(1, bottom.y() - top.y()));
}

void TBandEditor::PaintSheet(TRecording_Canvas &canvas)
{
    // Paints the page straight from the layout and unscaled, past Picture, so the recording holds
    // layout units first and control pixels after the second note.
    if (impl_->Pages && impl_->Page <= impl_->Pages->PageCount()) {
        canvas.Note("the page, layout units");
        impl_->Pages->PaintPrintedPage(canvas, impl_->Page);
    }
    canvas.Note("the overlays, control pixels");
    impl_->PaintOverlays(canvas);
}

void TBandEditor::paintEvent(QPaintEvent *)
{
    PaintOn(this, devicePixelRatioF());
}

QImage TBandEditor::Grab(double ratio)
{
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set on the image, PaintOn can go on working in control pixels, just as it
    // does on the widget.
    image.setDevicePixelRatio(ratio);
    PaintOn(&image, ratio);
    return image;
}

void TBandEditor::PaintOn(QPaintDevice *device, double ratio)
{
    TVcl_Canvas canvas(device);
    // The frame around the page follows the palette; the page is paper.
    canvas.SetPen(1, psSolid, WinFromColor(palette().color(QPalette::Window)));
    canvas.SetBrush(bsSolid, WinFromColor(palette().color(QPalette::Window)));
    canvas.FillRect(TRect{0, 0, width(), height()});
    if (!impl_->Song)
        return;
    // Must come before the picture is drawn below, as this is where an outdated picture is
    // renewed.
    impl_->MakePicture(ratio);
    const QPoint at = impl_->ToView(0, 0);
    const int w = int(std::lround(impl_->PageUnitsWidth() * impl_->Zoom));
    const int h = int(std::lround(impl_->PageUnitsHeight() * impl_->Zoom));
    const uint32_t shadow = WinFromColor(palette().color(QPalette::Shadow));
    canvas.SetPen(1, psSolid, shadow);
    canvas.SetBrush(bsSolid, shadow);
    // Painted before the page and shifted by 4 pixels, so only a strip at the right and the bottom
    // remains visible.
    canvas.FillRect(TRect{at.x() + 4, at.y() + 4, at.x() + w + 4, at.y() + h + 4});
    canvas.StretchDraw(TRect{at.x(), at.y(), at.x() + w, at.y() + h}, impl_->Picture);
    canvas.DrawRectFrame(at.x() - 1, at.y() - 1, 1, w + 2, h + 2, WinFromColor(palette().color(QPalette::Mid)));
    impl_->PaintOverlays(canvas);
}

void TBandEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The same zoom as in SetBoundsAndZoom, for resizes that come another way; page and selection
    // stay as they are.
    impl_->Zoom = std::max(0.01, double(width() - 2 * SheetFrame) / impl_->PageUnitsWidth());
    impl_->PictureValid = false;
    impl_->PlaceBox();
}

void TBandEditor::mousePressEvent(QMouseEvent *event)
{
    TImpl &d = *impl_;
    if (event->button() == Qt::RightButton) {
        d.Owner.ShowBandTool(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    d.Owner.BandActivate();
    // Clears the shown marks for now; Select reports them again if the press hits a bar.
    d.Owner.ShowBarMarks(-1);
    const QPointF p = d.ToUnits(event->position());
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Only the staff itself selects a bar. A press above it, where the chords stand, falls through
    // and clears the selection unless Shift is held, and the release then opens the box.
    for (const TSheetBar &bar : d.Bars)
        if (p.x() >= bar.Left && p.x() < bar.Right && p.y() >= bar.StaffTop && p.y() <= bar.Bottom) {
            d.DragState = 3;
            d.Select(bar.Index, shift);
            return;
        }
    if (!shift)
        d.ClearSelection();
}

void TBandEditor::mouseReleaseEvent(QMouseEvent *event)
{
    TImpl &d = *impl_;
    if (event->button() != Qt::LeftButton)
        return;
    // The press selected a bar, so the release ends that action and does not look for a beat.
    if (d.DragState == 3) {
        d.DragState = 0;
        d.HideBox();
        return;
    }
    const QPointF p = d.ToUnits(event->position());
    for (const TSheetBar &bar : d.Bars) {
        // Above the staff, up to the line's top or half a staff over it.
        const int32_t reach = std::max<int32_t>(bar.StaffTop - bar.LineTop, 200);
        if (p.x() < bar.Left || p.x() >= bar.Right || p.y() >= bar.StaffTop || p.y() < bar.StaffTop - reach)
            continue;
        // The quarter under the point; beats past the fourth open no box.
        int32_t tick = bar.StartTick;
        // The last beat that starts no more than 20 units right of the point wins. With beats at
        // 1000, 1400, 1800 and 2200, a click at 1790 finds the third, as 1780 lies left of it.
        for (int32_t q = 0; q * d.Quarter() < bar.Length; ++q) {
            const std::optional<int32_t> x = d.TickX(bar.StartTick + q * d.Quarter());
            if (x && p.x() >= *x - 20)
                tick = bar.StartTick + q * d.Quarter();
        }
        // A box open elsewhere was committed when the click took its focus.
        if (!d.OpenAt(tick))
            d.HideBox();
        return;
    }
    d.HideBox();
}

void TBandEditor::keyPressEvent(QKeyEvent *event)
{
    TImpl &d = *impl_;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const int32_t count = d.Song && d.Song->BandSong ? d.Song->BandSong->BarCount() : 0;
    // The last selected bar leads, so that repeated Shift and arrow presses go on from the moving
    // end of the selection.
    int32_t from = d.Anchor >= 0 ? d.Anchor : (d.Selection.empty() ? -1 : d.Selection.front());
    int32_t step = 0;
    switch (event->key()) {
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Right: step = 1; break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // A line up or down: the bars of the line the selection stands on.
        int32_t perLine = 1;
        if (const TSheetBar *bar = d.BarOnPage(from)) {
            // Counts the bars on the same line, each match adding one. On a line of four, Down
            // leads from bar 5 to bar 9; if the bar is not on the shown page, the step is a single
            // bar.
            perLine = 0;
            for (const TSheetBar &other : d.Bars)
                perLine += other.Line == bar->Line;
        }
        step = event->key() == Qt::Key_Up ? -perLine : perLine;
        break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Opens the chord box on the bar's first beat, turning the page if need be; the tick table
        // counts bars from 1.
        if (from >= 0 && d.Song)
            d.MoveTo(d.Song->TaktArtList.BarToTick(from + 1));
        return;
    default: QWidget::keyPressEvent(event); return;
    }
    if (count == 0)
        return;
    // With no bar to start from, any arrow selects the first bar; otherwise the target stops at
    // the song's first and last bar.
    const int32_t target = from < 0 ? 0 : std::clamp(from + step, 0, count - 1);
    if (!d.BarOnPage(target) && d.Pages) {
        const int page = d.PageOfTick(d.Song->TaktArtList.BarToTick(target + 1));
        if (page > 0) {
            // ShowPage clears the selection, so it is saved and put back for Select to extend it
            // across the page break.
            const std::vector<int32_t> keep = d.Selection;
            ShowPage(page - 1);
            d.Selection = keep;
            d.Owner.UpdatePageButtons();
        }
    }
    d.Select(target, shift);
}

bool TBandEditor::eventFilter(QObject *watched, QEvent *event)
{
    TImpl &d = *impl_;
    if (watched != d.Box)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            d.Commit();
            // Reporting the key as handled keeps it from the line edit and from the sheet, whose
            // own Return handling would open a box again.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            // Escape closes the box without storing its text.
            d.HideBox();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        const auto *focus = static_cast<QFocusEvent *>(event);
        // Leaving the box commits it; its own popup and a question asked
        // while committing do not.
        if (!d.Quiet && !d.Box->isHidden() && focus->reason() != Qt::PopupFocusReason &&
            focus->reason() != Qt::ActiveWindowFocusReason)
            d.Commit();
    }
    return QWidget::eventFilter(watched, event);
}
