/*
 * Edits a library of meta-event templates: a list of templates on the left, the elements of the
 * selected one beside it, and controls for an element's name and value and for the template's
 * type. CurrentEvent points into Library at the shown template, or is null when there is none. An
 * edit goes straight into that object, RebuildTemplate or SetMetaType follows where the elements
 * are concerned, and the lists are then filled from it again. OK and Cancel differ only in the
 * dialog's result; neither copies nor restores anything here. List boxes are refilled with their
 * signals blocked, so the code that refills them must also show the new selection.
 */
#include "dialogs/midisetup/metaeventdlg.h"

#include "controls/controlstyle.h"
#include "controls/panels/groupbox.h"
#include "controls/displays/ledcontrols.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/buttons/radiobttn.h"
#include "controls/lists/scrolllistbox.h"
#include "controls/buttons/textbttn.h"
#include "controls/widgethelpers.h"
#include "dialogs/pickers/insnamedlg.h"
#include "dialogs/midisetup/midisetupforms.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "song/instruments/metalib.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <cctype>
#include <cstdio>

namespace {

constexpr int MetaHeaderRows = 3;   // marker, type and length
constexpr uint8_t SequencerSpecific = 0x7F;
constexpr int32_t NewEventText = 8467;
constexpr int32_t NewElementText = 8468;

std::string LowerCase(std::string text)
{
    // The cast matters: std::tolower is undefined for negative values, which code page characters
    // above 127 have where char is signed.
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string MetaElementRowText(const TExtendetInfo &element)
{
    char hex[4];
    // Two hex digits and the closing zero fit the buffer; a value of 10 shows as "0A" before the
    // name.
    std::snprintf(hex, sizeof hex, "%02X", element.Value);
    return std::string(hex) + "  " + element.Name;
}

// Swaps the items at the two places of the list.
void SwapItems(TWoxList &list, int a, int b)
{
    if (a == b)
        return;
    const int low = std::min(a, b), high = std::max(a, b);
    // The higher item is taken out first so that the lower index still holds, and the lower place
    // is filled first so that the higher index is right again. Swapping 1 and 3 in A B C D leaves
    // A C, then A D C, then A D C B. Equal places must return early, as the second Extract would
    // take another item.
    std::unique_ptr<TWoxObject> upper = list.Extract(high);
    std::unique_ptr<TWoxObject> lower = list.Extract(low);
    list.Insert(low, std::move(upper));
    list.Insert(high, std::move(lower));
}

TLEDNumComponent *ValueScroller(QWidget *parent, const char *name, QRect place, int32_t high)
{
    auto *scroller = new TLEDNumComponent(parent);
    scroller->setObjectName(QString::fromLatin1(name));
    scroller->setGeometry(place);
    scroller->SetMinValue(0);
    scroller->SetMaxValue(high);
    scroller->SetTabStop(true);
    return scroller;
}

TC2_TextBttn *ListButton(QWidget *parent, const char *name, const std::string &caption, QRect place)
{
    auto *button = new TC2_TextBttn(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    button->SetCaption(caption);
    return button;
}

} // namespace

// When set, this is called in place of the name dialog's exec, and its result counts as the
// dialog's.
std::function<int(TInsNameDlg &)> TMetaEventDlg::RunNameDialog;

// Builds the controls, connects them and scales the form at the end. The widgets belong to their
// Qt parents; the library is only referenced and must outlive the dialog.
TMetaEventDlg::TMetaEventDlg(TMetaLibrary &library, QWidget *owner) : QDialog(owner), Library(library)
{
    midisetup::SetUpForm(*this, 543, 430);
    setWindowTitle(ToQString(TranslateE(1175)));
    GroupBox11 = midisetup::GroupBox(this, 8450, {8, 8, 200, 412});
    MetaEventListBox = new TWOXScrollListBox(GroupBox11);
    MetaEventListBox->setObjectName(QStringLiteral("MetaEventListBox"));
    NameForReaders(*MetaEventListBox, 8450);
    MetaEventListBox->setGeometry(10, 20, 180, 340);
    InsMetaEvent = ListButton(GroupBox11, "InsMetaEvent", "+", {10, 370, 56, 25});
    ChgMetaEvent = ListButton(GroupBox11, "ChgMetaEvent", "...", {72, 370, 56, 25});
    DelMetaEvent = ListButton(GroupBox11, "DelMetaEvent", "-", {134, 370, 56, 25});

    GroupBox12 = midisetup::GroupBox(this, 8451, {216, 8, 220, 200});
    MetaInfoBox = new TWOXScrollListBox(GroupBox12);
    MetaInfoBox->setObjectName(QStringLiteral("MetaInfoBox"));
    NameForReaders(*MetaInfoBox, 8451);
    MetaInfoBox->setGeometry(10, 20, 200, 140);
    InsMetaInhalt = ListButton(GroupBox12, "InsMetaInhalt", "+", {10, 166, 56, 25});
    DelMetaInhalt = ListButton(GroupBox12, "DelMetaInhalt", "-", {72, 166, 56, 25});

    GroupBox14 = midisetup::GroupBox(this, 8452, {216, 214, 220, 128});
    Label1 = new QLabel(GroupBox14);
    Label1->setGeometry(10, 20, 80, 17);
    Label1->setText(ToQString(TranslateE(8453) + ":"));
    MetaNameEdit = new QLineEdit(GroupBox14);
    MetaNameEdit->setObjectName(QStringLiteral("MetaNameEdit"));
    MetaNameEdit->setGeometry(96, 18, 114, 21);
    Label1->setBuddy(MetaNameEdit);
    Label2 = new QLabel(GroupBox14);
    Label2->setGeometry(10, 46, 120, 17);
    Label2->setText(ToQString(TranslateE(8454) + ":"));
    MetaInfoScroller = ValueScroller(GroupBox14, "MetaInfoScroller", {150, 44, 60, 24}, 255);
    Label4 = new QLabel(GroupBox14);
    Label4->setGeometry(10, 74, 120, 17);
    Label4->setText(ToQString(TranslateE(8455) + ":"));
    DezScroller = ValueScroller(GroupBox14, "DezScroller", {150, 72, 60, 24}, 255);
    Label5 = new QLabel(GroupBox14);
    Label5->setGeometry(10, 102, 120, 17);
    Label5->setText(ToQString(TranslateE(8456) + ":"));
    LabelAscii = new QLabel(GroupBox14);
    LabelAscii->setObjectName(QStringLiteral("LabelAscii"));
    LabelAscii->setGeometry(150, 102, 60, 17);

    GroupBox13 = midisetup::GroupBox(this, 8457, {216, 348, 320, 76});
    // Three to a row, each wide enough for "© Copyright" and "Track name";
    // the own type's button and its scroller end the third row.
    constexpr int TypeColumn = 101;
    const int32_t typeCaptions[] = {8458, 8459, 8460, 8461, 8462, 8463, 8464};
    // Button i stands for meta type i + 1, the number TypeClick receives and ShowTemplate maps
    // back. Three fit a row: i = 4 lands in column 1 of the second row, at x 109 and y 36.
    for (int i = 0; i < 7; ++i) {
        TC2_RadioBttn *button = MetaInfoTyp[i] = new TC2_RadioBttn(GroupBox13);
        button->setObjectName(QStringLiteral("MetaInfoTyp_%1").arg(i + 1));
        button->setGeometry(8 + (i % 3) * TypeColumn, 18 + (i / 3) * 18, TypeColumn - 2, 17);
        // The copyright type shows the copyright sign before its text.
        button->SetCaption(i == 1 ? std::string("\xA9 ") + TranslateE(typeCaptions[i]) : TranslateE(typeCaptions[i]));
        connect(button, &TC2_RadioBttn::OnClick, this, [this, i] { TypeClick(i + 1); });
    }
    MetaInfoTyp_Spez = new TC2_RadioBttn(GroupBox13);
    MetaInfoTyp_Spez->setObjectName(QStringLiteral("MetaInfoTyp_Spez"));
    MetaInfoTyp_Spez->setGeometry(8 + TypeColumn, 54, TypeColumn - 2, 17);
    MetaInfoTyp_Spez->SetCaption(TranslateE(8465));
    connect(MetaInfoTyp_Spez, &TC2_RadioBttn::OnClick, this, [this] { TypeClick(SequencerSpecific); });
    MetaInfoTyp_User = new TC2_RadioBttn(GroupBox13);
    MetaInfoTyp_User->setObjectName(QStringLiteral("MetaInfoTyp_User"));
    MetaInfoTyp_User->setGeometry(8 + 2 * TypeColumn, 54, 20, 17);
    // The -1 is no type but tells TypeClick to take the number from MetaTypeScroller.
    connect(MetaInfoTyp_User, &TC2_RadioBttn::OnClick, this, [this] { TypeClick(-1); });
    // Any type a meta event may carry below the sequencer-specific one.
    MetaTypeScroller = ValueScroller(GroupBox13, "MetaTypeScroller", {30 + 2 * TypeColumn, 54, 50, 20},
                                     SequencerSpecific);
    MetaTypeScroller->setEnabled(false);

    OKBtn = new TC2_TextBttn(this);
    OKBtn->setGeometry(456, 12, 75, 25);
    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setGeometry(456, 44, 75, 25);
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setGeometry(456, 76, 75, 25);
    midisetup::PlaceButtons(OKBtn, CancelBtn, HelpBtn);
    connect(OKBtn, &TC2_TextBttn::OnClick, this, [this] { done(QDialog::Accepted); });
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, [this] { done(QDialog::Rejected); });
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, [] { ShowHelpPage("?11.8,a11,a11.8"); });

    // Keys change the row and show the template here. While the mouse is down the change is
    // ignored and itemClicked does the work, so that a drag does not switch templates on its way.
    connect(MetaEventListBox, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && !MetaEventListBox->GetIsMouseDown())
            MetaEventListBoxClick();
    });
    connect(MetaEventListBox, &QListWidget::itemClicked, this, [this] { MetaEventListBoxClick(); });
    connect(MetaEventListBox, &QListWidget::itemDoubleClicked, this, [this] { ChgMetaEventClick(); });
    connect(MetaEventListBox, &TWOXScrollListBox::OnItemMoved, this, [this] { TemplateMoved(); });
    connect(InsMetaEvent, &TC2_TextBttn::OnClick, this, [this] { InsMetaEventClick(); });
    connect(ChgMetaEvent, &TC2_TextBttn::OnClick, this, [this] { ChgMetaEventClick(); });
    connect(DelMetaEvent, &TC2_TextBttn::OnClick, this, [this] { DelMetaEventClick(); });
    connect(MetaInfoBox, &QListWidget::itemClicked, this, [this] { MetaInfoBoxClick(); });
    // Keys move the selection at once; a mouse press only once released (a
    // press on a header row would otherwise move it and start a drag).
    connect(MetaInfoBox, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && !MetaInfoBox->GetIsMouseDown() && !(QApplication::mouseButtons() & Qt::LeftButton))
            MetaInfoBoxClick();
    });
    connect(MetaInfoBox, &TWOXScrollListBox::OnItemMoved, this, [this] { ElementMoved(); });
    connect(MetaInfoBox, &TWOXScrollListBox::OnMouseUp, this, [this] { ElementMouseUp(); });
    connect(InsMetaInhalt, &TC2_TextBttn::OnClick, this, [this] { InsMetaInhaltClick(); });
    connect(DelMetaInhalt, &TC2_TextBttn::OnClick, this, [this] { DelMetaInhaltClick(); });
    // textEdited comes from typing only, not from setText, so showing an element does not write
    // its name back. The row's text is replaced in place, because ShowElements would set the
    // edit's text again and disturb the typing.
    connect(MetaNameEdit, &QLineEdit::textEdited, this, [this] {
        const int row = MetaInfoBox->currentRow();
        if (!CurrentEvent || row < MetaHeaderRows || row >= CurrentEvent->Elements.Count())
            return;
        CurrentEvent->Elements.Element(row)->Name = FromQString(MetaNameEdit->text());
        CurrentEvent->RebuildTemplate();
        MetaInfoBox->item(row)->setText(ToQString(MetaElementRowText(*CurrentEvent->Elements.Element(row))));
    });
    connect(MetaTypeScroller, &TLEDNumComponent::OnMouseUp, this, [this] {
        if (CurrentEvent) {
            // The type is taken when the mouse is released. The element list is then filled again
            // with the same row selected, as the header rows depend on the type.
            CurrentEvent->SetMetaType(uint8_t(MetaTypeScroller->GetLedValue()));
            ShowElements(MetaInfoBox->currentRow());
        }
    });
    connect(MetaInfoScroller, &TLEDNumComponent::OnMouseUp, this,
            [this] { ValueChosen(MetaInfoScroller->GetLedValue()); });
    connect(DezScroller, &TLEDNumComponent::OnMouseUp, this, [this] { ValueChosen(DezScroller->GetLedValue()); });

    QWidget *order[] = {MetaEventListBox, InsMetaEvent, ChgMetaEvent, DelMetaEvent, MetaInfoBox, InsMetaInhalt,
                        DelMetaInhalt, MetaNameEdit, MetaInfoScroller, DezScroller, OKBtn, CancelBtn, HelpBtn};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The positions above are unscaled, so scaling has to come after the last control is placed.
    ScaleForm(this, FontScale(font()));
}

TMetaEventDlg::~TMetaEventDlg() = default;

void TMetaEventDlg::showEvent(QShowEvent *event)
{
    // The library may have changed since the dialog was last shown, so the old pointer is dropped
    // before anything reads it. The first template is then shown, or an empty element list for an
    // empty library.
    CurrentEvent = nullptr;
    MetaInfoBox->clear();
    FillTemplateList(Library.Count() > 0 ? 0 : -1);
    if (Library.Count() > 0) {
        CurrentEvent = Library.Event(0);
        ShowTemplate();
    } else {
        ShowElements(-1);
    }
    QDialog::showEvent(event);
}

void TMetaEventDlg::keyPressEvent(QKeyEvent *event)
{
    // Return accepts the dialog from whichever control has passed the key on; other keys, Escape
    // among them, keep the standard behaviour.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        done(QDialog::Accepted);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Upper and lower case count as equal. With "Tempo" and "tempo-1" in the library, the name "Tempo"
// becomes "Tempo-2". The template given as except is left out of the comparison; null compares
// with the whole library.
std::string TMetaEventDlg::UniqueName(const std::string &name, const TMetaEvent *except) const
{
    auto taken = [&](const std::string &candidate) {
        const std::string lower = LowerCase(candidate);
        for (int i = 0; i < Library.Count(); ++i)
            if (Library.Event(i) != except && LowerCase(Library.Event(i)->Name) == lower)
                return true;
        return false;
    };
    std::string unique = name;
    for (int n = 1; taken(unique); ++n)
        unique = name + "-" + std::to_string(n);
    return unique;
}

std::string TMetaEventDlg::CharacterOf(int value)
{
    // The ranges leave out the blank, the control codes, 127 to 160 and 255, for which the label
    // stays empty. 65 gives "A", 32 gives nothing.
    if ((value >= 33 && value <= 126) || (value >= 161 && value <= 254))
        return std::string(1, char(value));
    return {};
}

void TMetaEventDlg::FillTemplateList(int row)
{
    // Without the blocker, clearing and selecting would call MetaEventListBoxClick halfway
    // through. The caller therefore sets CurrentEvent and calls ShowTemplate or ShowElements
    // itself.
    const QSignalBlocker quiet(MetaEventListBox);
    MetaEventListBox->clear();
    for (int i = 0; i < Library.Count(); ++i)
        MetaEventListBox->addItem(ToQString(Library.Event(i)->Name));
    // A row beyond the end selects nothing, as does the -1 passed for an empty library.
    MetaEventListBox->setCurrentRow(row < MetaEventListBox->count() ? row : -1);
}

void TMetaEventDlg::ShowTemplate()
{
    ShowElements(MetaHeaderRows);
    MetaTypeScroller->SetLedValue(0);
    // Types 1 to 7 check the button at index type - 1 and 0x7F its own button. Another number,
    // such as 32, checks the user type and appears in its scroller; without a template the type
    // counts as 0 and goes the same way.
    const uint8_t type = CurrentEvent ? CurrentEvent->MetaType : 0;
    if (type >= 1 && type <= 7) {
        MetaInfoTyp[type - 1]->SetChecked(true);
    } else if (type == SequencerSpecific) {
        MetaInfoTyp_Spez->SetChecked(true);
    } else {
        MetaInfoTyp_User->SetChecked(true);
        MetaTypeScroller->SetLedValue(type);
    }
    // Read after the buttons are set, since the scroller is usable only while the user type is
    // checked.
    MetaTypeScroller->setEnabled(MetaInfoTyp_User->Checked());
}

// Fills the element list from CurrentEvent and selects the wanted row, or the nearest that is no
// header row. Every change of the elements' number or order by the buttons and of the type ends
// here.
void TMetaEventDlg::ShowElements(int row)
{
    const QSignalBlocker quiet(MetaInfoBox);
    MetaInfoBox->clear();
    MetaInfoScroller->SetLedValue(0);
    DezScroller->SetLedValue(0);
    LabelAscii->clear();
    const int count = CurrentEvent ? CurrentEvent->Elements.Count() : 0;
    for (int i = 0; i < count; ++i) {
        auto *item = new QListWidgetItem(ToQString(MetaElementRowText(*CurrentEvent->Elements.Element(i))));
        if (i < MetaHeaderRows)
            item->setBackground(QColor(135, 206, 235));   // clSkyBlue
        MetaInfoBox->addItem(item);
    }
    if (count > MetaHeaderRows) {
        // With 5 elements a row of 9 becomes 4, and -1 becomes 3. The test above guarantees an
        // upper limit no lower than the lower one, which std::clamp requires.
        const int shown = std::clamp(row, MetaHeaderRows, count - 1);
        MetaInfoBox->setCurrentRow(shown);
        ShowElement(shown);
    } else {
        // With header rows alone there is nothing to edit, so the name and both scrollers are
        // locked.
        MetaNameEdit->clear();
        MetaNameEdit->setEnabled(false);
        MetaInfoScroller->setEnabled(false);
        DezScroller->setEnabled(false);
    }
}

void TMetaEventDlg::ShowElement(int row)
{
    // CurrentEvent must be set and row be a valid element; callers check this. Both scrollers get
    // the same value, since they are two ways to enter one byte.
    const TExtendetInfo *element = CurrentEvent->Elements.Element(row);
    MetaNameEdit->setEnabled(true);
    MetaInfoScroller->setEnabled(true);
    DezScroller->setEnabled(true);
    MetaNameEdit->setText(ToQString(element->Name));
    MetaInfoScroller->SetLedValue(element->Value);
    DezScroller->SetLedValue(element->Value);
    LabelAscii->setText(ToQString(CharacterOf(element->Value)));
}

void TMetaEventDlg::MetaEventListBoxClick()
{
    const int row = MetaEventListBox->currentRow();
    if (row < 0 || row >= Library.Count())
        return;
    // A selection can arrive twice, as a row change and as a click. Leaving here keeps the element
    // the user has selected, which ShowTemplate would move back to the first data row.
    if (Library.Event(row) == CurrentEvent && MetaInfoBox->count() > 0)
        return;
    CurrentEvent = Library.Event(row);
    ShowTemplate();
}

// The name goes in as the suggestion and comes back as the entry; when the dialog is not accepted
// it stays unchanged and the answer is false. The element flag changes only the window title.
bool TMetaEventDlg::AskName(std::string &name, bool element)
{
    TInsNameDlg dialog(this);
    dialog.ShowSymbols = false;
    dialog.ShowCopyChoice = false;
    dialog.SymbolIndex = 0;
    dialog.SetMode(TInsNameDlg::nmRename);
    if (element)
        dialog.setWindowTitle(ToQString(TranslateE(NewElementText)));
    dialog.NameEdit->setText(ToQString(name));
    const int result = RunNameDialog ? RunNameDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    name = dialog.Name();
    return true;
}

void TMetaEventDlg::InsMetaEventClick()
{
    // The suggestion counts on from the list: with 4 templates the number is 5. UniqueName adds a
    // suffix later if that name is taken.
    std::string name = TranslateE(NewEventText) + std::to_string(MetaEventListBox->count() + 1);
    if (!AskName(name, false))
        return;
    std::unique_ptr<TMetaEvent> added = TMetaEvent::Create(UniqueName(name, nullptr), 0, TMetaEvent::NewTemplate);
    added->SetMetaType(0);
    // The plain pointer is taken before the move hands ownership to the library; the object itself
    // does not move, so the pointer stays valid.
    CurrentEvent = added.get();
    Library.Events.Add(std::move(added));
    FillTemplateList(Library.Count() - 1);
    ShowTemplate();
}

void TMetaEventDlg::ChgMetaEventClick()
{
    const int row = MetaEventListBox->currentRow();
    if (row < 0 || row >= Library.Count())
        return;
    CurrentEvent = Library.Event(row);
    std::string name = CurrentEvent->Name;
    if (!AskName(name, false))
        return;
    // The template renamed is not its own rival: its name confirmed stays.
    CurrentEvent->Name = UniqueName(name, CurrentEvent);
    MetaEventListBox->item(row)->setText(ToQString(CurrentEvent->Name));
}

void TMetaEventDlg::DelMetaEventClick()
{
    const int row = MetaEventListBox->currentRow();
    if (Library.Count() == 0 || row < 0 || row >= Library.Count()) {
        if (Library.Count() == 0) {
            CurrentEvent = nullptr;
            ShowElements(-1);
        }
        // Without a selected row nothing is deleted; an empty library also clears the element
        // list.
        return;
    }
    Library.Events.DeleteItem(row);
    // The template that moves up into the gap is selected: deleting row 1 of 4 selects row 1
    // again, deleting row 3 selects row 2. The last one deleted gives -1.
    FillTemplateList(std::min(row, Library.Count() - 1));
    if (Library.Count() == 0) {
        CurrentEvent = nullptr;
        ShowElements(-1);
        return;
    }
    // CurrentEvent may still point to the deleted template, so it is set anew before ShowTemplate
    // reads it.
    CurrentEvent = Library.Event(MetaEventListBox->currentRow());
    ShowTemplate();
}

// The scroller is switched even without a template. With one, the type is stored through
// SetMetaType and the list starts again at the first data row.
void TMetaEventDlg::TypeClick(int type)
{
    MetaTypeScroller->setEnabled(type < 0);
    if (!CurrentEvent)
        return;
    CurrentEvent->SetMetaType(uint8_t(type < 0 ? MetaTypeScroller->GetLedValue() : type));
    ShowElements(MetaHeaderRows);
}

void TMetaEventDlg::MetaInfoBoxClick()
{
    if (!CurrentEvent) {
        MetaInfoBox->clear();
        return;
    }
    const int row = MetaInfoBox->currentRow();
    // With no data rows the selection is removed, so a header row does not remain selected.
    if (MetaInfoBox->count() <= MetaHeaderRows) {
        const QSignalBlocker quiet(MetaInfoBox);
        MetaInfoBox->setCurrentRow(-1);
        return;
    }
    // A click on a header row selects the first data row instead. The signals are blocked because
    // setting the row would call this method again.
    if (row < MetaHeaderRows) {
        const QSignalBlocker quiet(MetaInfoBox);
        MetaInfoBox->setCurrentRow(MetaHeaderRows);
    }
    ShowElement(MetaInfoBox->currentRow());
}

void TMetaEventDlg::InsMetaInhaltClick()
{
    if (!CurrentEvent || CurrentEvent->Elements.Count() == 0)
        return;
    std::string label = TranslateE(NewElementText);
    if (!AskName(label, true))
        return;
    // The new element starts with the value 00 and the entered label; the value is set afterwards
    // with the scrollers.
    std::unique_ptr<TExtendetInfo> element = TExtendetInfo::CreateFromHex(label, "00", true, 0);
    // After the selected row, at least after the header rows.
    const int index = CurrentEvent->InsertElement(MetaInfoBox->currentRow(), element);
    ShowElements(index);
}

void TMetaEventDlg::DelMetaInhaltClick()
{
    const int row = MetaInfoBox->currentRow();
    if (!CurrentEvent || row < 0)
        return;
    // A negative answer leaves the list as it is; otherwise the answer is the row to select next.
    const int next = CurrentEvent->DeleteElement(row);
    if (next >= 0)
        ShowElements(next);
}

// Both value scrollers end here. Header rows are refused. Filling the list again on the same row
// brings the other scroller, the character and the row's text up to the new value.
void TMetaEventDlg::ValueChosen(int value)
{
    const int row = MetaInfoBox->currentRow();
    if (!CurrentEvent || row < MetaHeaderRows || row >= CurrentEvent->Elements.Count())
        return;
    CurrentEvent->Elements.Element(row)->Value = uint8_t(value);
    CurrentEvent->RebuildTemplate();
    ShowElements(row);
}

void TMetaEventDlg::TemplateMoved()
{
    const int from = MetaEventListBox->GetFromItem(), to = MetaEventListBox->GetToItem();
    if (from < 0 || to < 0 || from >= Library.Count() || to >= Library.Count())
        return;
    // The two templates change places; those between stay: row 0 dragged to row 2 turns A B C into
    // C B A. CurrentEvent points to the object and not to a row, so it still names the same
    // template. The list box follows only after the library.
    SwapItems(Library.Events, from, to);
    MetaEventListBox->MoveItems();
}

void TMetaEventDlg::ElementMoved()
{
    const int from = MetaInfoBox->GetFromItem(), to = MetaInfoBox->GetToItem();
    if (!CurrentEvent || from < 0 || to < 0 || from >= CurrentEvent->Elements.Count() ||
        to >= CurrentEvent->Elements.Count())
        return;
    // The header rows must stay in front, so a move from or onto them is refused: neither the
    // elements nor the list box change, and the cleared flag makes the next mouse release show the
    // message.
    if (from < MetaHeaderRows || to < MetaHeaderRows) {
        MoveWarningArmed = false;
        return;
    }
    SwapItems(CurrentEvent->Elements, from, to);
    // The order of the bytes has changed, so the template is rebuilt before the list box follows.
    CurrentEvent->RebuildTemplate();
    MetaInfoBox->MoveItems();
}

void TMetaEventDlg::ElementMouseUp()
{
    // The flag is still set when no move was refused, and the release passes silently. However
    // many moves one drag had refused, a single message appears.
    if (MoveWarningArmed)
        return;
    ShowMessageBoxById(this, 12150, 7790, 0);
    MoveWarningArmed = true;
}
