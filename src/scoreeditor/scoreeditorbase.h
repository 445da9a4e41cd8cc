#pragma once
// The common base of the score editors: a widget holding and observing the
// score engine's pages of one arrangement, with the work mode and its
// sub-modes, the tool state that decides what a click inserts, the hit test
// that finds the line, staff, bar and part under the pointer, the selection,
// the bar selection, the lyric syllables of the lyrics tool and the note
// being entered, and the operations each editor implements.
#include "document/markedlist.h"
#include "engine/scoreobserver.h"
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
#include <memory>
#include <string>

class QLabel;
class TBarInfoObject;
class TBitmap_Canvas;
class TMacroObject;
class TNotenArtikulationAttribut;
class TNotenAttribut;
class TRenderContext;
class TScoreData;
class TScoreEditorHost;
class TTapeSong;

class TScoreEditorBase : public QWidget, public TScoreObserver {
public:
    // The engine lays pages out at 600 pixels per inch: a pixel of its pages
    // is a page unit.
    static constexpr int LayoutDpi = 600;

    TScoreEditorBase(QWidget *parent, TScoreEditorHost &host);
    ~TScoreEditorBase() override;

    // ---- The engine ----
    TTapeSong *Song() const { return song_; }
    TScoreData *Score() const { return score_; }
    TScorePages *Pages() const { return pages_.get(); }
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
    virtual void ApplySymbolTool(int kind) { (void)kind; }
    // A note of the key and length at the song tick on the staff of the hit,
    // with the part it needs made in the same undo step; true when inserted.
    virtual bool InsertNote(const TScoreHit &hit, int32_t tick, int key, int32_t length) = 0;
    virtual void FillRepeatBars(int32_t tick) { (void)tick; }
    virtual void Relayout() = 0;
    // The lines that hold the score bars laid out again; true when the page
    // list changed.
    virtual bool RebuildBarRange(int32_t firstBar, int32_t lastBar) = 0;
    virtual void RebuildHitLineBars() {}
    virtual void ReportBarSelection(bool clear);
    virtual void EditMarkedFreeObjects(bool erase, bool snap, int page, int32_t dx, int32_t dy)
    {
        (void)erase, (void)snap, (void)page, (void)dx, (void)dy;
    }
    virtual void DeleteSelection() {}
    virtual void SetMarginMode(TSubMarginMode mode, bool on) { (void)mode, (void)on; }
    virtual void SelectTool(int noteTool, bool keep);

    // ---- Hit test (points in page units of a page, 1-based) ----
    // Finds line, staff, bar and part; on a miss every hit field is cleared
    // together. Never makes a part: only an insert's commit does.
    bool LocateStaffAt(int page, int32_t x, int32_t y);
    const TScoreHit &Hit() const { return FHit; }
    // The hit found again in the current layout; false when it is gone (then cleared).
    bool RefreshHit();
    // The song tick of a page-unit x within the hit bar, snapped to the grid.
    int32_t TickAtHit(int32_t x) const;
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
    // While marked items are dragged: the focused item's place under x, less
    // its grab offset (layout units); false without a hit or a focused item.
    bool TrackFocusAt(int32_t x, int32_t grabX);
    const TFocusTrack &FocusTrack() const { return FFocusTrack; }
    // The lines of the score bar holding the song tick laid out again.
    void RebuildBarAtTick(int32_t tick);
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
    void LyricSelection(int32_t &start, int32_t &length) const { FLyricLines.Selection(start, length); }
    const std::string &CurrentLyric() const { return FCurrentLyric; }
    bool IsSingleAccordionStaff() const;
    // The attributes a new note gets in the part; nullptr when it needs none.
    std::unique_ptr<TNotenAttribut> MakeNoteAttribute(int32_t part) const;
    std::unique_ptr<TNotenArtikulationAttribut> MakeArticulationAttribute(int32_t part) const;
    TPlayMIDIMsgInfos &NoteInfo() { return FNoteInfo; }
    TMarkedList &Selection() { return FSelection; }
    TScoreEditorHost &Host() const { return host_; }
    void SetHiddenBarsMark(int32_t songBar) { FHiddenBarsMark = songBar; }
    void EndSubSelect() { FScreenSubSelectMode = ssm_None; }

    // ---- Markers over the first staff (points in page units of a page) ----
    // The hidden-bars marker of the bar at the point: count of hidden bars
    // and place (1 before score bar 1, 2 between ranges, 3 after the last).
    bool HiddenBarsMarkerAt(int page, int32_t x, int32_t y, int32_t &count, int &place);
    // A line or page break mark at the point (hit: whether one was hit before).
    bool BreakMarkerAt(int page, int32_t x, int32_t y, bool &hit);
    bool BarSettingsMarkerAt(int page, int32_t x, int32_t y);
    // The song bar (from 1) whose hidden-bars marker was hit last; -1 none.
    int32_t HiddenBarsMark() const { return FHiddenBarsMark; }

    // ---- Queries ----
    // The song bars as score bars (from and to unchanged without a score).
    void ScoreBarRange(int32_t &from, int32_t &to) const;
    // The score bar of the song position; 1 without a score.
    int32_t ScorePositionBar(int32_t songTick) const;
    void ReleaseSelectionLinks();
    // Chord symbols and guitar grips shown on the staff of the track (-1:
    // grips on the first staff showing chord symbols without them), as one
    // undo step; false when there is nothing to switch on.
    bool ShowGuitarChords(int32_t track);
    // The value hint next to a point of the editor.
    void ShowValueHint(int x, const std::string &text, int y);
    void HideValueHint();
    bool ValueHintShown() const;

    // The score observer: selected slurs report their handles to the selection.
    void AfterPaintElement(TWoxObject *element, int32_t value, int32_t a, int32_t b, int32_t kind,
                           const TElementGeometry &geometry, int32_t c, int32_t d) override;

protected:
    // Binds the arrangement of the song (nil: none); the engine lays out the
    // first page first. Throws what the engine throws for a layout it refuses.
    void BindEngine(TTapeSong *song, TScoreData *score);
    void DropEngine();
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
    TTapeSong *song_ = nullptr;
    TScoreData *score_ = nullptr;
    std::shared_ptr<TRenderContext> context_;
    QImage measureImage_;
    std::unique_ptr<TBitmap_Canvas> measure_;
    std::unique_ptr<TScorePages> pages_;
    uint32_t scoreColour_ = 0;
    QLabel *hint_ = nullptr;
};
