#pragma once
// The small dialog of the band-bar commands: the band bar they start at and
// a count (bars to insert, delete or copy, or the repetitions of a paste).
// Mode 27 insert, 28 delete (and cut), 29 copy, 30 paste. The count field
// takes a whole number from 1 to what the band song can take in the mode
// (a paste at most 49 repetitions, which the information line shows);
// anything else keeps OK disabled and says why. The dialog changes no song
// data.
#include <QDialog>

#include <cstdint>

class QLabel;
class QLineEdit;
class TC2_BitBttn;
class TC2_WOXGroupBox;

class TDeleteInsertBandBarsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TDeleteInsertBandBarsDlg(QWidget *owner = nullptr);
    ~TDeleteInsertBandBarsDlg() override;

    // The caption and count label by the mode (other modes keep them, mode
    // code 0), the band bar (from 1) and the proposed count; barCount is the
    // number of bars of the band song.
    void Setup(int mode, int32_t bar, int32_t count, int32_t barCount);
    // The count: a whole number from 1 to MaxCount(), else -1.
    int32_t GetBarCount() const;
    int32_t MaxCount() const;
    // 1 insert, 2 delete, 3 copy, 4 paste; 0 for another mode.
    int ModeCode() const { return modeCode_; }

    TC2_WOXGroupBox *VonPanel;
    QLabel *VorTaktLabel, *TaktNrLabel, *InsertLabel, *InfoPanel;
    QLineEdit *nTakteEdit;
    TC2_BitBttn *OKBtn, *CancelBtn, *HelpBtn;

private:
    void CountChanged();
    void HelpBtnClick();

    int modeCode_ = 0;
    int32_t bar_ = 1;
    int32_t barCount_ = 0;
};
