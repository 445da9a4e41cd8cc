#pragma once
// The velocity compressor: compresses the velocities of the marked notes or
// of the whole part into a range, expands them to fill a range, or shifts
// them. The dialog collects the notes and the choice (kept in the
// settings); the controller form records the new velocities as one step.
#include "sequencer/notegridowner.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QListWidget;
class TC2_RadioBttn;
class TC2_TextBttn;
class TScrollComponent;

enum TCompressorKind : int { ckCompress = 0, ckDecompress = 1, ckShift = 2 };

// The preset ranges of the list, maximum and minimum, top to bottom.
struct TVelocityPreset {
    int32_t Maximum, Minimum;
    int32_t TextId;   // the playing technique
};
extern const TVelocityPreset VelocityPresets[8];
// The list's caption of the index-th preset: its range and the playing
// technique a sampled guitar gives that range ("121..127 Harmonics").
std::string VelocityPresetCaption(int index);

// The velocity a note gets: compressed into minimum..maximum, expanded from
// lowest..highest to minimum..maximum, or shifted by maximum; 1..127.
// Expanding notes of one velocity (spread 0) leaves it as it is.
int32_t CompressedVelocity(int32_t velocity, int kind, int32_t minimum, int32_t maximum, int32_t lowest,
                           int32_t highest);

class TCompressorFuncDlg : public QDialog {
    Q_OBJECT
public:
    explicit TCompressorFuncDlg(QWidget *owner);
    ~TCompressorFuncDlg() override;

    // Fills the list with the marked notes (whole false) or the part's notes.
    using TNoteSource = std::function<void(bool whole, TNoteList &list)>;
    void SetNoteSource(TNoteSource source);
    TNoteList &Notes() { return notes_; }
    int Kind() const;
    int32_t Minimum() const;
    int32_t Maximum() const;
    int32_t Highest() const { return highest_; }
    int32_t Lowest() const { return lowest_; }
    // The range radio's notes collected again and the labels shown.
    void CollectNotes();
    void SelectPreset(int index);
    // Stores the settings and closes with OK when the values allow it;
    // otherwise says why and stays open.
    void OKBtnClick();

    TC2_RadioBttn *SelectedNoteRadioBtn;
    TC2_RadioBttn *WholePartRadioBtn;
    TC2_RadioBttn *CompressTypeRadio;
    TC2_RadioBttn *DeCompressTypeRadio;
    TC2_RadioBttn *MoveTypeRadio;
    QLabel *HighesValueLabel;
    QLabel *LowestValueLabel;
    QLabel *MaxLabel;
    QLabel *MinLabel;
    TScrollComponent *MaxScroll;
    TScrollComponent *MinScroll;
    QListWidget *ValueListBox;
    TC2_TextBttn *OKBtn;
    TC2_TextBttn *CancelBtn;
    TC2_TextBttn *HelpBtn;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void LoadSettings();
    void SetKindControls(int kind);
    void KindClick(int kind);

    TNoteSource source_;
    TNoteList notes_;
    bool custom_ = false;
    int32_t highest_ = -1;
    int32_t lowest_ = -1;
};
