#pragma once
// The style maker: edits a copy of an own style. A private working song at
// 96 ticks per quarter holds the five style instruments on tracks 1..5; the
// pattern being edited lives in the one part of its instrument's track,
// where the hosted note editor and event list edit it in transactions on the
// working song's own undo store. The pattern takes the part back before the
// selection changes, before a pattern command and before a save. Patterns
// are placed by section, bar rule and chord rhythm, single notes get the
// generator flags, a bar goes to and comes from the part clipboard, and the
// pattern plays in a loop with the other instruments through the preview
// player. GUI thread only.
#include "document/songchange.h"
#include "editing/undowindow.h"
#include "foundation/tickresolution.h"
#include "sequencer/eventlist/eventform.h"
#include "sequencer/noteeditor/multigridform.h"
#include "styles/model/ownstyle.h"
#include "styles/model/stylefiles.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QRect>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;
class TEditorForm;
class TEventForm;
class TInstrLib;
class TLEDComponent;
class TStyleSound;
class QTimer;
class TPart;
class TStylePreview;
class TStylePreviewPlayer;
class TTapeSong;

// What the style maker needs of the program; every hook may stay empty.
struct TStyleMakerServices {
    std::shared_ptr<TStyleSound> Sound;   // none: no preview
    uint8_t Port = 0;                // the preview's output port
    const TInstrLib *Library = nullptr;
    TStyleDirList *StyleDirs = nullptr;
    std::string DataFolder;          // ending in "/"; the user folder is DataFolder + "Styles/User"
    TChordRhythmTexts Rhythms;
    // A message box: 1 Yes or OK, 7 No, 3 Cancel (ShowMessageBox when empty).
    std::function<int(QWidget *owner, const std::string &caption, const std::string &text, uint8_t kind)> Ask;
    // The save dialog, started in the folder with the name; false when cancelled.
    std::function<bool(QWidget *owner, const std::string &folder, std::string &path)> ChooseSaveName;
    // The style instruments dialog on the style; true on OK.
    std::function<bool(QWidget *owner, TStyleObject &style)> EditInstruments;
    // A style was saved under a new name and listed in User: the lists are to be refilled.
    std::function<void()> StyleListsChanged;
};

// Sets the program-wide tick resolution for its life and puts back the
// whole table it found, however the scope is left.
class TTickResolutionGuard {
public:
    explicit TTickResolutionGuard(int32_t ticksPerQuarter);
    ~TTickResolutionGuard();
    TTickResolutionGuard(const TTickResolutionGuard &) = delete;
    TTickResolutionGuard &operator=(const TTickResolutionGuard &) = delete;

private:
    TTickerResolution saved_;
};

// The rule list of a section for a pattern kind: its texts in code order.
std::vector<std::string> StyleRuleTexts(uint8_t kind, int section);
// A file name for a style name: characters other than letters, digits,
// blank, "-", "_" and "." become "_", leading dots go, an empty name is
// "Style"; the extension ".sty" is added unless present (any case).
std::string StyleFileNameFor(const std::string &name);
// The chord text of an ActChordBox item, and the next chord's text from its
// box item and degree (item of NextChordDelta).
std::string PreviewChordText(int item);
std::string PreviewNextChordText(int item, int degree);
// Whether a stored normal placement lies on one of the screens: its left and
// top not before the screen's, its size within the screen's and its left
// before the screen's right edge.
bool StyleMakerPlacementFits(const QRect &placement, const QList<QRect> &screens);

class TStyleMakerDlg : public QDialog, public TNoteEditorHost, public TEventListHost, public TUndoWindow {
    Q_OBJECT
public:
    static constexpr int32_t WorkTicksPerQuarter = 96;
    static constexpr int InstrumentTracks = 5;

    TStyleMakerDlg(QWidget *parent, const TStyleObject &style, TStyleMakerServices services);
    ~TStyleMakerDlg() override;

    // Makes the style the working style (a copy with takeCopy) and sets up the working song.
    void LoadStyleIntoSong(const TStyleObject &style);

    // ---- State ----
    TStyleObject &WorkStyle() const { return *workStyle_; }
    TTapeSong &WorkSong() const { return *workSong_; }
    int CurrentInstrNo() const { return currentInstrNo_; }
    TStyleInstr *CurrentInstr() const;
    TPattern *CurrentPattern() const { return currentPattern_; }
    int CurrentPatternIndex() const;
    bool PatternEdited() const { return patternEdited_; }
    int32_t PatternBarLength() const { return patternBarLength_; }
    TPart *WorkPart() const;
    int PreviewTempo() const { return previewTempo_; }
    int32_t StartTick() const { return startTick_; }
    bool Previewing() const;
    // The background pattern selectors' items (0 none, k the k-th pattern) of the four other instruments.
    std::array<int, 4> BackgroundPatterns() const;

    // ---- Commands (the controls' handlers) ----
    void SelectInstrument(int row);
    void SelectPattern(int row);
    void SectionListClick(int section);
    void RuleListClick(int rule);
    void RhythmListClick(int rhythm);
    void SetPriority(int priority);
    void InsNewPatternBttnClick();
    void InsCopyPatternBttnClick();
    void DeletePatternBttnClick();
    // The six note-flag buttons: bit 11 (0 current chord, 1 next chord), bit
    // 13 (0 diatonic, 1 chromatic), bit 10 (1 chord note, 0 single note).
    void SetNoteFlag(int bit, bool set);
    bool Undo();
    bool Redo();
    void CopyBarIntoClipboard();
    // False when the clipboard's bar does not fit the pattern bar.
    bool InsertBarFromClipboard();
    bool ClipboardBarFits() const;
    void PlayBttnClick();
    void StopBttnClick();
    // The lamps' timer: each lamp falls by two segments.
    void LampTimerTick();
    // The tempo shown (30..240); with apply the preview restarts at it.
    void SetTempo(int value, bool apply);
    void NewStyle(uint8_t timeCode);
    // Loads the style file; false with the message when it cannot be read.
    bool LoadStyle(const std::string &path);
    // Save: by Origin (3 asks a name, 1 in place, 2 and 0 into the User folder).
    bool SaveStyle();
    bool SaveStyleAs();
    // The discard question while the style is modified: true to go on.
    bool ConfirmDiscard();
    // Writes the part back into the current pattern when it is edited.
    void TakeOverPart();
    // The instruments button: the style instruments dialog on a copy of the style.
    void EditStyleInstruments();

    // ---- The controls, for tests ----
    QListWidget *InstrumentList() const { return instrumentList_; }
    QListWidget *PatternList() const { return patternList_; }
    QListWidget *SectionList() const { return sectionList_; }
    QListWidget *RuleList() const { return ruleList_; }
    QListWidget *RhythmList() const { return rhythmList_; }
    QSlider *PriorityScroll() const { return priorityScroll_; }
    QPushButton *InsNewPatternBttn() const { return insNewBttn_; }
    QPushButton *InsCopyPatternBttn() const { return insCopyBttn_; }
    QPushButton *DeletePatternBttn() const { return deleteBttn_; }
    QPushButton *UndoBttn() const { return undoBttn_; }
    QPushButton *RedoBttn() const { return redoBttn_; }
    QPushButton *PlayBttn() const { return playBttn_; }
    QPushButton *StopBttn() const { return stopBttn_; }
    QPushButton *SaveStyleBtn() const { return saveBttn_; }
    QPushButton *InstrumentsBttn() const { return instrumentsBttn_; }
    QLabel *TempoPanel() const { return tempoPanel_; }
    QLabel *StatusLabel() const { return statusLabel_; }
    // ActChord, NextChord, diatonic, chromatic, chord, singleNote.
    const std::array<QRadioButton *, 6> &NoteFlagButtons() const { return flagButtons_; }
    QComboBox *ActChordBox() const { return actChordBox_; }
    QComboBox *NextChordBox() const { return nextChordBox_; }
    QComboBox *NextChordDelta() const { return nextChordDelta_; }
    QPushButton *ChordHarmoniseBttn() const { return harmoniseBttn_; }
    QPushButton *NoteToNextChordBttn() const { return noteToNextBttn_; }
    // The instruments' lamps, lit while their tracks play in the preview.
    const std::array<TLEDComponent *, 5> &InstrumentLamps() const { return lamps_; }
    QLabel *BarPosLabel() const { return barPosLabel_; }
    QLabel *TimePosLabel() const { return timePosLabel_; }
    TEditorForm *Editor() const { return editor_; }
    TEventForm *EventList() const { return events_; }
    // The last preview error shown (UTF-8); empty when none.
    const std::string &PreviewError() const { return previewError_; }

    // ---- TNoteEditorHost ----
    const TInstrLib *Library() const override { return services_.Library; }
    void ReplacePartNotes(uint8_t source, int track, const TPart &part, TNoteList newNotes, TNoteList oldNotes) override;
    void DoPartNoteEdit(int action, uint8_t source, int track, const TPart &part, TNoteList list) override;
    void DoPartCtrlEdit(int type, uint8_t source, int track, const TPart &part, TCtrlList events) override;
    void ShowGridMenu(int32_t x, int32_t y) override;
    void NotifyMarksChanged() override;
    bool StyleMaker() const override { return true; }

    // ---- TEventListHost ----
    bool IsSequencer() const override { return false; }
    bool IsPlaying() const override { return Previewing(); }
    void StyleNoteEdit(int type, int track, const TPart &part, TNoteList notes) override;
    void StyleCtrlEdit(int type, int track, const TPart &part, std::vector<TCtrlMsg> events) override;

    // ---- TUndoWindow ----
    TTapeSong *WindowSong() override { return workSong_.get(); }
    bool Playing() override { return false; }
    void ShowCaptions(const TUndoCaptions &captions) override;
    void SelectionsHidden() override {}
    void ReturnToPosition(int32_t) override {}
    void ShowError(const std::string &text) override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void BuildControls();
    void TranslateCaptions();
    void SetupWorkSong();
    void FillInstrumentList();
    void FillPatternList();
    void FillRuleList(uint8_t kind, int section);
    void ShowPatternCodes();
    void StoreCodes();
    void LoadPatternIntoPart();
    void EnableNoteOptions();
    void ShowSelectedNoteFlags();
    void UpdateUndoButtons();
    void Edited();
    void Commit(std::unique_ptr<TUndoBasisObject> record);
    void HearChange(const TSongChange &change) override;
    void InsertPattern(std::unique_ptr<TPattern> pattern);
    void SetupPreviewTracks();
    // Each sounding instrument's channel: bank, program, volume and pan,
    // sent before the preview's first note.
    void SetUpPreviewChannels();
    void FillBackgroundPatterns();
    void PreviewStopped();
    void ShowPreviewPosition(int32_t tick);
    void RestoreSettings();
    void StoreSettings();
    void ShowPreviewError(const std::string &why);
    bool WriteStyle(const std::string &path);
    // A style written into the User folder is listed there, the lists saved and refilled.
    void ListInUserFolder(const std::string &path);
    int Ask(int captionId, const std::string &text, uint8_t kind);
    std::string UserStyleFolder() const;
    bool InUserFolder(const std::string &path) const;
    void PopLoadMenu();
    void PopNewMenu();
    bool InTextField() const;

    TStyleMakerServices services_;
    TTickResolutionGuard resolution_;   // before the working song: the song's creation sets the resolution
    std::unique_ptr<TStyleObject> workStyle_;
    std::unique_ptr<TTapeSong> workSong_;
    TSongChangeSubscription heard_;
    int currentInstrNo_ = 1;
    TPattern *currentPattern_ = nullptr;
    bool patternEdited_ = false;
    bool filling_ = false;
    int32_t patternBarLength_ = 384;
    int previewTempo_ = 120;
    int32_t startTick_ = 0;
    int tempoDragX_ = -1;
    int tempoDragValue_ = 120;
    std::unique_ptr<TStylePreview> preview_;
    std::unique_ptr<TStylePreviewPlayer> player_;
    std::string previewError_;

    TEditorForm *editor_ = nullptr;
    TEventForm *events_ = nullptr;
    QLabel *styleLabel_ = nullptr;
    QListWidget *instrumentList_ = nullptr;
    QPushButton *instrumentsBttn_ = nullptr;
    QListWidget *patternList_ = nullptr;
    QPushButton *insNewBttn_ = nullptr;
    QPushButton *insCopyBttn_ = nullptr;
    QPushButton *deleteBttn_ = nullptr;
    QLabel *sectionLabel_ = nullptr;
    QListWidget *sectionList_ = nullptr;
    QLabel *ruleLabel_ = nullptr;
    QListWidget *ruleList_ = nullptr;
    QLabel *rhythmLabel_ = nullptr;
    QListWidget *rhythmList_ = nullptr;
    QLabel *priorityLabel_ = nullptr;
    QSlider *priorityScroll_ = nullptr;
    QWidget *notesGroup_ = nullptr;
    std::array<QRadioButton *, 6> flagButtons_{};
    QComboBox *actChordBox_ = nullptr;
    QComboBox *nextChordBox_ = nullptr;
    QComboBox *nextChordDelta_ = nullptr;
    QPushButton *playBttn_ = nullptr;
    QPushButton *stopBttn_ = nullptr;
    QLabel *tempoPanel_ = nullptr;
    QPushButton *undoBttn_ = nullptr;
    QPushButton *redoBttn_ = nullptr;
    QPushButton *newBttn_ = nullptr;
    QPushButton *loadBttn_ = nullptr;
    QPushButton *saveBttn_ = nullptr;
    QPushButton *saveAsBttn_ = nullptr;
    QPushButton *okBttn_ = nullptr;
    QLabel *statusLabel_ = nullptr;
    QPushButton *harmoniseBttn_ = nullptr;
    QPushButton *noteToNextBttn_ = nullptr;
    std::array<TLEDComponent *, 5> lamps_{};
    QLabel *barPosLabel_ = nullptr;
    QLabel *timePosLabel_ = nullptr;
    QTimer *lampTimer_ = nullptr;
};

// Runs the style maker modally on a copy of the style; the style given is
// left as it is (a saved style is read again from its file). The result of
// the dialog.
int RunStyleMakerDlg(QWidget *parent, const TStyleObject &style, const TStyleMakerServices &services);
