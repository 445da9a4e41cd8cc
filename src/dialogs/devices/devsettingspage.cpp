/*
 * Ties the settings controls of the device editor to State.EditDevice, in both directions.
 * ShowDevice copies the device into the controls; the handlers connected in the constructor write
 * user input straight back into the device and call State.MarkChanged. The check boxes and radio
 * buttons share the 16-bit word OutDev_Flag, where single bits hold options and two-bit fields
 * hold choices, while the two channel rows each have a 16-bit mask of their own. The show methods
 * and handlers read State.EditDevice without a null test in most places, so a device has to be set
 * before ShowDevice or PageShown runs.
 */
#include "dialogs/devices/devsettingspage.h"

#include "controls/buttons/checkbox.h"
#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/radiobttn.h"
#include "dialogs/pickers/libraryrows.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/globals.h"
#include "foundation/graficlib.h"
#include "foundation/translate.h"
#include "platform/canvas/surfaces.h"
#include "song/instruments/devices.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

#include <cmath>

namespace {

constexpr uint32_t SymbolRowSelected = 0xA0A0A0;
constexpr int SymbolCount = 18;
// Together with the default cell width of 52 this gives the 52:54 shape that FillSymbols keeps
// when it scales the cells.
constexpr int SymbolRowHeight = 54;

TC2_CheckBox *OptionCheck(QWidget *parent, const char *name, int32_t caption, int top)
{
    auto *check = new TC2_CheckBox(parent);
    check->setObjectName(QString::fromLatin1(name));
    check->setGeometry(12, top, 250, 17);
    check->SetCaption(TranslateE(caption));
    return check;
}

TC2_RadioBttn *OptionRadio(QWidget *parent, const char *name, int32_t caption, int left, int top, int width)
{
    auto *radio = new TC2_RadioBttn(parent);
    radio->setObjectName(QString::fromLatin1(name));
    radio->setGeometry(left, top, width, 17);
    radio->SetCaption(TranslateE(caption));
    return radio;
}

// The symbol cells: the library row painter on cells of one size, five a row.
class TSymbolCells : public TLibraryRowDelegate {
public:
    TSymbolCells(QObject *parent, TRowPainter painter) : TLibraryRowDelegate(parent, SymbolRowHeight, std::move(painter))
    {
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return Cell; }
    // Starts at the unscaled size and is open to change, because FillSymbols fits it to the list's
    // width before the items are laid out.
    QSize Cell{52, SymbolRowHeight};
};

// A dotted frame on the pixels from (left, top) to (right, bottom): every
// third pixel along the outline, clockwise from the top-left corner, the
// first one pixel on; at any pixel ratio the dots of one pixel, scaled.
void DrawDottedFrame(TWOX_Canvas &canvas, int left, int top, int right, int bottom, uint32_t colour)
{
    // One counter runs through all four sides, so the spacing of the dots carries on around the
    // corners instead of starting afresh on each side.
    int step = 0;
    const auto dot = [&](int x, int y) {
        if (step++ % 3 == 1)
            canvas.SetPixel(x, y, colour);
    };
    // Each loop stops short of its last corner and leaves it to the next side, so no corner is
    // counted twice.
    for (int x = left; x < right; ++x)
        dot(x, top);
    for (int y = top; y < bottom; ++y)
        dot(right, y);
    for (int x = right; x > left; --x)
        dot(x, bottom);
    for (int y = bottom; y > top; --y)
        dot(left, y);
    // This visits the starting pixel again under a new step number. On a 20 by 20 panel the frame
    // runs from 2 to 17, 15 steps a side, so this is step 60; 60 % 3 is 0 and the pixel stays
    // blank.
    dot(left, top);   // where the outline closes
}

} // namespace

// The channel is counted from zero, as the bit positions in the masks are; the name and the
// caption show it counted from one.
TChannelPanel::TChannelPanel(QWidget *parent, int channel) : QAbstractButton(parent), Channel(channel)
{
    setObjectName(QStringLiteral("Channel%1").arg(channel + 1));
    setText(QString::number(channel + 1));
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    // The header overrides nextCheckState with an empty body, so a click leaves the checked state
    // alone and merely reports itself. The receiver of Toggled has to set the new state through
    // ShowAllowed.
    connect(this, &QAbstractButton::clicked, this, &TChannelPanel::Toggled);
    ShowAllowed(true);
}

QSize TChannelPanel::sizeHint() const
{
    return {20, 20};
}

// Safe to call while filling the page from a device: setChecked does not emit clicked, so Toggled
// is not raised and no mask is written back.
void TChannelPanel::ShowAllowed(bool allowed)
{
    setChecked(allowed);
    update();
}

void TChannelPanel::paintEvent(QPaintEvent *)
{
    TVcl_Canvas canvas(this);
    Paint(canvas);
}

void TChannelPanel::Paint(TWOX_Canvas &canvas)
{
    const bool allowed = isChecked();
    // Silver for an allowed channel on the form's colour; on a dark desktop a
    // step from the window toward its text.
    const TControlColors colours = ControlColors(this);
    const uint32_t ground = colours.Dark ? (allowed ? MixColor(colours.Window, colours.WindowText, 0.25) : colours.Window)
                                         : (allowed ? clSilver : midisetup::FormColour);
    const int w = width(), h = height();
    canvas.SetBrush(bsSolid, ground);
    canvas.FillRect(TRect{0, 0, w, h});
    // One-pixel edges in the palette's dark and light colours: the top and
    // left edge dark when lowered, the bottom and right edge then light.
    const uint32_t dark = WinFromColor(palette().color(QPalette::Dark));
    const uint32_t light = WinFromColor(palette().color(QPalette::Light));
    canvas.DrawLine(0, 0, w - 1, 0, allowed ? dark : light);
    canvas.DrawLine(0, 0, 0, h - 1, allowed ? dark : light);
    canvas.DrawLine(0, h - 1, w, h - 1, allowed ? light : dark);
    canvas.DrawLine(w - 1, 0, w - 1, h - 1, allowed ? light : dark);
    // The allowed channel's red darkened until its digits read on the silver.
    SetControlFont(canvas, font(), ReadableOn(allowed ? clRed : clBlack, ground));
    canvas.SetBkMode(bkTransparent);
    canvas.SetTextAlign(taCenter | taBaseline);
    // The line of text centred: its baseline half the free height below the
    // top, plus the ascent, on the nearest pixel.
    const QFontMetricsF metrics(font());
    // For a height of 20, an ascent of 11 and a descent of 3 this is (20 - 14) / 2 + 11 + 0.5 =
    // 14.5, and floor gives 14.
    const int baseline = int(std::floor((h - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent() + 0.5));
    canvas.TextOut(w / 2, baseline, FromQString(text()));
    if (hasFocus())
        DrawDottedFrame(canvas, 2, 2, w - 3, h - 3, ReadableOn(clBlack, ground));
}

// The order of ports_ has to match the rows of MidiOutPortCombo, because the chosen row is used
// directly as an index into it.
TDevSettingsPage::TDevSettingsPage(QWidget *parent, TDeviceEditorState &state, std::vector<midisetup::TPortRow> ports)
    : TDeviceEditorPage(parent, state), ports_(std::move(ports))
{
    setObjectName(QStringLiteral("TabSheet1"));
    GroupBox3 = midisetup::GroupBox(this, 7704, {8, 8, 300, 90});
    MidiOutName = new QLineEdit(GroupBox3);
    MidiOutName->setObjectName(QStringLiteral("MidiOutName"));
    MidiOutName->setGeometry(12, 22, 276, 22);
    MidiOutPortCombo = new QComboBox(GroupBox3);
    MidiOutPortCombo->setObjectName(QStringLiteral("MidiOutPortCombo"));
    MidiOutPortCombo->setGeometry(12, 54, 276, 24);

    ImageGroupBox = midisetup::GroupBox(this, 7705, {8, 106, 300, 250});
    ImageListBox = new QListWidget(ImageGroupBox);
    ImageListBox->setObjectName(QStringLiteral("ImageListBox"));
    ImageListBox->setGeometry(9, 20, 300 - 18, 220);
    ImageListBox->setViewMode(QListView::IconMode);
    ImageListBox->setMovement(QListView::Static);
    ImageListBox->setResizeMode(QListView::Adjust);
    ImageListBox->setUniformItemSizes(true);
    // A bar that is always there keeps the viewport's width the same before and after filling, so
    // the cell size FillSymbols measures on the empty list still fits afterwards.
    ImageListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The form's colours on a light desktop, the list's own on a dark one.
    ImageListBox->setItemDelegate(new TSymbolCells(
        ImageListBox, [this](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
            // Looked up at each painting, so the cells follow a change of the desktop's colours
            // without being rebuilt.
            const TControlColors colours = ControlColors(ImageListBox);
            const uint32_t ground = colours.Dark ? (selected ? colours.Highlight : colours.Base)
                                                 : (selected ? SymbolRowSelected : midisetup::FormColour);
            canvas.SetBrush(bsSolid, ground);
            canvas.FillRect(rect);
            // Without a picture strip the cell keeps its plain ground, which still shows the
            // selection.
            if (DevicePictureStrip())
                canvas.DrawCell(*DevicePictureStrip(), rect.Left + 2, rect.Top + 2, selected ? 2 : 1, row);
        }));

    GroupBox4 = midisetup::GroupBox(this, 7706, {316, 8, 272, 112});
    PrgChgCheck = OptionCheck(GroupBox4, "PrgChgCheck", 7707, 20);
    BankSelectCheck = OptionCheck(GroupBox4, "BankSelectCheck", 7708, 42);
    LoadPatchCheck = OptionCheck(GroupBox4, "LoadPatchCheck", 7709, 64);
    StopInstrCheck = OptionCheck(GroupBox4, "StopInstrCheck", 7710, 86);

    EinstStummBox = midisetup::GroupBox(this, 7711, {316, 128, 272, 112});
    const char *stopNames[] = {"AllNotesOffRadio", "NotesOffRadio", "SystemResetRadio", "IniSoundCardRadio"};
    // The order of the names matters: the index i picks the caption, 7712 to 7715, and is also the
    // number SetField stores in bits 5 and 6.
    for (int i = 0; i < 4; ++i)
        StopRadios[i] = OptionRadio(EinstStummBox, stopNames[i], 7712 + i, 12, 20 + 22 * i, 250);

    GroupBox9 = midisetup::GroupBox(this, 7716, {316, 248, 132, 90});
    GroupBox10 = midisetup::GroupBox(this, 7720, {456, 248, 132, 90});
    const char *prgNames[] = {"PrgChgBasis0Radio", "PrgChgBasis1Radio", "PrgChgHexRadio"};
    const char *bankNames[] = {"BankBasis0Radio", "BankBasis1Radio", "BankHexRadio"};
    // Both groups use the captions 7717 to 7719, and again the index is the stored value, in bits
    // 7 and 8 for the program and 9 and 10 for the bank.
    for (int i = 0; i < 3; ++i) {
        PrgChgBaseRadios[i] = OptionRadio(GroupBox9, prgNames[i], 7717 + i, 12, 20 + 22 * i, 114);
        BankBaseRadios[i] = OptionRadio(GroupBox10, bankNames[i], 7717 + i, 12, 20 + 22 * i, 114);
    }

    GroupBox2 = midisetup::GroupBox(this, 7721, {8, 364, 580, 120});
    InstrumentLabel = new QLabel(GroupBox2);
    InstrumentLabel->setGeometry(12, 22, 200, 17);
    DrumLabel = new QLabel(GroupBox2);
    DrumLabel->setGeometry(12, 68, 200, 17);
    for (int i = 0; i < 16; ++i) {
        InstChannel[i] = new TChannelPanel(GroupBox2, i);
        // Replaces the name set by the panel's own constructor, which would be the same in both
        // rows.
        InstChannel[i]->setObjectName(QStringLiteral("InstChannel%1").arg(i + 1));
        InstChannel[i]->setGeometry(12 + 28 * i, 40, 20, 20);
        DChannel[i] = new TChannelPanel(GroupBox2, i);
        DChannel[i]->setObjectName(QStringLiteral("DChannel%1").arg(i + 1));
        DChannel[i]->setGeometry(12 + 28 * i, 86, 20, 20);
        // The mask is looked up inside the lambda, at the time of the click, so the connection
        // stays right when State.EditDevice comes to point to another device.
        connect(InstChannel[i], &TChannelPanel::Toggled, this,
                [this, i] { ChannelToggled(InstChannel[i], State.EditDevice->OutDev_InstrChn); });
        connect(DChannel[i], &TChannelPanel::Toggled, this,
                [this, i] { ChannelToggled(DChannel[i], State.EditDevice->OutDev_DrumCh); });
    }
    // Tab runs along the instrument row, then the drum row.
    for (int i = 1; i < 32; ++i)
        setTabOrder(i <= 16 ? InstChannel[i - 1] : DChannel[i - 17], i < 16 ? InstChannel[i] : DChannel[i - 16]);

    // textEdited reports typing but not setText, so ShowDevice can fill the field without marking
    // the device changed.
    connect(MidiOutName, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (State.EditDevice && MidiOutName->isModified()) {
            State.EditDevice->DevName = FromQString(text);
            State.MarkChanged();
        }
    });
    // activated is emitted for a choice by the user and not for setCurrentIndex, so showing a
    // device does not write its port back.
    connect(MidiOutPortCombo, &QComboBox::activated, this, [this] { MidiOutPortComboChange(); });
    // A click and a keyboard activation end in the same handler. Where one action raises both
    // signals, the second finds the symbol already stored and does nothing.
    connect(ImageListBox, &QListWidget::itemClicked, this, [this] { ImageListBoxClick(); });
    connect(ImageListBox, &QListWidget::itemActivated, this, [this] { ImageListBoxClick(); });
    // The second member is a bit number, not a mask; SetOption does the shifting.
    const std::pair<TC2_CheckBox *, int> checks[] = {{PrgChgCheck, TOutDevice::ofSendProgram},
                                                     {BankSelectCheck, TOutDevice::ofSendBank},
                                                     {StopInstrCheck, TOutDevice::ofMute},
                                                     {LoadPatchCheck, TOutDevice::ofLoadPatch}};
    for (const auto &entry : checks) {
        TC2_CheckBox *check = entry.first;
        const int bit = entry.second;
        connect(check, &TC2_CheckBox::OnChange, this, [this, check, bit] { SetOption(bit, check->Checked()); });
    }
    for (int i = 0; i < 4; ++i)
        connect(StopRadios[i], &TC2_RadioBttn::OnClick, this, [this, i] { SetField(5, i); });
    for (int i = 0; i < 3; ++i) {
        connect(PrgChgBaseRadios[i], &TC2_RadioBttn::OnClick, this, [this, i] { SetField(7, i); });
        connect(BankBaseRadios[i], &TC2_RadioBttn::OnClick, this, [this, i] { SetField(9, i); });
    }
}

void TDevSettingsPage::InitPage()
{
    InstrumentLabel->setText(ToQString(TranslateE(7722) + ":"));
    DrumLabel->setText(ToQString(TranslateE(7723) + ":"));
    for (int i = 0; i < 16; ++i) {
        // The number is part of the name because the 16 panels of a row would otherwise sound
        // alike to a screen reader.
        const std::string channel = ": " + TranslateE(5600) + " " + std::to_string(i + 1);
        InstChannel[i]->setAccessibleName(ToQString(TranslateE(7722) + channel));
        DChannel[i]->setAccessibleName(ToQString(TranslateE(7723) + channel));
    }
}

// True from the user's first edit of the name until ShowDevice loads a device and clears the flag.
bool TDevSettingsPage::NameModified() const
{
    return MidiOutName->isModified();
}

void TDevSettingsPage::ShowDevice()
{
    ShowDeviceOptions();
    ShowChannelMask();
    FillSymbols();
    const TOutDevice &device = *State.EditDevice;
    MidiOutName->setText(ToQString(device.DevName));
    MidiOutName->setModified(false);
    // The rows have to be in place before one is chosen, since the index below refers to them.
    midisetup::FillPortCombo(*MidiOutPortCombo, ports_, true);
    // Ports are found by name, as the device list finds them.
    MidiOutPortCombo->setCurrentIndex(midisetup::RowOfName(ports_, device.DevSzPName));
}

// Only the option word is read again; the name, port, symbol and channels stay as they were last
// shown.
void TDevSettingsPage::PageShown()
{
    ShowDeviceOptions();
}

void TDevSettingsPage::ShowDeviceOptions()
{
    const TOutDevice &device = *State.EditDevice;
    PrgChgCheck->SetChecked(device.OptionIs(TOutDevice::ofSendProgram));
    BankSelectCheck->SetChecked(device.OptionIs(TOutDevice::ofSendBank));
    LoadPatchCheck->SetChecked(device.OptionIs(TOutDevice::ofLoadPatch));
    StopInstrCheck->SetChecked(device.OptionIs(TOutDevice::ofMute));
    // The mask limits the index to 0 to 3, so it fits the four buttons whatever the word holds. A
    // word of 0x0040 gives 2, the third button.
    StopRadios[(device.OutDev_Flag >> 5) & 3]->SetChecked(true);
    // A base field holding 3 checks no button.
    const int program = (device.OutDev_Flag >> 7) & 3, bank = (device.OutDev_Flag >> 9) & 3;
    // With a word of 0x0100 the program field is 2 and the bank field 0, so the third program
    // button and the first bank button are checked.
    for (int i = 0; i < 3; ++i) {
        PrgChgBaseRadios[i]->SetChecked(i == program);
        BankBaseRadios[i]->SetChecked(i == bank);
    }
}

void TDevSettingsPage::ShowChannelMask()
{
    const TOutDevice &device = *State.EditDevice;
    // Bit i stands for channel i + 1: a mask of 0x0200 has bit 9 set and allows channel 10 alone.
    for (int i = 0; i < 16; ++i) {
        InstChannel[i]->ShowAllowed((device.OutDev_InstrChn >> i) & 1);
        DChannel[i]->ShowAllowed((device.OutDev_DrumCh >> i) & 1);
    }
}

void TDevSettingsPage::FillSymbols()
{
    const TOutDevice &device = *State.EditDevice;
    const QSignalBlocker quiet(ImageListBox);
    ImageListBox->clear();
    // Five symbols a row, at the form's scale.
    const int cell = (ImageListBox->viewport()->width() - 4) / 5;
    // The cast relies on the delegate installed in the constructor. Its cell and the grid size
    // have to agree, or the painted cells and their places drift apart. A viewport 264 wide gives
    // (264 - 4) / 5 = 52 and a height of 54.
    static_cast<TSymbolCells *>(ImageListBox->itemDelegate())->Cell = QSize(cell, cell * SymbolRowHeight / 52);
    ImageListBox->setGridSize(QSize(cell, cell * SymbolRowHeight / 52));
    // Device types after dtGS offer a single symbol.
    const int rows = device.DevType <= dtGS ? SymbolCount : 1;
    for (int i = 0; i < rows; ++i)
        new QListWidgetItem(ImageListBox);
    // A stored symbol outside the offered rows selects nothing, and the device keeps its number
    // until the user picks another.
    ImageListBox->setCurrentRow(device.OutDev_SyId >= 0 && device.OutDev_SyId < rows ? device.OutDev_SyId : -1);
}

void TDevSettingsPage::ImageListBoxClick()
{
    const int row = ImageListBox->currentRow();
    // Choosing the present symbol again must not mark the device changed.
    if (row < 0 || row == State.EditDevice->OutDev_SyId)
        return;
    State.EditDevice->OutDev_SyId = row;
    State.MarkChanged();
}

// Stores the port's number and name together, since ShowDevice finds the row by name while the
// number is what OpenPort receives. Choosing the same pair again changes nothing. OpenPort is
// optional and is tested before the call.
void TDevSettingsPage::MidiOutPortComboChange()
{
    const int row = MidiOutPortCombo->currentIndex();
    if (row < 0 || size_t(row) >= ports_.size())
        return;
    TOutDevice &device = *State.EditDevice;
    const midisetup::TPortRow &port = ports_[size_t(row)];
    if (port.Port == device.DevPort && port.Name == device.DevSzPName)
        return;
    device.DevPort = port.Port;
    device.DevSzPName = port.Name;
    State.MarkChanged();
    // A port known by name only is not on the system: nothing to open.
    if (port.Present && OpenPort)
        OpenPort(device.DevPort);
}

void TDevSettingsPage::SetOption(int bit, bool on)
{
    uint16_t &flags = State.EditDevice->OutDev_Flag;
    // The arithmetic is done in a wider type and cut back to 16 bits. Clearing bit 1 of 0x0003
    // leaves 0x0001; the other options and the fields are kept.
    flags = uint16_t(on ? flags | (1u << bit) : flags & ~(1u << bit));
    State.MarkChanged();
}

// Writes a two-bit field starting at firstBit. The value has to be 0 to 3, as a larger one would
// run into the next field. Storing 2 at bit 5 in 0x0020 first clears 0x0060 and then sets 0x0040.
void TDevSettingsPage::SetField(int firstBit, int value)
{
    uint16_t &flags = State.EditDevice->OutDev_Flag;
    flags = uint16_t((flags & ~(3u << firstBit)) | (unsigned(value) << firstBit));
    State.MarkChanged();
}

void TDevSettingsPage::ChannelToggled(TChannelPanel *panel, uint16_t &mask)
{
    // The panel has not changed itself on the click, so its present state is still the old one and
    // the new state is its opposite.
    const bool allowed = !panel->Allowed();
    panel->ShowAllowed(allowed);
    // mask refers to the device's own word. Forbidding channel 10, whose Channel is 9, turns
    // 0xFFFF into 0xFDFF.
    mask = uint16_t(allowed ? mask | (1u << panel->Channel) : mask & ~(1u << panel->Channel));
    State.MarkChanged();
}
