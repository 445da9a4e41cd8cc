#pragma once
// The settings page of the device editor: the device's name, port and
// symbol, its option bits (program and bank sending, patch loading, muting,
// the stop mode, the number bases) and the channels instruments and drum
// sets may play on.
#include "dialogs/devices/deviceeditorpage.h"
#include "dialogs/midisetup/midisetupforms.h"

#include <QAbstractButton>
#include <QLabel>

#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class TC2_CheckBox;
class TC2_RadioBttn;
class TC2_WOXGroupBox;
class TWOX_Canvas;

// A channel's check box, drawn as a panel: lowered, silver, red caption when
// the channel is allowed; raised in the form's colour with a black caption
// when not; a dotted frame while it has the focus. Tab reaches it; a click or
// the space bar toggles it (the page sets the state it shows). Readers meet
// a check box named by its row and channel.
class TChannelPanel : public QAbstractButton {
    Q_OBJECT
public:
    TChannelPanel(QWidget *parent, int channel);
    void ShowAllowed(bool allowed);
    bool Allowed() const { return isChecked(); }
    const int Channel;
    QSize sizeHint() const override;
    // The panel as it shows, on any surface.
    void Paint(TWOX_Canvas &canvas);

signals:
    void Toggled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override {}
};

class TDevSettingsPage : public TDeviceEditorPage {
    Q_OBJECT
public:
    TDevSettingsPage(QWidget *parent, TDeviceEditorState &state, std::vector<midisetup::TPortRow> ports);

    void InitPage() override;
    void ShowDevice() override;
    void PageShown() override;

    bool NameModified() const;
    // Opens the newly chosen port beside the library's.
    std::function<void(int32_t port)> OpenPort;

    TC2_WOXGroupBox *GroupBox3, *ImageGroupBox, *GroupBox4, *EinstStummBox, *GroupBox9, *GroupBox10, *GroupBox2;
    QLineEdit *MidiOutName;
    QComboBox *MidiOutPortCombo;
    QListWidget *ImageListBox;
    TC2_CheckBox *PrgChgCheck, *BankSelectCheck, *StopInstrCheck, *LoadPatchCheck;
    TC2_RadioBttn *StopRadios[4];      // All Notes Off, note-offs, system reset, initialise
    TC2_RadioBttn *PrgChgBaseRadios[3];  // from 0, from 1, hexadecimal
    TC2_RadioBttn *BankBaseRadios[3];
    QLabel *InstrumentLabel, *DrumLabel;
    TChannelPanel *InstChannel[16], *DChannel[16];

public slots:
    void MidiOutPortComboChange();
    void ImageListBoxClick();

private:
    void ShowDeviceOptions();
    void ShowChannelMask();
    void FillSymbols();
    void SetOption(int bit, bool on);
    void SetField(int firstBit, int value);
    void ChannelToggled(TChannelPanel *panel, uint16_t &mask);

    std::vector<midisetup::TPortRow> ports_;
};
