/*
 * Lays out one line of a song's score in a window and draws it with a ruler, margin lines and
 * overlays. A song is bound first; its score is then copied, and the line engine fills the copy's
 * bars into the window's width from the first shown bar on. The resulting staves are kept as rows
 * in layout units, which hit tests, cursors and painting turn into pixels through the zoom and the
 * offset of the first shown staff. Song changes, zooming, bar scrolling and a new width fill the
 * line again, while staff scrolling just moves the offset. The filled line is painted into a
 * cached picture, and the overlays are drawn over it at each paint.
 */
#include "scoreeditor/line/lineeditor.h"

#include "document/song.h"
#include "editing/noteoperations.h"
#include "editing/partoperations.h"
#include "editing/songedit.h"
#include "engine/painting.h"
#include "engine/rendercontext.h"
#include "engine/scorebase.h"
#include "engine/scoreline.h"
#include "foundation/globals.h"
#include "layout/barranges.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "render/keytables.h"
#include "scoreeditor/scoreeditorhost.h"
#include "sequencer/editorbase.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/attributes.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "song/events/midimsg.h"
#include "song/maps/timesigmap.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// The colours keep red in the low byte and blue in the third, so 0x0000FF is red and 0xFF0000 is
// blue.
constexpr uint32_t LinePaperColour = 0xF7FCFF;
constexpr uint32_t LineSilver = 0xC0C0C0;
constexpr uint32_t LineGrey = 0x808080;
constexpr uint32_t LineCursorRed = 0x0000FF;
constexpr uint32_t LineCursorGreen = 0x008000;
constexpr uint32_t LinePreviewBlue = 0xFF0000;
// Bars of a song without parts.
constexpr int32_t EmptySongBars = 120;
// The screen the line is measured and drawn for.
constexpr int LineScreenDpi = 96;

// Rounds towards zero, so 7.9 gives 7 and -7.9 gives -7. Positions above the ruler are negative
// and therefore round downwards on the screen, not up.
int32_t LineTrunc(double v)
{
    return int32_t(std::trunc(v));
}

// The bars the working score shows: up to the song's last tick.
int32_t LineSongBars(const TTapeSong &song)
{
    // One track with a part is enough to measure the song by its events; a song without any takes
    // the default length.
    bool parts = false;
    for (int t = 1; t <= TTapeSong::TrackCount && !parts; ++t)
        if (const TTrackHeader *track = song.Track(t); track && track->Parts && track->Parts->Count() > 0)
            parts = true;
    if (!parts)
        return EmptySongBars;
    // One tick is taken off so that a song ending exactly on a barline does not count the bar that
    // starts there. The result is at least 1, even for a last tick of 0.
    return std::max(1, song.TaktArtList.BarAtTick(std::max(0, song.LastTick() - 1)));
}

// A line-editor distance the staff takes from its page distance: scaled as
// a new staff takes it, or the page distance itself.
bool TakenFromPage(int32_t lineEditor, int32_t page, double factor)
{
    // A page distance of 50 with factor 1.4 accepts 50 and 70 as taken from the page; 71 counts as
    // the line editor's own.
    return lineEditor == page || double(lineEditor) == std::nearbyint(page * factor);
}

// The distance between two staves is the line editor's own when the upper
// staff's height or the lower one's space above was set apart from the page.
bool OwnLineDistance(const TPrintTrackObject &upper, const TPrintTrackObject &lower)
{
    return !TakenFromPage(upper.LEyNext, upper.yNext, 1.4) || !TakenFromPage(lower.LEyFirst, lower.yFirst, 1.4);
}

}  // namespace

// The shown line as the editor base's geometry: one page of one line, in
// view pixels.
class TLineEditorGeometry : public TEditorGeometry {
public:
    // Holds a reference to the editor and reads its line, rows and zoom at each call, so a
    // refilled line needs no new geometry object.
    explicit TLineEditorGeometry(TLineEditor &editor) : e_(editor) {}
    int PageCount() const override { return e_.line_ && e_.line_->BarCount() > 0 ? 1 : 0; }
    int LineCount(int page) const override { return page == 1 ? PageCount() : 0; }
    const TPageLineObject &Line(int, int) const override { return *e_.line_->Line(); }
    // The box runs from the top of the first staff to the foot of the last one, whose height
    // includes the second staff where its type has one. Without rows it has no height. The top
    // lies above the ruler once staves are scrolled away.
    TScorePages::TLineBox LineBox(int, int) const override
    {
        TScorePages::TLineBox box;
        box.Left = e_.ViewX(0);
        box.Top = TLineEditor::RulerHeight - e_.viewOffsetY_;
        box.Right = e_.width();
        box.Bottom = box.Top;
        if (!e_.rows_.empty()) {
            const TLineStaffRow &last = e_.rows_.back();
            box.Bottom = e_.RowTopPixels(e_.StaffCount() - 1) +
                         LineTrunc((last.First + last.Next + (StaffHasSecondStaff(last.StaffType) ? last.Second : 0)) * e_.Zoom());
        }
        return box;
    }
    double NoteSize() const override { return e_.Zoom(); }
    double PaintZoom() const override { return e_.Zoom(); }
    // Takes the same origin, width and zoom as the window's own painting, so recorded items lie at
    // the view's pixel positions.
    void RecordPage(int page, TRecording_Canvas &canvas) override
    {
        if (page == 1 && PageCount() > 0)
            e_.line_->Paint(canvas, 1, TLineEditor::RulerHeight - e_.viewOffsetY_, e_.width(), e_.Zoom());
    }

private:
    TLineEditor &e_;
};

// Without settings the index is 1. A stored value is clamped because it selects a zoom step and
// may lie outside the present range.
int TLineEditor::StoredZoomIndex()
{
    const int32_t stored = SettingsFile ? SettingsFile->GetInteger(ZoomSetting, 1) : 1;
    return std::clamp<int32_t>(stored, 0, HighestZoomIndex);
}

// A missing line host is replaced by the editor's own empty one, so the calls to the host need no
// null test. The measuring image has to exist before the canvas that is made on it.
TLineEditor::TLineEditor(QWidget *parent, TScoreEditorHost &host, TLineEditorHost *lineHost)
    : TScoreEditorBase(parent, host), lineHost_(lineHost ? lineHost : &noHost_),
      wheel_(std::make_unique<TWheelSteps>())
{
    setObjectName("K_LineEditor");
    // Qt does not erase the background before painting, so the picture must cover the whole
    // widget; PaintPicture fills it with paper first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FScale = 1.0;
    zoomIndex_ = StoredZoomIndex();
    measureImage_ = QImage(8, 8, QImage::Format_RGB32);
    // Converts dots per inch to dots per metre: 96 / 0.0254 + 0.5 gives 3780 once cut to an
    // integer. EnsurePicture sets the same resolution, so text is drawn as large as it was
    // measured.
    const int dotsPerMeter = int(LineScreenDpi / 0.0254 + 0.5);
    measureImage_.setDotsPerMeterX(dotsPerMeter);
    measureImage_.setDotsPerMeterY(dotsPerMeter);
    measure_ = std::make_unique<TBitmap_Canvas>(&measureImage_);
    lineGeometry_ = std::make_unique<TLineEditorGeometry>(*this);
    holdTimer_.setSingleShot(true);
    holdTimer_.setInterval(300);
    // The press held on an object: the cursor of the drag it would start.
    connect(&holdTimer_, &QTimer::timeout, this, [this] {
        // The timer may run out after the button went up, so the button's present state is asked
        // as well.
        if (pressed_ && (QGuiApplication::mouseButtons() & Qt::LeftButton))
            setCursor(Qt::SizeAllCursor);
    });
    BindInput(*this);
    resize(120, 100);
}

TLineEditor::~TLineEditor()
{
    // The line goes first, while the score copy and the measuring canvas that Bind handed to it
    // still exist.
    line_.reset();
}

// ---- Binding ----

void TLineEditor::SetSong(const TTapeSong *song, int arrangement, int firstStaff)
{
    // Everything tied to the old song is let go before the pointer changes, and the old
    // subscription ends before a new one begins. The subscription is made even when no score can
    // be shown, so a later change of the song can still bring the line up through HearChange. A
    // null song leaves an empty view.
    active_ = false;
    // Nothing of a song shown before stays: the working-score flag included.
    workingScore_ = false;
    ReleaseLineData();
    song_ = song;
    heard_.Reset();
    if (song)
        heard_ = song->Changes.Subscribe([this](const TSongChange &change) { HearChange(change); });
    arrangement_ = arrangement;
    // Tells the host that no line is shown; Rebuild reports the real bars once the line is filled.
    lineHost_->LineShown(-1, -1);
    if (!song || !TakeCopy()) {
        InvalidatePicture();
        return;
    }
    active_ = true;
    firstStaff_ = std::max(0, firstStaff);
    currentStaff_ = 0;
    firstBar_ = 1;
    startTick_ = 0;
    Rebuild();
}

// Finds the score to show, copies it and binds the engine and the editor base to the copy. Returns
// false when there is no score with a track list; the caller must then keep active_ false, which
// stops Rebuild from using the line.
bool TLineEditor::TakeCopy()
{
    TScoreData *source = nullptr;
    const int count = song_->ArrangeList.Count();
    // An entry of the list that is not a score gives null, which ends in a false result below.
    auto scoreOf = [&](int index) -> TScoreData * {
        const TRegisterObject &entry = *song_->ArrangeList.Entry(index);
        return entry.RegTyp == rkScore ? entry.Score.get() : nullptr;
    };
    if (arrangement_ == -1) {
        // The working score; a song that has none shows its first arrangement over the whole song.
        workingScore_ = true;
        source = song_->WorkScore ? song_->WorkScore.get() : count > 0 ? scoreOf(0) : nullptr;
    } else {
        // An index outside the list falls back to the first arrangement, and arrangement_ is
        // changed with it, so later calls use the entry that is really shown.
        if (arrangement_ < 0 || arrangement_ >= count)
            arrangement_ = 0;
        source = count > 0 ? scoreOf(arrangement_) : nullptr;
    }
    if (!source || !source->PrintSection || !source->PrintSection->PrintTrackList)
        return false;
    // The offsets and bar ranges set below belong to this view alone, so they are written to a
    // copy and the song's score keeps its own.
    copy_ = TScoreData::CreateCopy(*source);
    // The line editor's own staff offsets.
    copy_->PrintSection->ApplyTrackOffsets(false);
    if (!copy_->FieldList)
        copy_->FieldList = std::make_unique<TFieldCollection>();
    // The working score is given one range over the whole song, whatever ranges it holds. An
    // arrangement keeps its own ranges unless they contain no bars.
    if (workingScore_ || copy_->FieldList->TotalBars() <= 0)
        copy_->FieldList->SetSingleRange(0, LineSongBars(*song_));
    copy_->FieldList->Renumber();
    if (!context_ || context_->Ticks().PPQ != song_->ppQTickerRes)
        context_ = MakeRenderContext(*song_, SettingsFile.get());
    if (!line_)
        line_ = std::make_unique<TScoreLine>(context_, vmLineEditor);
    line_->Bind(song_, copy_.get(), workingScore_ ? 0 : arrangement_, *measure_);
    // The base's operations work on the editor's own copy and line.
    BindShown(song_, copy_.get(), context_, lineGeometry_.get());
    // The note tool's length and grid in the song's own ticks.
    if (const auto values = NoteToolValues(FNoteTool, context_->Ticks())) {
        FNoteLength = values->Length;
        FGrid = values->Grid;
    }
    const TPrintSectionData &section = *copy_->PrintSection;
    // A song without key entries is measured with key 0.
    TScoreBase &e = line_->Engine();
    // The line start: the clef, the first key and room for a time signature.
    e.LineStartWidth = KeySignatureWidth(song_->TuneList.Count() > 0 ? song_->TuneList.GetFirstKey() : 0) +
                       context_->Layout.Values.BarStartSpace + context_->Layout.Values.ClefSpace +
                       context_->Layout.Values.TimeSignatureSpace;
    (void)section;
    return true;
}

// Gestures, the text field and the selection end first, while the line and copy they work on still
// exist. The base and the line are then unbound before the copy is freed. The context, the line
// object and the measuring canvas stay for the next song. An x of -1 means that a cursor is not
// drawn.
void TLineEditor::ReleaseLineData()
{
    AbandonGesture();
    HideInplaceEdit();
    ForgetSelection();
    BindShown(nullptr, nullptr, nullptr, nullptr);
    FHit = {};
    if (line_)
        line_->Bind(nullptr, nullptr, 0, *measure_);
    copy_.reset();
    rows_.clear();
    playX_ = -1;
    previewX_ = -1;
}

// ---- Rebuilding ----

void TLineEditor::Rebuild()
{
    // Fills the line and brings everything derived from it up to date. The order matters: rows
    // follow the fill, the offset follows the rows, the ink is measured at that offset, and notes
    // are marked last, when the staves stand at their final places.
    if (!active_ || !line_)
        return;
    // What was marked was laid out in the line filled before: its notes are
    // marked again where the new line draws them.
    std::vector<TLineNoteMark> kept = keptMarks_.empty() ? MarkedNotes() : std::move(keptMarks_);
    // RefreshLine leaves its marks in keptMarks_ because they have to be collected before the old
    // copy is freed. Otherwise the marks are read from the line that is still there. Notes waiting
    // to be marked join either set.
    kept.insert(kept.end(), pendingMarks_.begin(), pendingMarks_.end());
    keptMarks_.clear();
    pendingMarks_.clear();
    ForgetSelection();
    painted_.reset();
    const int32_t scoreBars = line_->ScoreBarCount();
    // The upper limit is raised to 1 for a score without bars, since a clamp needs its limits in
    // order.
    firstBar_ = std::clamp<int32_t>(firstBar_, 1, std::max(1, scoreBars));
    const double zoom = Zoom();
    // A line no wider than 100 pixels takes no bars.
    const int32_t units = width() > 100 ? int32_t(std::nearbyint((width() - 1) / zoom)) : 0;
    line_->Fill(firstBar_, 0, units, zoom, 0);
    ++filled_;
    const int32_t songBar = copy_->FieldList->ScoreBarToSongBar(firstBar_);
    if (line_->BarCount() > 0) {
        startTick_ = line_->StartTick();
        endTick_ = line_->EndTick();
        // The bar after the last one shown: a line from bar 5 with four bars ends at 9.
        endBar_ = firstBar_ + line_->BarCount();
    } else {
        // Provisional, until a layout gives the line its bars.
        startTick_ = song_->TaktArtList.BarToTick(std::max(1, songBar));
        endTick_ = song_->TaktArtList.BarToTick(std::max(1, songBar) + 5) - 1;
        endBar_ = firstBar_ + 1;
    }
    UpdateRows();
    // The new line can have fewer staves than before, so both staff indices are brought back into
    // range before rows_ is read with them.
    firstStaff_ = std::clamp(firstStaff_, 0, std::max(0, StaffCount() - 1));
    currentStaff_ = std::clamp(currentStaff_, 0, std::max(0, StaffCount() - 1));
    UpdateTopOffset();
    KeepInkApart();
    // The host receives the highest row index, not the count; it is -1 without staves.
    lineHost_->RowsChanged(StaffCount() - 1, firstStaff_);
    FHit = {};
    previewX_ = -1;
    InvalidatePicture();
    // The play cursor stands where the line now shows its tick.
    playX_ = playTick_ >= 0 ? TickToViewX(playTick_) : -1;
    // The last shown bar is translated and then raised by one. Translating endBar_ itself would
    // give the start of the next range when the score skips song bars there.
    lineHost_->LineShown(copy_->FieldList->ScoreBarToSongBar(firstBar_),
                         copy_->FieldList->ScoreBarToSongBar(endBar_ - 1) + 1);
    MarkNotesAgain(kept);
}

// Takes the score from the song again and keeps the view at its bar and staff; Rebuild brings
// these into range if the score became shorter. Needed when something other than the notes of
// shown tracks changed, because the copy does not follow the song by itself.
void TLineEditor::RefreshLine()
{
    if (!song_)
        return;
    const int32_t first = firstBar_;
    const int staff = firstStaff_;
    const int current = currentStaff_;
    // The marks point into the line about to be taken; its notes are marked again.
    keptMarks_ = MarkedNotes();
    ForgetSelection();
    copy_.reset();
    active_ = TakeCopy();
    firstBar_ = first;
    firstStaff_ = staff;
    currentStaff_ = current;
    Rebuild();
    // Rebuild returns at once when no score could be taken, so the blank view is asked for here.
    if (!active_)
        InvalidatePicture();
}

// Picks the least work a change allows: hand over to another arrangement, ignore it, refill the
// line from the present copy, or copy the score again.
void TLineEditor::HearChange(const TSongChange &change)
{
    // An undo or redo that brings another arrangement to view: the form
    // binds the editor to it, laid out anew.
    if (const int32_t shown = change.ShownArrangement(); shown >= 0 && !workingScore_ && song_ &&
                                                         shown != arrangement_ && song_->GetScoreData(shown)) {
        lineHost_->ShowArrangement(shown);
        return;
    }
    // The line shows no page objects, band and style data or the song's own events.
    if (!change.Has(saEverything & ~(saScorePages | saBand | saStyleSections | saSongEvents)))
        return;
    // Notes of a track without a staff may give the arrangement a new one.
    const auto onLine = [this](const TChangedPartBars &part) {
        return std::any_of(rows_.begin(), rows_.end(), [&](const TLineStaffRow &row) { return row.Track == part.Track; });
    };
    // The present copy still serves when notes alone changed and each changed part belongs to a
    // track with a staff here. The line is told of the parts before it is filled again.
    if (active_ && change.NotesOnly() && std::all_of(change.Parts.begin(), change.Parts.end(), onLine)) {
        line_->NotesChanged(change.Parts);
        Rebuild();
    } else {
        RefreshLine();
    }
}

// Copies the staves' places and distances out of the filled line, in layout units. It has to run
// after each fill or new arrangement of the staves, because the rows are what hit tests and
// painting read. A staff without a print track gets type 0.
void TLineEditor::UpdateRows()
{
    rows_.clear();
    const TPageLineObject *line = line_ ? line_->Line() : nullptr;
    if (!line)
        return;
    for (int s = 0; s < line->StaffCount(); ++s) {
        const TPageLineTrackObject &staff = *line->Staff(s);
        TLineStaffRow row;
        row.Track = staff.TrackNr;
        row.StaffType = staff.PrintTrack ? staff.PrintTrack->KeyType : 0;
        row.Position = staff.yOffset;
        row.First = staff.yFirst;
        row.Next = staff.yNext;
        row.Second = staff.ySec;
        row.Text = staff.yText;
        row.Chord = staff.yChord;
        rows_.push_back(row);
    }
}

// Moves staves apart where their painted contents would collide. The line is painted once on a
// recording canvas, the ink of neighbouring staves is compared column by column, and the distances
// found are handed to ArrangeStaves. Distances that were set apart from the page are left as they
// are.
void TLineEditor::KeepInkApart()
{
    TPageLineObject *line = line_ ? line_->Line() : nullptr;
    const int count = line ? line->StaffCount() : 0;
    if (count == 0 || line_->BarCount() == 0)
        return;
    // Staves whose every distance is their own never move: nothing to measure.
    const auto free = [&](int m) {
        // A pair counts as free when both staves have print tracks and neither distance was set by
        // hand; a missing print track leaves the pair where it is.
        const TPrintTrackObject *upper = line->Staff(m)->PrintTrack, *lower = line->Staff(m + 1)->PrintTrack;
        return upper && lower && !OwnLineDistance(*upper, *lower);
    };
    // The first staff's space above grows too unless it was dragged.
    const TPrintTrackObject *first = line->Staff(0)->PrintTrack;
    const bool freeAbove = first && TakenFromPage(first->LEyFirst, first->yFirst, 1.4);
    bool anyFree = freeAbove;
    for (int m = 0; m + 1 < count && !anyFree; ++m)
        anyFree = free(m);
    if (!anyFree)
        return;
    const double zoom = Zoom();
    const int32_t top = RulerHeight - viewOffsetY_;
    if (!ink_)
        ink_ = std::make_unique<TRecording_Canvas>(LineScreenDpi, rkBoxes);
    ink_->Clear();
    // Measured where the view paints the line: the view paints this layout
    // when no staff moves.
    line_->Paint(*ink_, 1, top, width(), zoom);
    // A column is at least one pixel wide, whatever the zoom.
    const int32_t column = std::max(1, int32_t(std::ceil(TPageLineObject::InkColumn * zoom)));
    std::vector<int32_t> topLine(static_cast<size_t>(count));
    for (int m = 0; m < count; ++m) {
        const TPageLineTrackObject &staff = *line->Staff(m);
        // The pixel of the staff's top line: offset 200 and space above 60 at zoom 0.5 lie 130
        // pixels below the line's top. The sum is widened to 64 bits before it is scaled.
        topLine[size_t(m)] = top + LineTrunc((int64_t(staff.yOffset) + staff.yFirst) * zoom);
    }
    const TStaffInk ink(ink_->Operations(), topLine, column, inkColumns_);
    ink_->Clear();
    bool grows = false;
    TPageLineTrackObject &top0 = *line->Staff(0);
    top0.PaintedAbove = 0;
    if (freeAbove) {
        // Above the first staff nothing stands but the ruler.
        int32_t highest = TPageLineObject::NoInk;
        // Finds the smallest top over all columns. Columns without ink are passed over so that
        // their marker value does not take part in the comparison.
        for (const int32_t t : ink.Top(0))
            if (t != TPageLineObject::NoInk)
                highest = highest == TPageLineObject::NoInk ? t : std::min(highest, t);
        if (highest != TPageLineObject::NoInk && highest < 0) {
            // Tops are measured from the staff's top line, so ink above it is negative. A highest
            // point of -45 at zoom 1.5 needs 30 units plus the gap, and the staves are rearranged
            // when that exceeds the present space above.
            top0.PaintedAbove = int32_t(std::ceil(-double(highest) / zoom)) + TPageLineObject::InkGap;
            grows = top0.PaintedAbove > top0.yFirst;
        }
    }
    for (int m = 0; m + 1 < count; ++m) {
        TPageLineTrackObject &upper = *line->Staff(m);
        const TPageLineTrackObject &lower = *line->Staff(m + 1);
        // Cleared first, so a pair that is skipped below keeps no distance from an earlier
        // measurement.
        upper.PaintedDistance = 0;
        if (!free(m))
            continue;
        const int32_t needed = ink.NeededDistance(m, zoom);
        if (needed < 0)
            continue;
        upper.PaintedDistance = needed;
        // The right side is the present distance between the two top lines. With a height of 150
        // and spaces above of 40 and 50 it is 160, so a needed 175 moves the staves and a needed
        // 155 does not.
        grows = grows || needed > int64_t(upper.StaffHeight) - upper.yFirst + lower.yFirst;
    }
    if (!grows)
        return;
    // The staves arranged by the painted distances alone: no staff keeps an
    // extent of its own.
    for (int m = 0; m < count; ++m) {
        TPageLineTrackObject &staff = *line->Staff(m);
        staff.InkKnown = true;
        staff.InkAbove = staff.InkBelow = 0;
    }
    // The staves have new places now, so the rows and the offset taken from the old ones are read
    // again.
    line_->ArrangeStaves(0);
    UpdateRows();
    UpdateTopOffset();
}

// The offset puts the first shown staff directly under the ruler: position 300 at zoom 1.5 gives
// 450 pixels. RowTopPixels truncates the same product, so that staff's top is exactly RulerHeight.
void TLineEditor::UpdateTopOffset()
{
    viewOffsetY_ = firstStaff_ < StaffCount() ? LineTrunc(rows_[size_t(firstStaff_)].Position * Zoom()) : 0;
}

// Gives -1 for a row that does not exist. Staves scrolled above the ruler can have negative tops
// too, so a caller should test the index and not the sign.
int32_t TLineEditor::RowTopPixels(int row) const
{
    if (row < 0 || row >= StaffCount())
        return -1;
    return RulerHeight + LineTrunc(rows_[size_t(row)].Position * Zoom()) - viewOffsetY_;
}

bool TLineEditor::RebuildBarRange(int32_t, int32_t)
{
    // The line is short: it is filled anew whole for any range.
    RefreshLine();
    return false;
}

// Switching off sets smm_None whatever mode is passed. The margin lines appear in the global
// margin mode alone.
void TLineEditor::SetMarginMode(TSubMarginMode mode, bool on)
{
    FScreenWorkMode = on ? swm_MarginMode : swm_NoWorkMode;
    if (!on)
        mode = smm_None;
    FScreenMarginMode = mode;
    UnmarkAll(false);
    showMarginLines_ = mode == smm_GlobalMargin;
    InvalidatePicture();
}

void TLineEditor::SelectTool(int noteTool, bool keep)
{
    TScoreEditorBase::SelectTool(noteTool, keep);
    // Without a context there is no tick resolution to work out the length and grid; TakeCopy does
    // it once a song is bound.
    if (!context_)
        return;
    // A tool without note values leaves the last length and grid in force.
    if (const auto values = NoteToolValues(noteTool, context_->Ticks())) {
        FNoteLength = values->Length;
        FGrid = values->Grid;
    }
}

// ---- View ----

void TLineEditor::ZoomIn()
{
    // At the highest step nothing happens: no setting is written and the host is not told.
    // Otherwise the new index is stored under the key that StoredZoomIndex reads when an editor is
    // created.
    if (zoomIndex_ >= HighestZoomIndex)
        return;
    ++zoomIndex_;
    if (SettingsFile)
        SettingsFile->SetInteger(ZoomSetting, zoomIndex_);
    lineHost_->ZoomChanged(zoomIndex_);
    Rebuild();
}

void TLineEditor::ZoomOut()
{
    if (zoomIndex_ <= 0)
        return;
    --zoomIndex_;
    if (SettingsFile)
        SettingsFile->SetInteger(ZoomSetting, zoomIndex_);
    lineHost_->ZoomChanged(zoomIndex_);
    Rebuild();
}

void TLineEditor::MouseWheel(int flags, int delta)
{
    // A delta of 0 counts as downward. Without flags the wheel moves by one staff, with bit 1 by
    // one bar, and with exactly 4 by one zoom step.
    const int dir = delta < 1 ? -1 : 1;
    if (flags == 0)
        SetFirstStaff(std::clamp(firstStaff_ + dir, 0, std::max(0, StaffCount() - 1)));
    else if (flags & 1)
        SetFirstBar(std::max(0, firstBar_ - 1 + dir));
    else if (flags == 4)
        dir < 0 ? ZoomOut() : ZoomIn();
}

// The argument counts from 0 while firstBar_ counts from 1, so 0 shows the first bar. Values past
// the end stop at the last bar.
void TLineEditor::SetFirstBar(int32_t bar)
{
    if (!active_)
        return;
    firstBar_ = std::clamp<int32_t>(bar + 1, 1, std::max(1, line_->ScoreBarCount()));
    Rebuild();
}

// Nothing is filled again here: the staves keep their layout and the view offset alone changes.
// Going from offset 0 to 150 moves the marks up by 150 pixels.
void TLineEditor::SetFirstStaff(int row)
{
    firstStaff_ = std::clamp(row, 0, std::max(0, StaffCount() - 1));
    const int32_t before = viewOffsetY_;
    UpdateTopOffset();
    // The marks move with the staves; what was painted is recorded again.
    painted_.reset();
    for (TMarkPlace &mark : marks_)
        mark.Area.translate(0, before - viewOffsetY_);
    InvalidatePicture();
    if (copy_)
        lineHost_->LineShown(copy_->FieldList->ScoreBarToSongBar(firstBar_),
                             copy_->FieldList->ScoreBarToSongBar(endBar_ - 1) + 1);
}

// Zero and negative values mean no grid; the ruler then marks the bar's entries instead of equal
// steps.
void TLineEditor::SetSnapTicks(int32_t ticks)
{
    FGrid = ticks > 0 ? ticks : TBarInfoObject::NoGrid;
    InvalidatePicture();
}

void TLineEditor::ScrollToSongBar(int32_t bar)
{
    if (!copy_)
        return;
    // A song bar for which the score gives no bar of 1 or more shows the line from its first bar.
    const int32_t scoreBar = copy_->FieldList->SongBarToScoreBar(std::max(1, bar));
    SetFirstBar(std::max(1, scoreBar) - 1);
}

// Scrolls when the tick lies off the line, then places the play cursor. The tick is stored before
// any scrolling because Rebuild sets the cursor from it.
void TLineEditor::SetPlayPosition(int32_t tick, bool follow)
{
    if (!active_)
        return;
    playTick_ = tick;
    const auto snappedBar = [&](int32_t t) {
        int32_t bar = 1, snapped = 0;
        song_->TaktArtList.SnapTick(t, false, bar, snapped);
        return std::clamp<int32_t>(bar, 1, std::max(1, LineSongBars(*song_)));
    };
    const int32_t songFirst = copy_->FieldList->ScoreBarToSongBar(firstBar_);
    if (tick < startTick_) {
        // Before the line: the bar that holds the position starts it.
        ScrollToSongBar(std::min(song_->TaktArtList.BarAtTick(tick), snappedBar(tick)));
    } else if (tick > endTick_) {
        // After the line: it starts one bar before the bar that holds it.
        int32_t bar = song_->TaktArtList.BarAtTick(tick);
        // A position in bar 9 starts the line at bar 8. Bars 1 and 2 are used as they are.
        if (bar > 2)
            --bar;
        ScrollToSongBar(bar);
    } else if (follow && tick > endTick_ - context_->Ticks().Quarter) {
        // The last beat of the line: the bar that holds the position starts it.
        ScrollToSongBar(song_->TaktArtList.BarAtTick(tick));
    }
    (void)songFirst;
    // The result is -1 when the tick is not on the line, which hides the cursor. After a scroll
    // Rebuild has usually set the same x, and no further repaint is asked for.
    const int32_t x = TickToViewX(tick);
    if (x != playX_) {
        playX_ = x;
        update();
    }
}

// ---- Staves ----

int32_t TLineEditor::CurrentStaffTrack() const
{
    return currentStaff_ < StaffCount() ? rows_[size_t(currentStaff_)].Track : 1;
}

int32_t TLineEditor::FirstStaffTrack() const
{
    return active_ && firstStaff_ < StaffCount() ? rows_[size_t(firstStaff_)].Track : 1;
}

void TLineEditor::SelectStaff(int index)
{
    if (index < 0 || index >= StaffCount())
        return;
    currentStaff_ = index;
}

// Asks the part of the first printed track that holds the tick for its start. Without a staff, a
// track or a part there the answer is 0.
int32_t TLineEditor::SectionStartTick(int32_t tick) const
{
    if (!copy_ || copy_->PrintSection->PrintTrackList->Count() == 0)
        return 0;
    const TPrintTrackObject &first = *copy_->PrintSection->PrintTrackList->Track(0);
    const TTrackHeader *track = song_->Track(first.TrackNr);
    const TPart *part = nullptr;
    if (track && track->Parts)
        track->Parts->FindPartAtTick(tick, part);
    return part ? part->PartStart : 0;
}

// ---- Coordinates ----

int32_t TLineEditor::LineX(int32_t viewX) const
{
    return LineTrunc((viewX - 1) / Zoom());
}

// The line begins at pixel 1. Both directions truncate, so going there and back can lose a unit:
// at zoom 1.5, 101 becomes pixel 152, and LineX(152) gives 100.
int32_t TLineEditor::ViewX(int32_t lineX) const
{
    return 1 + LineTrunc(lineX * Zoom());
}

// Gives -1 for ticks outside the shown range and for those the line cannot place.
int32_t TLineEditor::TickToViewX(int32_t tick) const
{
    if (!line_ || tick < startTick_ || tick > endTick_)
        return -1;
    const int32_t x = line_->TickToX(tick);
    return x < 0 ? -1 : ViewX(x);
}

// Sets FHit to the staff and bar under the point. It is cleared first, so each failing return
// leaves no hit behind for the bar cursor or KeyAtY.
bool TLineEditor::LocateAt(QPoint view)
{
    FHit = {};
    if (!active_ || !line_ || line_->BarCount() == 0 || view.y() < RulerHeight)
        return false;
    const double zoom = Zoom();
    int staff = -1;
    // Staves above the first shown one are left out. The top pixel belongs to a staff and the
    // bottom one does not; where two staves overlap, the lower one wins because the search goes
    // on.
    for (int s = firstStaff_; s < StaffCount(); ++s) {
        const int32_t top = RowTopPixels(s);
        const int32_t bottom = top + LineTrunc((rows_[size_t(s)].First + rows_[size_t(s)].Next +
                                                (StaffHasSecondStaff(rows_[size_t(s)].StaffType) ? rows_[size_t(s)].Second : 0)) *
                                               zoom);
        if (view.y() >= top && view.y() < bottom)
            staff = s;
    }
    const int32_t x = LineX(view.x());
    const int barIndex = line_->BarAtX(x);
    if (staff < 0 || barIndex < 0)
        return false;
    const TBarInfoObject &bar = *line_->Bar(barIndex);
    // A point to the right of the bar's end is empty paper, even though BarAtX named a bar for it.
    if (x > bar.X + bar.TotalWidth)
        return false;
    SetStaffHit(1, 0, staff, bar, barIndex, rows_[size_t(staff)].Track, line_->Line()->Staff(staff)->PrintTrack, *copy_,
                song_);
    return true;
}

std::vector<TPaintedItem> TLineEditor::ItemsAt(QPoint view)
{
    // The whole line is recorded for each call, which makes this costlier than LocateAt.
    if (!active_ || !line_ || line_->BarCount() == 0)
        return {};
    // The line painted again on a recording surface at the view's place.
    TRecording_Canvas canvas(LineScreenDpi);
    line_->Paint(canvas, 1, RulerHeight - viewOffsetY_, width(), Zoom());
    return canvas.ItemsAt(view.x(), view.y());
}

int TLineEditor::KeyAtY(int32_t y)
{
    // The note at the hit bar's start at that height, by the staff's clef and key.
    if (!FHit.Found() || !line_)
        return 72;
    const TBarInfoObject *bar = line_->Bar(FHit.BarIndex);
    int32_t tick = 0;
    int key = 72;
    // The hit is kept aside and put back, so asking for a key leaves the current bar as it was
    // even if the lookup sets a hit of its own. Key 72 is the answer when nothing can be
    // determined.
    const TScoreHit hit = FHit;
    if (!bar || !NoteAtStaffPoint(ViewX(bar->X + bar->Lead), y, false, tick, key))
        key = 72;
    FHit = hit;
    return key;
}

int TLineEditor::EditArrangement() const
{
    // Edits go to the working score as -1 when the song has one. Without it the first arrangement
    // is what TakeCopy shows in its place, so that one, 0, is edited.
    if (workingScore_)
        return song_ && song_->WorkScore ? -1 : 0;
    return arrangement_;
}

QRect TLineEditor::BarCursorRect() const
{
    if (!FHit.Found() || !line_)
        return {};
    const TBarInfoObject *bar = line_->Bar(FHit.BarIndex);
    if (!bar)
        return {};
    // The row index comes from a hit in this layout; Rebuild clears the hit whenever the rows are
    // taken anew.
    const TLineStaffRow &row = rows_[size_t(FHit.Staff)];
    // The cursor starts at the staff's top line, leaving out the space above. The width is the
    // difference of two converted edges, so its right edge falls on the same pixel as the bar's
    // end.
    const int32_t top = RowTopPixels(FHit.Staff) + LineTrunc(row.First * Zoom());
    const int32_t height = LineTrunc((row.Next + (StaffHasSecondStaff(row.StaffType) ? row.Second : 0)) * Zoom());
    return QRect(ViewX(bar->X), top, ViewX(bar->X + bar->TotalWidth) - ViewX(bar->X), std::max(1, height));
}

// ---- Notes ----

void TLineEditor::InsertKeyboardLayoutNote(const std::vector<std::array<uint8_t, 4>> &keys, int &track,
                                           const TPart *&part, TNoteList &notes, TNoteList &replaced, int32_t startTick,
                                           int32_t endTick)
{
    // The track argument comes in as a staff index and leaves as a track number. When no part
    // holds the start tick, or no keys are given, part and both lists stay as they came.
    if (!song_ || track < 0 || track >= StaffCount()) {
        part = nullptr;
        return;
    }
    SelectStaff(track);
    track = CurrentStaffTrack();
    const TPart *hit = nullptr;
    int index = -1;
    const TTrackHeader *header = song_->Track(track);
    if (!header || !header->PartAtTick(startTick, hit, index) || !hit || keys.empty())
        return;
    for (const std::array<uint8_t, 4> &key : keys) {
        // The ticks are made relative to the part: with a part starting at 3840, a start of 4800
        // becomes 960. They are set again for each key because the call takes them as variables.
        int32_t from = startTick - hit->PartStart, to = endTick - hit->PartStart;
        hit->Notes->CollectNoteMerge(from, to, key[0], key[1], 64, replaced, notes, nullptr);
        // The bellows and the tablature row of an accordion button go with the note.
        const uint8_t bellows = key[2], tab = key[3];
        if (!notes.empty() && (bellows == 0 || tab != 0)) {
            TNoteMsg &note = *notes.back();
            if (!note.Attributes)
                note.Attributes = std::make_unique<TAttributeList>();
            if (bellows == 0)
                note.Attributes->SetChgPress(arrangement_, true);
            if (tab != 0)
                note.Attributes->SetTab(arrangement_, tab, true);
        }
        part = hit;
    }
}

// ---- Painting ----

void TLineEditor::InvalidatePicture()
{
    // For changes to the music, margin lines or ruler. Moving a cursor calls update() alone, which
    // keeps the cached picture.
    pictureValid_ = false;
    update();
}

void TLineEditor::resizeEvent(QResizeEvent *event)
{
    TScoreEditorBase::resizeEvent(event);
    // The width decides how many bars fit, so a new height needs no fill. The picture is
    // invalidated in both cases, because Rebuild returns early when no score is shown.
    if (event->oldSize().width() != width())
        Rebuild();
    InvalidatePicture();
}

void TLineEditor::EnsurePicture(double ratio)
{
    // Sizes are rounded up so the last partial pixel is covered: 101 at ratio 1.5 gives 152. At
    // least one pixel is kept because an empty image cannot be painted on.
    const QSize pixels(std::max(1, int(std::ceil(width() * ratio))), std::max(1, int(std::ceil(height() * ratio))));
    if (pictureValid_ && picture_.size() == pixels && picture_.devicePixelRatio() == ratio)
        return;
    // The picture is kept while its size stays: only painted again.
    if (picture_.size() != pixels || picture_.devicePixelRatio() != ratio) {
        picture_ = QImage(pixels, QImage::Format_RGB32);
        picture_.setDevicePixelRatio(ratio);
        const int dotsPerMeter = int(LineScreenDpi / 0.0254 + 0.5);
        picture_.setDotsPerMeterX(dotsPerMeter);
        picture_.setDotsPerMeterY(dotsPerMeter);
    }
    TBitmap_Canvas canvas(&picture_);
    PaintPicture(canvas, ratio);
    canvas.EndPaint();
    pictureValid_ = true;
}

// Paints from back to front: paper, margin lines, music, ruler. The ruler comes last to cover
// staves scrolled up behind it.
void TLineEditor::PaintPicture(TWOX_Canvas &canvas, double)
{
    const int32_t w = width(), h = height();
    canvas.SetBrush(bsSolid, LinePaperColour);
    canvas.FillRect(TRect{0, 0, w, h});
    if (active_ && line_ && line_->BarCount() > 0) {
        const double d = Zoom();
        if (showMarginLines_) {
            // The chord line and the text line in silver, the staff's bottom in grey.
            for (int s = firstStaff_; s < StaffCount(); ++s) {
                const TLineStaffRow &row = rows_[size_t(s)];
                const int32_t top = RowTopPixels(s);
                // Rows follow each other downwards, so nothing after this one is visible.
                if (top >= h)
                    break;
                const bool two = StaffHasSecondStaff(row.StaffType);
                // With a space above of 60 and a chord distance of 20 at zoom 1.5, the chord line
                // lies 60 pixels below the row's top. It is measured upwards from the staff's top
                // line, the text line downwards.
                const int32_t chord = top + LineTrunc((row.First - row.Chord) * d);
                const int32_t text =
                    top + LineTrunc(row.First * d) + LineTrunc((row.Text + (row.StaffType == 1 ? row.Second : 0)) * d);
                const int32_t bottom = top + LineTrunc(row.First * d) + LineTrunc((two ? row.Second : 0) * d) +
                                       LineTrunc(row.Next * d) - 1;
                canvas.DrawLine(0, chord, w, chord, LineSilver);
                canvas.DrawLine(0, text, w, text, LineSilver);
                canvas.DrawLine(0, bottom, w, bottom, LineGrey);
            }
        }
        line_->Paint(canvas, 1, RulerHeight - viewOffsetY_, w, d);
    }
    PaintRuler(canvas);
}

// Works out the tick marks above the bars from the grid, as x and length. Steps that begin a group
// get length 12 and the others 6; without a grid each entry of the bar gets a short mark.
std::vector<TLineEditor::TRulerMark> TLineEditor::RulerMarks() const
{
    std::vector<TRulerMark> marks;
    if (!active_ || !line_)
        return marks;
    const TTickerResolution &ticks = context_->Ticks();
    const int32_t grid = FGrid > 0 ? FGrid : TBarInfoObject::NoGrid;
    const TGraficCollection *symbols = copy_->GlobalGraficList.get();
    for (int b = 0; b < line_->BarCount(); ++b) {
        TBarInfoObject &bar = *line_->Bar(b);
        // A bar that only continues a bar-repeat sign gets no marks.
        bool continued = false;
        for (int i = 0; symbols && i < symbols->Count() && !continued; ++i) {
            const TGraficCharCounter &entry = *symbols->Entry(i);
            continued = entry.Char == 111 && entry.Tick >= bar.StartTick && entry.Tick < bar.EndTick();
        }
        if (continued)
            continue;
        // The low byte holds the numerator and the next one the denominator: 0x0806 is 6/8.
        const int numerator = bar.Signature & 0xFF;
        const int denominator = bar.Signature >> 8;
        // The group is the number of grid steps from one long mark to the next. In 6/8 sixteenths
        // give 6, a dotted quarter; in 4/4 eighths give 2, a quarter.
        int group = 3;
        if (denominator == 8 && (numerator == 3 || numerator == 5 || numerator == 6 || numerator == 9 || numerator == 12))
            group = grid == ticks.Eighth ? 3 : grid == ticks.Sixteenth ? 6 : grid == ticks.ThirtySecond ? 4 : 5;
        else
            group = grid == ticks.Quarter || grid == ticks.QuarterTriplet ? 1
                    : grid == ticks.Eighth                               ? 2
                    : grid == ticks.Sixteenth || grid == ticks.ThirtySecond ? 4
                                                                            : 3;
        // The last index, so a 4/4 bar of eighths runs from 0 to 7. A bar shorter than the grid
        // gives -1 and gets no marks.
        const int n = grid == TBarInfoObject::NoGrid ? bar.Entries.Count() - 1 : bar.Length / grid - 1;
        int32_t t = bar.StartTick;
        for (int k = 0; k <= n; ++k) {
            if (grid == TBarInfoObject::NoGrid)
                t = bar.Entries.Entry(k)->Tick;
            const int32_t length = grid == TBarInfoObject::NoGrid ? 6 : k % group == 0 ? 12 : 6;
            marks.push_back({ViewX(bar.TickToX(t, false)), length});
            t += grid;
        }
    }
    return marks;
}

void TLineEditor::PaintRuler(TWOX_Canvas &canvas) const
{
    const int32_t w = width();
    canvas.SetBrush(bsSolid, 0xFFFFFF);
    canvas.FillRect(TRect{1, 1, w, 18});
    // The edge in the desktop's button-shadow colour.
    const QColor shadow = palette().color(QPalette::Dark);
    // Packs the colour with red in the lowest byte, the order the canvas colours here use.
    const uint32_t edge = uint32_t(shadow.red()) | uint32_t(shadow.green()) << 8 | uint32_t(shadow.blue()) << 16;
    canvas.DrawLine(0, RulerHeight, 0, 0, edge);
    canvas.DrawLine(0, 0, w, 0, edge);
    canvas.DrawLine(0, 18, w, 18, LineSilver);
    for (const TRulerMark &mark : RulerMarks())
        canvas.DrawLine(mark.X, 1, mark.X, mark.Length, 0);
}

void TLineEditor::PaintOverlays(TWOX_Canvas &canvas) const
{
    // Each item inverts what lies under it, so that drawing it again removes it.
    const int32_t h = height();
    // The bar cursor is left out in insert mode.
    if (const QRect bar = BarCursorRect(); bar.isValid() && FScreenWorkMode != swm_InsertMode)
        canvas.FrameRectXor(bar.x(), bar.y(), bar.width(), bar.height(), LineCursorGreen);
    // The box is 9 by 7 pixels with the pointer in its centre.
    if (previewX_ >= 0 && previewY_ >= 0)
        canvas.FrameRectXor(previewX_ - 4, previewY_ - 3, 9, 7, LinePreviewBlue);
    for (const TMarkPlace &mark : marks_)
        canvas.FrameRectXor(mark.Area.x() - 1, mark.Area.y() - 1, mark.Area.width() + 2, mark.Area.height() + 2,
                            LinePreviewBlue);
    for (const QRect &ghost : ghosts_)
        canvas.FrameRectXor(ghost.x(), ghost.y(), ghost.width(), ghost.height(), LinePreviewBlue);
    if (band_)
        canvas.FrameRectXor(band_->x(), band_->y(), band_->width(), band_->height(), LinePreviewBlue);
    // The lines need an inverting pen mode. The old mode is put back at the end, since the canvas
    // belongs to the caller.
    const int32_t rop = canvas.SetROP2(r2NotXorPen);
    if (playX_ >= 0)
        canvas.DrawLine(playX_, 0, playX_, h, LineCursorRed);
    if (hoverX_ > 0 && hoverX_ < width())
        canvas.DrawLineWidth(hoverX_, 0, hoverX_, 15, LineCursorRed, 2);
    canvas.SetROP2(rop);
}

// Describes the overlays as text, one per line in the order PaintOverlays draws them. A new
// overlay has to be added in both places. Marks are given by their own area, without the pixel
// that the drawn frame adds around them.
std::string TLineEditor::OverlayState() const
{
    std::string text;
    if (const QRect bar = BarCursorRect(); bar.isValid() && FScreenWorkMode != swm_InsertMode)
        text += "bar-cursor " + std::to_string(bar.x()) + "," + std::to_string(bar.y()) + " " +
                std::to_string(bar.width()) + "x" + std::to_string(bar.height()) + "\n";
    if (previewX_ >= 0)
        text += "insert-preview x " + std::to_string(previewX_) + " y " + std::to_string(previewY_) + "\n";
    const auto box = [](const QRect &r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height()) + "\n";
    };
    for (const TMarkPlace &mark : marks_)
        text += "mark " + box(mark.Area);
    for (const QRect &ghost : ghosts_)
        text += "ghost " + box(ghost);
    if (band_)
        text += "rubber-band " + box(*band_);
    if (playX_ >= 0)
        text += "play-cursor x " + std::to_string(playX_) + "\n";
    if (hoverX_ > 0 && hoverX_ < width())
        text += "hover-mark x " + std::to_string(hoverX_) + "\n";
    return text;
}

void TLineEditor::PaintView(TWOX_Canvas &canvas, double ratio)
{
    // Going through the cached picture would leave the recording with one image instead of the
    // single items, so the line is painted straight onto it.
    if (canvas.CanvasKind() == ckRecording) {
        // A recording keeps what the picture is made of.
        PaintPicture(canvas, ratio);
        PaintOverlays(canvas);
        return;
    }
    // The picture is painted again only when it is out of date or its size or ratio differs, so a
    // moving cursor costs one image copy plus the overlays.
    EnsurePicture(ratio);
    canvas.StretchDraw(TRect{0, 0, width(), height()}, picture_);
    PaintOverlays(canvas);
}

void TLineEditor::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    PaintView(canvas, devicePixelRatioF());
    canvas.EndPaint();
}

// Paints the view into an image at any ratio. A ratio other than the window's replaces the cached
// picture, which the next paint event then makes anew.
QImage TLineEditor::Grab(double ratio)
{
    QImage image(QSize(int(std::nearbyint(width() * ratio)), int(std::nearbyint(height() * ratio))),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    {
        // The block ends the canvas before the image it paints on is returned.
        TBitmap_Canvas canvas(&image);
        PaintView(canvas, ratio);
        canvas.EndPaint();
    }
    return image;
}
