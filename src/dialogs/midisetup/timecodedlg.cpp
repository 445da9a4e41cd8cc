/*
 * Chooses the output and input port for MIDI time code and its frame rate, and stores the three in
 * the settings. The constructor fills both combo boxes from the port lists it takes over, ShowSync
 * selects the rows and the rate of an existing set-up, and OKBtnClick translates the selection
 * back into port names and a mode number. ShowSync and OKBtnClick hold the two directions of the
 * same mode mapping and must be changed together. The lamp runs apart from this, driven from
 * outside through FlashLed and DecayLed.
 */
#include "dialogs/midisetup/timecodedlg.h"

#include "controls/controlstyle.h"
#include "controls/panels/groupbox.h"
#include "controls/displays/ledcontrols.h"
#include "controls/buttons/radiobttn.h"
#include "controls/buttons/textbttn.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "song/instruments/midisetup.h"

#include <QComboBox>
#include <QLabel>

namespace {

// Ports are stored under their setting numbers as names, the mode as an integer from 0 to 3.
constexpr int32_t sidSyncMode = 7017;
constexpr int32_t sidSyncOutPort = 7018;
constexpr int32_t sidSyncInPort = 7019;

} // namespace

TMidiTimeCodeDlg::TMidiTimeCodeDlg(std::vector<midisetup::TPortRow> outPorts,
                                   std::vector<midisetup::TPortRow> inPorts, QWidget *owner, bool noSequencer)
    : QDialog(owner), Lamp(this), outPorts_(std::move(outPorts)), inPorts_(std::move(inPorts))
{
    midisetup::SetUpForm(*this, 372, 252);
    setWindowTitle(ToQString(TranslateE(8120)));
    Label1 = new QLabel(this);
    Label1->setGeometry(10, 10, 250, 17);
    Label1->setText(ToQString(TranslateE(8121)));
    MidiOutComboBox = new QComboBox(this);
    MidiOutComboBox->setObjectName(QStringLiteral("MidiOutComboBox"));
    MidiOutComboBox->setGeometry(10, 28, 260, 24);
    Label2 = new QLabel(this);
    Label2->setGeometry(10, 60, 250, 17);
    Label2->setText(ToQString(TranslateE(8122)));
    MidiInComboBox = new QComboBox(this);
    MidiInComboBox->setObjectName(QStringLiteral("MidiInComboBox"));
    MidiInComboBox->setGeometry(10, 78, 260, 24);
    Label1->setBuddy(MidiOutComboBox);
    Label2->setBuddy(MidiInComboBox);
    Label3 = new QLabel(this);
    Label3->setGeometry(10, 112, 120, 17);
    Label3->setText(ToQString(TranslateE(8123)));
    Lamp.Led->setGeometry(130, 112, 140, 14);

    GroupBox1 = midisetup::GroupBox(this, 8124, {10, 136, 260, 92});
    TC2_RadioBttn **frames[] = {&MTC24Frame, &MTC25Frame, &MTC30FrameNon, &MTC30Frame};
    const char *names[] = {"MTC24Frame", "MTC25Frame", "MTC30FrameNon", "MTC30Frame"};
    // Matched by index with the buttons: 8128 stands before 8127 because MTC30FrameNon comes
    // before MTC30Frame.
    const int32_t captions[] = {8125, 8126, 8128, 8127};
    for (size_t i = 0; i < std::size(frames); ++i) {
        TC2_RadioBttn *button = *frames[i] = new TC2_RadioBttn(GroupBox1);
        button->setObjectName(QString::fromLatin1(names[i]));
        // One under the other: each caption has the group's width.
        button->setGeometry(12, 20 + int(i) * 17, 236, 17);
        button->SetCaption(TranslateE(captions[i]));
    }
    NoSequencerLine = midisetup::NoSequencerLine(*this, noSequencer, 232);

    OkBtn = new TC2_TextBttn(this);
    OkBtn->setGeometry(284, 12, 75, 25);
    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setGeometry(284, 44, 75, 25);
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setGeometry(284, 76, 75, 25);
    midisetup::PlaceButtons(OkBtn, CancelBtn, HelpBtn);
    connect(OkBtn, &TC2_TextBttn::OnClick, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, [this] { done(QDialog::Rejected); });
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, [] { ShowHelpPage("?1.7.8,a1,a17.8"); });

    // Filled from the members, since the parameters were moved from in the initializer list. Both
    // lists must stay unchanged afterwards, as OKBtnClick uses the combo rows as indexes into
    // them.
    midisetup::FillPortCombo(*MidiOutComboBox, outPorts_, true);
    midisetup::FillPortCombo(*MidiInComboBox, inPorts_, false);
    // The rate until ShowSync is called: OK pressed on the untouched dialog stores mode 3 and
    // leaves both port settings alone.
    MTC30Frame->SetChecked(true);
    QWidget *const order[] = {MidiOutComboBox, MidiInComboBox, MTC24Frame, MTC25Frame, MTC30FrameNon, MTC30Frame,
                              OkBtn, CancelBtn, HelpBtn};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    ScaleForm(this, FontScale(font()));
}

TMidiTimeCodeDlg::~TMidiTimeCodeDlg() = default;

// Reads the set-up once and keeps no reference to it; OK changes the settings and not this object.
void TMidiTimeCodeDlg::ShowSync(const TMIDISync &sync)
{
    // Ports are kept by name: a port absent now selects no row.
    MidiOutComboBox->setCurrentIndex(midisetup::RowOfName(outPorts_, sync.OutPortName));
    MidiInComboBox->setCurrentIndex(midisetup::RowOfName(inPorts_, sync.InPortName));
    // Modes 1, 2 and 3 have a button of their own; 0 and any other number, such as 7, select
    // MTC24Frame.
    TC2_RadioBttn *frame = sync.SyncMode == 1   ? MTC25Frame
                           : sync.SyncMode == 2 ? MTC30FrameNon
                           : sync.SyncMode == 3 ? MTC30Frame
                                                : MTC24Frame;
    frame->SetChecked(true);
}

void TMidiTimeCodeDlg::FlashLed()
{
    Lamp.Flash();
}

void TMidiTimeCodeDlg::DecayLed()
{
    Lamp.Decay();
}

// Without a settings file nothing is stored, yet the dialog still closes as accepted.
void TMidiTimeCodeDlg::OKBtnClick()
{
    if (SettingsFile) {
        // No row chosen keeps the stored port: its name may be of a port
        // plugged in later.
        const int out = MidiOutComboBox->currentIndex();
        if (out >= 0 && size_t(out) < outPorts_.size())
            SettingsFile->SetString(sidSyncOutPort, outPorts_[size_t(out)].Name);
        const int in = MidiInComboBox->currentIndex();
        if (in >= 0 && size_t(in) < inPorts_.size())
            SettingsFile->SetString(sidSyncInPort, inPorts_[size_t(in)].Name);
        // The reverse of the choice in ShowSync: MTC25Frame gives 1, MTC30FrameNon 2, MTC30Frame
        // 3, and 0 is left for MTC24Frame. The mode is written on every OK with a settings file,
        // even when both ports keep their stored names.
        const int32_t mode = MTC25Frame->Checked() ? 1 : MTC30FrameNon->Checked() ? 2 : MTC30Frame->Checked() ? 3 : 0;
        SettingsFile->SetInteger(sidSyncMode, mode);
    }
    done(QDialog::Accepted);
}
