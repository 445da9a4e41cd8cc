#pragma once
// The transposition dialog in its four modes: a song transposed by semitones
// (with the chord symbols as an option), parts or tracks transposed, a key
// change inserted at a bar (the scroll bar then picks a key 0..15), and a key
// change removed (the dialog only confirms). The caller prepares one mode,
// shows the dialog modally and reads GetTransposition or SelectedKey after OK.
#include <QDialog>

#include <cstdint>

class QLabel;
class TALScrollBar;
class TC2_CheckBox;
class TC2_TextBttn;
class TC2_WOXPanel;
class TTuneGroup;

class TTransponierenDlg : public QDialog {
    Q_OBJECT
public:
    explicit TTransponierenDlg(QWidget *owner = nullptr);

    void SetupTranspose(uint8_t key);
    void SetupPartTranspose(uint8_t key);
    void SetupKeyInsert(uint8_t key, int32_t bar);
    void SetupKeyDelete(uint8_t previousKey, uint8_t key, int32_t bar);

    // Semitones -24..+24 in the transposition modes.
    int GetTransposition() const;
    // The key 0..15 chosen in the key-insert mode.
    uint8_t SelectedKey() const;
    bool KeyMode() const { return keyMode_; }
    uint8_t HelpMode() const { return helpMode_; }

    TC2_WOXPanel *Panel;
    QLabel *TonartLabel;
    QLabel *TransposeLabel;
    TTuneGroup *VonTune;
    TTuneGroup *NachTune;
    TALScrollBar *TransposeScrollBar;
    QLabel *TransposePanel;
    QLabel *PlusMinusLabel;
    TC2_CheckBox *ChordsCheckBox;
    TC2_TextBttn *OkBtn;
    TC2_TextBttn *CancelBtn;
    TC2_TextBttn *HelpBtn;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ShowKey(TTuneGroup &display, uint8_t key);
    void SetupTransposeLayout(uint8_t key);
    void TransposeScrollBarChange();

    uint8_t sourceKey_ = 0;
    bool keyMode_ = false;
    uint8_t helpMode_ = 0;
};
