/*
 * Edits a private copy of the MIDI-thru instrument: its reference, channel, volume and on/off
 * state. ShowThruInstrument takes the copy and ShowEdited puts it into the controls;
 * GetThruInstrument reads the controls back into an object of the caller's choice. The instrument
 * button runs both directions around the picker, so changes made in the controls survive it.
 * ShowThruInstrument must come first, as the button does nothing without a copy. OK merely closes
 * the dialog as accepted, and the caller then fetches the result.
 */
#include "dialogs/midisetup/thrudlg.h"

#include "controls/buttons/checkbox.h"
#include "controls/controlstyle.h"
#include "controls/panels/groupbox.h"
#include "controls/displays/ledcontrols.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/textbttn.h"
#include "dialogs/pickers/prgchgwahldlg.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrument.h"
#include "song/instruments/midisetup.h"

#include <QLabel>

namespace {

// A thru reference plays when it names a melodic instrument or a drum-kit entry.
bool ThruPlays(const TInstrLib *library, const TInstrDef &def)
{
    // Without a library no reference can be resolved, so ShowThruInstrument then falls back to the
    // piano whatever it was given.
    if (!library)
        return false;
    // The code alone is not enough: the resolution must also have delivered an instrument.
    TInstrResolution record;
    const TInstrResolveCode code = library->ResolveInstrDef(def, record);
    return (code == irMelodic || code == irDrums) && record.Instrument;
}

} // namespace

TMidiThruDlg::TMidiThruDlg(const TInstrLib *library, QWidget *owner, bool noSequencer)
    : QDialog(owner), Channels(this, 8105), library_(library)
{
    midisetup::SetUpForm(*this, 385, 336);
    setWindowTitle(ToQString(TranslateE(8100)));
    TitelLabel = new QLabel(this);
    TitelLabel->setGeometry(10, 8, 270, 30);
    TitelLabel->setWordWrap(true);
    TitelLabel->setText(ToQString(TranslateE(8101)));
    ThruGroupBox = midisetup::GroupBox(this, 8102, {10, 42, 270, 110});
    QLabel **labels[] = {&DeviceLabel, &FamilyLabel, &InstrumentLabel};
    const char *names[] = {"DeviceLabel", "FamilyLabel", "InstrumentLabel"};
    for (size_t i = 0; i < std::size(labels); ++i) {
        QLabel *label = *labels[i] = new QLabel(ThruGroupBox);
        label->setObjectName(QString::fromLatin1(names[i]));
        label->setGeometry(12, 20 + int(i) * 18, 160, 17);
    }
    InstrBttn = new TC2_TextBttn(ThruGroupBox);
    InstrBttn->setObjectName(QStringLiteral("InstrBttn"));
    InstrBttn->setGeometry(176, 20, 84, 25);
    InstrBttn->SetCaption(TranslateE(8103));
    ThruActivCheck = new TC2_CheckBox(ThruGroupBox);
    ThruActivCheck->setObjectName(QStringLiteral("ThruActivCheck"));
    ThruActivCheck->setGeometry(12, 80, 240, 17);
    ThruActivCheck->SetCaption(TranslateE(8104));
    Channels.Box->setObjectName(QStringLiteral("GroupBox4"));
    Channels.Box->setGeometry(10, 158, 250, 76);
    GroupBox3 = midisetup::GroupBox(this, 8106, {10, 240, 250, 64});
    VolScroller = new TLEDNumComponent(GroupBox3);
    VolScroller->setObjectName(QStringLiteral("VolScroller"));
    VolScroller->setGeometry(12, 24, 50, 24);
    VolScroller->SetMinValue(0);
    VolScroller->SetMaxValue(30);
    VolScroller->SetTabStop(true);
    NoSequencerLine = midisetup::NoSequencerLine(*this, noSequencer, 312);

    OKBtn = new TC2_TextBttn(this);
    OKBtn->setGeometry(296, 12, 75, 25);
    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setGeometry(296, 44, 75, 25);
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setGeometry(296, 76, 75, 25);
    midisetup::PlaceButtons(OKBtn, CancelBtn, HelpBtn);
    connect(InstrBttn, &TC2_TextBttn::OnClick, this, [this] { InstrBttnClick(); });
    connect(OKBtn, &TC2_TextBttn::OnClick, this, [this] { done(QDialog::Accepted); });
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, [this] { done(QDialog::Rejected); });
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, [] { ShowHelpPage("?1.7.7_1,a1,a177"); });
    QWidget *order[] = {InstrBttn, ThruActivCheck, VolScroller, OKBtn, CancelBtn, HelpBtn};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    ScaleForm(this, FontScale(font()));
}

TMidiThruDlg::~TMidiThruDlg() = default;

// Later calls overwrite the existing copy in place. The copy itself may be passed in, as
// InstrBttnClick does; the address test then skips the assignment, and the reference is still
// checked and shown.
void TMidiThruDlg::ShowThruInstrument(const TThruInstr &thru)
{
    if (!EditedThru)
        EditedThru = std::make_unique<TThruInstr>(thru);
    else if (&thru != EditedThru.get())
        *EditedThru = thru;
    // Only the dialog's copy moves to the piano: Cancel leaves the program's one as it was.
    if (!ThruPlays(library_, EditedThru->Instr))
        EditedThru->Instr = TInstrDef(CurrentOutDeviceName, "Piano", "acoustic Grand Piano");
    ShowEdited();
}

// Needs EditedThru to be set; the caller has made sure of that.
void TMidiThruDlg::ShowEdited()
{
    const TInstrDef &def = EditedThru->Instr;
    DeviceLabel->setText(ToQString(def.DeviceName));
    FamilyLabel->setText(ToQString(def.FamilyName));
    InstrumentLabel->setText(ToQString(def.InstrName));
    ThruActivCheck->SetChecked(EditedThru->Active);
    // The buttons follow the device shown; without one every channel is offered.
    const TOutDevice *device = library_ ? library_->FindOutDevice(def.DeviceName) : nullptr;
    // The mask 0xFFFF has all sixteen bits set, which enables Ch1 to Ch16.
    Channels.Enable(device ? device->OutDev_InstrChn : 0xFFFF);
    Channels.Press(EditedThru->Channel);
    VolScroller->SetLedValue(EditedThru->Volume);
}

// Takes the values from the controls and not from EditedThru, so EditedThru itself can be the
// target. The instrument's three names come from the label texts, which therefore have to stay the
// plain names.
void TMidiThruDlg::GetThruInstrument(TThruInstr &thru) const
{
    thru.Instr = TInstrDef(FromQString(DeviceLabel->text()), FromQString(FamilyLabel->text()),
                           FromQString(InstrumentLabel->text()));
    // The field's range of 0 to 30 fits the byte.
    thru.Volume = uint8_t(VolScroller->GetLedValue());
    // No button down keeps the channel.
    if (const int channel = Channels.Pressed(); channel >= 0)
        thru.Channel = uint8_t(channel);
    thru.Active = ThruActivCheck->Checked();
}

void TMidiThruDlg::InstrBttnClick()
{
    if (!EditedThru)
        return;
    // The picker moves the program's thru instrument while it sounds; only
    // this dialog's OK may change it.
    midisetup::TThruKeeper keeper(library_);
    // Gathers volume, channel and switch from the controls first; otherwise showing the copy again
    // below would reset what the user had just changed.
    GetThruInstrument(*EditedThru);
    // Made after the keeper and so destroyed before it: the program's thru instrument is restored
    // once the picker is gone.
    TPrgChgWahlDlg picker(this, library_);
    picker.InitSelection("Thru Instrument", &EditedThru->Instr, EditedThru->Channel, 0);
    // An accepted picker without a device or family counts as no choice, and the copy keeps its
    // reference and channel.
    if (picker.Execute() == QDialog::Accepted && picker.Device && picker.Family) {
        EditedThru->Instr.DeviceName = picker.Device->DevName;
        EditedThru->Instr.FamilyName = picker.Family->FamName;
        // Without an entry the old instrument name stays beside the new device and family; if that
        // combination names nothing playable, ShowThruInstrument below turns it into the piano.
        if (picker.Entry)
            EditedThru->Instr.InstrName = picker.Entry->Name;
        EditedThru->Channel = picker.Channel;
    }
    // Runs after a cancelled picker too, which shows the values gathered before it opened.
    ShowThruInstrument(*EditedThru);
}
