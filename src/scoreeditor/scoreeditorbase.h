#pragma once
// The common base of the score editors: a widget holding and observing the
// score engine's pages of one arrangement, with the work mode and its
// sub-modes, the tool state that decides what a click inserts, the hit test
// that finds the line, staff, bar and part under the pointer, the selection,
// the bar selection, the lyric syllables of the lyrics tool and the note
// being entered, and the operations each editor implements.
#include "document/markedlist.h"
#include "engine/scoreobserver.h"
#include "foundation/settingschange.h"
#include "engine/scorepages.h"
#include "scoreeditor/barselection.h"
#include "scoreeditor/editortools.h"
#include "scoreeditor/lyricsyllables.h"
#include "scoreeditor/noteentry.h"
#include "scoreeditor/pendingsymbol.h"
#include "scoreeditor/scorehit.h"

#include <QImage>
#include <QLine>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class TAttributeList;
class TBarInfoObject;
class TPrintTrackObject;
class TBitmap_Canvas;
class TMacroObject;
struct TStaffFlags;
class TUndoBasisObject;
class TMarkedObjBase;
struct TPaintedItem;
class TNoteItem;
class TNotenArtikulationAttribut;
class TNotenAttribut;
class TRecording_Canvas;
struct TRecordedOperation;
class TRenderContext;
class TPart;
class TScoreData;
class TScoreEditorHost;
class TSongEdit;
class TTapeSong;
class TInputView;
class TInsertInput;
class TSelectDragInput;
class TTextInput;

// Where an editor shows its score: pages of system lines in the editor's own
// units (the page editor's page pixels, the line editor's view pixels), so
// that hit tests, placing and the mouse operations work on either.
class TEditorGeometry {
public:
    virtual ~TEditorGeometry() = default;
    virtual int PageCount() const = 0;
    virtual int LineCount(int page) const = 0;
    virtual const TPageLineObject &Line(int page, int line) const = 0;
    virtual TScorePages::TLineBox LineBox(int page, int line) const = 0;
    // Units per score unit.
    virtual double NoteSize() const = 0;
    // Pixels per score unit of the painting the engine reports to its observer.
    virtual double PaintZoom() const = 0;
    virtual void LayOutThroughPage(int page) { (void)page; }
    // What the page paints, each operation with its item, in the editor's units.
    virtual void RecordPage(int page, TRecording_Canvas &canvas) = 0;
};

// A marked object where it is drawn, in the editor's units.
struct TMarkPlace {
    const void *Object = nullptr;
    int Page = 0;
    QRect Area;
};

class TScoreEditorBase : public QWidget, public TScoreObserver {
public:
    // The engine lays pages out at 600 pixels per inch: a pixel of its pages
    // is a page unit.
    static constexpr int LayoutDpi = 600;

    TScoreEditorBase(QWidget *parent, TScoreEditorHost &host);
    ~TScoreEditorBase() override;

    // ---- The engine ----
    const TTapeSong *Song() const { return song_; }
    const TScoreData *Score() const { return score_; }
    // The score Score() shows, to write within the edit: the edit's song's,
    // or the copy the editor lays out of its own; null without one.
    TScoreData *EditedScore(TSongEdit &edit) const;
    // The editor's own copy of the arrangement it lays out; null when it
    // shows the song's.
    virtual TScoreData *OwnScore() const { return nullptr; }
    TScorePages *Pages() const { return pages_.get(); }
    // The pages or the line the editor shows; nullptr when nothing is bound.
    TEditorGeometry *Geometry() const { return geometry_; }
    const TRenderContext *Context() const { return context_.get(); }

    // ---- Modes and tools ----
    TScreenWorkMode ScreenWorkMode() const { return TScreenWorkMode(FScreenWorkMode); }
    TSubMarginMode ScreenMarginMode() const { return TSubMarginMode(FScreenMarginMode); }
    TSubInsertMode ScreenSubInsertMode() const { return TSubInsertMode(FScreenSubInsertMode); }
    TSubSelectMode ScreenSubSelectMode() const { return TSubSelectMode(FScreenSubSelectMode); }
    uint8_t ScreenGraficSymbol() const { return FScreenGraficSymbol; }
    void SetWorkMode(TScreenWorkMode mode);
    void SetEditLayer(uint8_t layer);
    void ApplyEditLayer(uint8_t layer, bool repaint);
    void EnterPageObjectLayer();
    void UnmarkAll(bool repaint);
    void SetArrangeSymbolTool(int button);
    void SetDynamicTool(int button);
    void SetSymbolTool(int button);
    void SetOrnamentTool(int button);
    void SetSpanSymbolTool(int button);
    void SetLineSymbolTool(int button);
    void SetFingerTool(int button);
    void SetArticulationTool(int button);
    void SetGraceTool(int button);
    void SetNoteHeadTool(int button);
    void SetVoiceTool(int button);
    void SetBellowsTool(int button);
    void SetSecondBellowsTool(int button);
    void SetTextTool(int button, int flag);
    bool BellowsChange() const { return FBellowsChange; }
    bool SecondBellowsOption() const { return FSecondBellowsOption; }
    uint8_t Voice() const { return FVoice; }
    int32_t HitTrackNumber() const { return FHit.Staff >= 0 ? FHit.Track : -1; }
    int32_t NoteLength() const { return FNoteLength; }
    int32_t Grid() const { return FGrid; }
    int NoteTool() const { return FNoteTool; }
    uint8_t EditLayer() const { return FEditLayer; }
    uint8_t TextKind() const { return FTextKind; }
    uint8_t Articulation() const { return FArticulation; }
    uint8_t GraceKind() const { return FGraceKind; }
    uint8_t NoteHead() const { return FNoteHead; }
    uint8_t SymbolParam() const { return FSymbolParam; }
    // The engine's drawing colour of the score: black, grey on layer 2.
    uint32_t ScoreColour() const { return scoreColour_; }

    // ---- The operations each editor implements ----
    virtual int CurrentArrangement() const = 0;
    // The arrangement edits are recorded for (-1 the working score).
    virtual int EditArrangement() const { return CurrentArrangement(); }
    // A note of the key and length at the song tick on the staff of the hit,
    // with the part it needs made in the same undo step; true when inserted
    // (noteinsert.cpp). Both editors enter notes through it.
    bool InsertNote(const TScoreHit &hit, int32_t tick, int key, int32_t length);
    // The note clip from the keyboard and the Edit menu (noteclipcommands.cpp):
    // Ctrl+C and Ctrl+X keep the marked notes, Ctrl+X deleting them as one
    // step; Ctrl+V places the clip's notes at the start of the last clicked
    // bar on its staff, as one step, the part made when the staff has none.
    bool HasMarkedNotes() const;
    bool CanPasteNotes() const;
    bool TakesClipKey(int key, Qt::KeyboardModifiers modifiers) const;
    bool CopyMarkedNotes(bool cut);
    bool PasteNotes();
    // Find in the score: the next press in the select mode draws a frame,
    // even on an object, and the frame marks every object it touches.
    void ArmFind();
    bool FindArmed() const { return findArmed_; }
    // A press takes the armed find: true when it was armed.
    bool TakeFind();
    // The bars after the last bar-repeat sign before the tick, up to the
    // tick's bar, filled with bar-repeat signs as one undo step.
    virtual void FillRepeatBars(int32_t tick);
    virtual void Relayout() = 0;
    // After a settings commit: a score whose render settings differ from the
    // program's store takes a new render context and is laid out again, the
    // page in view first; otherwise nothing is laid out or repainted.
    virtual void ApplyScoreOptions() {}
    // The lines that hold the score bars laid out again; true when the page
    // list changed.
    virtual bool RebuildBarRange(int32_t firstBar, int32_t lastBar) = 0;
    // The same after a change to nothing but the notes of the listed parts,
    // each in its song bars (the list complete).
    virtual bool RebuildPartBars(int32_t firstBar, int32_t lastBar, std::vector<TScorePages::TChangedPart> parts)
    {
        (void)parts;
        return RebuildBarRange(firstBar, lastBar);
    }
    virtual void RebuildHitLineBars() {}
    virtual void ReportBarSelection(bool clear);
    virtual void EditMarkedFreeObjects(bool erase, bool snap, int page, int32_t dx, int32_t dy)
    {
        (void)erase, (void)snap, (void)page, (void)dx, (void)dy;
    }
    virtual void DeleteSelection() {}
    // After the marks moved by a key: the view follows the first mark only
    // when it left the view.
    virtual void KeepMarksInView() {}
    // The keyboard cursor of the page (page editor): arrows move it by the
    // grid and by a staff position, Shift marking the note it reaches; Enter
    // puts the chosen value there. False where the editor has none.
    virtual bool MoveKeyCursor(int steps, int positions, bool mark)
    {
        (void)steps, (void)positions, (void)mark;
        return false;
    }
    virtual bool KeyCursorShown() const { return false; }
    virtual bool EnterAtKeyCursor() { return false; }
    virtual void SetMarginMode(TSubMarginMode mode, bool on) { (void)mode, (void)on; }
    virtual void SelectTool(int noteTool, bool keep);

    // ---- Hit test (points in page units of a page, 1-based) ----
    // Finds line, staff, bar and part; on a miss every hit field is cleared
    // together. Never makes a part: only an insert's commit does.
    bool LocateStaffAt(int page, int32_t x, int32_t y);
    const TScoreHit &Hit() const { return FHit; }
    // The hit found again in the current layout; false when it is gone (then cleared).
    bool RefreshHit();
    // The natural key of the step at a page-unit height on the hit staff, by
    // its clef (the lower staff of a grand staff its bass clef) and the
    // octave its staff type writes notes in; 60 without a hit.
    int KeyAtStaffHeight(const TScoreHit &hit, int32_t y) const;
    // The bar's rectangle in page units (the staff's, or the whole line's).
    QRect BarRect(const TScoreHit &hit, bool wholeLine) const;

    // ---- Placing (points in page units of the hit's page) ----
    // The staff text tool: the preset's shown text and its coded text.
    void SetTrackTextTool(const std::string &shown, const std::string &coded);
    // The macro tool; an unknown macro (nullptr) leaves tool and mode as they are.
    void SetMacroTool(const TMacroObject *macro);
    // A pending staff text or symbol at the point of the hit, a pending
    // arrangement symbol at x; false when the hit or the bar refuses it.
    bool BeginTrackTextAt(int32_t x, int32_t y);
    bool BeginTrackSymbolAt(int32_t x, int32_t y, int32_t length);
    bool BeginGlobalSymbolAt(int32_t x);
    void StretchPendingSymbol(int32_t x, int32_t y, int32_t length);
    // Drops what is being placed; the song never held it.
    void DiscardPendingSymbol();
    const TPendingSymbol &PendingSymbol() const { return FPending; }
    // The pending symbol or text into the song, with the part its staff lacks
    // at the bar, as one undo step; false when nothing was placed.
    bool CommitPendingSymbol();
    bool RecordPendingTextInsert() { return FPending.List == TPendingSymbol::StaffTexts && CommitPendingSymbol(); }
    // The free text for the pending placeholder, committed in its place.
    bool ConvertPendingToText(const std::string &text);
    // The coded text of a new free text of a staff from the free-text dialog;
    // empty when cancelled (or without a dialog).
    virtual std::string AskFreeText() { return {}; }
    // The line from the pending symbol's time anchor to it, in page units
    // of its page; false when there is none.
    bool PendingAnchorLine(int &page, QLine &line) const;
    // A line or page break put on the hit bar's start, or the first one in
    // the bar taken off (in the order of the arrangement's symbols), as one
    // undo step, and the pages laid out again; false without a hit bar or,
    // for the removal, without a break in it.
    bool InsertLineBreak() { return InsertBreak(160); }
    bool InsertPageBreak() { return InsertBreak(242); }
    bool RemoveBreak();
    // A frame-handle drag of a committed symbol (print track index, -1 the
    // arrangement's list; its index there) ended at x: its length or height
    // changed as one undo step; false when nothing changed.
    bool ApplySymbolResize(int32_t track, int index, int32_t x, int32_t dragDx, int32_t dragDy, int handle);
    bool InsertBreak(uint8_t glyph);
    // The height a staff symbol shows at on a staff of a laid-out line (the
    // staff's index there): an octave line the layout placed where it stands
    // on that line, else the symbol's own yPos.
    int32_t ShownSymbolHeight(const TGraficCharCounter &symbol, int page, int line, int staff) const;
    // The height of a point of the page (y) on a staff of a laid-out line,
    // in units from the staff's top line; false without that staff.
    bool StaffPointHeight(int page, int line, int staff, int32_t y, double &units) const;
    // Before the marked staff symbols move up or down: each marked octave
    // line the layout placed takes the height it shows as the user's own,
    // recorded into the step (the marks follow it).
    void KeepShownOctaveHeights(TUndoBasisObject &step, TTapeSong &song);
    // While marked items are dragged: the focused item's place under x, less
    // its grab offset (layout units); false without a hit or a focused item.
    bool TrackFocusAt(int32_t x, int32_t grabX);
    const TFocusTrack &FocusTrack() const { return FFocusTrack; }
    // The bar-settings entry at the start of the hit bar.
    bool BarSettingsAtHit(const TGraficCharCounter *&entry) const;
    // The single selected bar, as the bar properties dialog takes it.
    bool SingleBarContext(TSingleBarContext &context) const;

    // ---- Bar selection, lyrics, new notes ----
    TSelectedBarList &BarSelection() { return FBarSelection; }
    const TSelectedBarList &BarSelection() const { return FBarSelection; }
    TSelectedBarList::TRange BarSelectionRange() const { return FBarSelection.GetRange(); }
    int SelectedStaffCount() const;
    int32_t SelectedStaffTrack(int index) const;
    void SetLyricsText(const std::string &text, int32_t caret);
    bool NextLyric();
    bool CanUndoLyric() const { return FLyricLines.Current > 0; }
    void UndoLyric(std::string &text);
    // One staff shown, an accordion tablature or one with accordion texts.
    bool IsSingleAccordionStaff() const;
    void LyricSelection(int32_t &start, int32_t &length) const { FLyricLines.Selection(start, length); }
    const std::string &CurrentLyric() const { return FCurrentLyric; }
    std::unique_ptr<TNotenArtikulationAttribut> MakeArticulationAttribute(int32_t part) const;
    // What a note entered on the hit staff carries: on an accordion staff the
    // row and bellows direction of the button pressed; nullptr otherwise.
    std::unique_ptr<TAttributeList> EnteredNoteAttributes(const TScoreHit &hit) const;
    TPlayMIDIMsgInfos &NoteInfo() { return FNoteInfo; }
    TMarkedList &Selection() { return FSelection; }
    TScoreEditorHost &Host() const { return host_; }
    void SetHiddenBarsMark(int32_t songBar) { FHiddenBarsMark = songBar; }
    void EndSubSelect() { FScreenSubSelectMode = ssm_None; }

    // ---- Mouse operations shared by the editors (points in the editor's units) ----
    // The painted object a click at the point takes: the preferred kind
    // (symbols, lyrics, texts, notes), of it the smallest ink; nullptr for none.
    static const TRecordedOperation *ObjectOperationAt(const TRecording_Canvas &painted, int32_t x, int32_t y);
    // The object a marked item stands for, as the painters name it.
    static const void *MarkedObject(const TMarkedObjBase &item);
    // Where a score bar (from 1) stands in the layout; Page 0 when nowhere.
    struct TBarPlace {
        int Page = 0, Line = -1, BarIndex = -1;
    };
    TBarPlace PlaceOfScoreBar(int32_t bar) const;
    // Links of the marked objects dropped and the selection emptied.
    void ForgetMarkedObjects();
    // The object under a click marked (Ctrl toggles it; a plain press on a
    // marked object grabs the selection: onMarked); marks follows the marks.
    bool MarkObjectAt(const TRecording_Canvas &painted, int page, int32_t x, int32_t y, bool ctrl, bool &onMarked,
                      std::vector<TMarkPlace> &marks);
    // The note of the key (-1 any) starting at the song tick on a staff of
    // the track marked, where the page painted it; Page 0 when not drawn there.
    TMarkPlace MarkDrawnNote(const TRecording_Canvas &painted, int page, int32_t track, int32_t tick, int key);
    // The track's first note from the tick on, else its last note before it:
    // its song tick and key; false when the track has none.
    bool NoteNear(int32_t track, int32_t tick, int32_t &noteTick, int &key) const;
    // The note of the key (-1 any) starting at the song tick on the track
    // marked, with its mark where the editor draws it; false when not drawn.
    virtual bool MarkNoteAt(int32_t track, int32_t tick, int key)
    {
        (void)track, (void)tick, (void)key;
        return false;
    }
    // Every object the frame touches marked too, as a click marks it, each
    // once: notes by their heads with their tied pieces, symbols, lyrics,
    // chord, karaoke and staff texts by their ink (scorefind.cpp).
    void MarkInFrame(const TRecording_Canvas &painted, int page, QRect frame, std::vector<TMarkPlace> &marks);
    // Every note of the track (-1: of every track) drawn there marked too, as
    // the frame marks it.
    void MarkNotesOfTrack(const TRecording_Canvas &painted, int page, int32_t track, std::vector<TMarkPlace> &marks);
    // Ctrl+A: the page editor marks every note of the hit staff's track, the
    // line editor every note of its line.
    virtual void MarkAllNotes() {}
    // Bars from..to (score bars from 1) of the hit's staff, or of the system, selected.
    void SelectScoreBars(const TScoreHit &from, int32_t toBar, bool system);
    // A click on the hit bar's space: the bar selected, Shift extending the
    // range over every page, a plain click inside the range keeping it;
    // false when it went to the first bar's header (pressX left of the
    // bar's lead) or nothing was hit.
    bool ClickBarsAt(int32_t pressX, bool shift, bool doubleClick);
    // The note a press at the point of the hit staff enters: song tick and
    // key (clef, octave lines, transposition, key signature, the grand
    // staff's halves, the drum map; the grid, the bar's end, the neighbour
    // snap); false where no note goes. NotePoint() is then where it stands.
    bool NoteAtStaffPoint(int32_t x, int32_t y, bool snapToNotes, int32_t &tick, int &key);
    QPoint NotePoint() const { return FNotePoint; }
    // A note entered with a voice tool shows the staff's voices.
    void AddNoteVoiceFlag(TSongEdit &edit, const TScoreHit &hit);
    // The frame handle of a marked symbol's mark at the point (1-4 the
    // corners from the top left clockwise, 5 left, 6 top, 7 right, 8 bottom
    // middle; squares of size units outside the mark); 0 none.
    static int MarkHandleAt(const TMarkPlace &mark, int32_t x, int32_t y, int32_t size);
    // The marked symbol the mark shows resized by a handle drag that ended
    // at x after travelling dx, dy (editor units), as one undo step.
    bool ResizeMarkedSymbol(const TMarkPlace &mark, int handle, int32_t x, int32_t dx, int32_t dy);
    // The slur handle of the single marked note at the point: 9-12 the four
    // points of its slur, 13-16 those of the slur's part carried into a
    // line (squares of size units around them); 0 none.
    int SlurHandleAt(int32_t x, int32_t y, int32_t size) const;
    // Where a slur handle of the single marked note stands (editor units).
    bool SlurHandlePoint(int handle, QPoint &at) const;
    // The ghost of the single marked note's slur while a handle is pulled by
    // the travel: dots along the curve and the pulled point's square of size.
    std::vector<QRect> SlurGhost(int handle, QPoint travel, int32_t size) const;
    // The single marked note's slur with the handle's point moved by the
    // travel (editor units), as one undo step; false when nothing changed.
    bool MoveSlurPoint(int handle, int32_t dx, int32_t dy);
    // The mark's area with the sides the handle moves shifted by the travel: the resize feedback.
    static QRect ResizedMarkArea(QRect area, int handle, QPoint travel);
    // The key sounds briefly on the track's device (150 ms), unless it
    // sounded last for this gesture; a new gesture starts with ResetAudition.
    void AuditionKey(int32_t track, int key);
    void ResetAudition() { FLastKey = -1; }
    // Every marked object deleted as one undo step; the song ticks touched.
    bool DeleteMarkedObjects(int32_t &firstTick, int32_t &lastTick);

    // ---- Gestures (the input controllers both editors share) ----
    // Ends a press, a drag or a placing without changing the song.
    virtual void AbandonGesture();
    virtual bool GestureActive() const = 0;
    // The in-place edit of a chord, lyric or karaoke text; nullptr when closed.
    QLineEdit *InplaceEdit() const;
    bool InplaceEditVisible() const;
    void HideInplaceEdit();

    // ---- Markers over the first staff (points in page units of a page) ----
    // The hidden-bars marker of the bar at the point: count of hidden bars
    // and place (1 before score bar 1, 2 between ranges, 3 after the last).
    bool HiddenBarsMarkerAt(int page, int32_t x, int32_t y, int32_t &count, int &place);
    // A line or page break mark at the point (hit: whether one was hit before).
    bool BreakMarkerAt(int page, int32_t x, int32_t y, bool &hit);
    bool BarSettingsMarkerAt(int page, int32_t x, int32_t y);
    // The song bar (from 1) whose hidden-bars marker was hit last; -1 none.
    int32_t HiddenBarsMark() const { return FHiddenBarsMark; }

    // The score bar of the song position; 1 without a score.
    int32_t ScorePositionBar(int32_t songTick) const;
    // Chord symbols and guitar grips shown on the staff of the track (-1:
    // grips on the first staff showing chord symbols without them), as one
    // undo step; false when there is nothing to switch on.
    bool ShowGuitarChords(int32_t track);
    // The value hint next to a point of the editor.
    void ShowValueHint(int x, const std::string &text, int y);
    void HideValueHint();

    // The score observer: selected slurs report their handles to the selection.
    void AfterPaintElement(TWoxObject *element, int32_t value, int32_t a, int32_t b, int32_t kind,
                           const TElementGeometry &geometry, int32_t c, int32_t d) override;
    // The layout starts over: the marks of its items are let go first.
    void LinesLetGo() override;

protected:
    // FHit on a bar of a staff: where it lies, the staff's track, the index
    // of its print track among the score's and the track's part at the bar in the song.
    void SetStaffHit(int page, int line, int staff, const TBarInfoObject &bar, int barIndex, int32_t track,
                     const TPrintTrackObject *printTrack, const TScoreData &score, const TTapeSong *song);
    // The song tick of a page-unit x within the hit bar, snapped to the grid.
    int32_t TickAtHit(int32_t x) const;
    // The lines of the score bar holding the song tick laid out again.
    // The attributes a new note gets in the part; nullptr when it needs none.
    std::unique_ptr<TNotenAttribut> MakeNoteAttribute(int32_t part) const;
    static bool MarkableKind(uint8_t paintedKind);
    // The painted object marked (its sub-select mode set): the mark's place,
    // or Page 0 when the song holds no such object.
    TMarkPlace MarkPaintedObject(const TPaintedItem &item, int page, const TRecording_Canvas &painted);
    // The same where the item's drawing is known: its box on the page; a
    // note with the other items of the same note (its tied pieces, the note
    // again in another voice or staff).
    TMarkPlace MarkPaintedObject(const TPaintedItem &item, int page, const TRect &drawn,
                                 const std::vector<TNoteItem *> *tieItems = nullptr);
    // The staff's display flags changed in the edit's step (the staff at the
    // print track index of the arrangement edited); true when they changed.
    bool AddStaffFlags(TSongEdit &edit, int printTrack, const std::function<void(TStaffFlags &)> &change);
    // Ctrl pressed or released while a gesture runs: Ctrl copies a drag;
    // each release of Shift raises, of Ctrl lowers the note being placed.
    void ModifierKeyDown(int key);
    void ModifierKeyUp(int key);
    // The song bars as score bars (from and to unchanged without a score).
    void ScoreBarRange(int32_t &from, int32_t &to) const;
    void ReleaseSelectionLinks();
    bool ValueHintShown() const;

    friend class TInsertInput;
    friend class TSelectDragInput;
    friend class TTextInput;
    // The input controllers, bound once by each editor to its view.
    void BindInput(TInputView &view);
    TInsertInput &InsertInput() { return *insertInput_; }
    TSelectDragInput &SelectDragInput() { return *selectInput_; }
    TTextInput &TextInput() { return *textInput_; }
    // Escape abandons the gesture, Ctrl copies a drag, Ctrl+A marks all notes.
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    // Focus lost mid-gesture: nothing of it stays (the in-place edit is the editor's own).
    void focusOutEvent(QFocusEvent *event) override;
    // Binds the arrangement of the song (nil: none); the engine lays out the
    // first page first. Throws what the engine throws for a layout it refuses.
    // The render context: the one given, or a new one from the program's store.
    void BindEngine(const TTapeSong *song, const TScoreData *score, std::shared_ptr<TRenderContext> context = nullptr);
    // A new render context for the bound pages: they are laid out anew in
    // place through the page given, the rest in idle time; what pointed into
    // the old layout (selection links, hit) is let go.
    void RebindContext(std::shared_ptr<TRenderContext> context, int throughPage);
    void DropEngine();
    // The line editor's binding: its own score and render context shown
    // through its geometry; no pages are laid out.
    void BindShown(const TTapeSong *song, const TScoreData *score, std::shared_ptr<TRenderContext> context,
                   TEditorGeometry *geometry);
    // The x of a song tick on the hit's line, in page units; -1 when the
    // tick is not in the line.
    int32_t TickToPageX(int page, int line, int32_t tick) const;
    TScoreEditorHost &host_;

    // Mode and tool state.
    uint8_t FScreenWorkMode = swm_SelectMode;
    uint8_t FScreenSubInsertMode = sum_None;
    uint8_t FScreenSubSelectMode = ssm_None;
    uint8_t FScreenMarginMode = smm_None;
    uint8_t FEditLayer = 0;
    uint8_t FTextKind = 0;
    int FTextFlag = 0;
    uint8_t FScreenGraficSymbol = 144;
    uint8_t FSymbolParam = 113;
    double FScale = 2.0;
    int32_t FGrid = 0;
    int32_t FNoteLength = 0;
    int FNoteTool = 8;
    uint8_t FNoteHead = 0, FVoice = 0, FArticulation = 0, FGraceKind = 0;
    bool FBellowsChange = true, FSecondBellowsOption = false;
    std::string FCurrentLyric;
    TMemoList FLyricLines;
    TSelectedBarList FBarSelection;
    TMarkedList FSelection, FSelectionCopy;
    TPlayMIDIMsgInfos FNoteInfo;
    TScoreHit FHit;
    int32_t FLastKey = -1;
    int32_t FHiddenBarsMark = -1;
    TPendingSymbol FPending;
    TFocusTrack FFocusTrack;
    // Note input: where the note stands (editor units), the grand staff's half last used.
    QPoint FNotePoint;
    bool FGrandLowerHalf = false;
    bool findArmed_ = false;
    std::string FPendingTextShown, FPendingTextCoded;
    std::unique_ptr<TMacroObject> FPendingMacro;

private:
    void ToolSetterStart(bool layer);
    // The hit's bar geometry in page units: left, right, the staff's top.
    struct TMarkerPlace {
        int32_t Left = 0, Right = 0, Top = 0;
        double Scale = 1;
        const TBarInfoObject *Bar = nullptr;
    };
    bool MarkerPlaceAt(int page, int32_t x, int32_t y, bool nextHalf, TMarkerPlace &place);
    // What the frame and the track mark share: each painted object the test
    // takes (given its note's track, -1 for no note) marked once.
    void MarkDrawnWhere(const TRecording_Canvas &painted, int page, std::vector<TMarkPlace> &marks,
                        const std::function<bool(const TRecordedOperation &, int32_t)> &takes);
    const TTapeSong *song_ = nullptr;
    const TScoreData *score_ = nullptr;
    std::shared_ptr<TRenderContext> context_;
    QImage measureImage_;
    std::unique_ptr<TBitmap_Canvas> measure_;
    std::unique_ptr<TScorePages> pages_;
    std::unique_ptr<TEditorGeometry> pageGeometry_;
    TEditorGeometry *geometry_ = nullptr;
    uint32_t scoreColour_ = 0;
    QLabel *hint_ = nullptr;
    std::unique_ptr<TInsertInput> insertInput_;
    std::unique_ptr<TSelectDragInput> selectInput_;
    TSettingsSubscription settingsHeard_;
    std::unique_ptr<TTextInput> textInput_;
};

