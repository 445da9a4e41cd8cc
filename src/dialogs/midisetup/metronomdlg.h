#pragma once
// The metronome dialog: the click's drum sound, its channel, the velocities
// of the first and the following beats and the count-in bars. OK writes the
// choice into the program's metronome; the caller saves it.
#include "dialogs/midisetup/midisetupforms.h"
#include "song/instruments/instrdef.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class TC2_TextBttn;
class TC2_WOXGroupBox;
class TInstrLib;
class TLEDNumComponent;
class TMetronome;
class TPrgChgWahlDlg;

class TMetronomDlg : public QDialog {
    Q_OBJECT
public:
    // Shows the metronome; one whose sound is no drum-kit entry shows the
    // default click (the metronome itself changes only by OK).
    TMetronomDlg(const TInstrLib *library, TMetronome &metronome, QWidget *owner = nullptr, bool noSequencer = false);
    ~TMetronomDlg() override;

    TInstrDef EditedClick;
    int ClickChannel = 9;

    QLabel *Label7, *DeviceLabel, *InstrumentLabel;
    TC2_WOXGroupBox *GroupBox1, *GroupBox2, *GroupBox4;
    TC2_TextBttn *BitBtn1;
    QLabel *Label2, *Label3, *Label1;
    TLEDNumComponent *FirstBeatSpin, *NextBeatSpin, *nBarsSpin;
    midisetup::TChannelButtons Channels;
    QLabel *NoSequencerLine;
    TC2_TextBttn *OKBtn, *CancelBtn, *HelpBtn;


public slots:
    void BitBtn1Click();
    void OKBtnClick();

private:
    const TInstrLib *library_;
    TMetronome &metronome_;
};
