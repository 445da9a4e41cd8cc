/*
 * Edits the combined controllers of a device's family in place. ShowDevice fills the list,
 * ShowCombi makes one entry current, and FillCombiMessages and ShowCombiMessage carry its settings
 * to the radio buttons. The click handlers write back to CurCombi or to the slot of the selected
 * message, then call Changed. CurCombi points into the family without owning the entry, and a list
 * row doubles as the entry's index there, so both must keep the same order. Code that selects rows
 * blocks the list's signals and calls the show method itself, so each step runs once.
 */
#include "dialogs/devices/devcombipage.h"

#include "controls/pictures/controlpictures.h"
#include "controls/panels/groupbox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/radiobttn.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/lists/scrolllistbox.h"
#include "controls/buttons/speedbttn.h"
#include "dialogs/devices/devctrlpage.h"
#include "dialogs/pickers/insnamedlg.h"
#include "dialogs/pickers/libraryrows.h"
#include "dialogs/midisetup/midisetupforms.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/translate.h"
#include "platform/canvas/canvas.h"
#include "platform/resources/symbolres.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrfamily.h"

#include <QLineEdit>
#include <QStyle>

namespace {

constexpr int CombiRowHeight = 20;
constexpr int MessageRowHeight = 22;
// The two texts go before and after the rejected name in one message.
constexpr int32_t NameExistsBefore = 7785;
constexpr int32_t NameExistsAfter = 7786;
constexpr int32_t CombiPageCaption = 12150;
constexpr uint32_t MessageRowSelected = 0x808080;

TC2_RadioBttn *CombiRadio(QWidget *parent, const char *name, const std::string &caption, QRect place, int group = 0)
{
    auto *radio = new TC2_RadioBttn(parent);
    radio->setObjectName(QLatin1String(name));
    radio->SetCaption(caption);
    radio->setGeometry(place);
    radio->SetGroupIndex(group);
    return radio;
}

// The rows of the message list: parameter MSB and LSB, then the data entry.
std::vector<std::string> CombiMessageRows(const TCombiControl &combi)
{
    // Type 4 is NRPN and any other value counts as RPN; the radio buttons store 4 or 3.
    const std::string kind = combi.CombiType == 4 ? "NRPN" : "RPN";
    std::vector<std::string> rows{kind + " MSB", kind + " LSB"};
    // The entry type decides the row count: 0 gives two rows, 1 gives three and 2 gives four. A
    // row's number is also its index in Slots, so the order here must stay MSB, LSB, data MSB,
    // data LSB.
    if (combi.DataEntryType >= 1)
        rows.push_back("Data MSB");
    if (combi.DataEntryType == 2)
        rows.push_back("Data LSB");
    return rows;
}

} // namespace

TDevCombiPage::TDevCombiPage(QWidget *parent, TDeviceEditorState &state) : TDeviceEditorPage(parent, state)
{
    setObjectName(QStringLiteral("TabSheet6"));
    CombiBox = midisetup::GroupBox(this, 14690, {8, 8, 260, 548});
    CombiCtrlBox = devpages::EntryList(CombiBox, "CombiCtrlBox", {10, 20, 240, 480});
    // The drawing reads State.EditDevice at paint time, so a change of device or name shows at the
    // next repaint without a new delegate.
    CombiCtrlBox->setItemDelegate(new TLibraryRowDelegate(
        CombiCtrlBox, CombiRowHeight, [this](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
            DrawDeviceFamilyEntryItem(canvas, rect, selected, row, State.EditDevice, ftCombiControllers);
        }));
    InsCombiBtn = devpages::PictureButton(CombiBox, "InsCombiBtn", {10, 510, 28, 26}, QStyle::SP_FileIcon, 0);
    ChangeCombiBtn =
        devpages::PictureButton(CombiBox, "ChangeCombiBtn", {40, 510, 28, 26}, QStyle::SP_FileDialogDetailedView, 0);
    DelCombiBtn = devpages::PictureButton(CombiBox, "DelCombiBtn", {70, 510, 28, 26}, QStyle::SP_TrashIcon, 0);

    CombiType = midisetup::GroupBox(this, 14691, {278, 8, 170, 76});
    RadioNRPN = CombiRadio(CombiType, "RadioNRPN", "NRPN", {10, 20, 150, 20});
    RadioRPN = CombiRadio(CombiType, "RadioRPN", "RPN", {10, 44, 150, 20});
    DataEntryType = midisetup::GroupBox(this, 14692, {458, 8, 170, 100});
    RadioKein = CombiRadio(DataEntryType, "RadioKein", "", {10, 20, 150, 20});
    RadioMSB = CombiRadio(DataEntryType, "RadioMSB", "", {10, 44, 150, 20});
    RadioMSBLSB = CombiRadio(DataEntryType, "RadioMSBLSB", "", {10, 68, 150, 20});

    MSGBox = midisetup::GroupBox(this, 14694, {278, 116, 350, 120});
    MSGListbox = devpages::EntryList(MSGBox, "MSGListbox", {10, 20, 330, 92});
    MSGListbox->setItemDelegate(new TLibraryRowDelegate(
        MSGListbox, MessageRowHeight, [this](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
            // The background is filled before the early return, so a row without a current
            // controller is still wiped clean of earlier drawing.
            canvas.SetBrush(bsSolid, selected ? MessageRowSelected : clBtnFace);
            canvas.FillRect(rect);
            if (!CurCombi || row < 0 || row >= MSGListbox->count())
                return;
            canvas.SetBkMode(bkTransparent);
            canvas.SetTextAlign(taLeft | taTop);
            canvas.SetFont("Arial", 8, clBlack, 0);
            // The symbol follows the slot's source, which is why SourceClick has to repaint this
            // list.
            const std::string symbol = CtrlSymbName(TCombiControl::SourceSymbol(CurCombi->Slots[size_t(row)].Source));
            if (HasSymbolBitmap(symbol)) {
                const QImage shown = WithTransparentColour(LoadSymbolBitmap(symbol), clSilver);
                canvas.StretchDraw(TRect{rect.Left + 2, rect.Top + 2, rect.Left + 2 + shown.width(),
                                         rect.Top + 2 + shown.height()},
                                   shown);
            }
            // The text starts at a fixed 25 pixels whether or not a symbol was drawn, which keeps
            // the rows aligned.
            canvas.TextOut(rect.Left + 25, rect.Top + 2, FromQString(MSGListbox->item(row)->text()));
            canvas.DrawLine(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom - 1, clBlack);
        }));

    DataEntryValue = midisetup::GroupBox(this, 14695, {278, 244, 170, 130});
    RadioConst = CombiRadio(DataEntryValue, "RadioConst", "", {10, 20, 150, 20});
    RadioVarDrumKey = CombiRadio(DataEntryValue, "RadioVarDrumKey", "", {10, 44, 150, 20});
    RadioVarScroller = CombiRadio(DataEntryValue, "RadioVarScroller", "", {10, 68, 150, 20});
    ScrollConst = new TScrollComponent(DataEntryValue);
    ScrollConst->setObjectName(QStringLiteral("ScrollConst"));
    ScrollConst->setGeometry(10, 98, 150, 19);
    // 127 is the highest value of a MIDI data byte, and it fits the uint8_t that ConstantReleased
    // stores.
    ScrollConst->SetMaxValue(127);
    ValueType = midisetup::GroupBox(this, 14699, {458, 244, 170, 148});
    Radio127 = CombiRadio(ValueType, "Radio127", "0..127", {10, 20, 150, 20});
    RadioCombi16384 = CombiRadio(ValueType, "RadioCombi16384", "16384", {10, 44, 150, 20});
    RadioPlusMinus64 = CombiRadio(ValueType, "RadioPlusMinus64", "+/- 64", {10, 68, 150, 20});
    RadioPlusMinus24 = CombiRadio(ValueType, "RadioPlusMinus24", "+/- 24", {10, 92, 150, 20});
    Radio0bis24 = CombiRadio(ValueType, "Radio0bis24", "0..24", {10, 116, 150, 20});

    // With the mouse button down, showing the entry waits for OnMouseUp, since the press may be
    // the start of a drag that moves the row. Keyboard selection is shown at once.
    connect(CombiCtrlBox, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && !CombiCtrlBox->GetIsMouseDown())
            ShowCombi(row);
    });
    connect(CombiCtrlBox, &TWOXScrollListBox::OnMouseUp, this, [this] { ShowCombi(CombiCtrlBox->currentRow()); });
    connect(CombiCtrlBox, &TWOXScrollListBox::OnItemMoved, this, [this] { CombiMoved(); });
    connect(CombiCtrlBox, &QListWidget::itemDoubleClicked, this, [this] { RenameClick(); });
    connect(InsCombiBtn, &TC2_SpeedBttn::OnClick, this, [this] { InsertClick(); });
    connect(ChangeCombiBtn, &TC2_SpeedBttn::OnClick, this, [this] { RenameClick(); });
    connect(DelCombiBtn, &TC2_SpeedBttn::OnClick, this, [this] { DeleteClick(); });
    // The numbers passed from here on are the values stored in the controller. CombiMessageRows,
    // ShowCombi and ShowCombiMessage read the same codes back, so a code must be changed in both
    // places.
    connect(RadioNRPN, &TC2_RadioBttn::OnClick, this, [this] { CombiTypeClick(4); });
    connect(RadioRPN, &TC2_RadioBttn::OnClick, this, [this] { CombiTypeClick(3); });
    connect(RadioKein, &TC2_RadioBttn::OnClick, this, [this] { DataEntryClick(0); });
    connect(RadioMSB, &TC2_RadioBttn::OnClick, this, [this] { DataEntryClick(1); });
    connect(RadioMSBLSB, &TC2_RadioBttn::OnClick, this, [this] { DataEntryClick(2); });
    connect(MSGListbox, &QListWidget::currentRowChanged, this, [this](int row) { ShowCombiMessage(row); });
    connect(RadioConst, &TC2_RadioBttn::OnClick, this, [this] { SourceClick(0); });
    connect(RadioVarDrumKey, &TC2_RadioBttn::OnClick, this, [this] { SourceClick(1); });
    connect(RadioVarScroller, &TC2_RadioBttn::OnClick, this, [this] { SourceClick(2); });
    connect(ScrollConst, &TScrollComponent::OnMouseUp, this, [this] { ConstantReleased(); });
    connect(Radio127, &TC2_RadioBttn::OnClick, this, [this] { ValueTypeClick(1); });
    connect(RadioCombi16384, &TC2_RadioBttn::OnClick, this, [this] { ValueTypeClick(2); });
    connect(RadioPlusMinus64, &TC2_RadioBttn::OnClick, this, [this] { ValueTypeClick(5); });
    connect(RadioPlusMinus24, &TC2_RadioBttn::OnClick, this, [this] { ValueTypeClick(9); });
    connect(Radio0bis24, &TC2_RadioBttn::OnClick, this, [this] { ValueTypeClick(10); });
}

void TDevCombiPage::InitPage()
{
    // The constructor leaves these captions empty; they carry no text until this has run.
    RadioKein->SetCaption(TranslateE(14693));
    RadioMSB->SetCaption(TranslateE(7742));
    RadioMSBLSB->SetCaption(TranslateE(7743));
    RadioConst->SetCaption(TranslateE(14696));
    RadioVarDrumKey->SetCaption(TranslateE(14697));
    RadioVarScroller->SetCaption(TranslateE(14698));
}

void TDevCombiPage::ShowDevice()
{
    // The first row is selected with signals blocked and then shown by the explicit call. That
    // call is also needed for an empty list: row -1 resets CurCombi, which could otherwise still
    // point into the device shown before.
    FillCombis();
    if (CombiCtrlBox->count() > 0) {
        const QSignalBlocker blocker(CombiCtrlBox);
        CombiCtrlBox->setCurrentRow(0);
    }
    ShowCombi(CombiCtrlBox->currentRow());
}

void TDevCombiPage::FillCombis()
{
    const QSignalBlocker blocker(CombiCtrlBox);
    std::vector<std::string> rows;
    // Without a family the list is simply emptied.
    if (TInstrFamily *family = Family())
        for (int i = 0; i < family->Count(); ++i)
            rows.push_back(family->GetItem(i)->ItemName());
    CombiCtrlBox->SetItems(rows);
}

void TDevCombiPage::Changed()
{
    devpages::MarkChanged(State);
}

void TDevCombiPage::ShowCombi(int i)
{
    TInstrFamily *family = Family();
    // An index out of range, a missing family or an item of another class all end as null, which
    // the handlers test before they write.
    CurCombi = family && i >= 0 && i < family->Count() ? dynamic_cast<TCombiControl *>(family->GetItem(i)) : nullptr;
    if (!CurCombi) {
        const QSignalBlocker blocker(MSGListbox);
        MSGListbox->clear();
        return;
    }
    (CurCombi->CombiType == 4 ? RadioNRPN : RadioRPN)->SetChecked(true);
    TC2_RadioBttn *const entries[] = {RadioKein, RadioMSB, RadioMSBLSB};
    // The stored type is used as an array index, so a value above 2 is skipped and leaves the
    // radio buttons as they were.
    if (CurCombi->DataEntryType <= 2)
        entries[CurCombi->DataEntryType]->SetChecked(true);
    FillCombiMessages();
}

void TDevCombiPage::FillCombiMessages()
{
    {
        // The selection returns to the first message after each refill, and the call below shows
        // its slot even when the row number has not changed.
        const QSignalBlocker blocker(MSGListbox);
        MSGListbox->SetItems(CurCombi ? CombiMessageRows(*CurCombi) : std::vector<std::string>());
        if (MSGListbox->count() > 0)
            MSGListbox->setCurrentRow(0);
    }
    ShowCombiMessage(MSGListbox->currentRow());
}

void TDevCombiPage::EnableValueTypes(bool slider)
{
    for (TC2_RadioBttn *radio : {Radio127, RadioPlusMinus64, RadioPlusMinus24, Radio0bis24})
        radio->setEnabled(slider);
    // 16384 steps take 14 bits, that is two data bytes of 7 bits each (128 * 128), so this choice
    // needs both the MSB and the LSB row.
    RadioCombi16384->setEnabled(slider && CurCombi && CurCombi->DataEntryType == 2);
}

void TDevCombiPage::ShowCombiMessage(int row)
{
    // Slots are used for rows 0 to 3, the most that CombiMessageRows can produce; -1 means no row
    // is selected.
    if (!CurCombi || row < 0 || row > 3)
        return;
    const TCombiControl::TSlot &slot = CurCombi->Slots[size_t(row)];
    // A value type matters only for source 2, the slider, so the other sources disable the whole
    // group.
    EnableValueTypes(slot.Source == 2);
    switch (slot.Source) {
    case 0:
        RadioConst->SetChecked(true);
        ScrollConst->SetValue(slot.Value);
        break;
    case 1: RadioVarDrumKey->SetChecked(true); break;
    case 2: {
        RadioVarScroller->SetChecked(true);
        // These pairs must match the codes passed to ValueTypeClick. A stored type missing from
        // the table leaves the present choice standing.
        const std::pair<uint8_t, TC2_RadioBttn *> types[] = {
            {1, Radio127}, {2, RadioCombi16384}, {5, RadioPlusMinus64}, {9, RadioPlusMinus24}, {10, Radio0bis24}};
        for (const auto &[type, radio] : types)
            if (slot.ValueType == type)
                radio->SetChecked(true);
        break;
    }
    default: break;
    }
}

// The search covers every combined-controller family of the device, not just the one on the page.
// The entry given as own is skipped, so a rename to the same name passes; a new entry passes null
// and is compared with all. The comparison is exact, including case.
bool TDevCombiPage::NameTaken(const std::string &name, const TCombiControl *own) const
{
    if (!State.EditDevice)
        return false;
    for (int f = 0; f < State.EditDevice->Families.Count(); ++f) {
        const TInstrFamily *family = State.EditDevice->Families.Family(f);
        if (family->FamType != ftCombiControllers)
            continue;
        for (int i = 0; i < family->Count(); ++i)
            if (family->GetItem(i) != own && family->GetItem(i)->ItemName() == name)
                return true;
    }
    return false;
}

void TDevCombiPage::InsertClick()
{
    if (!State.EditDevice)
        return;
    TInsNameDlg dialog(this);
    dialog.SetMode(TInsNameDlg::nmNewController);
    dialog.ShowSymbols = false;
    // The count makes a suggestion only: three entries propose "Combi-Control4". NameTaken still
    // checks whatever is accepted.
    dialog.NameEdit->setText(QStringLiteral("Combi-Control%1").arg(CombiCtrlBox->count() + 1));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::string name = dialog.Name();
    if (NameTaken(name, nullptr)) {
        ShowMessageBox(this, TranslateE(CombiPageCaption),
                       TranslateE(NameExistsBefore) + name + TranslateE(NameExistsAfter), 0);
        return;
    }
    TInstrFamily *family = Family();
    // A device without such a family gets one only now, after the name has been accepted, so that
    // a cancelled or refused dialog leaves the device unchanged. State.CombiFamily is set as well,
    // because Family() reads it in the calls that follow.
    if (!family) {
        TOutDevice &device = *State.EditDevice;
        family = State.CombiFamily = device.AddFamily(device.MakeUniqueFamilyName("FamName_CombiControllers"), -1,
                                                      ftCombiControllers);
    }
    // The family takes ownership and the entry goes to the end, so its row is Count() - 1 once the
    // list has been refilled.
    family->Items.Add(std::make_unique<TCombiControl>(name));
    FillCombis();
    {
        const QSignalBlocker blocker(CombiCtrlBox);
        CombiCtrlBox->setCurrentRow(family->Count() - 1);
    }
    ShowCombi(family->Count() - 1);
    Changed();
}

void TDevCombiPage::RenameClick()
{
    if (!CurCombi)
        return;
    TInsNameDlg dialog(this);
    dialog.SetMode(TInsNameDlg::nmRename);
    dialog.ShowSymbols = false;
    dialog.NameEdit->setText(ToQString(CurCombi->Name));
    // A dialog accepted without typing counts as no rename, so the device is not marked changed.
    if (dialog.exec() != QDialog::Accepted || !dialog.NameTyped())
        return;
    const std::string name = dialog.Name();
    if (NameTaken(name, CurCombi)) {
        ShowMessageBox(this, TranslateE(CombiPageCaption),
                       TranslateE(NameExistsBefore) + name + TranslateE(NameExistsAfter), 0);
        return;
    }
    CurCombi->Name = name;
    // Only this row's text is replaced, which keeps the selection and CurCombi as they are; a
    // refill would have to restore both.
    if (QListWidgetItem *row = CombiCtrlBox->currentItem())
        row->setText(ToQString(name));
    CombiCtrlBox->viewport()->update();
    Changed();
}

void TDevCombiPage::DeleteClick()
{
    TInstrFamily *family = Family();
    const int row = CombiCtrlBox->currentRow();
    // The question comes last in the condition, so it is asked only when there is an entry to
    // delete, and CurCombi is known to be set when its name is read.
    if (!CurCombi || !family || row < 0 || !devpages::ConfirmDelete(this, CurCombi->Name))
        return;
    family->RemoveItem(CurCombi);
    // The pointer is dropped right after the removal, before the list and the message rows are
    // drawn again, because their code reads CurCombi.
    CurCombi = nullptr;
    FillCombis();
    // The entry that moves up takes the selection, or the new last one does: of five rows,
    // deleting row 1 keeps 1 and deleting row 4 selects 3. Deleting the only entry gives -1, which
    // empties the message list.
    const int next = std::min(row, family->Count() - 1);
    {
        const QSignalBlocker blocker(CombiCtrlBox);
        CombiCtrlBox->setCurrentRow(next);
    }
    ShowCombi(next);
    Changed();
}

void TDevCombiPage::CombiMoved()
{
    TInstrFamily *family = Family();
    if (!family || !CombiCtrlBox->Moved())
        return;
    const int from = CombiCtrlBox->GetFromItem();
    const int to = CombiCtrlBox->GetToItem();
    if (from < 0 || to < 0 || from >= family->Count() || to >= family->Count())
        return;
    // The entry is taken out before it is put in, so the target counts in the shortened list:
    // moving 0 to 2 in A B C D leaves B C D and then B C A D. A ends at row 2 as asked.
    family->Items.Insert(to, family->Items.Extract(from));
    // The visible rows follow the family here; without this a row would no longer be the index of
    // its entry.
    CombiCtrlBox->MoveItems();
    Changed();
}

void TDevCombiPage::CombiTypeClick(uint8_t type)
{
    // A click on the type already set ends here, so it neither resets the message selection nor
    // marks the device changed.
    if (!CurCombi || CurCombi->CombiType == type)
        return;
    CurCombi->CombiType = type;
    // The row texts contain "RPN" or "NRPN" and have to be built again.
    FillCombiMessages();
    Changed();
}

void TDevCombiPage::DataEntryClick(uint8_t type)
{
    if (!CurCombi || CurCombi->DataEntryType == type)
        return;
    // The new type must be stored before the calls below, which read it for the 16384 choice and
    // the number of rows. Slots of rows that disappear keep their settings, so they return
    // unchanged when the rows do.
    CurCombi->DataEntryType = type;
    EnableValueTypes(RadioVarScroller->Checked());
    FillCombiMessages();
    Changed();
}

void TDevCombiPage::SourceClick(uint8_t source)
{
    const int row = MSGListbox->currentRow();
    if (!CurCombi || row < 0 || row > 3)
        return;
    // Only the source changes; the slot's constant and value type stay stored and are shown again
    // when their source is chosen.
    CurCombi->Slots[size_t(row)].Source = source;
    EnableValueTypes(source == 2);
    MSGListbox->viewport()->update();
    Changed();
}

void TDevCombiPage::ValueTypeClick(uint8_t type)
{
    const int row = MSGListbox->currentRow();
    if (!CurCombi || row < 0 || row > 3)
        return;
    // No repaint is needed, as the message rows draw nothing that depends on the value type.
    CurCombi->Slots[size_t(row)].ValueType = type;
    Changed();
}

void TDevCombiPage::ConstantReleased()
{
    const int row = MSGListbox->currentRow();
    if (!CurCombi || row < 0 || row > 3)
        return;
    // The constant is stored when the mouse is released, so a drag of the slider marks the device
    // changed once and not at every step.
    CurCombi->Slots[size_t(row)].Value = uint8_t(ScrollConst->GetValue());
    Changed();
}
