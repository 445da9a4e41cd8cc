#pragma once
// The score view: the panel that carries a song's score in the song window
// (view modes 4 page, 6 line) or in the tape view's score panel (mode 3). It
// owns one score editor form and stands between it and the window: the
// window calls the form's operations, which go down to the editor form (or
// give their default without one); the editor form's requests go up to the
// window's host interface. It keeps what concerns the song's arrangements as
// a whole: which one is shown, their names, new and duplicated ones, the
// bars shown, locating the song and the part a recording goes into.
#include "document/songchange.h"
#include "scoreeditor/forms/scoreformservices.h"
#include "song/document/songviewstate.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TScoreData;
class TChangeLayoutDlg;
class TScoreOptionsDlg;
class TScoreEditorForm;
class TSongEdit;
class TTapeSong;
class TUndoBasisObject;

// The score view's entries of the song's view state.
inline bool &ScoreViewIsPage(TSongViewState &s) { return s.SwitchA; }
inline int32_t &ScoreArrangementIndex(TSongViewState &s) { return s.Values6[1]; }
// The line editor's first staff row (the record's second free point).
inline int32_t &LineEditorTopRow(TSongViewState &s) { return s.Points8[1].X; }

class TScoreForm : public QWidget {
public:
    TScoreForm(QWidget *parent, TScoreFormHost *host, int viewMode);
    ~TScoreForm() override;

    TScoreEditorForm *EditorForm() const { return editorForm_; }
    TScoreFormHost *Host() const { return host_; }
    const TTapeSong *Song() const { return song_; }
    int ViewMode() const { return viewMode_; }

    // ---- Attaching ----
    void SetSong(const TTapeSong *song, bool pageMode, bool useWorkingScore);
    void SetSongForPanel(const TTapeSong *song, bool resetArrangement, bool useWorkingScore);
    void TranslateTexts();
    void Retranslate();
    void LayoutEditorForm(bool resizeEditor);

    // ---- The arrangements ----
    // The arrangement the song's index names, normalised into the list
    // (arrangement 0 for an index outside it); its score data.
    int ShownArrangementIndex();
    const TScoreData *CurrentScoreData();
    // The song's arrangement index where the view shows an arrangement, else -1.
    int CurrentArrangement() const;
    int ArrangementOfScore(const TScoreData *score) const;
    // The shown arrangement's name ("Arrange" in the language's words).
    std::string ArrangementName() const;
    void RenameArrangement(const std::string &name);
    void SetArrangement(int index);
    // A copy of the shown arrangement under the name; its index, -1 without one.
    int DuplicateArrangement(const std::string &name);
    // A new arrangement laid out by Layout.ini preset presetIndex, its staves
    // chosen in the score options (page 0); added at OK as one undo step;
    // false at Cancel.
    bool NewArrangement(int presetIndex);
    // The score options of the shown arrangement from the page; OK takes
    // them over as one undo step.
    void EditScoreOptions(int page, int trackIndex);
    // The layout change dialog on the shown arrangement: the checked values
    // of a preset taken over as one undo step. False when nothing changed.
    bool ChangeLayout();
    static std::function<int(TChangeLayoutDlg &)> RunLayoutDialog;
    // Stands in for the score options' modal run (tests).
    static std::function<int(TScoreOptionsDlg &)> RunScoreOptions;
    int32_t FirstShownTick();
    int32_t LastShownTick();
    bool IsFullScoreSeveralStaves() const;
    int32_t EighthTicks() const;
    void ShowToolPanel(bool visible);
    void ShowLeftPanel(bool visible);

    // ---- Position ----
    void Locate(int32_t tick);
    void SetSongPosition(int32_t tick, bool playing, bool seek);
    void MoveStartPosition(int32_t tick);

    // ---- Recording ----
    // One part of the track covers startTick .. endTick (bars startBar ..
    // endBar, from 0), made, lengthened or joined, recorded into the edit;
    // track -1 takes the staff's track, staffType its key type. False on a
    // failing step: the edit is to be abandoned, which takes it all back.
    bool PrepareRecordPart(TSongEdit &edit, int &staffType, int32_t startBar, int32_t endBar,
                           int32_t startTick, int32_t endTick, int printTrackIndex, int &track, int &part);

    // ---- Down to the editor form (defaults without it) ----
    void SaveToolState();
    void SaveEditorState();
    int PageCount() const;
    bool IsPortrait();
    void ZoomIn();
    void ZoomOut();
    void ZoomStepIn();
    void ZoomStepOut();
    void GetSelectedBars(int32_t &firstBar, int32_t &lastBar, int32_t &staff, int &staffMode) const;
    int SelectedStaffCount() const;
    int32_t SelectedStaffTrack(int index) const;
    int32_t ScorePositionBar() const;
    void RefreshAfterUndo();
    void ReleaseSelectionMarks();
    void WheelZoom(int delta, Qt::KeyboardModifiers modifiers);
    int32_t PassageStartTick(int32_t tick) const;   // (0)
    int EditorArrangement() const;                   // (-1)
    int VertScrollPosition() const;                  // (0)
    // The line view: the track's staff row on top, the line from a bar, the line laid out again.
    void ShowTrack(int32_t track, int staffLine);
    void ScrollLineView(int32_t bar);
    void RefreshLineView();

    // ---- Up to the window ----
    bool IsPlaying() const;
    int32_t StartTick() const;
    void UpdateEditMenus();
    // The editor form switched to the page (4) or line editor (6).
    void EditorModeChanged(int mode);
    void SetStepRecording(int mode);
    void BarCommand(int command);

    const std::string &ArrangeCaption() const { return arrangeCaption_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ListenToSong();
    void HearChange(const TSongChange &change);

    TScoreFormHost *host_;
    TScoreEditorForm *editorForm_;
    const TTapeSong *song_ = nullptr;
    int viewMode_;
    std::string arrangeCaption_;
    QRect lastBounds_{-1, -1, -1, -1};
    TSongChangeSubscription changes_;
};
