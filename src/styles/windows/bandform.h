#pragma once
// The band panel of the tape view: a tool column (the style chooser,
// Generate, the chord display's transposition, the arrangement A, B, A-B,
// A-B-A with its loop, the page buttons) beside the band sheet. Generate
// builds the accompaniment of the song's band song with the chosen style as
// one edit of the song. GUI thread only.
#include "document/songchange.h"
#include "styles/windows/bandeditor.h"
#include "styles/model/ownstyle.h"
#include "styles/model/partgenerator.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

class QLabel;
class QListWidget;
class TBandEditForm;
class TBandToolDlg;
class TC2_ComboBox;
class TC2_SpeedBttn;
class TC2_SpinEdit;
class TC2_TextBttn;
class TTapeForm;
class TTapeSong;
class TWOXFarbverlauf;
struct TBandServices;

class TBandForm : public QWidget, public TBandEditorOwner {
    Q_OBJECT
public:
    // Without services the panel offers no styles and no tool window.
    TBandForm(QWidget *parent, TTapeForm &tape, std::shared_ptr<TBandServices> services);
    ~TBandForm() override;

    // ---- Controls ----
    TWOXFarbverlauf *WOXFarbverlauf;
    QWidget *ToolBevel;
    TC2_ComboBox *StyleDirCombo;
    QListWidget *StyleList;
    TC2_SpeedBttn *GenerierenButton;
    TC2_SpeedBttn *DownTransposeBttn;
    TC2_SpeedBttn *UpTransposeBttn;
    QLabel *TransposeLabel;
    TC2_SpeedBttn *DoAButton;
    TC2_SpeedBttn *DoBButton;
    TC2_SpeedBttn *DoABButton;
    TC2_SpeedBttn *DoABAButton;
    TC2_SpinEdit *LoopSpin2;
    TC2_SpeedBttn *DoLoopButton;
    TC2_TextBttn *StylemakerBttn;
    TC2_SpeedBttn *InstrumentButton;
    QWidget *PagePanel;
    QLabel *PageLabel;
    TC2_TextBttn *LastPageButton;
    TC2_TextBttn *NextPageButton;
    TBandEditForm *BandEdit;

    TBandEditor *Editor() const;
    const TTapeSong *Song() const { return song_; }
    int DisplayTranspose() const { return displayTranspose_; }
    // The label's text after its caption: 0..6, "6+" for 7, one less above.
    static std::string TransposeText(int displayTranspose);
    // The program's tool window (null while closed).
    TBandToolDlg *ToolWindow() const;

    // ---- What the tape view calls ----
    void SetSong(const TTapeSong *song);
    void SetCaptionActive(bool active);
    void TranslateCaptions();
    void RefreshBand();
    void RefreshTranspose();
    // First and last selected band bar (from 0); -1 without a selection.
    void SelectedBars(int32_t &first, int32_t &last) const;
    void StoreBandToolState(const TTapeSong &song);
    void RestoreToolState(const TTapeSong &song);
    // Generates with the arrangement chosen; false when nothing changed.
    bool RegenerateActive();
    // The A-B-A loop count, 0 for the other arrangements.
    int32_t BandLoopCount() const;
    void FollowPosition(int32_t songTick);
    bool IsEditing() const;
    void CommitChord();
    // The mouse wheel: the position minus the amount.
    void WheelBy(int amount);

    // ---- Handlers ----
    void StyleDirComboChange();
    void StyleListClick(int index);
    void GenerierenButtonClick();
    void TransposeBy(int step);
    void ArrangementClick(int mode);
    void LoopSpinChange();
    void DoLoopButtonClick();
    void LastPageButtonClick();
    void NextPageButtonClick();
    // A tool-window button: its down state through the sheet's mark command.
    void BttnMessage(int code);

    // ---- TBandEditorOwner ----
    void BandActivate() override;
    void ShowBandTool(QPoint screen) override;
    void ShowBarMarks(int32_t barIndex) override;
    void TurnPageToward(int32_t pageIndex) override;
    void UpdatePageButtons() override;
    void ScrollBy(int amount) override;
    bool AskAddBars() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend void RefreshBandPanels(TBandServices &services);
    // After the sheet laid out a change of the song again: its scroll range, page buttons and marks.
    void HearChange(const TSongChange &change);
    void FillStyleDirs();
    void FillStyleList();
    // The chosen style into the program's current style; a file that cannot
    // be read is named in a message and the style held stays.
    // Loads the entry chosen in the list; chosenByUser: a file that cannot be
    // loaded is named to the user.
    void LoadChosenStyle(bool chosenByUser);
    const TStyleObject *CurrentStyle() const;
    // The fingerprints of the tracks generations wrote (the program's, or
    // this panel's without services).
    std::set<uint64_t> &GeneratedTracks();
    void UpdateTransposeLabel();
    void PressArrangement(int mode);
    // The tool window acts on this panel and shows its selected bar.
    void ClaimToolWindow();
    void ShowSelectedMarks();
    // The style maker and instrument buttons: offered with a loaded style.
    void UpdateStyleButtons();
    void InstrumentButtonClick();
    void StylemakerBttnClick();

    TTapeForm &tape_;
    std::shared_ptr<TBandServices> services_;
    const TTapeSong *song_ = nullptr;
    TSongChangeSubscription heard_;
    int displayTranspose_ = 0;
    // Generate's answer Yes: the song's time map gets this signature first (0 none).
    uint16_t pendingSignature_ = 0;
    TChordRhythmTexts rhythms_{};
    TGenRandom random_;
    bool styleMakerOpen_ = false;
    std::set<uint64_t> generatedHere_;
};

class TTapePanel;
// The band panel as the tape view's panel 14; services gives each panel
// what the program holds for it (null: none).
std::unique_ptr<TTapePanel> MakeBandPanel(QWidget *parent, TTapeForm &tape, std::shared_ptr<TBandServices> services);
void RegisterBandPanel(std::function<std::shared_ptr<TBandServices>(TTapeForm &)> services);
