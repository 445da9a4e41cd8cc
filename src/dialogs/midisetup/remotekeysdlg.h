#pragma once
// The remote-key dialog: the five MIDI notes that, played on the MIDI
// keyboard, start and move the transport (Play, Continue, Record, Forward,
// Backward). The user focuses a field and plays a key; the field takes the
// key's number. OK (also Enter) stores the five keys in the settings.
#include <QDialog>

#include <cstdint>

class QLabel;
class TC2_TextBttn;
class TC2_WOXPanel;
class TLEDNumComponent;

class TStepDlg : public QDialog {
    Q_OBJECT
public:
    explicit TStepDlg(QWidget *owner = nullptr, bool noSequencer = false);
    ~TStepDlg() override;

    // A packed short message (status bits 0-7, key 8-15, velocity 16-23): a
    // note-on with a velocity puts its key into the focused field; another
    // field that held the key takes the focused field's old key instead.
    void LearnKey(uint32_t packed);

    TC2_WOXPanel *Panel1;
    QLabel *TasteLabel;
    QLabel *PlayLabel, *ContinueLabel, *RecordLabel, *ForwardLabel, *BackwardLabel;
    TLEDNumComponent *PlayNum, *ContinueNum, *RecordNum, *ForwardNum, *BackwardNum;
    QLabel *NoSequencerLine;
    TC2_TextBttn *Button1, *Button2, *Button3;

public slots:
    void Button1Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
