#pragma once
// The page editor: one score arrangement of a song as whole printed pages
// side by side on a desk, zoomed and scrolled, with the play cursor and the
// staff, bar and part under the pointer. The engine lays the pages out, the
// first page first and the rest while the program is idle; the editor keeps
// pictures of the pages near the view at the zoom and paints only the pages
// in the view, then its overlay items.
#include "document/songchange.h"
#include "scoreeditor/inputview.h"
#include "scoreeditor/insertfeedback.h"
#include "scoreeditor/page/pagepictures.h"
#include "scoreeditor/page/pagestrip.h"
#include "scoreeditor/scoreeditorbase.h"
#include "scoreeditor/page/scoreoverlays.h"

#include <QTimer>

#include <algorithm>
#include <array>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QLineEdit;
class TRecording_Canvas;
struct TRecordedOperation;
class TStrCounter;
class TStrCounterColl;
class TGraficCharCounter;
class TMarkedObjBase;
class QDialog;
class TFreeDrawMainObject;
class TUndoBasisObject;

class TScoreEditor : public TScoreEditorBase, private TInputView {
public:
    static constexpr int HighestZoomStep = 10;
    // The zoom steps until the form fills its own: from a small overview to
    // about three times the printed size on a 96-dpi screen.
    static constexpr std::array<double, HighestZoomStep + 1> DefaultZoomSteps = {
        0.04, 0.06, 0.08, 0.1, 0.12, 0.16, 0.2, 0.25, 0.32, 0.4, 0.5};

    TScoreEditor(QWidget *parent, TScoreEditorHost &host, bool thumbnail = false);
    ~TScoreEditor() override;

    // ---- Binding ----
    // Binds the arrangement (nil song: unbinds) and lays its first page out;
    // the rest follows while the program is idle. The zoom is the fit zoom
    // times the arrangement's zoom factor.
    void SetSong(const TTapeSong *song, int arrangement);
    void SwitchArrangement(int arrangement);
    // A complete layout (after options changed); the tabs are rebuilt.
    void RebuildPages(bool keepTab);
    // Lays the rest out now (tests, export) with the rest of the idle work,
    // or up to the page.
    void LayOutAll();
    void LayOutThroughPage(int page);
    void StoreViewState();

    // ---- View ----
    const TPageStrip &Strip() const { return strip_; }
    double Zoom() const { return strip_.Zoom; }
    int ZoomStep() const { return zoomStep_; }
    double ZoomFactor() const { return zoomFactor_; }
    // The factor the Ctrl+wheel zoom goes on from (the form's zoom steps set it).
    void SetZoomFactor(double factor) { zoomFactor_ = std::clamp(factor, 0.3, 10.0); }
    void SetZoomSteps(const std::array<double, HighestZoomStep + 1> &steps) { zoomSteps_ = steps; }
    void SetZoom(double zoom);
    void ResizeFit();
    void ResizeStep();
    void SetScrollX(int32_t position);
    void SetScrollY(int32_t position);
    QSize GetScrollExtent() const { return strip_.Extent(); }
    // The page (0-based) at the view's left border, its top 4 pixels below
    // the view's top when vertical.
    void ScrollToPage(int index, bool vertical);
    void ZoomIn();
    void ZoomOut();
    // The wheel: plain scrolls vertically, Shift horizontally, Ctrl zooms
    // about the point under the pointer.
    void MouseWheelAt(Qt::KeyboardModifiers modifiers, int delta);
    // The current page, 1-based.
    int CurrentPage() const { return currentPage_; }

    // ---- Play cursor ----
    void SetPlayCursor(int32_t tick);
    void HidePlayCursor();

    // ---- Press-and-hold timer (timer 300) ----
    void StartTimer(int interval);
    void StopTimer();
    bool TimerRunning() const { return holdTimer_.isActive(); }

    // ---- Page origins and the point under the pointer ----
    bool PageOrigin(int index, int &x, int &y) const;
    bool PageOriginOrStrip(int index, int &x, int &y) const;
    bool PageOriginOfBar(int32_t bar, int &x, int &y) const;
    bool PageScrollPosition(int index, int &x, int &y) const;
    // The page (1-based) and page units of a view point.
    bool PageAtPoint(QPoint view, int &page, int32_t &x, int32_t &y) const;
    // What the engine drew at a view point, last drawn first, with its page.
    std::vector<TPaintedItem> ItemsAtView(QPoint view, int &page);
    // The staff, bar and part at a view point.
    bool LocateAtView(QPoint view);
    // The view point of a page point (page 1-based, page units).
    QPoint ViewPointOf(int page, int32_t x, int32_t y) const;

    // ---- Overlays ----
    // The items shown, in drawing order.
    std::vector<TScoreOverlay> Overlays() const;
    // Selects the bars from..to (score bars from 1) of the hit's staff, or of
    // the system.
    void SelectBars(const TScoreHit &from, int32_t toBar, bool system);

    // ---- Pictures ----
    const TPagePictures &Pictures() const { return pictures_; }
    // The editor as it shows, at the ratio (pictures drawn as needed).
    QImage Grab(double ratio);

    // ---- The base's operations ----
    int CurrentArrangement() const override { return arrangement_; }
    void Relayout() override;
    void ApplyScoreOptions() override;
    // The marked notes marked again on the layout as it is now, each with
    // its mark shown (a note a command marked has none until then).
    void ShowMarkedNotes();
    void KeepMarksInView() override;
    bool MoveKeyCursor(int steps, int positions, bool mark) override;
    bool KeyCursorShown() const override { return keyCursor_.On; }
    bool EnterAtKeyCursor() override;
    // The cursor's place: page, line, staff index, song tick, staff
    // positions below the top line.
    struct TKeyCursor {
        bool On = false;
        int Page = 0, Line = 0, Staff = 0;
        int32_t Tick = 0;
        int Position = 0;
    };
    const TKeyCursor &KeyCursor() const { return keyCursor_; }
    // How the keyboard cursor shows: a frame this many pixels wide, at least this many pixels across.
    static constexpr int KeyCursorStroke = 3, KeyCursorLeast = 16;
    // Where the keyboard cursor stands, as readers say it ("Cursor: bar 3,
    // beat 2, staff 1, note E4, page 1"); empty without a cursor. The view's
    // accessible description follows it.
    QString KeyCursorDescription();
    bool RebuildBarRange(int32_t firstBar, int32_t lastBar) override;
    bool RebuildPartBars(int32_t firstBar, int32_t lastBar, std::vector<TScorePages::TChangedPart> parts) override;
    void ReportBarSelection(bool clear) override;
    // Bar repeats (glyph 111) on every bar after the last bar repeat before
    // the tick, up to the tick's bar, as one undo step.

    // Pages laid out again by the last relayout, and lines filled.
    const std::vector<int> &ChangedPages() const { return changedPages_; }
    // The layouts made so far: every binding of the engine and every relayout of bars.
    int Layouts() const { return layouts_; }

    // ---- Editing by mouse ----
    // What a click of the current tool would insert, as the feedback draws it.
    TInsertFeedbackTool FeedbackTool() const;
    // The note a press at the page point would enter: song tick and key;
    // false where no note can go (no part, no map entry, no staff).
    bool NoteAtPoint(int page, int32_t x, int32_t y, bool snapToNotes, int32_t &tick, int &key);
    // The marked objects where they are drawn, in page units.
    using TMarkShown = TMarkPlace;
    const std::vector<TMarkShown> &Marks() const { return marks_; }
    // The note of the key (-1 any) starting at the song tick on the track marked, where it is drawn.
    bool MarkNoteAt(int32_t track, int32_t tick, int key) override;
    // Every note of the hit staff's track on every page; without a hit, of
    // the first staff of the page shown.
    void MarkAllNotes() override;
    // The form's popup menu for a release at the view point: the right button
    // on markers, marked items and selected bars, the left one in select mode
    // on a hidden-bars marker, a bar-settings symbol or a break; false when
    // no menu was asked for.
    bool PopupAt(QPoint view, Qt::MouseButton button);
    void AbandonGesture() override;
    bool GestureActive() const override { return gesture_.Active; }
    // The syllable the text tool places next (the lyrics editor sets it).
    void SetTextSyllable(const std::string &text) { SetLyricsText(text, 0); }

    // ---- Page objects (pages 1-based, page units of the page) ----
    // The insert modes: the next release on a page makes the object (the
    // picture file or the grip's chord text kept as the insert text).
    void BeginInsertPicture(const std::string &file);
    void BeginInsertPianoPicture(const std::string &file);
    void BeginInsertGrip(const std::string &chord);
    void BeginInsertTextBox();
    void BeginInsertPaintBox();
    void BeginSelectFreeObjects();
    const std::string &InsertText() const { return insertText_; }
    // Each makes the object, records it as one undo step and marks it
    // alone; false when nothing was made (no file, empty chord text, the
    // text dialog cancelled, no such page).
    bool InsertPicture(int page, int32_t x, int32_t y, bool fit, const std::string &file);
    bool InsertGrip(int page, int32_t x, int32_t y, const std::string &chord);
    bool InsertTextBox(int page, int32_t x, int32_t y, int32_t width, int32_t height);
    bool InsertPaintBox(int page, int32_t x, int32_t y, int32_t width, int32_t height);
    // A dragged rectangle with a positive size (a click: 4 x 4 units).
    static void NormalizeDragRect(int32_t &x, int32_t &y, int32_t &width, int32_t &height);
    // The properties of the marked objects (one kind) in their dialog; one
    // undo step when anything changed.
    bool EditMarkedObject();
    // The marked objects of the current page one place in front (+1) or behind (-1).
    bool ReorderMarkedObjects(int direction);
    // Copies of the marked objects onto page (their pages shifted by the
    // pages from the press page), moved by dx, dy.
    bool CopyMarkedFreeObjects(int page, int32_t dx, int32_t dy);
    // The marked object scaled by a drag of the frame handle (1 to 8) by dx, dy.
    bool ResizeMarkedFreeObjects(int handle, int32_t dx, int32_t dy);
    // Moved onto page by dx, dy, or (erase) deleted from the current page.
    void EditMarkedFreeObjects(bool erase, bool snap, int page, int32_t dx, int32_t dy) override;
    void DeleteSelection() override;
    // The pages painted again as they are laid out (another help-line layout).
    void RepaintPages();
    // After an undo or redo that leaves the layout: the pages painted again,
    // marked page objects no longer on their pages unmarked.
    void RefreshAfterClear();
    // The topmost object of the page at the point; nullptr when none.
    TFreeDrawMainObject *FreeObjectAt(int page, int32_t x, int32_t y) const;
    // The area of a page point a double click opens the score options for:
    // 5 a page object, 1 at or above the top margin, 3 below the last line,
    // 4 left of a line's first bar (staff: the staff at that height, counted
    // in the line), 2 the head area, 0 none.
    int HitTestPageArea(int page, int32_t x, int32_t y, int &staff) const;
    // The object marked alone, or added to the marked ones.
    void MarkFreeObject(int page, TFreeDrawMainObject *object, bool add);
    // The object's properties in its dialog, changed in place on OK (false
    // otherwise); the caller records the step.
    bool EditPageObject(TFreeDrawMainObject &object);
    // Stands in for the modal loop of the properties dialogs (tests).
    static std::function<int(QDialog &dialog)> RunObjectDialog;
    // The first marked free text of a staff in the page object dialog's
    // free-text set-up; a changed text or font is one step, the font chosen
    // becomes the free-text font. False when nothing changed.
    bool EditMarkedFreeText();
    std::string AskFreeText() override;

    // ---- Margins ----
    void SetMarginMode(TSubMarginMode mode, bool on) override;
    // The margin code at a page point in the margin sub-mode, the point
    // snapped to what it found; 0 for none.
    int HitTestGlobalMargin(int page, int32_t &x, int32_t &y);
    int HitTestLineMargin(int page, int32_t &x, int32_t &y);
    // What a margin drag of the code from..to on the page changes, as one
    // undo step, then the pages laid out again; false when nothing changed.
    bool ApplyMarginChange(int code, int page, int32_t dy, int32_t dx, int line, int staff);
    bool FinishLineMarginDrag(int code, int page, int32_t pressX, int32_t pressY, int32_t x, int32_t y);
    // A click in the bar-count box of a line (1 "-", 2 lock, 3 "+").
    bool ApplyBarCountClick(int page, int line, int part);
    // The bar-count box of a line and its part at a page point (0: none).
    int BarCountBoxAt(int page, int32_t x, int32_t y, int &line) const;
    // The margin code being dragged, 0 when none.
    int MarginDrag() const { return margin_.Code; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // The focus shows as a frame in the highlight colour over the view.
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    static constexpr int32_t FocusMarkPixels = 2;
    void DrawViewFocusMark(TWOX_Canvas &canvas) const;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // What the pages show of a change of the song: the bars it changed laid
    // out again, or the whole score, or the pages painted again.
    void HearChange(const TSongChange &change);
    // The song bars of a change in the score's bars (from 1); false when it shows none of them.
    bool ScoreBarsOf(int32_t firstSongBar, int32_t lastSongBar, int32_t &first, int32_t &last) const;
    // What the staves take from the tracks: key type, kind, name, use and the main-score flag.
    uint64_t StaffLookOfTracks() const;
    // A marked note as the song holds it, to be found again on a new layout.
    struct TNoteMarkKey {
        int32_t Track = 0, SourceTick = 0;
        int Key = 0;
    };
    std::vector<TNoteMarkKey> MarkedNoteKeys() const;
    // The layout starts over: the marked notes are found again once it has
    // laid out (FindMarksAgain), as after an edit.
    void LinesLetGo() override;
    void FindMarksAgain();
    void MarkNotesAgain(const std::vector<TNoteMarkKey> &keys);
    void MarkNoteKeys(const std::vector<TNoteMarkKey> &keys);
    // Marks for the notes marked without one whose pages came into view.
    void ShowPendingMarks();
    // The pages (0-based) any part of which the view shows.
    void PagesInView(int &first, int &last) const;
    // A press and what follows it until the release.
    struct TGesture {
        bool Active = false;
        int Page = 0;               // the press page
        int32_t PressX = 0, PressY = 0, LastX = 0, LastY = 0;   // page units
        QPoint PressView;           // view pixels, kept on the press point as the view scrolls
        bool Passed = false;        // beyond the drag threshold
        bool Frame = false;         // a rubber band
        uint8_t Target = 0;         // what a drag carries (press targets)
        int Mark = -1;              // the mark whose frame handle is dragged
    };
    // Page objects, page handles and drag scrolling by mouse.
    bool PressPageObject(int page, int32_t x, int32_t y, Qt::KeyboardModifiers modifiers);
    void PressFreeObject(int page, TFreeDrawMainObject *object, bool ctrl);
    void DragPageObjects(int page, int32_t x, int32_t y);
    void ReleasePageObjects(int page, int32_t x, int32_t y, Qt::KeyboardModifiers modifiers);
    bool PageObjectInsertMode() const;
    void PressObjectInsert(int page, int32_t x, int32_t y);
    void MoveObjectInsert(int page, int32_t x, int32_t y);
    // The rubber band from the press point to the pointer (kept while it is on another page).
    void FollowBand(int page, int32_t x, int32_t y);
    void ReleaseObjectInsert(int page, int32_t x, int32_t y);
    bool InsideContents(int page, int32_t x, int32_t y) const;
    // 1 top-left, 2 bottom-left, 3 top-centre; 0 none.
    int PageHandleAt(int page, int32_t x, int32_t y) const;
    void ApplyPageHandle(int page, int handle);
    void DragScrollTo(QPoint view);
    // A drag held at the view's edge scrolls the strip toward it, the drag
    // following to the point under the pointer (the drag-scroll timer).
    bool EdgeDragActive() const;
    QPoint EdgeScrollStep(QPoint view) const;
    void FollowEdgeScroll();
    void EdgeScrollTick();
    // The handle (1 to 8) of the marked object's frame at the point, 0 none.
    int FreeObjectHandleAt(int page, int32_t x, int32_t y);
    int32_t HandleReach() const;
    void PageObjectsChanged(int page);
    void CommitPageObjectStep(TSongEdit &edit, std::unique_ptr<TUndoBasisObject> record, int page);
    // A new object put on the page as one undo step and marked alone.
    bool PlaceNewObject(int page, std::unique_ptr<TFreeDrawMainObject> object);
    // Margin mode by mouse.
    void PressMargin(int page, int32_t x, int32_t y);
    void MoveMargin(int page, int32_t x, int32_t y, bool held);
    void ReleaseMargin(int page, int32_t x, int32_t y);
    std::string MarginValueText(int code, int page, int32_t x, int32_t y) const;
    void MarginOverlays(std::vector<TScoreOverlay> &items) const;
    void PaintBarCountBox(TWOX_Canvas &canvas, QPoint at, const TScoreOverlay &box);
    struct TMarginDrag {
        int Code = 0;
        int Page = 0;
        int Line = -1, Staff = -1;
        int32_t PressX = 0, PressY = 0, X = 0, Y = 0;
        int BarIndex = -1;       // line margins: the bar of an edge
        int HoverLine = -1, HoverPart = 0;   // the bar-count box under the pointer
        int HoverPage = 0;
    };
    TMarginDrag margin_;
    std::string insertText_;
    // Drag scrolling: the view point the strip follows from.
    bool dragScrolling_ = false;
    QPoint scrollAnchor_;
    int handlePage_ = 0, handlePressed_ = 0;

    // Mouse handlers by work mode.
    void PressSelect(QMouseEvent *event, int page, int32_t x, int32_t y);
    void MoveSelect(int page, int32_t x, int32_t y, Qt::KeyboardModifiers modifiers);
    void ReleaseSelect(int page, int32_t x, int32_t y, Qt::KeyboardModifiers modifiers);
    void ShowFeedbackAt(int page, int32_t x, int32_t y, bool show);
    // Selection.
    bool MarkObjectAt(int page, int32_t x, int32_t y, bool ctrl, bool &onMarked);
    void ClickBars(bool shift, bool doubleClick);
    void SelectInFrame(int page, QRect frame);
    void ForgetSelection();
    static const void *MarkedObjectOf(const TMarkedObjBase &item);
    bool MarkPainted(const TPaintedItem &item, int page, const TRect &drawn);
    // What the page's painting drew, each operation with its item (page
    // units); kept until the layout changes.
    const TRecording_Canvas &RecordPage(int page);
    // The pages of the marks and of the gesture painted anew with the notes' marked flags.
    void RepaintMarkedNotePages();
    // Dragging.
    void DragTo(int page, int32_t x, int32_t y, Qt::KeyboardModifiers modifiers);
    bool DropMarked();
    // A frame handle of a marked symbol pressed, dragged and released (its size changed).
    bool PressMarkHandle(int page, int32_t x, int32_t y);
    void DragMarkHandle(int32_t x, int32_t y);
    void ReleaseMarkHandle();
    // The view the input controllers serve.
    bool LocateInputAt(int page, QPoint at) override { return LocateStaffAt(page, at.x(), at.y()); }
    void ShowInputFeedback(int page, QPoint at, bool show, bool) override { ShowFeedbackAt(page, at.x(), at.y(), show); }
    void ForgetInputSelection() override { ForgetSelection(); }
    void SymbolPlaced() override {}
    void TextPlaced(int32_t tick) override;
    bool MarkedTextPlace(QPoint &at, int &height) const override;

    TGesture gesture_;
    std::vector<TMarkShown> marks_;
    // Marked notes on pages out of view wait for their marks.
    bool marksPending_ = false;
    std::map<int, std::unique_ptr<TRecording_Canvas>> recordings_;
    // The memory of the largest recording dropped, for the next one.
    std::vector<TRecordedOperation> spareRecording_;
    void DropRecordings();
    // The most operations a page recorded: room made for the next at once.
    size_t recordedOperations_ = 0;
    // The memory of the tables of drawn notes by key that marking notes
    // again builds, kept for the next time.
    std::vector<std::vector<std::pair<uint64_t, uint32_t>>> spareNoteKeys_;
    std::optional<TScoreOverlay> feedback_, band_;
    std::vector<TScoreOverlay> ghosts_;
    void PaintView(TWOX_Canvas &canvas, QSize size, double ratio);
    const TPagePictures::TPicture &PictureOf(int page, const QRect &visible, double ratio);
    // Draws the picture's part of its page; with a band (page units), only
    // what the page paints inside it.
    void DrawPicture(TPagePictures::TPicture &picture, const std::optional<TPictureBand> &band);
    void PaintPaper(TWOX_Canvas &canvas, int page, double pixelsPerUnit);
    void ApplyLayoutChange(int before);
    void LayOutIdle();
    void FreeDroppedUndo();
    void ClampScroll();
    void ScrollChangedNow();
    void ZoomChanged(double zoom);
    void ReadViewState();
    void FailedLayout(const std::exception &e);
    // The line pictures of a page are made of: its lines and their tops.
    TPageSignature PageSignature(int page) const;

    bool thumbnail_;
    int arrangement_ = -1;
    TPageStrip strip_;
    TPagePictures pictures_;
    std::array<double, HighestZoomStep + 1> zoomSteps_ = DefaultZoomSteps;
    int zoomStep_ = 2;
    double zoomFactor_ = 1.0;
    int currentPage_ = 1;
    QPoint lastMouse_;
    bool pressSeen_ = false;
    std::optional<TScoreOverlay> playCursor_;
    std::optional<TScoreOverlay> barCursor_;
    TScoreHit hoverHit_;   // what the bar cursor shows
    // The layout started over: the notes marked before, to be marked again.
    bool linesLetGo_ = false;
    std::vector<TNoteMarkKey> letGoMarks_;
    QRect stepCursor_;   // page units on the current page; empty: none
    TKeyCursor keyCursor_;
    void AnnounceKeyCursor();
    // The cursor's point (page units) and the rectangle drawn round it.
    QPoint KeyCursorPoint() const;
    QRect KeyCursorArea() const;
    // The cursor's staff hit and the note there; false off the staves.
    bool KeyCursorNote(int32_t &tick, int &key);
    QTimer layoutTimer_;
    QTimer holdTimer_;
    QTimer dragScrollTimer_;
    std::vector<int> changedPages_;
    bool layoutFailed_ = false;
    int layouts_ = 0;
    TSongChangeSubscription heard_;
    uint64_t staffLook_ = 0;
};

// The help-line layout chosen in the View menu (sidHelpLineLayout) over the page
// (1-based), in page units, width units wide: the page's lines at their
// staves, then the lines fixed on the page. Nothing without a chosen layout.
void PaintChosenHelpLines(TWOX_Canvas &canvas, const TScorePages &pages, const TScoreData &score, int page,
                          int32_t width = 1);
