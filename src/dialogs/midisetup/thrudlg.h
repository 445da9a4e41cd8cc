#pragma once
// The MIDI-thru dialog: the instrument to which notes arriving at the MIDI
// input are routed, its channel, its gain and the on/off switch. It edits its
// own copy; the caller writes the copy back after OK (GetThruInstrument).
#include "dialogs/midisetup/midisetupforms.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class TC2_CheckBox;
class TC2_TextBttn;
class TC2_WOXGroupBox;
class TInstrLib;
class TLEDNumComponent;
class TPrgChgWahlDlg;
class TThruInstr;

class TMidiThruDlg : public QDialog {
    Q_OBJECT
public:
    TMidiThruDlg(const TInstrLib *library, QWidget *owner = nullptr, bool noSequencer = false);
    ~TMidiThruDlg() override;

    // Shows the thru instrument; the first one shown is copied into
    // EditedThru. A reference that names no melodic instrument and no drum
    // kit entry shows the piano of the current output device instead.
    void ShowThruInstrument(const TThruInstr &thru);
    // The shown choice into the thru instrument.
    void GetThruInstrument(TThruInstr &thru) const;

    std::unique_ptr<TThruInstr> EditedThru;

    QLabel *TitelLabel;
    TC2_WOXGroupBox *ThruGroupBox;
    QLabel *DeviceLabel, *FamilyLabel, *InstrumentLabel;
    TC2_TextBttn *InstrBttn;
    TC2_CheckBox *ThruActivCheck;
    midisetup::TChannelButtons Channels;
    TC2_WOXGroupBox *GroupBox3;
    TLEDNumComponent *VolScroller;
    QLabel *NoSequencerLine;
    TC2_TextBttn *OKBtn, *CancelBtn, *HelpBtn;


public slots:
    void InstrBttnClick();

private:
    void ShowEdited();
    const TInstrLib *library_;
};
