#pragma once
// The tempo fade dialog: the step in beats per minute and the start and end
// tempo of an even ramp over the tape view's selected range.
#include <QDialog>

#include <cstdint>

class QLabel;
class QListWidget;
class TC2_TextBttn;
class TScrollComponent;
class TTapeSong;

class TTempoFunktDlg : public QDialog {
    Q_OBJECT
public:
    explicit TTempoFunktDlg(QWidget *owner);

    // Step 1; both tempos the song's tempo at the range start; the range's
    // ends as bar, beat and tick.
    void SetUp(const TTapeSong &song, int32_t fromTick, int32_t toTick);
    int32_t Step() const;
    int32_t StartTempo() const;
    int32_t EndTempo() const;

    QLabel *FromBarLabel;
    QLabel *ToBarLabel;
    QListWidget *PitchDeltaListBox;
    TScrollComponent *AnfangsTempoScroll;
    TScrollComponent *EndTempoScroll;
    TC2_TextBttn *OKBtn;
    TC2_TextBttn *CancelBtn;
    TC2_TextBttn *HelpBtn;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
