/*
 * Shows the system exclusive definitions of the edited device and lets the user reorder, rename,
 * send, import, export and delete them. ShowSysex makes one definition current in CurSysex, and
 * the name field, the flags and the byte list are all filled from it. CurSysex points to an object
 * the family holds, so it has to be renewed or cleared whenever the family's items are replaced.
 * While the mouse is down the two lists postpone their row changes, and the release settles the
 * row; key steps are handled at once. Code that fills a list blocks its signals and then calls the
 * show method itself.
 */
#include "dialogs/devices/devsysexpage.h"

#include "controls/buttons/bitbttn.h"
#include "controls/buttons/checkbox.h"
#include "controls/panels/groupbox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/radiobttn.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/lists/scrolllistbox.h"
#include "controls/buttons/speedbttn.h"
#include "dialogs/devices/devctrlpage.h"
#include "dialogs/devices/devicetext.h"
#include "dialogs/pickers/insnamedlg.h"
#include "dialogs/pickers/libraryrows.h"
#include "dialogs/midisetup/midisetupforms.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/translate.h"
#include "editing/noteplayer.h"
#include "platform/canvas/canvas.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrsysex.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include <cstdio>

namespace {

constexpr int SysexRowHeight = 20;
constexpr int ElementRowHeight = 18;
constexpr int32_t GMSysexName = 10400;
constexpr int32_t SysexRenameRefused = 7784;
constexpr int32_t FramingMoveRefused = 7790;
constexpr int32_t SysexPageCaption = 12150;
// The element rows' fixed colours ($00BBGGRR).
// A grey dark enough for the selected row's yellow value and white name to read on it.
constexpr uint32_t ElementSelected = 0x606060;
constexpr uint32_t ElementFraming = 0xF0CAA6;   // RGB (166, 202, 240)
constexpr uint32_t ElementPlain = 0xFFFFFF;
constexpr uint32_t ElementValue = 0xFF0000;      // blue
constexpr uint32_t ElementValueSelected = 0x00FFFF;   // yellow

// The captions are left to InitPage, which sets them from the translated texts.
TC2_CheckBox *FlagCheck(QWidget *parent, const char *name, QRect place)
{
    auto *check = new TC2_CheckBox(parent);
    check->setObjectName(QLatin1String(name));
    check->setGeometry(place);
    return check;
}

TC2_RadioBttn *SysexPageRadio(QWidget *parent, const char *name, const std::string &caption, QRect place)
{
    auto *radio = new TC2_RadioBttn(parent);
    radio->setObjectName(QLatin1String(name));
    radio->SetCaption(caption);
    radio->setGeometry(place);
    return radio;
}

std::string ElementRowText(const TExtendetInfo &element)
{
    char hex[3];
    // Two digits and the closing zero fill the buffer: 10 becomes 0A and 127 becomes 7F.
    std::snprintf(hex, sizeof hex, "%02X", element.Value);
    return std::string(hex) + " " + element.Name;
}

void DrawElementRow(TWOX_Canvas &canvas, const TRect &rect, bool selected, int row, const TSysex *sysex)
{
    // Without a definition the count is 0, so the row gets its ground and its bottom line but no
    // text.
    const int count = sysex ? sysex->Elements.Count() : 0;
    const bool framing = row == 0 || row == count - 1;
    // Selection goes before framing, and framing before the plain ground.
    canvas.SetBrush(bsSolid, selected ? ElementSelected : framing ? ElementFraming : ElementPlain);
    canvas.FillRect(rect);
    if (row >= 0 && row < count) {
        const TExtendetInfo &element = *sysex->Elements.Element(row);
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", element.Value);
        canvas.SetBkMode(bkTransparent);
        canvas.SetTextAlign(taLeft | taTop);
        // A framing byte keeps a black value even when selected; the blue and yellow are for the
        // bytes between.
        canvas.SetFont("Arial", 8, framing ? clBlack : selected ? ElementValueSelected : ElementValue, 0);
        canvas.TextOut(rect.Left + 2, rect.Top + 2, hex);
        canvas.SetFontColor(selected ? clWhite : clBlack);
        canvas.TextOut(rect.Left + 30, rect.Top + 2, element.Name);
    }
    canvas.DrawLine(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom - 1, clBlack);
}

} // namespace

// Works on the text and not on byte values, so a group that is no hex number is moved like the
// others. Swapping groups 1 and 2 of "F0 41 10 F7" gives "F0 10 41 F7".
std::string SwapSysexDataGroups(const std::string &data, int first, int second)
{
    std::vector<std::string> groups;
    // The loop also runs when at equals the size, so an empty text yields one empty group and a
    // trailing space a last empty one. Double spaces give empty groups too, and joining restores
    // them all. After the last group, at is size + 1 and the loop ends.
    for (size_t at = 0; at <= data.size();) {
        const size_t end = std::min(data.find(' ', at), data.size());
        groups.push_back(data.substr(at, end - at));
        at = end + 1;
    }
    // An index outside the groups returns the text unchanged.
    if (first < 0 || second < 0 || first >= int(groups.size()) || second >= int(groups.size()))
        return data;
    std::swap(groups[size_t(first)], groups[size_t(second)]);
    std::string swapped;
    for (size_t i = 0; i < groups.size(); ++i)
        swapped += (i ? " " : "") + groups[i];
    return swapped;
}

TDevSysexPage::TDevSysexPage(QWidget *parent, TDeviceEditorState &state) : TDeviceEditorPage(parent, state)
{
    setObjectName(QStringLiteral("TabSheet5"));
    GroupBox7 = midisetup::GroupBox(this, 7754, {8, 8, 260, 548});
    SysexLabel = new QLabel(GroupBox7);
    SysexLabel->setGeometry(10, 18, 240, 17);
    SysexListBox = devpages::EntryList(GroupBox7, "SysexListBox", {10, 36, 240, 370});
    SysexListBox->setItemDelegate(new TLibraryRowDelegate(
        SysexListBox, SysexRowHeight, [this](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
            // The row is drawn from the device's family and not from the item's text, so the list
            // and the family have to keep the same order.
            DrawDeviceFamilyEntryItem(canvas, rect, selected, row, State.EditDevice, ftSysex);
        }));
    SysexNameLabel = new QLabel(GroupBox7);
    SysexNameLabel->setGeometry(10, 414, 240, 17);
    SysexEdit = new QLineEdit(GroupBox7);
    SysexEdit->setObjectName(QStringLiteral("SysexEdit"));
    SysexEdit->setGeometry(10, 432, 240, 22);
    InsSysexBttn = devpages::PictureButton(GroupBox7, "InsSysexBttn", {10, 464, 28, 26}, QStyle::SP_FileIcon, 0);
    ChangeSysexBttn =
        devpages::PictureButton(GroupBox7, "ChangeSysexBttn", {40, 464, 28, 26}, QStyle::SP_FileDialogDetailedView, 0);
    DelSysexBttn = devpages::PictureButton(GroupBox7, "DelSysexBttn", {70, 464, 28, 26}, QStyle::SP_TrashIcon, 0);
    SysexLoadButton =
        devpages::PictureButton(GroupBox7, "SysexLoadButton", {10, 510, 28, 26}, QStyle::SP_DialogOpenButton, 14702);
    SysexSaveButton =
        devpages::PictureButton(GroupBox7, "SysexSaveButton", {40, 510, 28, 26}, QStyle::SP_DialogSaveButton, 14703);
    DeleteAllSysexBttn = devpages::PictureButton(GroupBox7, "DeleteAllSysexBttn", {222, 510, 28, 26},
                                                 QStyle::SP_DialogDiscardButton, 14701);

    SysexSendBox = midisetup::GroupBox(this, 7755, {278, 8, 350, 110});
    StartCheck = FlagCheck(SysexSendBox, "StartCheck", {10, 20, 200, 20});
    EndeCheck = FlagCheck(SysexSendBox, "EndeCheck", {10, 42, 200, 20});
    PlayCheck = FlagCheck(SysexSendBox, "PlayCheck", {10, 64, 200, 20});
    StopCheck = FlagCheck(SysexSendBox, "StopCheck", {10, 86, 200, 20});
    SendSysexBtn = new TC2_BitBttn(SysexSendBox);
    SendSysexBtn->setObjectName(QStringLiteral("SendSysexBtn"));
    SendSysexBtn->setGeometry(230, 40, 110, 28);

    SysexInhaltGroup = midisetup::GroupBox(this, 7760, {278, 126, 350, 430});
    SysexInfoBox = devpages::EntryList(SysexInhaltGroup, "SysexInfoBox", {10, 20, 150, 370});
    SysexInfoBox->setItemDelegate(new TLibraryRowDelegate(
        SysexInfoBox, ElementRowHeight, [this](TWOX_Canvas &canvas, int row, const TRect &rect, bool selected) {
            // CurSysex is read at painting time. It has to be null or point to a living definition
            // whenever the list may repaint.
            DrawElementRow(canvas, rect, selected, row, CurSysex);
        }));
    InsHexMdg = devpages::PictureButton(SysexInhaltGroup, "InsHexMdg", {10, 396, 28, 26}, QStyle::SP_FileIcon, 0);
    DelHexMdg = devpages::PictureButton(SysexInhaltGroup, "DelHexMdg", {40, 396, 28, 26}, QStyle::SP_TrashIcon, 0);
    SysexInfoTyp = midisetup::GroupBox(SysexInhaltGroup, 7761, {170, 20, 170, 170});
    SysexKonstant = SysexPageRadio(SysexInfoTyp, "SysexKonstant", "", {10, 20, 150, 20});
    SysexVariabel = SysexPageRadio(SysexInfoTyp, "SysexVariabel", "", {10, 44, 150, 20});
    SysexScroller = new TScrollComponent(SysexInfoTyp);
    SysexScroller->setObjectName(QStringLiteral("SysexScroller"));
    SysexScroller->setGeometry(10, 74, 150, 19);
    // A data byte within a system exclusive message has seven bits, so 127 is the greatest value.
    SysexScroller->SetMaxValue(127);
    SysexNameEdit = new QLineEdit(SysexInfoTyp);
    SysexNameEdit->setObjectName(QStringLiteral("SysexNameEdit"));
    SysexNameEdit->setGeometry(10, 104, 150, 22);
    SysexDatenTyp = midisetup::GroupBox(SysexInhaltGroup, 7764, {170, 200, 170, 76});
    // These two captions are signs and need no translation, so InitPage leaves them alone.
    cr127 = SysexPageRadio(SysexDatenTyp, "cr127", "+ 128", {10, 20, 150, 20});
    Plusminus64 = SysexPageRadio(SysexDatenTyp, "Plusminus64", "+/- 64", {10, 44, 150, 20});

    // Locked: what only shows a definition takes no input.
    for (QWidget *control : std::initializer_list<QWidget *>{InsSysexBttn, ChangeSysexBttn, DelSysexBttn, StartCheck,
                                                             EndeCheck, PlayCheck, StopCheck, InsHexMdg, DelHexMdg,
                                                             SysexInfoTyp, cr127, Plusminus64})
        control->setEnabled(false);

    // Serves the keyboard. During a press the row may still change by dragging, so the mouse is
    // left to OnMouseUp.
    connect(SysexListBox, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && !SysexListBox->GetIsMouseDown())
            ShowSysex(row);
    });
    connect(SysexListBox, &TWOXScrollListBox::OnMouseUp, this, [this] { ShowSysex(SysexListBox->currentRow()); });
    connect(SysexListBox, &TWOXScrollListBox::OnItemMoved, this, [this] { DefinitionMoved(); });
    connect(SysexListBox, &QListWidget::itemDoubleClicked, this, [this] { RenameSysex(); });
    // Typing goes into the definition at each key, while the check for a unique name waits until
    // editing has finished.
    connect(SysexEdit, &QLineEdit::textEdited, this, [this] { NameEdited(); });
    connect(SysexEdit, &QLineEdit::editingFinished, this, [this] { NameLeft(); });
    // A press only starts a click or a drag: the row is settled at the release.
    SysexInfoBox->viewport()->installEventFilter(this);
    // The filter on the viewport sees a press before the list handles it, so pressing_ is already
    // set when the list moves its current row.
    connect(SysexInfoBox, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && !pressing_ && !SysexInfoBox->GetIsMouseDown())
            ElementClick();
    });
    connect(SysexInfoBox, &TWOXScrollListBox::OnMouseUp, this, [this] { ElementMouseUp(); });
    connect(SysexInfoBox, &TWOXScrollListBox::OnItemMoved, this, [this] { ElementMoved(); });
    connect(SendSysexBtn, &TC2_BitBttn::OnClick, this, [this] { SendClick(); });
    connect(DeleteAllSysexBttn, &TC2_SpeedBttn::OnClick, this, [this] { DeleteAllClick(); });
    connect(SysexLoadButton, &TC2_SpeedBttn::OnClick, this, [this] { LoadClick(); });
    connect(SysexSaveButton, &TC2_SpeedBttn::OnClick, this, [this] { SaveClick(); });
}

// Watches without consuming: the event goes on to the base class in every case.
bool TDevSysexPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == SysexInfoBox->viewport()) {
        // Qt sends a double click in place of the second press, so both have to count as the
        // button going down.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            pressing_ = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            pressing_ = false;
    }
    return TDeviceEditorPage::eventFilter(watched, event);
}

void TDevSysexPage::InitPage()
{
    SysexLabel->setText(ToQString(TranslateE(8613) + ":"));
    SysexNameLabel->setText(ToQString(TranslateE(8601) + ":"));
    StartCheck->SetCaption(TranslateE(7756));
    EndeCheck->SetCaption(TranslateE(7757));
    PlayCheck->SetCaption(TranslateE(7758));
    StopCheck->SetCaption(TranslateE(7759));
    SendSysexBtn->SetCaption(TranslateE(7755));
    SendSysexBtn->setToolTip(ToQString(TranslateE(14700)));
    SysexKonstant->SetCaption(TranslateE(7762));
    SysexVariabel->SetCaption(TranslateE(7763));
}

void TDevSysexPage::ShowDevice()
{
    FillDefinitions();
    SelectSysex(0);
}

// Replaces the rows but leaves CurSysex as it was, so the callers select a definition right
// afterwards. Without a family the list ends up empty.
void TDevSysexPage::FillDefinitions()
{
    const QSignalBlocker blocker(SysexListBox);
    std::vector<std::string> rows;
    if (TInstrFamily *family = Family())
        for (int i = 0; i < family->Count(); ++i)
            rows.push_back(family->GetItem(i)->ItemName());
    SysexListBox->SetItems(rows);
}

void TDevSysexPage::SelectSysex(int i)
{
    if (SysexListBox->count() > i) {
        // With the signal blocked, ShowSysex runs exactly once, and it also runs when the row was
        // current already and no change would be reported.
        const QSignalBlocker blocker(SysexListBox);
        SysexListBox->setCurrentRow(i);
        ShowSysex(i);
    } else {
        ShowSysex(-1);
    }
}

void TDevSysexPage::ShowSysex(int i)
{
    TInstrFamily *family = Family();
    // An index outside the family, a missing family or an item of another type all end in null,
    // which the methods called from here show as an empty page.
    CurSysex = family && i >= 0 && i < family->Count() ? dynamic_cast<TSysex *>(family->GetItem(i)) : nullptr;
    // Drops a pending edit, so that leaving the field later does not settle a name typed for the
    // previous definition.
    nameTyped_ = false;
    // CurSysex has to be set first, as the bytes come from it. Row 1 is the first byte after the
    // opening one.
    FillSysexElements(1);
    SysexEdit->setEnabled(CurSysex != nullptr);
    SysexEdit->setText(CurSysex ? ToQString(CurSysex->SysexName) : QString());
    TC2_CheckBox *const flags[] = {StartCheck, EndeCheck, PlayCheck, StopCheck};
    // The place in the array is the bit number passed to FlagIs, so the order of the boxes must
    // not change.
    for (int bit = 0; bit < 4; ++bit)
        flags[bit]->SetChecked(CurSysex && CurSysex->FlagIs(bit));
}

void TDevSysexPage::FillSysexElements(int k)
{
    const QSignalBlocker blocker(SysexInfoBox);
    std::vector<std::string> rows;
    if (CurSysex)
        for (int i = 0; i < CurSysex->Elements.Count(); ++i)
            rows.push_back(ElementRowText(*CurSysex->Elements.Element(i)));
    SysexInfoBox->SetItems(rows);
    // Three rows are the least that leave a byte between the first and the last. With fewer,
    // nothing is selected and the byte's fields are emptied.
    if (rows.size() >= 3) {
        SysexInfoBox->setCurrentRow(k);
        // Called directly because the blocked signal does not report the new row.
        ShowSysexElement(k);
    } else {
        SysexInfoBox->setCurrentRow(-1);
        SysexNameEdit->clear();
        SysexNameEdit->setEnabled(false);
        SysexScroller->SetValue(0);
    }
}

// Fills the byte's fields from element k and leaves them as they are when k is outside the
// definition. A Range of 1 checks cr127, and other values check Plusminus64.
void TDevSysexPage::ShowSysexElement(int k)
{
    if (!CurSysex || k < 0 || k >= CurSysex->Elements.Count())
        return;
    const TExtendetInfo &element = *CurSysex->Elements.Element(k);
    SysexNameEdit->setEnabled(true);
    SysexNameEdit->setText(ToQString(element.Name));
    if (element.IsHex) {
        SysexScroller->setEnabled(true);
        SysexKonstant->SetChecked(true);
    } else {
        SysexVariabel->SetChecked(true);
    }
    SysexScroller->SetValue(element.Value);
    (element.Range == 1 ? cr127 : Plusminus64)->SetChecked(true);
}

// The first and the last byte frame the message and are never selected.
void TDevSysexPage::ElementClick()
{
    // Correcting the row below would otherwise raise currentRowChanged and enter this method
    // again.
    const QSignalBlocker blocker(SysexInfoBox);
    if (!CurSysex) {
        SysexInfoBox->clear();
        return;
    }
    const int rows = SysexInfoBox->count();
    if (rows < 3) {
        SysexInfoBox->setCurrentRow(-1);
        return;
    }
    // With six rows the range is 1 to 4: row 0 becomes 1, row 5 becomes 4, and no selection, -1,
    // becomes 1. The test above ensures that the lower bound does not exceed the upper.
    const int row = std::clamp(SysexInfoBox->currentRow(), 1, rows - 2);
    SysexInfoBox->setCurrentRow(row);
    ShowSysexElement(row);
}

void TDevSysexPage::ElementMouseUp()
{
    // A false flag means that ElementMoved has refused a move. The message waits for the release
    // so that it does not interrupt the drag, and setting the flag first gives one message for
    // each refusal.
    if (!MoveWarningArmed) {
        MoveWarningArmed = true;
        ShowMessageBoxById(this, SysexPageCaption, FramingMoveRefused, 0);
    }
    ElementClick();
}

// The bytes exchange places in the elements and in the data text alike.
void TDevSysexPage::ElementMoved()
{
    if (!CurSysex || !SysexInfoBox->Moved())
        return;
    const int from = SysexInfoBox->GetFromItem();
    const int to = SysexInfoBox->GetToItem();
    const int last = CurSysex->Elements.Count() - 1;
    // Neither end of the move may be the first or the last byte. Nothing has been changed at this
    // point, so the refusal has nothing to undo.
    if (from <= 0 || to <= 0 || from >= last || to >= last) {
        MoveWarningArmed = false;
        if (!SysexInfoBox->GetIsMouseDown())
            ElementMouseUp();   // a key step: no release follows
        return;
    }
    const int low = std::min(from, to);
    const int high = std::max(from, to);
    // The higher one is taken out first so that the lower index still holds, and put back last so
    // that the higher index is right again. With 2 and 5, the old 5 goes in at 2, the bytes
    // between return to their places, and the old 2 goes in at 5.
    std::unique_ptr<TWoxObject> highElement = CurSysex->Elements.Extract(high);
    std::unique_ptr<TWoxObject> lowElement = CurSysex->Elements.Extract(low);
    CurSysex->Elements.Insert(low, std::move(highElement));
    CurSysex->Elements.Insert(high, std::move(lowElement));
    // An element's index is also the index of its group in the text, so the same pair is swapped
    // in both.
    CurSysex->SysexData = SwapSysexDataGroups(CurSysex->SysexData, from, to);
    {
        const QSignalBlocker blocker(SysexInfoBox);
        SysexInfoBox->MoveItems();
        // The texts of both rows are built again from the elements, whose order is now final.
        for (const int row : {low, high})
            SysexInfoBox->item(row)->setText(ToQString(ElementRowText(*CurSysex->Elements.Element(row))));
    }
    // The delegate paints from CurSysex and not from the items, so the exchange needs a repaint of
    // its own.
    SysexInfoBox->viewport()->update();
    devpages::MarkChanged(State);
    // After a key step no release follows to refresh the byte's fields; during a drag
    // ElementMouseUp does it.
    if (!SysexInfoBox->GetIsMouseDown())
        ShowSysexElement(SysexInfoBox->currentRow());
}

void TDevSysexPage::DefinitionMoved()
{
    TInstrFamily *family = Family();
    if (!family || !SysexListBox->Moved())
        return;
    const int from = SysexListBox->GetFromItem();
    const int to = SysexListBox->GetToItem();
    if (from < 0 || to < 0 || from >= family->Count() || to >= family->Count())
        return;
    // This is a move and not an exchange: the definition is taken out before it is put in, so to
    // counts places in the shortened list. Moving A in A B C D from 0 to 2 gives B C A D.
    family->Items.Insert(to, family->Items.Extract(from));
    SysexListBox->MoveItems();
    devpages::MarkChanged(State);
    if (!SysexListBox->GetIsMouseDown())
        ShowSysex(SysexListBox->currentRow());
}

void TDevSysexPage::NameEdited()
{
    if (!CurSysex)
        return;
    nameTyped_ = true;
    // The name is stored as typed, even if another definition has it; NameLeft settles that and
    // marks the device changed.
    CurSysex->SysexName = FromQString(SysexEdit->text());
    if (QListWidgetItem *row = SysexListBox->currentItem())
        row->setText(SysexEdit->text());
}

// Unique among the definitions of every system exclusive family of the device.
void TDevSysexPage::NameLeft()
{
    // Leaving the field without typing renames nothing. The flag is cleared next, so a second
    // editingFinished for the same edit has no effect.
    if (!CurSysex || !nameTyped_ || !State.EditDevice)
        return;
    nameTyped_ = false;
    const TOutDevice &device = *State.EditDevice;
    const TSysex *own = CurSysex;
    // The test tells FirstFreeName whether a name is taken. The definition itself is left out,
    // because NameEdited has already given it the typed name and it would clash with itself. Upper
    // and lower case count as the same.
    CurSysex->SysexName = FirstFreeName(FromQString(SysexEdit->text()), [&device, own](const std::string &name) {
        for (int f = 0; f < device.Families.Count(); ++f) {
            const TInstrFamily *family = device.Families.Family(f);
            if (family->FamType != ftSysex)
                continue;
            for (int i = 0; i < family->Count(); ++i)
                if (family->GetItem(i) != own && SameTextNoCase(family->GetItem(i)->ItemName(), name))
                    return true;
        }
        return false;
    });
    devpages::MarkChanged(State);
    // The settled name may differ from the typed one, so the field and the row show it again.
    // setText does not raise textEdited, so NameEdited is not called.
    SysexEdit->setText(ToQString(CurSysex->SysexName));
    if (QListWidgetItem *row = SysexListBox->currentItem())
        row->setText(SysexEdit->text());
}

void TDevSysexPage::RenameSysex()
{
    if (!CurSysex)
        return;
    // Protected names are turned away before the dialog opens.
    if (devpages::IsProtectedName(State.EditDevice, CurSysex->SysexName, GMSysexName, GMSysexName)) {
        ShowMessageBoxById(this, SysexPageCaption, SysexRenameRefused, 0);
        return;
    }
    TInsNameDlg dialog(this);
    dialog.SetMode(TInsNameDlg::nmRename);
    dialog.ShowSymbols = false;
    dialog.NameEdit->setText(ToQString(CurSysex->SysexName));
    if (dialog.exec() != QDialog::Accepted || !dialog.NameTyped())
        return;
    SysexEdit->setText(ToQString(dialog.Name()));
    // Set by hand, because setText does not count as typing and NameLeft would return at once.
    // NameLeft then stores the name and makes it unique, as for one typed in the field.
    nameTyped_ = true;
    NameLeft();
}

// A data text with a placeholder is not sent.
void TDevSysexPage::SendClick()
{
    if (!CurSysex || !State.EditDevice || !NotePlayer())
        return;
    // An empty result means there is nothing to send, and the port is left alone.
    if (const std::vector<uint8_t> bytes = CurSysex->GetBytes(); !bytes.empty())
        NotePlayer()->SendSysex(State.EditDevice->DevPort, bytes);
}

void TDevSysexPage::DeleteAllClick()
{
    TInstrFamily *family = Family();
    // The question comes last, so the user is not asked when there is nothing to delete.
    if (!family || family->Count() == 0 || !devpages::ConfirmDelete(this, family->FamName))
        return;
    {
        const QSignalBlocker blocker(SysexListBox);
        SysexListBox->clear();
    }
    // Cleared before ClearItems removes the definitions, so that neither a repaint of the byte
    // list nor a handler can reach one that is gone.
    CurSysex = nullptr;
    {
        const QSignalBlocker blocker(SysexInfoBox);
        SysexInfoBox->clear();
    }
    family->Items.ClearItems();
    // Brings the name field, the flags and the byte's fields into the empty state as well.
    ShowSysex(-1);
    devpages::MarkChanged(State);
}

void TDevSysexPage::LoadClick()
{
    // When the import reports false, the lists and the selection stay as they are.
    if (!ImportDeviceText(this, State, TDeviceTextList::Sysex))
        return;
    FillDefinitions();
    // Renews CurSysex from the family as it is after the import; until this call it still holds
    // the earlier choice.
    SelectSysex(0);
}

// Uses the same list kind as LoadClick. The page is neither refilled nor marked changed here.
void TDevSysexPage::SaveClick()
{
    ExportDeviceText(this, State, TDeviceTextList::Sysex);
}
