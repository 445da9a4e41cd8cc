/*
 * Lets the user load a tuning set into the fields, edit it and store it in the working copy sets_.
 * An edit reads the fields back and looks the result up in sets_: a match selects that set and
 * disables SaveBtn, no match clears the selection and enables it. Combo items are positions in
 * entries_, which holds the table index behind each, so FillList must run again once a new set is
 * stored. The global TabSets and the file change in OKBtnClick. Qt's activated and textEdited
 * signals stay silent for calls from code, so code that wants a selected item loaded calls
 * GuitarTypeComboChange itself.
 */
#include "dialogs/scoredialogs/tabdlg.h"

#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"

#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr uint32_t FormColour = 0xD8DEE0;
constexpr uint32_t PanelBorderColour = 0x949DA0;
constexpr const char *NewSetName = "new TABSet";

QString Text(int32_t id, const char *suffix = "")
{
    return ToQString(TranslateE(id) + suffix);
}

bool AskWithInputDialog(QWidget *parent, std::string &name)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(Text(9559));
    dialog.setLabelText(QString::fromLatin1(NewSetName));
    dialog.setTextValue(QStringLiteral("New"));
    dialog.move(QCursor::pos());
    // On Cancel name keeps what the caller put in, and NewSetClick stores nothing.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = FromQString(dialog.textValue());
    return true;
}

}  // namespace

TTabDlg::TAskName TTabDlg::AskNewSetName = AskWithInputDialog;

TTabDlg::TTabDlg(QWidget *parent, std::string fileName)
    : QDialog(parent), fileName_(fileName.empty() ? DataFolder + TabSetFileName : std::move(fileName))
{
    // The controls must exist before FormCreate, which writes their texts and fills the combo.
    BuildControls();
    FormCreate();
}

void TTabDlg::BuildControls()
{
    auto *panel = new QFrame(this);
    panel->setObjectName("panel");
    panel->setStyleSheet(QStringLiteral("QFrame#panel { border: 1px solid %1; }")
                             .arg(ColorFromWin(PanelBorderColour).name()));
    auto *grid = new QGridLayout(panel);

    GuitarTypeCombo = new QComboBox(panel);
    TABNameLabel = new QLabel(panel);
    TABSetNameEdit = new QLineEdit(panel);
    GuitarImage = new QLabel(panel);
    GuitarImage->setFixedSize(120, 40);
    o_nsaiten = new QLabel(panel);
    nSaiten = new QSpinBox(panel);
    nSaiten->setRange(1, 8);
    nSaiten->setSingleStep(1);
    grid->addWidget(GuitarTypeCombo, 0, 0, 1, 3);
    grid->addWidget(TABNameLabel, 1, 0);
    grid->addWidget(TABSetNameEdit, 1, 1, 1, 2);
    grid->addWidget(GuitarImage, 2, 0, 1, 3);
    grid->addWidget(o_nsaiten, 3, 0);
    grid->addWidget(nSaiten, 3, 1);
    // String s sits in grid row 4 + s, below the four rows above. The range is set before the
    // connect, so a value that setRange moves up to 1 doesn't reach ChangeStringPitch while later
    // controls are still null.
    for (int s = 0; s < 8; ++s) {
        o_saite[size_t(s)] = new QLabel(panel);
        saite[size_t(s)] = new QSpinBox(panel);
        saite[size_t(s)]->setRange(1, 127);
        o_name[size_t(s)] = new QLabel(panel);
        grid->addWidget(o_saite[size_t(s)], 4 + s, 0);
        grid->addWidget(saite[size_t(s)], 4 + s, 1);
        grid->addWidget(o_name[size_t(s)], 4 + s, 2);
        connect(saite[size_t(s)], &QSpinBox::valueChanged, this, [this, s] { ChangeStringPitch(s); });
    }
    TABNameLabel->setVisible(false);
    TABSetNameEdit->setVisible(false);

    OKBtn = new QPushButton(this);
    CancelBtn = new QPushButton(this);
    HelpBtn = new QPushButton(this);
    SaveBtn = new QPushButton(this);
    UserTABMenu = new QMenu(this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {SaveBtn, OKBtn, CancelBtn, HelpBtn})
        buttons->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(buttons);

    connect(GuitarTypeCombo, &QComboBox::activated, this, &TTabDlg::GuitarTypeComboChange);
    connect(nSaiten, &QSpinBox::valueChanged, this, &TTabDlg::ChangeString);
    connect(TABSetNameEdit, &QLineEdit::textEdited, this, &TTabDlg::TABSetNameEditKeyUp);
    connect(SaveBtn, &QPushButton::clicked, this, &TTabDlg::SaveBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &TTabDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TTabDlg::HelpBtnClick);
}

void TTabDlg::FormCreate()
{
    library_ = false;
    setWindowTitle(Text(8530));
    o_nsaiten->setText(Text(8531, ":"));
    for (int s = 0; s < 8; ++s)
        o_saite[size_t(s)]->setText(Text(8532 + s));
    SaveBtn->setText(Text(7112, "..."));
    TABNameLabel->setText(Text(8540, ":"));
    OKBtn->setText(Text(7100));
    CancelBtn->setText(Text(7101));
    HelpBtn->setText(Text(7106));
    QFont dialogFont = font();
    SetLanguageCharset(dialogFont, SettingsFile.get());
    setFont(dialogFont);
    // Its own light colour on a light desktop; a dark desktop's colours otherwise.
    setPalette(FormPalette(this, FormColour));
    setAutoFillBackground(true);

    LoadTabSets(fileName_);
    // From here on the edits go to sets_. FillList only lists the names: the spin boxes and
    // loaded_ get a set's values when GuitarTypeComboChange runs.
    sets_ = TabSets;
    FillList();
}

// The list: as the library the user's sets, then the shipped ones to start
// a set from; else every set. With none, the user's first entry ("empty").
void TTabDlg::FillList()
{
    entries_.clear();
    auto add = [this](int first, int last) {
        for (int i = first; i <= last; ++i)
            if (!sets_[size_t(i)].Empty())
                entries_.push_back(i);
    };
    if (library_) {
        add(FirstUserTabSet, TabSetCount - 1);
        add(0, FirstUserTabSet - 1);
    } else {
        add(0, TabSetCount - 1);
    }
    // The list never stays empty, so item 0 has an entry behind it for OpenAsLibrary to select.
    if (entries_.empty())
        entries_.push_back(FirstUserTabSet);
    const QSignalBlocker quiet(GuitarTypeCombo);
    GuitarTypeCombo->clear();
    for (int entry : entries_)
        GuitarTypeCombo->addItem(ToQString(sets_[size_t(entry)].Name));
}

int TTabDlg::ItemOfEntry(int entry) const
{
    // Gives -1 for an entry that isn't listed, which as a combo index means no selection.
    const auto at = std::find(entries_.begin(), entries_.end(), entry);
    return at == entries_.end() ? -1 : int(at - entries_.begin());
}

void TTabDlg::OpenAsLibrary()
{
    GuitarImage->move(GuitarImage->x(), 40);
    TABSetNameEdit->setVisible(true);
    TABNameLabel->setVisible(true);
    // library_ decides the order in FillList, so it is set first: the user's entries come before
    // the shipped ones, and item 0 is the user's first set.
    library_ = true;
    FillList();
    GuitarTypeCombo->setCurrentIndex(0);
    GuitarTypeComboChange();
}

void TTabDlg::GuitarTypeComboChange()
{
    const int item = GuitarTypeCombo->currentIndex();
    // The index is -1 after Compare has found no match; the fields then keep the user's edits.
    if (item < 0 || item >= int(entries_.size()))
        return;
    const TTabSet &set = sets_[size_t(entries_[size_t(item)])];
    TABSetNameEdit->setText(ToQString(set.Name));
    // loaded_ is what OKBtnClick compares the fields with to set changed_.
    loaded_ = set.Tuning;
    {
        // The spin boxes are filled one after another. Without the blockers ChangeString and
        // ChangeStringPitch would run Compare on a mix of old and new values and could clear the
        // combo's selection. One Compare at the end does the job.
        const QSignalBlocker blockCount(nSaiten);
        nSaiten->setValue(loaded_[0]);
    }
    for (int s = 0; s < 8; ++s) {
        const QSignalBlocker block(saite[size_t(s)]);
        saite[size_t(s)]->setValue(loaded_[size_t(s) + 1]);
        o_name[size_t(s)]->setText(ToQString(PitchName(loaded_[size_t(s) + 1], NoteBNamedH())));
        // Rows 0 to 3 are shown for any set, later ones by the count: with loaded_[0] = 6 rows 4
        // and 5 appear, while 6 and 7 are hidden.
        const bool visible = s < 4 || loaded_[0] > s;
        for (QWidget *control : {static_cast<QWidget *>(saite[size_t(s)]), static_cast<QWidget *>(o_saite[size_t(s)]),
                                 static_cast<QWidget *>(o_name[size_t(s)])})
            control->setVisible(visible);
    }
    if (SettingsFile)
        SettingsFile->SetInteger(sidTabGuitarType, item);
    Compare();
}

void TTabDlg::ChangeString()
{
    const int count = nSaiten->value();
    // The first string's row is never hidden. With a count of 6 the row s = 5 is shown (6 >= 6)
    // and s = 6 is not. A hidden spin box keeps its pitch, so raising the count again brings the
    // old value back.
    for (int s = 1; s < 8; ++s) {
        const bool visible = count >= s + 1;
        saite[size_t(s)]->setVisible(visible);
        o_saite[size_t(s)]->setVisible(visible);
        o_name[size_t(s)]->setVisible(visible);
    }
    Compare();
}

void TTabDlg::ChangeStringPitch(int string)
{
    o_name[size_t(string)]->setText(ToQString(PitchName(saite[size_t(string)]->value(), NoteBNamedH())));
    Compare();
}

void TTabDlg::TABSetNameEditKeyUp()
{
    Compare();
}

TTabTuning TTabDlg::EditedTuning() const
{
    // Element 0 is the string count and elements 1 to 8 the pitches, hidden strings included. The
    // spin box ranges, 8 and 127 at most, fit a byte.
    TTabTuning tuning{};
    tuning[0] = uint8_t(nSaiten->value());
    for (size_t s = 0; s < 8; ++s)
        tuning[s + 1] = uint8_t(saite[s]->value());
    return tuning;
}

void TTabDlg::Compare()
{
    edited_ = EditedTuning();
    const std::string name = FromQString(TABSetNameEdit->text());
    // Searches in table order, so of two equal sets the lower entry is selected, whatever the
    // order of the list. Name and tuning must both agree.
    for (int i = 0; i < TabSetCount; ++i) {
        const TTabSet &set = sets_[size_t(i)];
        if (set.Empty() || set.Name != name || set.Tuning[0] != edited_[0])
            continue;
        // Only the strings in use count: with six strings the first seven elements are compared,
        // the count and six pitches, and what the hidden strings hold makes no difference.
        if (!std::equal(set.Tuning.begin(), set.Tuning.begin() + edited_[0] + 1, edited_.begin()))
            continue;
        const QSignalBlocker quiet(GuitarTypeCombo);
        GuitarTypeCombo->setCurrentIndex(ItemOfEntry(i));
        SaveBtn->setEnabled(false);
        return;
    }
    const QSignalBlocker quiet(GuitarTypeCombo);
    GuitarTypeCombo->setCurrentIndex(-1);
    SaveBtn->setEnabled(true);
}

void TTabDlg::SaveBtnClick()
{
    // The menu is rebuilt on each click, since names and used entries may have changed. popup
    // returns at once; the chosen action runs later and reads the name and the pitches as they are
    // then.
    UserTABMenu->clear();
    for (int i = FirstUserTabSet; i < TabSetCount; ++i) {
        if (sets_[size_t(i)].Empty())
            continue;
        UserTABMenu->addAction(ToQString(sets_[size_t(i)].Name), this, [this, i] {
            StoreSet(i, FromQString(TABSetNameEdit->text()));
            ShowStoredSet(i);
        });
    }
    UserTABMenu->addAction(QStringLiteral("new TABSet..."), this, &TTabDlg::NewSetClick);
    UserTABMenu->popup(SaveBtn->mapToGlobal(SaveBtn->rect().bottomLeft()));
}

void TTabDlg::StoreSet(int entry, const std::string &name)
{
    TTabSet &set = sets_[size_t(entry)];
    set.Name = name;
    set.Tuning = EditedTuning();
}

void TTabDlg::ShowStoredSet(int entry)
{
    // The list comes first: a newly used entry has no item until FillList has run. Loading the set
    // also makes it the new loaded_, so Changed() then tells of edits made after the store.
    FillList();
    GuitarTypeCombo->setCurrentIndex(ItemOfEntry(entry));
    GuitarTypeComboChange();
    SaveBtn->setEnabled(false);
}

void TTabDlg::NewSetClick()
{
    // Takes the lowest free user entry; if entries 13 and 14 are used, the set goes to 15.
    int entry = FirstUserTabSet;
    while (entry < TabSetCount && !sets_[size_t(entry)].Empty())
        ++entry;
    if (entry >= TabSetCount)
        return;   // all eight user sets are taken
    std::string name = "New";
    // AskNewSetName is a replaceable std::function, and calling an empty one would throw, so an
    // empty one counts as Cancel.
    if (!AskNewSetName || !AskNewSetName(this, name))
        return;
    StoreSet(entry, name.empty() ? NewSetName : name);
    ShowStoredSet(entry);
}

void TTabDlg::OKBtnClick()
{
    edited_ = EditedTuning();
    changed_ = edited_ != loaded_;
    // SaveTabSets is given only the file name, so the edited table has to be in TabSets before the
    // call.
    TabSets = sets_;
    SaveTabSets(fileName_);
    accept();
}

void TTabDlg::HelpBtnClick()
{
    ShowHelpPage("?6.1.3,a6,a6.1");
}
