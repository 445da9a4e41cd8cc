#pragma once
// The time-code dialog: the output port on which MIDI time code is sent, the
// input port it is received from and the frame type, kept in the settings
// (7017-7019). A lamp lights while MIDI input arrives. OK stores the choice;
// the caller then applies it to the engine.
#include "dialogs/midisetup/midisetupforms.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class TC2_RadioBttn;
class TC2_TextBttn;
class TC2_WOXGroupBox;
class TMIDISync;

class TMidiTimeCodeDlg : public QDialog {
    Q_OBJECT
public:
    // The ports listed: output and input, in the engine's order.
    TMidiTimeCodeDlg(std::vector<midisetup::TPortRow> outPorts, std::vector<midisetup::TPortRow> inPorts,
                     QWidget *owner = nullptr, bool noSequencer = false);
    ~TMidiTimeCodeDlg() override;

    // The ports of the sync object chosen by name, its frame type checked.
    void ShowSync(const TMIDISync &sync);
    void FlashLed();
    void DecayLed();

    QLabel *Label1, *Label2, *Label3;
    QComboBox *MidiOutComboBox, *MidiInComboBox;
    midisetup::TActivityLamp Lamp;
    TC2_WOXGroupBox *GroupBox1;
    TC2_RadioBttn *MTC24Frame, *MTC25Frame, *MTC30FrameNon, *MTC30Frame;
    QLabel *NoSequencerLine;
    TC2_TextBttn *OkBtn, *CancelBtn, *HelpBtn;

public slots:
    void OKBtnClick();

private:
    std::vector<midisetup::TPortRow> outPorts_, inPorts_;
};
