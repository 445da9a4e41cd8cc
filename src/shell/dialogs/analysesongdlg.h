#pragma once
// The song analyser's dialog: the analysis mode, whether the key is set, and
// a progress bar. Start runs the analysis on the song (the song itself is
// not touched: the caller records the result as one edit); afterwards only
// Close remains.
#include "editing/song/songanalysis.h"

#include <QDialog>

#include <optional>

class QLabel;
class QProgressBar;
class TC2_CheckBox;
class TC2_RadioBttn;
class TC2_TextBttn;
class TC2_WOXGroupBox;
class TTapeSong;

class TAnalyseSongDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAnalyseSongDlg(QWidget *owner = nullptr);

    void SetSong(const TTapeSong &song) { song_ = &song; }
    // The analysis once Start ran; empty before.
    std::optional<TSongAnalysis> &Analysis() { return analysis_; }
    bool SetKey() const;
    int Mode() const;

    QLabel *Label1;
    TC2_TextBttn *OKBtn;
    TC2_TextBttn *CancelBtn;
    TC2_TextBttn *HelpBtn;
    TC2_TextBttn *CloseBtn;
    TC2_TextBttn *OptionenButton;
    TC2_CheckBox *TonartCheckBox;
    TC2_WOXGroupBox *AnalyserGroupBox;
    TC2_RadioBttn *Analyse3Button;
    TC2_RadioBttn *Analyse4Button;
    TC2_RadioBttn *AnalyseFullButton;
    QProgressBar *ProgressBar;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void OKBtnClick();
    void OptionenButtonClick();
    void ShowOptions(bool shown);

    const TTapeSong *song_ = nullptr;
    std::optional<TSongAnalysis> analysis_;
    int baseHeight_ = 0;
    double scale_ = 1;
};
