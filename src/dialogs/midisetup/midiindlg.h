#pragma once
// The MIDI-in dialog: the input port of the library's MIDI-in device, a lamp
// that lights when MIDI arrives on it, and the two filters: the kinds of
// message that are recorded and those passed thru. It edits the device it is
// shown (a copy owned by the caller); OK writes the filters into it. A port
// clicked is tried at once through PortTest.
#include "dialogs/midisetup/midisetupforms.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QListWidget;
class TC2_CheckBox;
class TC2_TextBttn;
class TC2_WOXGroupBox;
class TInDevice;
class TInstrLib;

class TMidiInDlg : public QDialog {
    Q_OBJECT
public:
    // ports: the input ports in the engine's order. library: saved by the
    // save buttons through saveLibrary.
    TMidiInDlg(TInstrLib &library, std::vector<midisetup::TPortRow> ports, QWidget *owner = nullptr,
               bool noSequencer = false);
    ~TMidiInDlg() override;

    void ShowDevice(TInDevice &device);
    void FlashLed();
    void DecayLed();

    // Listens on the port (the engine's input selected); set by the caller.
    std::function<void(int32_t port)> PortTest;
    // Writes the library in the program's one form; set by the caller.
    std::function<void()> SaveLibrary;

    TInDevice *Device = nullptr;
    std::string BaseCaption;

    TC2_WOXGroupBox *MIDIINPorts, *TestBox, *MIDIFilter, *ThruGroupBox;
    QListWidget *PortBox;
    midisetup::TActivityLamp Lamp;
    // Record and thru boxes in the order of the message kinds: notes, key
    // pressure, channel pressure, controllers, program changes, pitch wheel,
    // system exclusive.
    std::vector<TC2_CheckBox *> RecordBoxes, ThruBoxes;
    TC2_TextBttn *SaveLibraryBttn, *SaveLibraryAsBttn;
    QLabel *NoSequencerLine;
    TC2_TextBttn *OKBtn, *CancelBtn, *HelpBtn;

public slots:
    void PortBoxClick();
    void OKBtnClick();
    void SaveLibraryBttnClick();
    void SaveLibraryAsBttnClick();

private:
    TInstrLib &library_;
    std::vector<midisetup::TPortRow> ports_;
};
