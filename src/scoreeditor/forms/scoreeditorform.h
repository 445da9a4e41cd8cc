#pragma once
// The working surface of the score view: the tool panel above (it holds the
// tool boxes), the left panel (it holds the docked left palette), and the
// page editor with the arrangement box, the page tabs and two scroll bars.
// The form lays these out, keeps the zoom table and the scroll bars in step
// with the editor, and offers the editor's services to the score view form
// above it; what the editor asks of its host goes up through that form.
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/scoreeditorhost.h"
#include "scoreeditor/forms/scoreformservices.h"
#include "scoreeditor/tools/scoretoolowner.h"
#include "scoreeditor/tools/scoretoolstate.h"

#include "document/songchange.h"
#include "song/document/songviewstate.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class TALScrollBar;
class TC2_ComboBox;
class TMidiCmdInterpreter;
class TScoreFormMenus;
class TC2_WOXTabControl;
class TScoreEditor;
class TScoreEditorBase;
class TScoreForm;
class TScoreTextToolDlg;
class TScoreData;
class TSongEdit;
class TTapeSong;
class TUndoBasisObject;
class TWOXMenuToolBox;

class TScoreToolBoxes;
class TScoreTrackRoll;

class TScoreEditorForm : public QWidget, public TScoreEditorHost, public TScoreToolOwner, public TLineEditorHost {
public:
    static constexpr int TabHeight = 23;
    static constexpr int ToolPanelHeight = 80;

    explicit TScoreEditorForm(TScoreForm &owner);
    ~TScoreEditorForm() override;

    // ---- Editors and songs ----
    // 4 page editor; 6 the line editor of the song window; 3 the line editor
    // of the tape view's score panel. The other editor is given up; a second
    // call with the same mode does nothing.
    void SwitchEditor(int mode);
    uint8_t EditorMode() const override { return uint8_t(editorMode_); }
    void AttachSong(const TTapeSong *song, bool useWorkingScore);
    bool UseWorkingScore() const override { return useWorkingScore_; }
    void TranslateCaptions();

    // ---- Layout ----
    void SetBoundsAndArrange(int left, int top, int width, int height);
    void ArrangePanels();
    // The tool boxes of the tool panel packed from the left in the order of
    // their lefts, one pixel apart; hidden boxes keep their place.
    void ArrangeToolBoxes();
    // The song's tool choices into its view state (and the page editor's view
    // into its score data); restored by AttachSong.
    void SaveToolState(bool keepPageMode, bool pageMode);

    // ---- Zoom, scroll bars, tabs ----
    const TPageZoomTable &ZoomTable() const { return zoomTable_; }
    void RebuildPageTabs(int pageCount, bool keepActive);
    void SetActivePage(int index);
    int PageCount() const;
    void ZoomIn();
    void ZoomOut();
    void ZoomStepIn();
    void ZoomStepOut();
    // The page editor's zoom and scroll position into its score data (a step
    // zoom is kept as the fit factor it amounts to, so the view opens as it was).
    void SavePageViewState();
    void ReleaseEditorData();
    void SetPlayPosition(int32_t tick, bool playing);

    // ---- The line view ----
    TLineEditor *LineEditor() const { return lineEditor_; }
    TScoreTrackRoll *TrackRoll() const { return trackRoll_; }
    // bar counted from 0.
    void ScrollLineTo(int32_t bar);
    // The staff column set up again from the line editor's rows.
    void RefreshTrackRoll();
    // The line from bar (from 0); a bar past the bar's range widens it.
    void ScrollLineView(int32_t bar);
    // The row of the track's staff on top (staff -1: the current staff) and current.
    void ShowTrack(int32_t track, int staff);
    void RefreshLineView();
    // The arrangement the editor shows (-1 the working score or none).
    int EditorArrangement() const;
    int VertScrollPosition() const;
    // Where the passage holding the tick starts: the last marker before it
    // for a first staff that follows the markers, else the start of the
    // first staff's part there; 0 without one.
    int32_t PassageStartTick(int32_t tick) const;

    // ---- Services for the score view form ----
    int SelectedStaffCount() const;
    // The track of the staff at index of a bar selection, counted from the
    // selection's first staff; -1 outside a bar selection and past it.
    int32_t SelectedStaffTrack(int index) const;
    int32_t ScorePositionBar(int32_t songTick) const;
    // First and last selected bar (from 0), first staff and staff mode (1
    // one staff, 2 several); without editor or selection -1, -1, -1, 0.
    void GetSelectedBars(int32_t &firstBar, int32_t &lastBar, int32_t &staff, int &staffMode) const;
    void ReleaseSelectionMarks();
    void ChangeArrangement(int index);
    void RebuildView();
    void RefreshAfterUndo();
    void RebuildScore();
    void WheelZoom(int delta, Qt::KeyboardModifiers modifiers);
    // The notes of the list that exist in the part get the list's values as
    // one undo step (text 13302); the bars it touches are rebuilt. Nothing
    // for a list that changes nothing.
    void ChangePartNotes(const TScoreNoteList &notes, int32_t track, int32_t partIndex);
    // The combo box's arrangement names from the song.
    void RefreshArrangementBox();

    // ---- Controls ----
    TScoreEditor *PageEditor() const override { return pageEditor_; }
    TScoreEditorBase *ActiveEditor() const override;
    QWidget *ScoreToolPanel() const { return toolPanel_; }
    QWidget *LeftPanel() const { return leftPanel_; }
    QWidget *ScorePagePanel() const { return pagePanel_; }
    TC2_ComboBox *ArrangeWahlComboBox() const { return arrangeBox_; }
    TC2_WOXTabControl *PageControl() const { return pageControl_; }
    TALScrollBar *HorzScrollbar() const { return horzBar_; }
    TALScrollBar *VertScrollbar() const { return vertBar_; }
    TScoreForm &Owner() const { return owner_; }
    TScoreToolBoxes &ToolBoxes() const { return *tools_; }

    // ---- The tool boxes' owner ----
    const TTapeSong *ToolSong() const override;
    void SetStepRecording(bool on) override;
    void SwitchEditorFromPalette(int mode) override;
    // Find in the score: the active editor in its select mode with the frame armed.
    void StartFind();
    void ShowScoreOptions(int page, int subPage) override;
    void SetTrackRollEditMode(int mode) override;

    // ---- The editor's host ----
    void ShowError(const std::string &text) override;
    const TInstrLib *AuditionLibrary() const override;

    // ---- The line editor's host ----

    // ---- Keys, snap grid, remote commands, popup menus, page export ----
    // (scoreformkeys.cpp, scoreformmenus.cpp; the menus are made at first use.)
    TScoreFormMenus &Menus();
    // A key before the song window looks at its hot-key code: the code, or
    // 48 when the form consumed the key (digits of the symbol tools, bellows).
    int FilterToolKey(int key, int code);
    // A hot-key code the song window passed on; shift: bit 0 Shift, 1 Alt, 2
    // Ctrl. False when the form has no command for the code.
    bool HandleStepKey(int code, uint8_t shift);
    // The song position ticks on (back with Shift held), the note value
    // chosen unless -1, the held step notes grown to the new position.
    void StepMove(int32_t ticks, int noteValue);
    // A remote-control message of step input; nothing unless active.
    void HandleRemoteCommand(uint32_t message, bool active, const TMidiCmdInterpreter *patterns);
    // An open text edit of the page editor closed; the form takes the focus.
    void HideInlineEdit();
    void ShowBarPopup(QPoint screen) override;
    // The chord (kind 4), lyric (5) or karaoke entry (6) marked alone in the
    // page editor, edited in the single-event dialog; true when confirmed.
    bool EditTextEvent();
    // The bar properties of the one selected bar, or (clickedBar) of the bar
    // whose settings symbol was clicked; one undo step on OK. False when
    // there was no such bar or the dialog was not confirmed.
    bool ShowBarProperties(bool clickedBar);

    // ---- The lyrics text tool (scoreformtext.cpp) ----
    TScoreTextToolDlg *TextTool() const { return textTool_; }
    // The window made when needed and shown at the place, or at the pointer
    // without one (-1, -1) or for a place no screen shows.
    void OpenTextTool(int left, int top);
    // The memo kept for the next window, the place stored; nothing while a
    // file dialog of the window runs.
    void CloseTextTool();
    int32_t TextTrack() const { return textTrack_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // ---- Used only by the form itself ----
    // The line editor takes the checked snap step again and shows its line
    // anew; the page editor lays its score out again.
    void ApplySnapGrid();
    // The lyrics window's font into the shown arrangement's font of the text
    // kind, as one undo step when it differs (page editor only).
    void ApplyTextToolFont(uint8_t textKind);
    void ArrangePageView();
    void ArrangeWahlButtonClick();
    void AutoInsertBtnClick();
    // The zoom table of the editor's size and page; the editor's steps follow.
    void BuildPageZoomTable();
    // The undo button enabled while the song's newest step is the last
    // syllable placed and the editor can step back.
    void EnableLyricsUndo();
    void FinishPendingTool();
    // The memo's text handed to the editor as it is typed.
    void HandOverTypedText();
    bool IsPrinting() const { return false; }
    void LoadTxtBtnClick();
    void RefreshEditorOptions();
    void SaveTxtBtnClick();
    void SelectLyricInMemo();
    void SelectPageTab(int index);
    // The line editor's scroll bars: bars across, staff rows down.
    void SetLineScrollRanges(int lastRow, int barCount, int topRow);
    // The text track follows the active editor's current staff.
    void SetTextTrack();
    void TakeTextBtnClick();
    // An action of the window (TTextToolAction).
    void TextToolMessage(int bttnNum);
    void UndoLyricsBtnClick();
    // Shows count more bars after the last shown one, with undo (recorded
    // into the edit when given, else committed as an edit of its own).
    void UnhideInsertedBars(TSongEdit *into, int32_t count);
    // The scroll bars over the editor's strip at its zoom, at its position.
    void UpdatePageScrollBars();
    void UpdateVerseMenus();

    // ---- What the editors and the tool boxes ask through their interfaces ----
    void PagesChanged(int count, bool keepTab) override;
    void CurrentPageChanged(int index) override;
    void ScrollChanged(QSize extent, int32_t x, int32_t y) override;
    void ZoomStepChanged(int step) override;
    void BarsSelected(bool any) override;
    void ShowMessage(int captionId, int textId) override;
    void PointerOver(const TScoreHit &hit) override;
    void ShowEditorPopup(QPoint screen) override;
    // The page editor's clicks: the menu it asks for, enabled by what it found.
    void ShowPopup(const TScorePopupRequest &request) override;
    // An editor placed the current syllable (its step committed).
    void LyricPlaced() override;
    // A text button: 1 karaoke text, 2-6 lyric lines, 8 chords open the
    // window; 7 the free text; 9 the marked chords' spelling changed.
    void TextToolChosen(int button) override;
    void LineShown(int32_t firstBar, int32_t endBar) override;
    void RowsChanged(int lastRow, int firstRow) override;
    void ShowArrangement(int index) override;
    void ZoomChanged(int index) override;
    // An editor moved the song position.
    void PositionChanged(int32_t tick) override;
    void StaffSelected(int32_t track, int index) override;
    QWidget *ToolForm() override { return this; }
    TScoreToolState *SongToolState() override;
    void ShowScoreOptionsAt(int page, int staffIndex) override;
    void ShowKeyboardLayout(int track) override;
    void RepaintTrackRoll() override;
    QWidget *LeftToolPanel() override { return leftPanel_; }
    void LeftToolDockChanged(bool floating) override;
    void SetActivePanel(int panel) override;
    void ApplyColours();
    void ShowFirstPageOfNewView();
    void HorzScrollbarScroll(int code, int &position);
    void VertScrollbarScroll(int code, int &position);
    void PageControlChange();
    void ArrangementPicked();
    int LeftPanelWidth() const;
    void ArrangeLineView();
    void MakeLineEditor();
    void DropLineEditor();
    void DropPageEditor();
    // The line editor's part of attaching a song.
    void AttachLineSong(const TTapeSong &song);

    TScoreForm &owner_;
    int editorMode_ = 7;
    bool useWorkingScore_ = false;
    QWidget *toolPanel_;
    QWidget *leftPanel_;
    QWidget *pagePanel_;
    TC2_ComboBox *arrangeBox_;
    TC2_WOXTabControl *pageControl_;
    TALScrollBar *horzBar_;
    TALScrollBar *vertBar_;
    TScoreEditor *pageEditor_ = nullptr;
    TLineEditor *lineEditor_ = nullptr;
    TScoreTrackRoll *trackRoll_ = nullptr;
    TScoreToolBoxes *tools_ = nullptr;
    TPageZoomTable zoomTable_;
    bool settingBars_ = false;
    TScoreToolState toolState_;
    int tabStart_ = 0;
    TScoreFormMenus *menus_ = nullptr;   // a child of the form

    // The lyrics text tool.
    const TScoreData *ShownScoreData() const;
    std::vector<std::string> &LyricsBuffer();
    void ChooseTextKind(TScoreEditorBase &editor, int button);
    void TranslateTextTool();
    void FollowLyricPlacements();
    void SetMemoLines(const std::vector<std::string> &lines);
    void KaraokeTextToMemo();
    void VerseToMemo(int verse);
    TScoreTextToolDlg *textTool_ = nullptr;   // a window of the form's; nullptr when closed
    int32_t textTrack_ = -1;
    int memoBlanks_ = 2;   // how the text the editor holds joined the memo's lines
    // The steps of the syllables placed, oldest first, while they are the
    // newest steps of the song.
    std::vector<const TUndoBasisObject *> placements_;
    bool placementsOnTop_ = false;   // the newest of them is the song's newest step
    TSongChangeSubscription songChanges_;
    std::vector<std::string> ownLyricsBuffer_;   // without a host that keeps one
};

// The song's tool choices as its view state keeps them, and back.
TScoreToolState ScoreToolStateOf(const TSongViewState &state);
void StoreScoreToolState(const TScoreToolState &tools, TSongViewState &state);
