#pragma once
// The output device list: the instrument library's output devices beside
// the MIDI output ports. The user assigns a port to a device, makes a device
// the main one, adds devices through the device wizard, deletes them, plays
// notes on a device's port and saves the library. It edits the library
// itself; the caller applies it to the engine (PortsChanged at once) and
// remaps the songs' instruments when it closes.
#include "dialogs/midisetup/midisetupforms.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QListWidget;
class TC2_TextBttn;
class TC2_WOXGroupBox;
class TDeviceWizDlg;
class TInstrLib;
class TOutDevice;
class TTestPiano;
class T_MIDIOutDlg;
struct TPortList;

class TMIDIOutChangeDlg : public QDialog {
    Q_OBJECT
public:
    TMIDIOutChangeDlg(TInstrLib &library, std::vector<midisetup::TPortRow> outPorts, QWidget *owner = nullptr,
                      bool noSequencer = false);
    ~TMIDIOutChangeDlg() override;

    // Lists the library's output devices and the ports; the first device selected.
    void ShowLibrary();
    // A device from a file: the binary form (first word 400) or the text
    // form ("<OutDevice>" in the first 11 characters). Null, with why in the
    // message box, for any other file or one that cannot be read.
    std::unique_ptr<TOutDevice> LoadDeviceFile(const std::string &fileName);
    // A device "MIDI-Out" of type 1 appended to the library and filled with
    // the General MIDI parts the flags ask for.
    TOutDevice *NewDevice(bool allGM, bool gmFamilies, bool gmDrums, bool gmControllers);

    // The ports or the main device changed: the caller opens the ports at once.
    std::function<void()> PortsChanged;
    // Writes the library in the program's one form; set by the caller.
    std::function<void()> SaveLibrary;
    // Opens a port besides the library's at once (a port chosen in the
    // device editor); set by the caller.
    std::function<void(int32_t port)> OpenExtraPort;
    // Stands in for the device editor's modal loop (tests); null: exec.
    static std::function<int(T_MIDIOutDlg &)> RunEditor;
    // Stands in for the wizard's modal loop (tests); null: exec.
    static std::function<int(TDeviceWizDlg &)> RunWizard;

    TInstrLib &Library;
    TOutDevice *SelectedDevice = nullptr;
    std::vector<int> DeviceRows;   // the library index of each device row
    std::string BaseCaption;

    TC2_WOXGroupBox *MIDIOutBox, *MIDIPortBox;
    QListWidget *DeviceListBox, *PortBox;
    TC2_TextBttn *SetMainBttn, *NewDeviceBttn, *EditDeviceBttn, *DeleteDeviceBttn;
    QLabel *TestPianoLabel;
    TTestPiano *TestPiano;
    TC2_TextBttn *SaveLibraryBttn, *SaveLibraryAsBttn;
    QLabel *NoSequencerLine;
    TC2_TextBttn *OKBtn, *CancelBtn, *HelpBtn;

public slots:
    void DeviceListBoxClick();
    void PortBoxClick();
    void SetMainBttnClick();
    void NewDeviceBttnClick();
    // The selected device in the device editor, as a copy that replaces it after OK.
    void EditDeviceBttnClick();
    void DeleteDeviceBttnClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FillDevices(int row);
    void MarkLibraryChanged();
    void PutEditedDevice(std::unique_ptr<TOutDevice> edited, bool nameTyped);
    void SelectPortOfDevice();
    bool HardwarePort(const TOutDevice &device) const;
    TPortList Ports() const;

    std::vector<midisetup::TPortRow> ports_;
    midisetup::TTestKeys keys_;
    bool noSequencer_;
};
