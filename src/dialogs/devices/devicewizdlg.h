#pragma once
// The device wizard: how a new output device is made (the General MIDI
// layout, a device file, or freely with optional General MIDI parts), its
// name and symbol, and the output port it plays on, tried on a small
// keyboard. It only collects the choices; the output device list builds the
// device from them.
#include "dialogs/midisetup/midisetupforms.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class TC2_CheckBox;
class TC2_RadioBttn;
class TC2_TextBttn;
class TC2_WOXPanel;
class TTestPiano;

class TDeviceWizDlg : public QDialog {
    Q_OBJECT
public:
    enum TChoice : uint8_t { wcCancelled = 0, wcGeneralMidi = 1, wcFromFile = 2, wcFree = 3 };

    explicit TDeviceWizDlg(std::vector<midisetup::TPortRow> outPorts, QWidget *owner = nullptr,
                           bool noSequencer = false);
    ~TDeviceWizDlg() override;

    uint8_t WizardChoice = wcGeneralMidi;
    std::string DeviceFileName;
    int32_t DevicePicture = 0;
    int32_t TestPort = -1;   // the port chosen (its number), -1 none
    // 1 the General MIDI symbols, 0 the device symbols, other values none.
    uint8_t PictureSet = 9;
    int Page() const { return page_; }

    // Stands in for the open dialog (tests): the file chosen, false when cancelled.
    static std::function<bool(std::string &fileName)> ChooseDeviceFile;

    TC2_WOXPanel *FirstPanel, *FreeDevPanel, *NamePanel, *TestPanel;
    QLabel *Label1, *Label3, *Label2, *Label4, *Label5, *TestEinstell, *LabelPiano, *LabelPort;
    TC2_RadioBttn *GMRadioButton, *LoadRadioButton, *FreeRadioButton;
    TC2_CheckBox *GMInstrCheck, *GMDrumCheck, *GMCtrlCheck;
    QLineEdit *NameEdit;
    QListWidget *ImageListBox;
    QComboBox *MidiOutPortCombo;
    TTestPiano *TestPiano;
    QLabel *NoSequencerLine;
    TC2_TextBttn *BackButton, *NextButton, *ResEndButton, *ButtonAbbrechen;

public slots:
    void NextButtonClick();
    void BackButtonClick();
    void ResEndButtonClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowPage(int page);
    void FillSymbols();

    std::vector<midisetup::TPortRow> ports_;
    midisetup::TTestKeys keys_;
    int page_ = 1;
};
