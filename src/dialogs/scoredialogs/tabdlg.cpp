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
    sets_ = TabSets;
    FillList(0, TabSetCount - 1);
}

// The names of the non-empty entries first..last; with none, the name of entry first.
void TTabDlg::FillList(int first, int last)
{
    GuitarTypeCombo->clear();
    for (int i = first; i <= last; ++i)
        if (!sets_[size_t(i)].Empty())
            GuitarTypeCombo->addItem(ToQString(sets_[size_t(i)].Name));
    if (GuitarTypeCombo->count() == 0)
        GuitarTypeCombo->addItem(ToQString(sets_[size_t(first)].Name));
}

void TTabDlg::OpenAsLibrary()
{
    GuitarImage->move(GuitarImage->x(), 40);
    TABSetNameEdit->setVisible(true);
    TABNameLabel->setVisible(true);
    library_ = true;
    FillList(FirstUserTabSet, TabSetCount - 1);
    GuitarTypeCombo->setCurrentIndex(0);
    GuitarTypeComboChange();
}

void TTabDlg::GuitarTypeComboChange()
{
    const int item = GuitarTypeCombo->currentIndex();
    if (item < 0 || item + FirstUserTabSet >= TabSetCount)
        return;
    const TTabSet &set = sets_[size_t(item + FirstUserTabSet)];
    TABSetNameEdit->setText(ToQString(set.Name));
    loaded_ = set.Tuning;
    {
        const QSignalBlocker blockCount(nSaiten);
        nSaiten->setValue(loaded_[0]);
    }
    for (int s = 0; s < 8; ++s) {
        const QSignalBlocker block(saite[size_t(s)]);
        saite[size_t(s)]->setValue(loaded_[size_t(s) + 1]);
        o_name[size_t(s)]->setText(ToQString(PitchName(loaded_[size_t(s) + 1])));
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
    o_name[size_t(string)]->setText(ToQString(PitchName(saite[size_t(string)]->value())));
    Compare();
}

void TTabDlg::TABSetNameEditKeyUp()
{
    Compare();
}

TTabTuning TTabDlg::EditedTuning() const
{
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
    for (int i = 0; i < TabSetCount; ++i) {
        const TTabSet &set = sets_[size_t(i)];
        if (set.Empty() || set.Name != name || set.Tuning[0] != edited_[0])
            continue;
        if (!std::equal(set.Tuning.begin(), set.Tuning.begin() + edited_[0] + 1, edited_.begin()))
            continue;
        if (GuitarTypeCombo->count() > i)
            GuitarTypeCombo->setCurrentIndex(i);
        SaveBtn->setEnabled(false);
        return;
    }
    GuitarTypeCombo->setCurrentIndex(-1);
    SaveBtn->setEnabled(true);
}

void TTabDlg::SaveBtnClick()
{
    UserTABMenu->clear();
    int item = 0;
    for (int i = FirstUserTabSet; i < TabSetCount; ++i) {
        if (sets_[size_t(i)].Empty())
            continue;
        const int j = ++item;
        UserTABMenu->addAction(ToQString(sets_[size_t(i)].Name), this, [this, j] {
            StoreSet(j + FirstUserTabSet - 1, FromQString(TABSetNameEdit->text()));
            FillList(FirstUserTabSet, TabSetCount - 1);
            GuitarTypeCombo->setCurrentIndex(j - 1);
            GuitarTypeComboChange();
            SaveBtn->setEnabled(false);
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

void TTabDlg::NewSetClick()
{
    const int entry = int(UserTABMenu->actions().size()) + FirstUserTabSet - 1;
    if (entry >= TabSetCount)
        return;   // all eight user sets are taken
    std::string name = "New";
    if (!AskNewSetName || !AskNewSetName(this, name))
        return;
    StoreSet(entry, name.empty() ? NewSetName : name);
    FillList(FirstUserTabSet, TabSetCount - 1);
    GuitarTypeCombo->setCurrentIndex(GuitarTypeCombo->count() - 1);
    GuitarTypeComboChange();
    SaveBtn->setEnabled(false);
}

void TTabDlg::OKBtnClick()
{
    edited_ = EditedTuning();
    changed_ = edited_ != loaded_;
    TabSets = sets_;
    SaveTabSets(fileName_);
    accept();
}

void TTabDlg::HelpBtnClick()
{
    ShowHelpPage("?6.1.3,a6,a6.1");
}
