/*
 * Edits one MIDI input device: its port and the kinds of message it records and passes thru. The
 * constructor only builds the controls; ShowDevice then binds a device and loads its values, and
 * until it has run, choices have nowhere to go. A port pick is written to the device at once,
 * whereas the two filter sets are gathered from the check boxes on OK. Cancel only closes the
 * dialog. PortTest and SaveLibrary are optional callables, tested before use.
 */
#include "dialogs/midisetup/midiindlg.h"

#include "controls/buttons/checkbox.h"
#include "controls/controlstyle.h"
#include "controls/panels/groupbox.h"
#include "controls/displays/ledcontrols.h"
#include "controls/buttons/textbttn.h"
#include "controls/widgethelpers.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"

#include <QListWidget>

namespace {

// The index ties a caption to its check box and to the entry of InSetKinds() at the same position,
// so both orders must agree.
constexpr int32_t FilterCaptions[] = {14610, 14611, 14612, 14613, 14614, 14615, 14616};

// Builds a column of boxes 20 pixels apart: box 0 sits at y = 20 and box 6 at 140, ending at 157
// within the 166-pixel group. The prefix keeps the object names of the record and thru columns
// apart.
std::vector<TC2_CheckBox *> FilterBoxes(TC2_WOXGroupBox *box, const QString &prefix)
{
    std::vector<TC2_CheckBox *> boxes;
    for (size_t i = 0; i < std::size(FilterCaptions); ++i) {
        auto *check = new TC2_CheckBox(box);
        check->setObjectName(prefix + QString::number(i));
        check->setGeometry(12, 20 + int(i) * 20, 190, 17);
        check->SetCaption(TranslateE(FilterCaptions[i]));
        boxes.push_back(check);
    }
    return boxes;
}

} // namespace

TMidiInDlg::TMidiInDlg(TInstrLib &library, std::vector<midisetup::TPortRow> ports, QWidget *owner, bool noSequencer)
    : QDialog(owner), Lamp(this), library_(library), ports_(std::move(ports))
{
    midisetup::SetUpForm(*this, 471, 403);
    BaseCaption = TranslateE(7830);
    setWindowTitle(ToQString(BaseCaption));
    MIDIINPorts = midisetup::GroupBox(this, 7832, {8, 8, 230, 212});
    PortBox = new QListWidget(MIDIINPorts);
    PortBox->setObjectName(QStringLiteral("PortBox"));
    NameForReaders(*PortBox, 7832);
    PortBox->setGeometry(10, 20, 210, 182);
    PortBox->setIconSize(QSize(20, 18));
    // Rows are added in the order of ports_, so a row number indexes ports_ directly. PortBoxClick
    // and ShowDevice depend on this; sorting the list would break it.
    for (const midisetup::TPortRow &port : ports_) {
        auto *item = new QListWidgetItem(PortBox);
        item->setText(ToQString(port.Name));
        item->setSizeHint(QSize(200, 30));
    }
    // A click or a key moving the row tries the port.
    connect(PortBox, &QListWidget::currentRowChanged, this, [this](int row) {
        // Losing the current row is reported as -1, which is not a choice of port.
        if (row >= 0)
            PortBoxClick();
    });
    TestBox = midisetup::GroupBox(this, 7833, {246, 8, 120, 50});
    Lamp.Led->setGeometry(10, 22, 100, 14);
    // Inside the group the lamp's position counts from the group's corner, not the dialog's.
    Lamp.Led->setParent(TestBox);
    MIDIFilter = midisetup::GroupBox(this, 7838, {8, 226, 220, 166});
    RecordBoxes = FilterBoxes(MIDIFilter, QStringLiteral("RecordBox"));
    ThruGroupBox = midisetup::GroupBox(this, 7837, {236, 226, 220, 166});
    ThruBoxes = FilterBoxes(ThruGroupBox, QStringLiteral("ThruBox"));
    SaveLibraryBttn = new TC2_TextBttn(this);
    SaveLibraryBttn->setObjectName(QStringLiteral("SaveLibraryBttn"));
    SaveLibraryBttn->setGeometry(246, 156, 180, 25);
    SaveLibraryBttn->SetCaption(" " + TranslateE(7835));
    SaveLibraryAsBttn = new TC2_TextBttn(this);
    SaveLibraryAsBttn->setObjectName(QStringLiteral("SaveLibraryAsBttn"));
    SaveLibraryAsBttn->setGeometry(246, 188, 180, 25);
    SaveLibraryAsBttn->SetCaption(" " + TranslateE(7836) + "...");
    NoSequencerLine = midisetup::NoSequencerLine(*this, noSequencer, 394);
    // The extra line starts at 394, which leaves it 9 pixels in the normal height of 403; 415
    // leaves 21.
    if (noSequencer)
        setFixedHeight(415);

    OKBtn = new TC2_TextBttn(this);
    OKBtn->setGeometry(384, 12, 75, 25);
    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setGeometry(384, 44, 75, 25);
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setGeometry(384, 76, 75, 25);
    midisetup::PlaceButtons(OKBtn, CancelBtn, HelpBtn);
    connect(OKBtn, &TC2_TextBttn::OnClick, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, [this] { done(QDialog::Rejected); });
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, [] { ShowHelpPage("?11.3,a11,a11.3"); });
    connect(SaveLibraryBttn, &TC2_TextBttn::OnClick, this, [this] { SaveLibraryBttnClick(); });
    connect(SaveLibraryAsBttn, &TC2_TextBttn::OnClick, this, [this] { SaveLibraryAsBttnClick(); });
    std::vector<QWidget *> order{PortBox};
    order.insert(order.end(), RecordBoxes.begin(), RecordBoxes.end());
    order.insert(order.end(), ThruBoxes.begin(), ThruBoxes.end());
    order.insert(order.end(), {SaveLibraryBttn, SaveLibraryAsBttn, OKBtn, CancelBtn, HelpBtn});
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    ScaleForm(this, FontScale(font()));
}

TMidiInDlg::~TMidiInDlg() = default;

void TMidiInDlg::ShowDevice(TInDevice &device)
{
    // Only the address is kept, so the device must stay alive while the dialog can still write to
    // it.
    Device = &device;
    midisetup::ShowLibraryTitle(*this, BaseCaption, library_.LibName);
    const std::vector<TInSetKind> &kinds = InSetKinds();
    // Checking RecordBoxes is enough for both columns, since FilterBoxes gives them the same
    // length.
    for (size_t i = 0; i < kinds.size() && i < RecordBoxes.size(); ++i) {
        // One set bit of a kind is enough to tick its box; on OK a ticked box sets all bits of
        // that kind.
        RecordBoxes[i]->SetChecked(StatusSetHasAny(device.InSet, kinds[i].bits));
        ThruBoxes[i]->SetChecked(StatusSetHasAny(device.ThruSet, kinds[i].bits));
    }
    // The port is kept by name: one not on the system now selects no row.
    const QSignalBlocker quiet(PortBox);
    // The blocker holds until the method returns. Without it, selecting the row would run
    // PortBoxClick, which rewrites the device's port and starts a port test merely because the
    // device was shown.
    const int row = midisetup::RowOfName(ports_, device.DevSzPName);
    PortBox->setCurrentRow(row >= 0 ? row : -1);
    if (row < 0)
        PortBox->clearSelection();
}

void TMidiInDlg::FlashLed()
{
    Lamp.Flash();
}

void TMidiInDlg::DecayLed()
{
    Lamp.Decay();
}

void TMidiInDlg::PortBoxClick()
{
    const int row = PortBox->currentRow();
    // Drops row changes that arrive before ShowDevice has bound a device, and keeps the index
    // within ports_.
    if (!Device || row < 0 || size_t(row) >= ports_.size())
        return;
    Device->DevPort = ports_[size_t(row)].Port;
    // The name is stored along with the port because ShowDevice looks the row up by name.
    Device->DevSzPName = ports_[size_t(row)].Name;
    // A port that is not present can still be chosen and stored; only the test is held back.
    if (PortTest && ports_[size_t(row)].Present)
        PortTest(ports_[size_t(row)].Port);
}

void TMidiInDlg::OKBtnClick()
{
    if (Device) {
        const std::vector<TInSetKind> &kinds = InSetKinds();
        // The loop below only adds bits, so both sets must start empty for an unticked box to
        // remove its kind.
        Device->InSet = {};
        Device->ThruSet = {};
        for (size_t i = 0; i < kinds.size() && i < RecordBoxes.size(); ++i)
            for (int bit : kinds[i].bits) {
                if (RecordBoxes[i]->Checked())
                    SetStatusSetBit(Device->InSet, bit, true);
                if (ThruBoxes[i]->Checked())
                    SetStatusSetBit(Device->ThruSet, bit, true);
            }
    }
    // Accepts even when no device was bound; there is then nothing to write.
    done(QDialog::Accepted);
}

void TMidiInDlg::SaveLibraryBttnClick()
{
    // The check boxes are not read here: their ticks reach the device only through OK.
    if (SaveLibrary)
        midisetup::SaveLibraryReporting(this, SaveLibrary);
}

void TMidiInDlg::SaveLibraryAsBttnClick()
{
    // The callable is tested first, so SaveLibraryAs never runs without one. The title is
    // refreshed only when it reports success, picking up the library's current name.
    if (SaveLibrary && midisetup::SaveLibraryAs(this, library_, SaveLibrary))
        midisetup::ShowLibraryTitle(*this, BaseCaption, library_.LibName);
}
