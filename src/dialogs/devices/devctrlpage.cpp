/*
 * Lets the user rename and reorder the entries of an output device's controller family, shows
 * their other properties read-only, and exchanges the list as text. A row number in the list box
 * is also the index into State.CtrlFamily, so both must keep the same order. FillControllers
 * rebuilds the rows, SelectController picks one, and ShowController sets CurController, on which
 * the name methods then work. Typed text goes into the controller at once through NameEdited;
 * NameLeft later makes it unique and marks the change.
 */
#include "dialogs/devices/devctrlpage.h"

#include "controls/buttons/checkbox.h"
#include "controls/panels/groupbox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/radiobttn.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/lists/scrolllistbox.h"
#include "controls/buttons/speedbttn.h"
#include "dialogs/devices/devicetext.h"
#include "dialogs/pickers/insnamedlg.h"
#include "dialogs/pickers/libraryrows.h"
#include "dialogs/midisetup/midisetupforms.h"
#include "foundation/codepage.h"
#include "foundation/textfuncs.h"
#include "foundation/translate.h"
#include "platform/canvas/canvas.h"
#include "platform/resources/symbolres.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrfamily.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

namespace {

constexpr int CtrlRowHeight = 20;
// First and last string id, both included, of the controller names that IsProtectedName guards for
// this page.
constexpr int32_t GMControllerFirst = 10300;
constexpr int32_t GMControllerLast = 10315;
constexpr int32_t RenameRefusedText = 7784;
constexpr int32_t DeleteQuestionText = 7788;
constexpr int32_t DevPageCaption = 12150;

QLabel *CtrlPageLabel(QWidget *parent, const std::string &text, QRect place)
{
    auto *label = new QLabel(ToQString(text), parent);
    label->setGeometry(place);
    return label;
}

TC2_RadioBttn *CtrlPageRadio(QWidget *parent, const char *name, const std::string &caption, QRect place)
{
    auto *radio = new TC2_RadioBttn(parent);
    radio->setObjectName(QLatin1String(name));
    radio->SetCaption(caption);
    radio->setGeometry(place);
    return radio;
}

// The upper limit of 127 is the largest number a seven-bit MIDI data byte can hold.
TScrollComponent *NumberField(QWidget *parent, const char *name, QRect place)
{
    auto *field = new TScrollComponent(parent);
    field->setObjectName(QLatin1String(name));
    field->setGeometry(place);
    field->SetMaxValue(127);
    return field;
}

} // namespace

namespace devpages {

// Walks the ids from firstId up to and including lastId. A null device, or one of another type, is
// answered before a string is loaded, which leaves its names free to edit.
bool IsProtectedName(const TOutDevice *device, const std::string &name, int32_t firstId, int32_t lastId)
{
    if (!device || (device->DevType != dtGeneralMidi && device->DevType != dtGS))
        return false;
    for (int32_t id = firstId; id <= lastId; ++id) {
        const std::string entry = LoadModuleString(id);
        // Compares the part before the first "=", so an entry "Volume=7" protects "Volume".
        // Without a "=" find gives npos and substr keeps the whole entry.
        if (SameTextNoCase(entry.substr(0, entry.find('=')), name))
            return true;
    }
    return false;
}

TWOXScrollListBox *EntryList(QWidget *parent, const char *name, QRect place)
{
    auto *list = new TWOXScrollListBox(parent);
    list->setObjectName(QLatin1String(name));
    list->setGeometry(place);
    return list;
}

TC2_SpeedBttn *PictureButton(QWidget *parent, const char *name, QRect place, int pixmap, int32_t hint)
{
    auto *button = new TC2_SpeedBttn(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    const QIcon icon = QApplication::style()->standardIcon(QStyle::StandardPixmap(pixmap));
    button->SetGlyph(icon.pixmap(16, 16).toImage());
    // With a hint id of 0 the button gets neither tooltip nor accessible name, as for InsCtrlBttn
    // and DelCtrlBttn.
    if (hint > 0) {
        button->setToolTip(ToQString(TranslateE(hint)));
        button->setAccessibleName(ToQString(TranslateE(hint)));
    }
    return button;
}

void MarkChanged(TDeviceEditorState &state)
{
    // Either the handler runs or the flag is set here, not both, so a handler has to record the
    // change itself; the editor dialog's handler does so by setting State.Changed.
    if (state.MarkChanged)
        state.MarkChanged();
    else
        state.Changed = true;
}

bool ConfirmDelete(QWidget *owner, const std::string &name)
{
    const std::string text = TranslateE(DeleteQuestionText);
    // The result 1 alone counts as consent; with any other answer the caller must keep the entry.
    return ShowMessageBox(owner, TranslateE(DevPageCaption), PutIntoXxx(text, name), 1) == 1;
}

} // namespace devpages

// Builds the controls at fixed positions and connects them. Captions left empty here are filled by
// InitPage, the device's data by ShowDevice.
TDevCtrlPage::TDevCtrlPage(QWidget *parent, TDeviceEditorState &state) : TDeviceEditorPage(parent, state)
{
    setObjectName(QStringLiteral("TabSheet4"));
    GroupBox6 = midisetup::GroupBox(this, 7740, {8, 8, 300, 548});
    ControllerListBox = devpages::EntryList(GroupBox6, "ControllerListBox", {10, 20, 280, 480});
    // The painter is given a row number and looks the entry up in the device when it paints, so
    // the list and the family must agree in order.
    ControllerListBox->setItemDelegate(new TLibraryRowDelegate(
        ControllerListBox, CtrlRowHeight, [this](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
            DrawDeviceFamilyEntryItem(canvas, rect, selected, row, State.EditDevice, ftControllers);
        }));
    InsCtrlBttn = devpages::PictureButton(GroupBox6, "InsCtrlBttn", {10, 510, 28, 26}, QStyle::SP_FileIcon, 0);
    DelCtrlBttn = devpages::PictureButton(GroupBox6, "DelCtrlBttn", {40, 510, 28, 26}, QStyle::SP_TrashIcon, 0);
    CtrlLoadButton =
        devpages::PictureButton(GroupBox6, "CtrlLoadButton", {230, 510, 28, 26}, QStyle::SP_DialogOpenButton, 14702);
    CtrlSaveButton =
        devpages::PictureButton(GroupBox6, "CtrlSaveButton", {262, 510, 28, 26}, QStyle::SP_DialogSaveButton, 14703);

    ControllerNameLabel = CtrlPageLabel(this, "", {320, 14, 300, 17});
    CtrlNameEdit = new QLineEdit(this);
    CtrlNameEdit->setObjectName(QStringLiteral("CtrlNameEdit"));
    CtrlNameEdit->setGeometry(320, 32, 300, 22);

    CtrlTypBox = midisetup::GroupBox(this, 7741, {320, 66, 145, 100});
    MSBRadio = CtrlPageRadio(CtrlTypBox, "MSBRadio", "", {10, 20, 125, 20});
    MSBLSBRadio = CtrlPageRadio(CtrlTypBox, "MSBLSBRadio", "", {10, 44, 125, 20});
    OhneWerteRadio = CtrlPageRadio(CtrlTypBox, "OhneWerteRadio", "", {10, 68, 125, 20});

    CtrlWerteBereichBox = midisetup::GroupBox(this, 7745, {475, 66, 145, 172});
    Radio128 = CtrlPageRadio(CtrlWerteBereichBox, "Radio128", "+ 128", {10, 20, 125, 20});
    Radio16384 = CtrlPageRadio(CtrlWerteBereichBox, "Radio16384", "+ 16384", {10, 44, 125, 20});
    MLSBRadio = CtrlPageRadio(CtrlWerteBereichBox, "MLSBRadio", "MSB/LSB", {10, 68, 125, 20});
    RadioEinAus = CtrlPageRadio(CtrlWerteBereichBox, "RadioEinAus", "", {10, 92, 125, 20});
    Radio64 = CtrlPageRadio(CtrlWerteBereichBox, "Radio64", "+/- 64", {10, 116, 125, 20});
    Radio8192 = CtrlPageRadio(CtrlWerteBereichBox, "Radio8192", "+/- 8192", {10, 140, 125, 20});

    CtrlNum = midisetup::GroupBox(this, 7747, {320, 176, 145, 112});
    ControllerMSBText = CtrlPageLabel(CtrlNum, "MSB", {8, 22, 40, 17});
    ControllerLSBText = CtrlPageLabel(CtrlNum, "LSB", {8, 66, 40, 17});
    CtrlNrMSB = NumberField(CtrlNum, "CtrlNrMSB", {8, 40, 128, 19});
    CtrlNrLSB = NumberField(CtrlNum, "CtrlNrLSB", {8, 84, 128, 19});
    // Lies over the area of the MSB and LSB fields; ShowNumberPanel makes either this field or
    // that pair visible.
    OneCtrlScroller = NumberField(CtrlNum, "OneCtrlScroller", {8, 26, 128, 19});

    GraphEditor = new TC2_CheckBox(this);
    GraphEditor->setObjectName(QStringLiteral("GraphEditor"));
    GraphEditor->setGeometry(320, 300, 300, 20);

    // Only the name, the order and the text exchange take input here.
    connect(ControllerListBox, &QListWidget::currentRowChanged, this, [this](int row) {
        // A row change with the mouse button down may be the start of a drag, so showing the entry
        // waits for OnMouseUp. Keyboard moves come with the button up and show at once.
        if (row >= 0 && !ControllerListBox->GetIsMouseDown())
            ShowController(row);
    });
    connect(ControllerListBox, &TWOXScrollListBox::OnMouseUp, this,
            [this] { ShowController(ControllerListBox->currentRow()); });
    connect(ControllerListBox, &TWOXScrollListBox::OnItemMoved, this, [this] { ControllerMoved(); });
    connect(ControllerListBox, &QListWidget::itemDoubleClicked, this, [this] { RenameController(); });
    connect(CtrlNameEdit, &QLineEdit::textEdited, this, [this] { NameEdited(); });
    connect(CtrlNameEdit, &QLineEdit::editingFinished, this, [this] { NameLeft(); });
    connect(CtrlLoadButton, &TC2_SpeedBttn::OnClick, this, [this] { LoadClick(); });
    connect(CtrlSaveButton, &TC2_SpeedBttn::OnClick, this, [this] { SaveClick(); });
    LockControllerControls();
}

void TDevCtrlPage::InitPage()
{
    ControllerNameLabel->setText(ToQString(TranslateE(8600) + ":"));
    MSBRadio->SetCaption(TranslateE(7742));
    MSBLSBRadio->SetCaption(TranslateE(7743));
    OhneWerteRadio->SetCaption(TranslateE(7744));
    RadioEinAus->SetCaption(TranslateE(7746));
    GraphEditor->SetCaption(TranslateE(7752));
}

TInstrFamily *TDevCtrlPage::Family() const
{
    // Read anew at each use because an import can put a family here where there was none; null
    // means the device has no controller family.
    return State.CtrlFamily;
}

void TDevCtrlPage::ShowDevice()
{
    // The rows must exist first, since SelectController decides by the list's row count.
    FillControllers();
    SelectController(0);
}

// The list shows row 0 selected again when it is the selection.
void TDevCtrlPage::PageShown()
{
    if (ControllerListBox->count() > 0 && ControllerListBox->currentRow() == 0) {
        ControllerListBox->setCurrentRow(0);
        ControllerListBox->scrollToItem(ControllerListBox->item(0));
    }
    // Runs even if the row is unchanged, so the fields and CurController are read again from the
    // family whenever the page comes to the front.
    ShowController(ControllerListBox->currentRow());
}

void TDevCtrlPage::FillControllers()
{
    // Without the blocker currentRowChanged could call ShowController while the rows are being
    // replaced.
    const QSignalBlocker blocker(ControllerListBox);
    std::vector<std::string> rows;
    if (TInstrFamily *family = Family())
        for (int i = 0; i < family->Count(); ++i)
            rows.push_back(family->GetItem(i)->ItemName());
    ControllerListBox->SetItems(rows);
}

void TDevCtrlPage::SelectController(int i)
{
    if (ControllerListBox->count() > i) {
        // Blocked so that the entry is shown once, by the direct call below, and not also through
        // currentRowChanged.
        const QSignalBlocker blocker(ControllerListBox);
        ControllerListBox->setCurrentRow(i);
        ShowController(i);
    } else {
        // Asking for row 0 of an empty list ends here; -1 clears the name field and sets
        // CurController to null.
        ShowController(-1);
    }
}

// Disabling CtrlNum takes its number fields along, since a Qt widget passes the disabled state to
// its children. The radio buttons are disabled one by one. The list, the name field and the load
// and save buttons are left alone.
void TDevCtrlPage::LockControllerControls()
{
    for (QWidget *control : std::initializer_list<QWidget *>{
             InsCtrlBttn, DelCtrlBttn, MSBRadio, MSBLSBRadio, OhneWerteRadio, Radio128, Radio16384, MLSBRadio,
             RadioEinAus, Radio64, Radio8192, CtrlNum, GraphEditor})
        control->setEnabled(false);
}

void TDevCtrlPage::ShowController(int i)
{
    TInstrFamily *family = Family();
    // A row outside the family gives null, and so does an entry that is not a TController.
    CurController = family && i >= 0 && i < family->Count() ? dynamic_cast<TController *>(family->GetItem(i)) : nullptr;
    // Cleared before the field is refilled, so that a name set by the program is not taken for
    // typing when the field loses focus.
    nameTyped_ = false;
    if (!CurController) {
        CtrlNameEdit->clear();
        CtrlNameEdit->setEnabled(false);
        return;
    }
    const TController &ctrl = *CurController;
    CtrlNameEdit->setText(ToQString(ctrl.Name));
    // A protected name stays readable but cannot be edited; RenameController applies the same test
    // to the double click.
    CtrlNameEdit->setEnabled(!devpages::IsProtectedName(State.EditDevice, ctrl.Name, GMControllerFirst,
                                                        GMControllerLast));
    ShowNumberPanel(ctrl);
    GraphEditor->SetChecked(ctrl.InGraphEditor());
    switch (ctrl.CtrlType) {
    case TController::ctMsb: MSBRadio->SetChecked(true); break;
    case 2:
    case 3:
    case 4: MSBLSBRadio->SetChecked(true); break;
    case TController::ctNoValue: OhneWerteRadio->SetChecked(true); break;
    default: break;
    }
    TC2_RadioBttn *const ranges[] = {Radio128, Radio16384, MLSBRadio, RadioEinAus, Radio64, Radio8192};
    // Drops bit 7; what remains counts from 1 in the order of the array. A CtrlRange of 0x83 gives
    // 3, so ranges[2], MLSBRadio, is checked. Zero unchecks the six buttons.
    const int range = ctrl.CtrlRange & 0x7F;
    if (range == 0)
        for (TC2_RadioBttn *radio : ranges)
            radio->SetChecked(false);
    else if (range <= 6)
        ranges[range - 1]->SetChecked(true);
    LockControllerControls();
}

// A single number shows the value the field can take (a type without value
// one of 120 to 127); the stored number stays as it is.
void TDevCtrlPage::ShowNumberPanel(const TController &ctrl)
{
    CtrlNrMSB->SetValue(ctrl.MsbController());
    CtrlNrLSB->SetValue(ctrl.LsbController());
    const bool single = ctrl.CtrlType == TController::ctMsb || ctrl.CtrlType == TController::ctNoValue;
    const bool pair = ctrl.CtrlType >= 2 && ctrl.CtrlType <= 4;
    if (single) {
        // A stored 300 shows as 127. For a type without value, 7 is raised to 120 while 123 stays
        // 123.
        int shown = std::min<int>(ctrl.CtrlNr, 127);
        if (ctrl.CtrlType == TController::ctNoValue && shown <= 119)
            shown = 120;
        OneCtrlScroller->SetValue(shown);
        OneCtrlScroller->move(8, 26);
    } else if (pair) {
        ControllerMSBText->setText(QStringLiteral("MSB"));
        ControllerLSBText->setText(QStringLiteral("LSB"));
    }
    if (single || pair) {
        for (QWidget *part :
             std::initializer_list<QWidget *>{ControllerMSBText, ControllerLSBText, CtrlNrMSB, CtrlNrLSB})
            part->setVisible(pair);
        OneCtrlScroller->setVisible(single);
    }
}

void TDevCtrlPage::ControllerMoved()
{
    TInstrFamily *family = Family();
    if (!family || !ControllerListBox->Moved())
        return;
    const int from = ControllerListBox->GetFromItem();
    const int to = ControllerListBox->GetToItem();
    // Both rows must be existing entries: the larger index is still a valid insert position once
    // one entry has been taken out.
    if (from < 0 || to < 0 || from >= family->Count() || to >= family->Count())
        return;
    // Ownership passes out of the family and back, so the controller object survives and
    // CurController stays valid. The target row counts after the removal: moving row 1 to row 3 in
    // A B C D leaves A C D, then gives A C D B.
    std::unique_ptr<TWoxObject> moving = family->Items.Extract(from);
    family->Items.Insert(to, std::move(moving));
    // Follows the change in the family, so that a row change raised by the list finds the
    // controllers in their new order.
    ControllerListBox->MoveItems();
    devpages::MarkChanged(State);
    // If the button is still down, the OnMouseUp handler shows the entry later.
    if (!ControllerListBox->GetIsMouseDown())
        ShowController(ControllerListBox->currentRow());
}

// Writes the text to the controller and its row as it is typed, duplicates included; the unique
// name and the change mark wait for NameLeft.
void TDevCtrlPage::NameEdited()
{
    if (!CurController)
        return;
    nameTyped_ = true;
    CurController->Name = FromQString(CtrlNameEdit->text());
    if (QListWidgetItem *row = ControllerListBox->currentItem())
        row->setText(CtrlNameEdit->text());
}

// Leaving the field makes the typed name unique in the family.
void TDevCtrlPage::NameLeft()
{
    // editingFinished also comes when the field is left without typing; nameTyped_ keeps that from
    // marking a change.
    if (!CurController || !nameTyped_)
        return;
    TInstrFamily *family = Family();
    const TController *own = CurController;
    CurController->Name = FirstFreeName(FromQString(CtrlNameEdit->text()), [family, own](const std::string &name) {
        // The controller itself is skipped, or its own name would count as taken. Case is ignored,
        // so "volume" collides with "Volume".
        for (int i = 0; i < family->Count(); ++i)
            if (family->GetItem(i) != own && SameTextNoCase(family->GetItem(i)->ItemName(), name))
                return true;
        return false;
    });
    devpages::MarkChanged(State);
    if (QListWidgetItem *row = ControllerListBox->currentItem())
        row->setText(ToQString(CurController->Name));
    // Puts the final name into the field and resets nameTyped_, so a further editingFinished does
    // nothing.
    ShowController(ControllerListBox->currentRow());
}

void TDevCtrlPage::RenameController()
{
    if (!CurController)
        return;
    // A double click on the list gets here even while the name field is locked, so the protection
    // has to be tested again.
    if (devpages::IsProtectedName(State.EditDevice, CurController->Name, GMControllerFirst, GMControllerLast)) {
        ShowMessageBoxById(this, DevPageCaption, RenameRefusedText, 0);
        return;
    }
    TInsNameDlg dialog(this);
    dialog.SetMode(TInsNameDlg::nmRename);
    dialog.ShowSymbols = false;
    dialog.NameEdit->setText(ToQString(CurController->Name));
    if (dialog.exec() != QDialog::Accepted || !dialog.NameTyped())
        return;
    // setText does not raise textEdited, so nameTyped_ is set by hand; NameLeft then treats the
    // dialog's name just like a typed one.
    CtrlNameEdit->setText(ToQString(dialog.Name()));
    nameTyped_ = true;
    NameLeft();
}

void TDevCtrlPage::LoadClick()
{
    // On false the list and the selection stay as they are. After an import the rows are rebuilt
    // before one is selected, which also points CurController into the present family.
    if (!ImportDeviceText(this, State, TDeviceTextList::Controllers))
        return;
    FillControllers();
    SelectController(0);
}

void TDevCtrlPage::SaveClick()
{
    ExportDeviceText(this, State, TDeviceTextList::Controllers);
}
