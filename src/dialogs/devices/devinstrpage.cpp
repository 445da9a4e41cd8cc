/*
 * Runs the list editing that the melodic and drum-set pages share, and fills in the melodic page's
 * own part. A chosen family row goes through SelectFamily to FillEntryList and on to ShowEntry,
 * which sets curEntry_, loads the fields and may play a test sound. The device owns the families,
 * while the working lists and the current family in State, like curEntry_, are plain pointers that
 * must be updated together with it. List changes made from code run under a QSignalBlocker,
 * because the row signals would otherwise start the same selection path again. State.NoAudition is
 * set around selections that should stay silent.
 */
#include "dialogs/devices/devinstrpage.h"

#include "controls/edits/combobox.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/radiobttn.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/lists/scrolllistbox.h"
#include "controls/buttons/speedbttn.h"
#include "controls/displays/testpiano.h"
#include "dialogs/devices/deviceeditordlg.h"
#include "dialogs/devices/devicetext.h"
#include "dialogs/pickers/insnamedlg.h"
#include "dialogs/pickers/libraryrows.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/translate.h"
#include "platform/canvas/canvas.h"
#include "song/instruments/devicenames.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrument.h"

#include <QLabel>
#include <QLineEdit>

namespace {

constexpr int FamilyRowHeight = 22;
constexpr int EntryRowHeight = 16;
// The highest bank two 7-bit halves can form: 127 * 128 + 127 = 16383.
constexpr int32_t MaxBank = 16383;

TC2_SpeedBttn *PageButton(QWidget *parent, const char *name, const char *caption, QRect place)
{
    auto *button = new TC2_SpeedBttn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    button->SetCaption(caption);
    button->SetTabStop(true);
    return button;
}

// The selected row of a list, -1 for none.
int RowOf(const TWOXScrollListBox *list)
{
    const int row = list->currentRow();
    return row >= 0 && row < list->count() ? row : -1;
}

// Here to is the index the family has afterwards, since it counts in the list already shortened by
// the erase. With A, B, C, moving 0 to 2 leaves B, C and inserts at 2, giving B, C, A. Both
// indexes must be valid; FamilyMoved checks them.
void MoveFamily(std::vector<TInstrFamily *> &families, int from, int to)
{
    TInstrFamily *moving = families[size_t(from)];
    families.erase(families.begin() + from);
    families.insert(families.begin() + to, moving);
}

} // namespace

// ---- TDevFamilyPage ----

TDevFamilyPage::TDevFamilyPage(QWidget *parent, TDeviceEditorState &state, uint8_t famType)
    : TDeviceEditorPage(parent, state), famType_(famType)
{
    // Both pages run this constructor with the same layout; the flag picks the object names, the
    // entry box caption and the kind of text list. The lists stay empty until ShowDevice fills
    // them.
    const bool drums = famType == ftDrums;
    FamilyBox = midisetup::GroupBox(this, 7725, {8, 8, 230, 470});
    FamilyBox->setObjectName(QString::fromLatin1(drums ? "GroupBox1" : "FamilyBox"));
    FamilyListBox = new TWOXScrollListBox(FamilyBox);
    FamilyListBox->setObjectName(QString::fromLatin1(drums ? "DrumListBox" : "FamilyListBox"));
    FamilyListBox->setGeometry(10, 20, 210, 330);
    // The row is looked up in the working list at paint time, so a rename or symbol change needs
    // just a repaint. A row beyond the list, or no device, is drawn as a null family; this covers
    // moments when the widget and the working list differ in length.
    FamilyListBox->setItemDelegate(new TLibraryRowDelegate(
        FamilyListBox, FamilyRowHeight, [this](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
            const std::vector<TInstrFamily *> &families = Families();
            DrawFamilyRowItem(canvas, rect, selected,
                              State.EditDevice && row >= 0 && size_t(row) < families.size() ? families[size_t(row)]
                                                                                             : nullptr);
        }));
    FamilyNameLabel = DevicePageLabel(FamilyBox, {10, 356, 210, 17});
    FamilyNameEdit = new QLineEdit(FamilyBox);
    FamilyNameEdit->setObjectName(QString::fromLatin1(drums ? "DrumNameEdit" : "FamilyNameEdit"));
    FamilyNameEdit->setGeometry(10, 374, 210, 22);
    InsFamilyBttn = PageButton(FamilyBox, drums ? "InsDrumFamilyBttn" : "InsFamilyBttn", "+", {10, 404, 66, 25});
    ChangeFamilyBttn =
        PageButton(FamilyBox, drums ? "ChangeDrumFamilyBttn" : "ChangeFamilyBttn", "...", {82, 404, 66, 25});
    DelFamilyBttn = PageButton(FamilyBox, drums ? "DelDrumFamilyBttn" : "DelFamilyBttn", "-", {154, 404, 66, 25});

    EntryBox = midisetup::GroupBox(this, drums ? 7734 : 7726, {246, 8, 392, 470});
    EntryBox->setObjectName(QString::fromLatin1(drums ? "GroupBox5" : "InstrumentBox"));
    EntryListBox = new TWOXScrollListBox(EntryBox);
    EntryListBox->setObjectName(QString::fromLatin1(drums ? "DrumInstrumentListBox" : "InstrumentListBox"));
    EntryListBox->setGeometry(10, 20, 180, 440);
    EntryNameLabel = DevicePageLabel(EntryBox, {200, 20, 180, 17});
    EntryNameEdit = new QLineEdit(EntryBox);
    EntryNameEdit->setObjectName(QString::fromLatin1(drums ? "DrumInstrNameEdit" : "InstrNameEdit"));
    EntryNameEdit->setGeometry(200, 38, 180, 22);
    InsEntryBttn = PageButton(EntryBox, drums ? "InsDrumInstrBttn" : "InsInstrBttn", "+", {200, 66, 60, 25});
    DelEntryBttn = PageButton(EntryBox, drums ? "DelDrumInstrBttn" : "DelInstrBttn", "-", {266, 66, 60, 25});

    // The two halves and the combined field all edit the same bank number. LayoutBankFields
    // decides which of them the device shows.
    BankLabel = DevicePageLabel(EntryBox, {200, 196, 180, 17});
    BankMSBLabel = DevicePageLabel(EntryBox, {200, 214, 50, 17});
    BankMSBScroller = DevicePageNumberField(EntryBox, drums ? "BankMSBDrumScroller" : "BankMSBScroller", {250, 212, 130, 22},
                                  0, 127);
    BankLSBLabel = DevicePageLabel(EntryBox, {200, 242, 50, 17});
    BankLSBScroller = DevicePageNumberField(EntryBox, drums ? "BankLSBDrumScroller" : "BankLSBScroller", {250, 240, 130, 22},
                                  0, 127);
    BankLongScroller =
        DevicePageNumberField(EntryBox, drums ? "DrumLongScroller" : "BankLongScroller", {200, 268, 180, 22}, 0, MaxBank);
    LoadFromTxtBttn = PageButton(EntryBox, drums ? "DrumLoadSpeed" : "LoadFromTxtBttn", "TXT >", {200, 430, 86, 25});
    SaveToTxtBttn = PageButton(EntryBox, drums ? "DrumSaveSpeed" : "SaveToTxtBttn", "> TXT", {294, 430, 86, 25});

    // During a mouse press the row change is ignored here and handled on release, so a drag does
    // not select on the way. Keyboard changes act at once.
    connect(FamilyListBox, &QListWidget::currentRowChanged, this, [this] {
        if (!FamilyListBox->GetIsMouseDown())
            FamilyListBoxClick();
    });
    // A release on the family that is already current does nothing, which avoids refilling the
    // entry list and sounding its first entry again.
    connect(FamilyListBox, &TWOXScrollListBox::OnMouseUp, this, [this] {
        if (CurrentFamily() != (RowOf(FamilyListBox) >= 0 ? Families()[size_t(RowOf(FamilyListBox))] : nullptr))
            FamilyListBoxClick();
    });
    connect(FamilyListBox, &QListWidget::itemDoubleClicked, this, [this] { RenameFamilyClick(); });
    connect(FamilyListBox, &TWOXScrollListBox::OnItemMoved, this, [this] { FamilyMoved(); });
    connect(EntryListBox, &QListWidget::currentRowChanged, this, [this] {
        if (!EntryListBox->GetIsMouseDown())
            EntryListBoxClick();
    });
    // Compares the entry behind the row with curEntry_ rather than row numbers, so a release
    // without a change of entry stays quiet.
    connect(EntryListBox, &TWOXScrollListBox::OnMouseUp, this, [this] {
        const TInstrFamily *family = CurrentFamily();
        const int row = RowOf(EntryListBox);
        if (family && row >= 0 && family->GetItem(row) != curEntry_)
            EntryListBoxClick();
    });
    connect(EntryListBox, &TWOXScrollListBox::OnItemMoved, this, [this] { EntryMoved(); });
    // textEdited comes from typing and not from setText, so filling a field from code does not
    // write back into the model. editingFinished then settles the name when Return is pressed or
    // the focus leaves.
    connect(FamilyNameEdit, &QLineEdit::textEdited, this, [this] { FamilyNameChange(); });
    connect(FamilyNameEdit, &QLineEdit::editingFinished, this, [this] { FamilyNameExit(); });
    connect(EntryNameEdit, &QLineEdit::textEdited, this, [this] { EntryNameChange(); });
    connect(EntryNameEdit, &QLineEdit::editingFinished, this, [this] { EntryNameExit(); });
    connect(InsFamilyBttn, &TC2_SpeedBttn::OnClick, this, &TDevFamilyPage::NewFamilyClick);
    connect(ChangeFamilyBttn, &TC2_SpeedBttn::OnClick, this, &TDevFamilyPage::RenameFamilyClick);
    connect(DelFamilyBttn, &TC2_SpeedBttn::OnClick, this, &TDevFamilyPage::DeleteFamilyClick);
    connect(InsEntryBttn, &TC2_SpeedBttn::OnClick, this, &TDevFamilyPage::NewEntryClick);
    connect(DelEntryBttn, &TC2_SpeedBttn::OnClick, this, &TDevFamilyPage::DeleteEntryClick);
    // The handler gets the released field because the combined field and the two halves are read
    // differently.
    for (TScrollComponent *field : {BankMSBScroller, BankLSBScroller, BankLongScroller})
        connect(field, &TScrollComponent::OnMouseUp, this, [this, field] { BankFieldsRelease(field); });
    const TDeviceTextList textList = drums ? TDeviceTextList::DrumSounds : TDeviceTextList::Instruments;
    // An import can change the entries behind the rows, so the list is rebuilt from the family,
    // which also renews curEntry_.
    connect(LoadFromTxtBttn, &TC2_SpeedBttn::OnClick, this, [this, textList] {
        if (CurrentFamily() && ImportDeviceText(this, State, textList))
            FillEntryList();
    });
    connect(SaveToTxtBttn, &TC2_SpeedBttn::OnClick, this, [this, textList] {
        if (CurrentFamily())
            ExportDeviceText(this, State, textList);
    });
}

// Settles names still being typed, as if the focus had left the fields. The entry name is handled
// with NoAudition set because EntryNameExit shows the entry again, which would play it;
// FamilyNameExit shows no entry and needs no muting.
void TDevFamilyPage::FinishEdits()
{
    FamilyNameExit();
    State.NoAudition = true;
    EntryNameExit();
    State.NoAudition = false;
}

std::vector<TInstrFamily *> &TDevFamilyPage::Families() const
{
    return famType_ == ftDrums ? State.DrumSets : State.MelodicFamilies;
}

TInstrFamily *TDevFamilyPage::CurrentFamily() const
{
    return famType_ == ftDrums ? State.CurDrumSet : State.CurFamily;
}

// Loads the device into the page: rows first, then the first family, or none for an empty list.
// The rows must exist before SelectFamily, which sets the current row in the list. Opening a
// device makes no test sound.
void TDevFamilyPage::ShowDevice()
{
    {
        const QSignalBlocker quiet(FamilyListBox);
        FamilyListBox->clear();
        for (const TInstrFamily *family : Families())
            FamilyListBox->addItem(ToQString(family->FamName));
    }
    State.NoAudition = true;
    SelectFamily(Families().empty() ? -1 : 0);
    State.NoAudition = false;
    LayoutBankFields();
}

namespace {

bool FirstRowSelected(const TWOXScrollListBox &list)
{
    return list.count() > 0 && list.currentRow() == 0;
}

}  // namespace

void TDevFamilyPage::RefreshPageSelection()
{
    if (FirstRowSelected(*FamilyListBox)) {
        const QSignalBlocker quiet(FamilyListBox);
        FamilyListBox->setCurrentRow(0);
        FamilyListBox->scrollToItem(FamilyListBox->item(0));
    }
    if (!FirstRowSelected(*EntryListBox))
        return;
    int row = 0;
    // indexAt gives the topmost visible row. If the list is scrolled so that row 12 is at the top,
    // row 12 is taken; an empty spot keeps row 0.
    if (famType_ == ftDrums)
        if (const QModelIndex top = EntryListBox->indexAt(QPoint(1, 1)); top.isValid())
            row = top.row();
    {
        const QSignalBlocker quiet(EntryListBox);
        EntryListBox->setCurrentRow(row);
        EntryListBox->scrollToItem(EntryListBox->item(row));
    }
    // The row was set with signals blocked, so curEntry_ still belongs to row 0. ShowEntry brings
    // the entry and its fields in line with the new row.
    if (row != 0) {
        State.NoAudition = true;
        ShowEntry(row);
        State.NoAudition = false;
    }
}

void TDevFamilyPage::PageShown()
{
    RefreshPageSelection();
    LayoutBankFields();
    SetNumberBases({});
    // The entry shown again: the number fields take a new base at once.
    if (curEntry_ && CurrentFamily()) {
        State.NoAudition = true;
        ShowEntry(CurrentFamily()->Items.Count() > 0 ? RowOf(EntryListBox) : -1);
        State.NoAudition = false;
    }
}

// A negative base from the device leaves the fields as they are. The bank fields are handled on
// each call, the program fields just when the caller passes them. State.EditDevice must be set.
void TDevFamilyPage::SetNumberBases(const std::vector<TScrollComponent *> &programFields)
{
    const TOutDevice &device = *State.EditDevice;
    if (const int base = deviceeditor::ProgramBase(device); base >= 0)
        for (TScrollComponent *field : programFields)
            field->SetNumBase(TNumberBase(base));
    if (const int base = deviceeditor::BankBase(device); base >= 0)
        for (TScrollComponent *field : {BankMSBScroller, BankLSBScroller, BankLongScroller})
            field->SetNumBase(TNumberBase(base));
}

// BankFieldsRelease reads these visibility flags to decide which halves count, so hiding a field
// also takes it out of the stored bank.
void TDevFamilyPage::LayoutBankFields()
{
    const deviceeditor::TBankFields shown = deviceeditor::BankFieldsOf(*State.EditDevice);
    BankMSBScroller->setVisible(shown.Msb);
    BankMSBLabel->setVisible(shown.Msb);
    BankLSBScroller->setVisible(shown.Lsb);
    BankLSBLabel->setVisible(shown.Lsb);
    BankLongScroller->setVisible(shown.Long);
}

void TDevFamilyPage::SelectFamily(int row)
{
    // A reference to the slot in State, so the assignments below change the selection for the
    // whole editor and not just a local copy.
    TInstrFamily *&current = famType_ == ftDrums ? State.CurDrumSet : State.CurFamily;
    const std::vector<TInstrFamily *> &families = Families();
    // With no valid row, the current family and entry are dropped before the fields are emptied
    // and locked, so no later edit can reach a family that is gone. The family list itself is left
    // alone.
    if (row < 0 || size_t(row) >= families.size()) {
        current = nullptr;
        curEntry_ = nullptr;
        const QSignalBlocker quiet(EntryListBox);
        EntryListBox->clear();
        FamilyNameEdit->clear();
        FamilyNameEdit->setEnabled(false);
        EntryNameEdit->clear();
        EntryNameEdit->setEnabled(false);
        return;
    }
    {
        // Unblocked, setCurrentRow would emit currentRowChanged and come back here through
        // FamilyListBoxClick.
        const QSignalBlocker quiet(FamilyListBox);
        FamilyListBox->setCurrentRow(row);
    }
    // Must be set before FillEntryList, which reads the family through CurrentFamily.
    current = families[size_t(row)];
    FamilyNameEdit->setText(ToQString(current->FamName));
    FamilyNameEdit->setModified(false);
    FamilyNameEdit->setEnabled(!ProtectedFamily(*State.EditDevice, *current));
    FillEntryList();
}

// Rebuilds the rows from the current family and shows its first entry. An empty or missing family
// ends in ShowEntry(-1), which clears curEntry_ and the name field.
void TDevFamilyPage::FillEntryList()
{
    const TInstrFamily *family = CurrentFamily();
    {
        const QSignalBlocker quiet(EntryListBox);
        EntryListBox->clear();
        if (family)
            for (int i = 0; i < family->Count(); ++i)
                EntryListBox->addItem(ToQString(family->Items.Entry(i)->ItemName()));
    }
    ShowEntry(family && family->Count() > 0 ? 0 : -1);
}

// Repaints without reloading. This is enough where the row delegates read the data as they paint.
void TDevFamilyPage::RefreshEntryRows()
{
    EntryListBox->viewport()->update();
    FamilyListBox->viewport()->update();
}

void TDevFamilyPage::FamilyListBoxClick()
{
    const int row = RowOf(FamilyListBox);
    if (row < 0)
        return;
    // The first entry sounds; the family is then selected once more, silently.
    SelectFamily(row);
    Select(CurrentFamily());
    RefreshPageSelection();
}

void TDevFamilyPage::EntryListBoxClick()
{
    ShowEntry(RowOf(EntryListBox));
}

// Puts the dialog 10 pixels to the right of the list or box it belongs to, level with its top
// edge, so the rows stay in view.
void TDevFamilyPage::PlaceNameDialog(TInsNameDlg &dialog, bool besideEntries) const
{
    const QWidget *anchor = besideEntries ? static_cast<const QWidget *>(EntryListBox) : FamilyBox;
    dialog.move(anchor->mapToGlobal(QPoint(anchor->width() + 10, 0)));
}

void TDevFamilyPage::NewFamilyClick()
{
    TInsNameDlg dialog(this);
    dialog.SetMode(famType_ == ftDrums ? TInsNameDlg::nmNewDrumSet : TInsNameDlg::nmNewFamily);
    dialog.ShowSymbols = true;
    dialog.ShowCopyChoice = true;
    dialog.SymbolKind = famType_ == ftDrums ? 1 : 0;
    dialog.SymbolIndex = 0;
    // The names are offered as sources for a copy. CopyOfChosenFamily later finds the family by
    // the chosen name.
    std::vector<std::string> names;
    for (const TInstrFamily *family : Families())
        names.push_back(family->FamName);
    dialog.ActGroup->SetItems(names);
    SetUpNewFamilyDialog(dialog);
    PlaceNameDialog(dialog, false);
    if (deviceeditor::RunNameDialog(dialog) != QDialog::Accepted)
        return;
    // Null means that nothing is to be created, for instance when a copy was asked for without a
    // source. The family belongs to this method until InsertFamily hands it to the device.
    std::unique_ptr<TInstrFamily> family = NewFamilyFrom(dialog);
    if (!family)
        return;
    // Both a typed name and the proposal may already be taken, so the name is made unique before
    // the family joins the device.
    family->FamName = State.EditDevice->MakeUniqueFamilyName(family->FamName);
    InsertFamily(std::move(family), NewFamilyRow());
}

// Puts the family into the device's owning list, the working list and the widget, then selects it.
// The three must agree before SelectFamily runs, since it looks the row up in the working list.
void TDevFamilyPage::InsertFamily(std::unique_ptr<TInstrFamily> family, int row)
{
    std::vector<TInstrFamily *> &families = Families();
    row = std::clamp(row, 0, int(families.size()));
    TOutDevice &device = *State.EditDevice;
    // Appended at the device's end; inserted after the family the working list puts it after.
    int at = device.Families.Count();
    // The working list holds one kind of family, so its row is not an index into the device's
    // list. For A, B, C and row 1, A is searched for in the device and the new family goes right
    // behind it. Row 0 and the row past the end keep the device's end.
    if (row > 0 && size_t(row) < families.size())
        for (int i = 0; i < device.Families.Count(); ++i)
            if (device.Families.Family(i) == families[size_t(row - 1)])
                at = i + 1;
    // Taken before the move, after which the unique_ptr is empty.
    TInstrFamily *added = family.get();
    device.Families.Insert(at, std::move(family));
    families.insert(families.begin() + row, added);
    {
        const QSignalBlocker quiet(FamilyListBox);
        FamilyListBox->insertItem(row, ToQString(added->FamName));
    }
    SelectFamily(row);
    State.MarkChanged();
}

void TDevFamilyPage::RenameFamilyClick()
{
    TInstrFamily *family = CurrentFamily();
    if (!family)
        return;
    if (ProtectedFamily(*State.EditDevice, *family)) {
        deviceeditor::ShowRefusal(this, 7784);
        return;
    }
    TInsNameDlg dialog(this);
    dialog.SetMode(TInsNameDlg::nmRename);
    dialog.ShowSymbols = true;
    dialog.SymbolKind = famType_ == ftDrums ? 1 : 0;
    dialog.SymbolIndex = family->FamSymId;
    dialog.NameEdit->setText(ToQString(family->FamName));
    dialog.NameEdit->setModified(false);
    PlaceNameDialog(dialog, false);
    if (deviceeditor::RunNameDialog(dialog) != QDialog::Accepted)
        return;
    bool changed = false;
    // A name that was not typed is left untouched. The family is passed along so that its own
    // present name does not count as a clash.
    if (dialog.NameTyped()) {
        const std::string name = UniqueFamilyName(*State.EditDevice, dialog.Name(), family);
        changed = name != family->FamName;
        family->FamName = name;
    }
    // A negative index means no symbol was chosen and keeps the old one.
    if (dialog.SymbolIndex >= 0 && dialog.SymbolIndex != family->FamSymId) {
        family->FamSymId = dialog.SymbolIndex;
        changed = true;
    }
    // Accepting the dialog without a real change must not mark the device as changed.
    if (!changed)
        return;
    FamilyNameEdit->setText(ToQString(family->FamName));
    if (QListWidgetItem *item = FamilyListBox->currentItem())
        item->setText(ToQString(family->FamName));
    FamilyListBox->viewport()->update();
    State.MarkChanged();
}

void TDevFamilyPage::DeleteFamilyClick()
{
    TInstrFamily *family = CurrentFamily();
    if (!family) {
        SelectFamily(-1);
        return;
    }
    if (ProtectedFamily(*State.EditDevice, *family)) {
        deviceeditor::ShowRefusal(this, 7791);
        return;
    }
    const int row = RowOf(FamilyListBox);
    if (row < 0 || !deviceeditor::ConfirmDelete(this, family->FamName))
        return;
    // The working list drops its pointer first; the device's list then removes the family it owns.
    // In the other order the working list would briefly point to a family that no longer exists.
    std::vector<TInstrFamily *> &families = Families();
    families.erase(families.begin() + row);
    TInstrFamilyList &owned = State.EditDevice->Families;
    for (int i = 0; i < owned.Count(); ++i)
        if (owned.Family(i) == family) {
            owned.DeleteItem(i);
            break;
        }
    {
        // Taking the row out can move the current row and emit a signal. Blocked, no handler runs
        // while State still points to the removed family; SelectFamily below replaces that
        // pointer.
        const QSignalBlocker quiet(FamilyListBox);
        delete FamilyListBox->takeItem(row);
    }
    State.NoAudition = true;
    // Stays on the same row, which now holds the following family, or steps back at the end.
    // Deleting row 3 of four selects row 2; deleting the last remaining family selects none.
    SelectFamily(families.empty() ? -1 : std::min(row, int(families.size()) - 1));
    State.NoAudition = false;
    State.MarkChanged();
}

void TDevFamilyPage::NewEntryClick()
{
    TInstrFamily *family = CurrentFamily();
    if (!family)
        return;
    TInsNameDlg dialog(this);
    dialog.SetMode(TInsNameDlg::nmNewInstrument);
    dialog.ShowSymbols = false;
    dialog.NameEdit->setText(ToQString(NewEntryProposal()));
    PlaceNameDialog(dialog, true);
    if (deviceeditor::RunNameDialog(dialog) != QDialog::Accepted)
        return;
    // A null own entry tells the name check that the new entry does not exist yet, so each
    // existing name counts as taken.
    TInstrument *added = AddEntry(UniqueEntryName(dialog.Name(), nullptr));
    if (!added)
        return;
    State.MarkChanged();
    {
        const QSignalBlocker quiet(EntryListBox);
        EntryListBox->addItem(ToQString(added->Name));
        EntryListBox->setCurrentRow(EntryListBox->count() - 1);
    }
    State.NoAudition = true;
    // The new entry is expected at the end of the family, matching the row just appended. It is
    // shown silently.
    ShowEntry(family->Count() - 1);
    State.NoAudition = false;
}

void TDevFamilyPage::DeleteEntryClick()
{
    TInstrFamily *family = CurrentFamily();
    if (!family || !curEntry_)
        return;
    if (ProtectedEntry(*State.EditDevice, *family, *curEntry_)) {
        deviceeditor::ShowRefusal(this, 7791);
        return;
    }
    if (!deviceeditor::ConfirmDelete(this, curEntry_->Name))
        return;
    // The row has to be read before the removal. RemoveItem's result serves as the next row to
    // show; a negative one leaves no current entry.
    const int row = RowOf(EntryListBox);
    const int next = family->RemoveItem(curEntry_);
    // Cleared at once so nothing uses the removed entry before ShowEntry sets the next one.
    curEntry_ = nullptr;
    {
        const QSignalBlocker quiet(EntryListBox);
        if (row >= 0)
            delete EntryListBox->takeItem(row);
        EntryListBox->setCurrentRow(next);
    }
    ShowEntry(next);
    State.MarkChanged();
}

// Follows a drag in the family list. The working list is reordered first and the widget rows after
// it, with signals blocked, so the selection handlers do not run in between. The current family is
// held by pointer and stays the same.
void TDevFamilyPage::FamilyMoved()
{
    if (!FamilyListBox->Moved())
        return;
    const int from = FamilyListBox->GetFromItem(), to = FamilyListBox->GetToItem();
    std::vector<TInstrFamily *> &families = Families();
    if (from < 0 || to < 0 || size_t(from) >= families.size() || size_t(to) >= families.size())
        return;
    MoveFamily(families, from, to);
    const QSignalBlocker quiet(FamilyListBox);
    FamilyListBox->MoveItems();
    State.MarkChanged();
}

void TDevFamilyPage::EntryMoved()
{
    TInstrFamily *family = CurrentFamily();
    if (!family || !EntryListBox->Moved())
        return;
    const int from = EntryListBox->GetFromItem(), to = EntryListBox->GetToItem();
    if (from < 0 || to < 0 || from >= family->Count() || to >= family->Count())
        return;
    // Extract runs before Insert, so to is the final index. In A, B, C, D, moving 3 to 1 takes out
    // D and gives A, D, B, C.
    family->Items.Insert(to, family->Items.Extract(from));
    const QSignalBlocker quiet(EntryListBox);
    EntryListBox->MoveItems();
    State.MarkChanged();
}

// Writes each keystroke straight into the family so that the list row follows the typing. The name
// may be empty or a duplicate for now; FamilyNameExit makes it unique and marks the device as
// changed.
void TDevFamilyPage::FamilyNameChange()
{
    if (TInstrFamily *family = CurrentFamily()) {
        family->FamName = FromQString(FamilyNameEdit->text());
        if (QListWidgetItem *item = FamilyListBox->currentItem())
            item->setText(FamilyNameEdit->text());
        FamilyListBox->viewport()->update();
    }
}

void TDevFamilyPage::FamilyNameExit()
{
    TInstrFamily *family = CurrentFamily();
    // The modified flag keeps a second editingFinished, as when Return is followed by a loss of
    // focus, from marking the device as changed again.
    if (!family || !FamilyNameEdit->isModified())
        return;
    family->FamName = UniqueFamilyName(*State.EditDevice, FromQString(FamilyNameEdit->text()), family);
    FamilyNameEdit->setText(ToQString(family->FamName));
    FamilyNameEdit->setModified(false);
    if (QListWidgetItem *item = FamilyListBox->currentItem())
        item->setText(FamilyNameEdit->text());
    FamilyListBox->viewport()->update();
    State.MarkChanged();
}

// The counterpart for entries: the raw text goes in at once, and uniqueness waits for
// EntryNameExit.
void TDevFamilyPage::EntryNameChange()
{
    if (!curEntry_)
        return;
    curEntry_->Name = FromQString(EntryNameEdit->text());
    if (QListWidgetItem *item = EntryListBox->currentItem())
        item->setText(EntryNameEdit->text());
    EntryListBox->viewport()->update();
}

void TDevFamilyPage::EntryNameExit()
{
    if (!curEntry_ || !EntryNameEdit->isModified())
        return;
    curEntry_->Name = UniqueEntryName(FromQString(EntryNameEdit->text()), curEntry_);
    EntryNameEdit->setModified(false);
    if (QListWidgetItem *item = EntryListBox->currentItem())
        item->setText(ToQString(curEntry_->Name));
    State.MarkChanged();
    // Puts the settled name back into the field, since it may differ from the typed one. It also
    // plays the entry unless NoAudition is set, which is why FinishEdits mutes this call.
    ShowEntry(RowOf(EntryListBox));
}

void TDevFamilyPage::BankFieldsRelease(TScrollComponent *field)
{
    if (!CurrentFamily() || !curEntry_)
        return;
    uint16_t bank = 0;
    // The combined field carries the whole number; otherwise it is put together from the halves.
    // MSB 2 and LSB 5 give 2 * 128 + 5 = 261, and a hidden half adds nothing.
    if (field == BankLongScroller) {
        bank = uint16_t(std::clamp(field->GetValue(), 0, MaxBank));
    } else {
        // isVisibleTo asks whether the field itself is hidden within the page, so the answer does
        // not depend on the page being on screen.
        if (BankMSBScroller->isVisibleTo(this))
            bank = uint16_t(BankMSBScroller->GetValue() * 128);
        if (BankLSBScroller->isVisibleTo(this))
            bank = uint16_t(bank + BankLSBScroller->GetValue());
    }
    StoreBank(bank);
    // Writes the stored number back into all three fields, so the ones not touched follow along.
    ShowBank();
    State.MarkChanged();
}

// ---- TDevInstrPage ----

TDevInstrPage::TDevInstrPage(QWidget *parent, TDeviceEditorState &state) : TDevFamilyPage(parent, state, ftMelodic)
{
    setObjectName(QStringLiteral("TabSheet2"));
    // The base page leaves the entry rows' drawing to the derived page. The family is read from
    // State at paint time, so the same delegate serves whichever family is selected.
    EntryListBox->setItemDelegate(new TLibraryRowDelegate(
        EntryListBox, EntryRowHeight, [this](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
            DrawFamilyEntryText(canvas, rect, row, State.CurFamily, selected ? clGray : clWindow,
                                selected ? clBlack : clWindowText);
        }));
    PrgChgNr = DevicePageLabel(EntryBox, {200, 140, 180, 17});
    PrgChgScroller = DevicePageNumberField(EntryBox, "PrgChgScroller", {200, 158, 180, 22}, 0, 127);
    TestPianoLabel = DevicePageLabel(this, {8, 486, 300, 17});
    TestPiano1 = new TTestPiano(this);
    TestPiano1->setObjectName(QStringLiteral("TestPiano1"));
    TestPiano1->setGeometry(8, 504, 630, 40);

    connect(PrgChgScroller, &TScrollComponent::OnMouseUp, this, [this] {
        if (!curEntry_)
            return;
        // Stored before the test so that the sound is played with the new number.
        curEntry_->PatchNr = uint8_t(PrgChgScroller->GetValue());
        deviceeditor::PlayTest(State, State.CurFamily, curEntry_, State.EditDevice->FirstInstrChannel(), 64, 1000);
        State.MarkChanged();
    });
    connect(TestPiano1, &TTestPiano::OnMouseDown, this, [this](Qt::MouseButton, int32_t x, int32_t) {
        keys_.Press(State.EditDevice->DevPort, uint8_t(TestPiano1->KeyAtX(x)));
    });
    // While the left button is held, a note starts just when the pointer reaches another key.
    // Without the comparison each small movement would strike the same key again.
    connect(TestPiano1, &TTestPiano::OnMouseMove, this, [this](Qt::MouseButtons buttons, int32_t x, int32_t) {
        const auto key = uint8_t(TestPiano1->KeyAtX(x));
        if ((buttons & Qt::LeftButton) && key != keys_.LastKey)
            keys_.Press(State.EditDevice->DevPort, key);
    });
    connect(TestPiano1, &TTestPiano::OnMouseUp, this, [this](Qt::MouseButton, int32_t, int32_t) { keys_.Release(); });
}

void TDevInstrPage::InitPage()
{
    FamilyNameLabel->setText(ToQString(TranslateE(8611) + ":"));
    EntryNameLabel->setText(ToQString(TranslateE(7798) + ":"));
    PrgChgNr->setText(ToQString(TranslateE(7727) + ":"));
    BankLabel->setText(ToQString(TranslateE(7728) + ":"));
    BankMSBLabel->setText(ToQString(TranslateE(7729)));
    BankLSBLabel->setText(ToQString(TranslateE(7730)));
    TestPianoLabel->setText(ToQString(TranslateE(7731) + ":"));
}

void TDevInstrPage::PageShown()
{
    // Must come before the base call: that one shows the entry again, which sets the program
    // field's value with the new base already in place. The base page itself passes no program
    // fields.
    SetNumberBases({PrgChgScroller});
    TDevFamilyPage::PageShown();
}

// The copy carries the dialog's name as typed; making it unique is left to NewFamilyClick. If two
// families share the chosen name, the first one is copied.
std::unique_ptr<TInstrFamily> TDevFamilyPage::CopyOfChosenFamily(TInsNameDlg &dialog,
                                                                 const std::vector<TInstrFamily *> &families)
{
    const int index = dialog.ActGroup->ItemIndex();
    const std::vector<std::string> &names = dialog.ActGroup->Items();
    if (index < 0 || size_t(index) >= names.size() || names[size_t(index)].empty()) {
        deviceeditor::ShowRefusal(this, 7787);
        return nullptr;
    }
    for (const TInstrFamily *source : families)
        if (source->FamName == names[size_t(index)]) {
            auto copy = TInstrFamily::CreateCopy(*source);
            copy->FamName = dialog.Name();
            return copy;
        }
    return nullptr;
}

// Shared first step of showing an entry, and the place where curEntry_ is set. The derived page
// adds its own fields only when the result is not null.
TInstrument *TDevFamilyPage::ShowEntryName(TInstrFamily *family, int row)
{
    TInstrument *entry = family && row >= 0 ? family->GetInstrument(row) : nullptr;
    curEntry_ = entry;
    if (!entry) {
        EntryNameEdit->clear();
        EntryNameEdit->setEnabled(false);
        // Without an entry there is nothing to play, so the muting ends here as well, even if a
        // caller had set it.
        State.NoAudition = false;
        return nullptr;
    }
    {
        // Blocked for the same reason as in SelectFamily: the row signal would lead back into
        // ShowEntry.
        const QSignalBlocker quiet(EntryListBox);
        EntryListBox->setCurrentRow(row);
    }
    EntryNameEdit->setText(ToQString(entry->Name));
    EntryNameEdit->setModified(false);
    EntryNameEdit->setEnabled(!ProtectedEntry(*State.EditDevice, *family, *entry));
    return entry;
}

// The fields are filled before the audition, and an invalid row returns early without a sound.
void TDevInstrPage::ShowEntry(int row)
{
    TInstrFamily *family = State.CurFamily;
    TInstrument *entry = ShowEntryName(family, row);
    if (!entry)
        return;
    PrgChgScroller->SetValue(entry->PatchNr);
    ShowBank();
    deviceeditor::Audition(State, family, entry, State.EditDevice->FirstInstrChannel(), 64, 500);
}

void TDevInstrPage::ShowBank()
{
    // Splits the bank into its 7-bit halves: 261 gives 261 >> 7 = 2 and 261 & 127 = 5. Hidden
    // fields are set too, so they hold the right value if the device's bank layout changes.
    const uint16_t bank = curEntry_ ? curEntry_->BankNr : 0;
    BankMSBScroller->SetValue((bank >> 7) & 127);
    BankLSBScroller->SetValue(bank & 127);
    BankLongScroller->SetValue(bank);
}

// Needs a current entry; BankFieldsRelease checks that before it calls.
void TDevInstrPage::StoreBank(uint16_t bank)
{
    curEntry_->BankNr = bank;
}

void TDevInstrPage::SetUpNewFamilyDialog(TInsNameDlg &dialog)
{
    dialog.GMBasis->setEnabled(false);
    // Proposes a name from the row count: with three families listed it is Family-4. It may
    // already be in use, which NewFamilyClick sorts out.
    dialog.NameEdit->setText(ToQString("Family-" + std::to_string(FamilyListBox->count() + 1)));
}

std::unique_ptr<TInstrFamily> TDevInstrPage::NewFamilyFrom(TInsNameDlg &dialog)
{
    std::unique_ptr<TInstrFamily> family;
    if (dialog.CopyFrom->Checked()) {
        family = CopyOfChosenFamily(dialog, State.MelodicFamilies);
        if (!family)
            return nullptr;
    } else {
        // A family made from scratch starts with one entry, so there is something to select at
        // once. A missing symbol choice falls back to symbol 0.
        family = std::make_unique<TInstrFamily>(dialog.Name(), dialog.SymbolIndex >= 0 ? dialog.SymbolIndex : 0,
                                                ftMelodic);
        family->AddNew("Instrument-1");
    }
    // Needed for both ways: a copy brings along all the entry names of its source, and
    // Instrument-1 may exist in another family.
    State.EditDevice->MakeEntryNamesUnique(*family);
    return family;
}

std::string TDevInstrPage::UniqueEntryName(const std::string &name, const TInstrItem *own) const
{
    return UniqueInstrumentName(*State.EditDevice, name, own);
}

// A new entry starts as a copy of the current one, keeping its settings under the new name; an
// empty family gets a fresh entry instead. The current family must not be null, which
// NewEntryClick checks. Null is returned when no instrument came about.
TInstrument *TDevInstrPage::AddEntry(const std::string &name)
{
    TInstrFamily *family = State.CurFamily;
    TInstrument *added = nullptr;
    if (curEntry_) {
        family->AddInstrumentCopy(name, curEntry_, &added);
    } else {
        TInstrItem *item = nullptr;
        family->AddNew(name, &item);
        added = dynamic_cast<TInstrument *>(item);
    }
    // Set for copies as well, so the new entry does not keep the KeyNr of the entry it was copied
    // from.
    if (added)
        added->KeyNr = 255;
    return added;
}

std::string TDevInstrPage::NewEntryProposal() const
{
    return "Instrument-" + std::to_string(EntryListBox->count() + 1);
}

// Called after a family click, once SelectFamily has set curEntry_ to the family's first entry. An
// empty family has none, and then nothing is sent on.
void TDevInstrPage::Select(TInstrFamily *family)
{
    if (family && curEntry_)
        deviceeditor::SelectOnly(State, family, curEntry_, State.EditDevice->FirstInstrChannel());
}
