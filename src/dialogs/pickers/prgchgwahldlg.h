#pragma once
// The instrument picker: an output device of the instrument library, one of
// its melodic families or drum kits, and an instrument or drum sound of that
// family, with a MIDI channel. A click on an instrument sounds it, the small
// keyboard plays the chosen sound. Callers set it up with InitSelection,
// SelectInstrDef or InitFromProgram, show it modally and read GetSelection
// and Channel after OK; a nil device, family or entry in the result leaves
// the caller's reference as it was.
//
// A device click moves the MIDI-thru instrument to the new device so the
// keyboard of the thru input plays it; when the dialog closes without a taken
// result the thru instrument it found is given back, and a key held on the
// keyboard ends.
#include "song/instruments/instrlib.h"
#include "song/instruments/midisetup.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class TC2_SpeedBttn;
class TC2_TextBttn;
class TInstrument;
class TTapeSong;
class TTestPiano;

class TPrgChgWahlDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr uint32_t FormColour = 14212832;
    static constexpr uint32_t ListSelection = 12831952;
    static constexpr int DeviceRowHeight = 70;

    // library: the instrument library listed (nullptr: none, empty lists).
    TPrgChgWahlDlg(QWidget *owner, const TInstrLib *library);
    ~TPrgChgWahlDlg() override;

    void InitSelection(const std::string &name, const TInstrDef *reference, uint8_t channel, int trackNr);
    void SelectInstrDef(const TInstrDef *reference, uint8_t channel, bool metronome);
    // Program-change events: the track's channel and name, the program
    // looked up by the bank's high seven bits as MSB and low seven as LSB
    // among the device's families of the track's kind.
    void InitFromProgram(const TTapeSong &song, int trackNr, uint8_t program, uint16_t bank);
    void GetSelection(TInstrResolution &record) const;
    // The selection as names; false (names untouched) without device, family
    // or, in a melodic family, entry.
    bool GetSelectedNames(TInstrDef &names) const;

    // Shows the dialog modally (through RunModal when set); the modal result.
    int Execute();
    // Stands in for the modal loop wherever the picker is shown (tests).
    static std::function<int(TPrgChgWahlDlg &)> RunModal;
    // OK with a device, a family and (melodic) an entry.
    bool Taken() const;

    // The library's device index of each device row.
    const std::vector<int> &DeviceRows() const { return deviceRows_; }
    int DeviceRowOf(const TOutDevice *device) const;

    TOutDevice *Device = nullptr;
    TInstrFamily *Family = nullptr;
    TInstrument *Entry = nullptr;
    uint8_t FamilyKind = 1;   // 1 melodic instruments, 2 drum kits
    uint8_t Channel = 0;
    int StartChannel = 0;
    uint8_t LastKey = 60;
    bool ThruMoved = false;
    // The ports, to tell hardware ports in the device rows; none: not hardware.
    const TPortList *Ports = nullptr;

    QLabel *NameLabel, *TrackNumberLabel, *Label1, *Label3, *InstrTitel;
    QListWidget *DeviceListBox, *FamilyListBox, *InstrumentListBox;
    TC2_SpeedBttn *InstrumentButton, *DrumButton;
    TTestPiano *TestPiano;
    TC2_TextBttn *OKBtn, *CancelBtn, *HelpBtn;

public slots:
    void DeviceListBoxClick();
    void FamilyListBoxClick();
    void InstrumentListBoxClick();
    void InstrumentButtonClick();
    void DrumButtonClick();
    void TestPianoMouseDown(Qt::MouseButton button, int32_t x, int32_t y);
    void TestPianoMouseMove(Qt::MouseButtons buttons, int32_t x, int32_t y);
    void TestPianoMouseUp(Qt::MouseButton button, int32_t x, int32_t y);
    void HelpBtnClick();
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BuildControls();
    void FormCreate();
    void FillFamilyList();
    void FillInstrumentList();
    void SelectFamilyRow(int row);
    void SelectInstrumentRow(int row);
    void PressKindButton(uint8_t kind);
    void MoveThruInstrument();
    void RestoreThruInstrument();
    void SendPatch();
    void KeyOn(uint8_t key);
    void KeyOff();
    bool HardwarePort(const TOutDevice &device) const;

    const TInstrLib *library_;
    std::vector<int> deviceRows_;
    std::string nameText_, trackText_, metronomeText_, portText_;
    // The thru instrument as the dialog found it, kept once a device click moves it.
    std::unique_ptr<TThruInstr> thruFound_;
    bool keyHeld_ = false;
};

// The picker for a track's instrument set up with the names, the track's
// name, number and channel; on a taken result the names become the chosen
// ones and kind the family's (1 melodic, 2 drums). False, names untouched,
// otherwise.
bool PickInstrumentNames(QWidget *owner, const TInstrLib *library, TInstrDef &names, int &kind,
                         const std::string &trackName, int trackNr, uint8_t channel);
