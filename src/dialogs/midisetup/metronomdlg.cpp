/*
 * Edits a metronome's settings through a working copy. The constructor builds the controls,
 * resolves the metronome's click against the instrument library and loads the controls from it or
 * from the default. The picker button then replaces the working sound and enables the channel
 * buttons to suit the chosen device. The caller's metronome is written only in the OK handler, so
 * Cancel leaves it as it was. Library and metronome are referred to, not owned, and must outlive
 * the dialog.
 */
#include "dialogs/midisetup/metronomdlg.h"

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

// The click sounds when its reference names an entry of a drum kit.
bool ClickResolves(const TInstrLib *library, const TInstrDef &def, TInstrResolution &record)
{
    // A null library counts as unresolved and leaves the record untouched. A drum result without
    // an instrument is refused too, so true means that record.Instrument is set.
    return library && library->ResolveInstrDef(def, record) == irDrums && record.Instrument;
}

TLEDNumComponent *MetronomeSpin(QWidget *parent, const char *name, int top, int32_t low, int32_t high)
{
    auto *spin = new TLEDNumComponent(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setGeometry(150, top, 50, 24);
    spin->SetMinValue(low);
    spin->SetMaxValue(high);
    spin->SetTabStop(true);
    return spin;
}

QLabel *MetronomeLabel(QWidget *parent, int32_t text, int top)
{
    auto *label = new QLabel(parent);
    // The label starts 3 pixels below the given top so that it lines up with a spin given the same
    // value: at 20 it covers 23 to 40, centred on the spin's 20 to 44.
    label->setGeometry(12, top + 3, 130, 17);
    label->setText(ToQString(TranslateE(text) + ":"));
    return label;
}

} // namespace

TMetronomDlg::TMetronomDlg(const TInstrLib *library, TMetronome &metronome, QWidget *owner, bool noSequencer)
    : QDialog(owner), Channels(this, 8077), library_(library), metronome_(metronome)
{
    midisetup::SetUpForm(*this, 330, 382);
    setWindowTitle(ToQString(TranslateE(8070)));
    GroupBox1 = midisetup::GroupBox(this, 8072, {10, 8, 220, 90});
    Label7 = MetronomeLabel(GroupBox1, 8071, 18);
    // Replaces the helper's geometry: at its usual width of 130 the caption would run under the
    // device name, which starts at x = 74.
    Label7->setGeometry(12, 20, 60, 17);
    DeviceLabel = new QLabel(GroupBox1);
    DeviceLabel->setObjectName(QStringLiteral("DeviceLabel"));
    DeviceLabel->setGeometry(74, 20, 140, 17);
    InstrumentLabel = new QLabel(GroupBox1);
    InstrumentLabel->setObjectName(QStringLiteral("InstrumentLabel"));
    InstrumentLabel->setGeometry(12, 40, 200, 17);
    BitBtn1 = new TC2_TextBttn(GroupBox1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(12, 60, 110, 24);
    BitBtn1->SetCaption(TranslateE(8073));

    GroupBox2 = midisetup::GroupBox(this, 8074, {10, 104, 220, 84});
    Label2 = MetronomeLabel(GroupBox2, 8075, 20);
    FirstBeatSpin = MetronomeSpin(GroupBox2, "FirstBeatSpin", 20, 0, 127);
    Label3 = MetronomeLabel(GroupBox2, 8076, 50);
    NextBeatSpin = MetronomeSpin(GroupBox2, "NextBeatSpin", 50, 0, 127);
    Channels.Box->setObjectName(QStringLiteral("GroupBox3"));
    Channels.Box->setGeometry(10, 194, 250, 76);
    GroupBox4 = midisetup::GroupBox(this, 8078, {10, 276, 220, 56});
    Label1 = MetronomeLabel(GroupBox4, 8079, 20);
    nBarsSpin = MetronomeSpin(GroupBox4, "nBarsSpin", 20, 1, 10);
    NoSequencerLine = midisetup::NoSequencerLine(*this, noSequencer, 358);

    OKBtn = new TC2_TextBttn(this);
    OKBtn->setGeometry(244, 12, 75, 25);
    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setGeometry(244, 44, 75, 25);
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setGeometry(244, 76, 75, 25);
    midisetup::PlaceButtons(OKBtn, CancelBtn, HelpBtn);
    connect(BitBtn1, &TC2_TextBttn::OnClick, this, [this] { BitBtn1Click(); });
    connect(OKBtn, &TC2_TextBttn::OnClick, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, [this] { done(QDialog::Rejected); });
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, [] { ShowHelpPage("?1.7.7_2,a1,a177"); });

    // A click that resolves to no drum-kit entry shows the default one; the
    // program's metronome takes it only by OK.
    TInstrResolution record;
    TMetronome shown = metronome;
    if (!ClickResolves(library_, shown.Instr, record)) {
        // The default replaces the whole copy, so velocities, count-in bars and channel come from
        // it as well, not just the sound.
        shown = *TMetronome::CreateDefault();
        // Resolving again fills the record for the click now shown, because its device decides the
        // channel buttons below. A failure here is tolerated: the names still appear.
        ClickResolves(library_, shown.Instr, record);
    }
    EditedClick = shown.Instr;
    DeviceLabel->setText(ToQString(EditedClick.DeviceName));
    InstrumentLabel->setText(ToQString(EditedClick.InstrName));
    FirstBeatSpin->SetLedValue(shown.FirstBeatVelocity);
    NextBeatSpin->SetLedValue(shown.NextBeatVelocity);
    nBarsSpin->SetLedValue(shown.CountInBars);
    // Kept as the fallback for the times when no channel button is pressed.
    ClickChannel = shown.Channel;
    // With no resolved device there is no drum channel mask to apply, so all sixteen bits are
    // passed.
    Channels.Enable(record.Device ? record.Device->OutDev_DrumCh : 0xFFFF);
    Channels.Press(ClickChannel);

    QWidget *order[] = {BitBtn1, FirstBeatSpin, NextBeatSpin, nBarsSpin, OKBtn, CancelBtn, HelpBtn};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Scaling comes after every control has its fixed pixel geometry, so that the whole form grows
    // with the font.
    ScaleForm(this, FontScale(font()));
}

TMetronomDlg::~TMetronomDlg() = default;

void TMetronomDlg::BitBtn1Click()
{
    // The picker's sound moves the program's thru instrument; a click sound must not.
    midisetup::TThruKeeper keeper(library_);
    // Declared after the keeper, the picker is destroyed before it, on the early return too.
    TPrgChgWahlDlg picker(this, library_);
    const int pressed = Channels.Pressed();
    picker.SelectInstrDef(&EditedClick, uint8_t(pressed >= 0 ? pressed : ClickChannel), true);
    // Unless the pick is accepted with device, family and entry all set, the working sound, labels
    // and buttons stay as they were. The pointer checks also cover the dereferences below.
    if (picker.Execute() != QDialog::Accepted || !picker.Device || !picker.Family || !picker.Entry)
        return;
    EditedClick = TInstrDef(picker.Device->DevName, picker.Family->FamName, picker.Entry->Name);
    DeviceLabel->setText(ToQString(EditedClick.DeviceName));
    InstrumentLabel->setText(ToQString(EditedClick.InstrName));
    // The buttons follow the device chosen.
    Channels.Enable(picker.Device->OutDev_DrumCh);
}

void TMetronomDlg::OKBtnClick()
{
    metronome_.Instr = EditedClick;
    // The limits given to the spins, 0 to 127 and 1 to 10, fit the uint8_t casts.
    metronome_.FirstBeatVelocity = uint8_t(FirstBeatSpin->GetLedValue());
    metronome_.NextBeatVelocity = uint8_t(NextBeatSpin->GetLedValue());
    metronome_.CountInBars = uint8_t(nBarsSpin->GetLedValue());
    const int pressed = Channels.Pressed();
    // A negative result means no button is down; the channel the dialog opened with is then
    // written back, so -1 with ClickChannel 9 stores 9.
    metronome_.Channel = uint8_t(pressed >= 0 ? pressed : ClickChannel);
    done(QDialog::Accepted);
}
