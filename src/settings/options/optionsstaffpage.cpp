/*
 * Builds an options page for staff systems and moves its values between the working settings store
 * and the controls. The constructor creates the controls without captions, InitPage adds the
 * texts, LoadFromWork reads the store into the controls and SaveToWork writes them back. Two
 * tables pair a control with its setting id, so loading and saving run over the same rows.
 * LoadFromWork also keeps the store pointer, and until it has done so SaveToWork does nothing. The
 * system distance goes its own way, because it is shown in millimetres but stored in page units.
 */
#include "settings/options/optionsstaffpage.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/pageunits.h"
#include "foundation/textfuncs.h"
#include "settings/optionstore.h"
#include "settings/scoreoptionpage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

// Upper limit of the system distance in millimetres; StaffMmUnits converts it to page units before
// it clamps.
constexpr int32_t MaxSystemMm = 500;

// Ties a check box to its boolean setting. Box is a pointer to member, so one constant table
// serves any instance of the page and is resolved with this->*.
struct TStaffCheck {
    QCheckBox *TOption_NotenSystem_Frame::*Box;
    int32_t Id;
};

// The array size has to match the rows: a row too many does not compile, a row too few leaves a
// null member pointer that the load and save loops would follow.
const std::array<TStaffCheck, 13> StaffChecks = {{
    {&TOption_NotenSystem_Frame::VerbindenCheck, 1635},
    {&TOption_NotenSystem_Frame::SchweifteCheck, 1636},
    {&TOption_NotenSystem_Frame::LinienEndeimmerCheck, 1637},
    {&TOption_NotenSystem_Frame::LinienAnfangCheck, 1638},
    {&TOption_NotenSystem_Frame::ersteSeiteCheck, 1640},
    {&TOption_NotenSystem_Frame::weitereSeitenCheck, 1641},
    {&TOption_NotenSystem_Frame::immerCheck, 1642},
    {&TOption_NotenSystem_Frame::SongtextCheck, 1670},
    {&TOption_NotenSystem_Frame::ChordCheck, 1671},
    {&TOption_NotenSystem_Frame::StrophenCheck, 1672},
    {&TOption_NotenSystem_Frame::PartCheck, 1673},
    {&TOption_NotenSystem_Frame::VoltenCheck, 1675},
    {&TOption_NotenSystem_Frame::GitarrenCheck, 1676},
}};

// Ties a whole-number edit to its integer setting. SystemAbstandEdit has no row, because its text
// needs converting between millimetres and page units.
struct TStaffDistance {
    QLineEdit *TOption_NotenSystem_Frame::*Edit;
    int32_t Id;
};

const std::array<TStaffDistance, 5> StaffDistances = {{
    {&TOption_NotenSystem_Frame::SystemOben, 1630},
    {&TOption_NotenSystem_Frame::SystemUnten, 1631},
    {&TOption_NotenSystem_Frame::SystemSplitabstand, 1632},
    {&TOption_NotenSystem_Frame::SystemAkkordabstand, 1633},
    {&TOption_NotenSystem_Frame::SystemTextabstand, 1634},
}};

// Settings handled one by one, as their controls differ: a millimetre text, a list whose index
// stands for a boolean, and two spin boxes.
constexpr int32_t idSystemDistance = 1608, idPartLabelKind = 1674, idPushBarDelta = 1645, idChordBass = 1646;

// An empty text or no number reads 0.
int32_t StaffMmUnits(const QString &text)
{
    // A negative length becomes 0, and one above 500 mm becomes the units of 500 mm. A conversion
    // that throws ends in the handler below, so the caller gets a number in either case.
    try {
        return std::clamp(MmTextToUnits(FromQString(text)), 0, MmToUnits(MaxSystemMm));
    } catch (const std::exception &) {
        return 0;
    }
}

}   // namespace

// The boxes are children of the page and the controls children of their box, so Qt deletes them
// with the page. The connections at the end follow the member pointers of StaffDistances and
// therefore need the edits to exist already.
TOption_NotenSystem_Frame::TOption_NotenSystem_Frame(QWidget *parent, TOptionsWork &work) : TOptionsPage(parent, work)
{
    setObjectName(QStringLiteral("Option_NotenSystem_Frame"));
    const auto box = [this](const char *name) {
        auto *b = new QGroupBox(this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    const auto check = [](QGroupBox *parent, const char *name) {
        auto *c = new QCheckBox(parent);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    const auto label = [](QGroupBox *parent, const char *name) {
        auto *l = new QLabel(parent);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    SpurBox = box("SpurBox");
    GruppenBox = box("GruppenBox");
    AbstandBox = box("AbstandBox");
    ShowBox = box("ShowBox");
    HarmonikaBox = box("HarmonikaBox");

    auto *distances = new QGridLayout(AbstandBox);
    // Adds one row with a label and an edit to the distance grid and returns both pointers, which
    // std::tie below assigns to the two members.
    const auto distance = [&](const char *labelName, const char *editName, int row) {
        QLabel *l = label(AbstandBox, labelName);
        auto *e = new QLineEdit(AbstandBox);
        e->setObjectName(QString::fromLatin1(editName));
        e->setFixedWidth(60);
        distances->addWidget(l, row, 0);
        distances->addWidget(e, row, 1);
        return std::pair{l, e};
    };
    std::tie(obenLabel, SystemOben) = distance("obenLabel", "SystemOben", 0);
    std::tie(untenLabel, SystemUnten) = distance("untenLabel", "SystemUnten", 1);
    std::tie(splitabstandLabel, SystemSplitabstand) = distance("splitabstandLabel", "SystemSplitabstand", 2);
    std::tie(akkordeLabel, SystemAkkordabstand) = distance("akkordeLabel", "SystemAkkordabstand", 3);
    std::tie(SongtextLabel, SystemTextabstand) = distance("SongtextLabel", "SystemTextabstand", 4);
    // Shares the grid with the other distances but is not in StaffDistances, so it gets its own
    // input handler, load and save.
    std::tie(GroupNextLabel, SystemAbstandEdit) = distance("GroupNextLabel", "SystemAbstandEdit", 5);

    auto *groups = new QVBoxLayout(GruppenBox);
    VerbindenCheck = check(GruppenBox, "VerbindenCheck");
    SchweifteCheck = check(GruppenBox, "SchweifteCheck");
    LinienEndeimmerCheck = check(GruppenBox, "LinienEndeimmerCheck");
    LinienAnfangCheck = check(GruppenBox, "LinienAnfangCheck");
    for (QCheckBox *c : {VerbindenCheck, SchweifteCheck, LinienEndeimmerCheck, LinienAnfangCheck})
        groups->addWidget(c);

    auto *names = new QVBoxLayout(SpurBox);
    ersteSeiteCheck = check(SpurBox, "ersteSeiteCheck");
    weitereSeitenCheck = check(SpurBox, "weitereSeitenCheck");
    immerCheck = check(SpurBox, "immerCheck");
    for (QCheckBox *c : {ersteSeiteCheck, weitereSeitenCheck, immerCheck})
        names->addWidget(c);

    auto *show = new QGridLayout(ShowBox);
    SongtextCheck = check(ShowBox, "SongtextCheck");
    ChordCheck = check(ShowBox, "ChordCheck");
    StrophenCheck = check(ShowBox, "StrophenCheck");
    PartCheck = check(ShowBox, "PartCheck");
    PartLabelTypeComboBox = new QComboBox(ShowBox);
    PartLabelTypeComboBox->setObjectName(QStringLiteral("PartLabelTypeComboBox"));
    VoltenCheck = check(ShowBox, "VoltenCheck");
    GitarrenCheck = check(ShowBox, "GitarrenCheck");
    show->addWidget(SongtextCheck, 0, 0);
    show->addWidget(ChordCheck, 1, 0);
    show->addWidget(StrophenCheck, 2, 0);
    show->addWidget(PartCheck, 3, 0);
    show->addWidget(PartLabelTypeComboBox, 3, 1);
    show->addWidget(VoltenCheck, 4, 0);
    show->addWidget(GitarrenCheck, 5, 0);

    auto *accordion = new QGridLayout(HarmonikaBox);
    DruckBalkenLabel = label(HarmonikaBox, "DruckBalkenLabel");
    ChordBassLabel = label(HarmonikaBox, "ChordBassLabel");
    DruckBalkenDeltaSpinEdit = new QSpinBox(HarmonikaBox);
    DruckBalkenDeltaSpinEdit->setObjectName(QStringLiteral("DruckBalkenDeltaSpinEdit"));
    // The spin box limits what setValue puts in. A stored 70 would show as 50, and SaveToWork
    // would then write 50 back.
    DruckBalkenDeltaSpinEdit->setRange(-50, 50);
    AkkordBassSpin = new QSpinBox(HarmonikaBox);
    AkkordBassSpin->setObjectName(QStringLiteral("AkkordBassSpin"));
    AkkordBassSpin->setRange(50, 200);
    accordion->addWidget(DruckBalkenLabel, 0, 0);
    accordion->addWidget(DruckBalkenDeltaSpinEdit, 0, 1);
    accordion->addWidget(ChordBassLabel, 1, 0);
    accordion->addWidget(AkkordBassSpin, 1, 1);

    auto *grid = new QGridLayout(this);
    grid->addWidget(AbstandBox, 0, 0);
    grid->addWidget(GruppenBox, 0, 1);
    grid->addWidget(SpurBox, 1, 0);
    grid->addWidget(ShowBox, 1, 1);
    grid->addWidget(HarmonikaBox, 2, 0);
    // The empty row 3 takes the spare height, so the group boxes stay together at the top.
    grid->setRowStretch(3, 1);

    // textEdited fires for typing but not for setText, so LoadFromWork does not set off these
    // handlers. The edit pointer is captured by value because the loop variable is gone when the
    // handler runs.
    for (const TStaffDistance &d : StaffDistances) {
        QLineEdit *edit = this->*d.Edit;
        connect(edit, &QLineEdit::textEdited, this, [edit] { ClampEditNumber(*edit, 0, 500); });
    }
    // setText moves the caret to the end, so its position is read first and put back, limited to
    // the new length: a caret at 4 in a text cleaned down to 3 characters lands at 3. An emptied
    // field is left empty, so the user can type a new number.
    connect(SystemAbstandEdit, &QLineEdit::textEdited, this, [this] {
        const int caret = SystemAbstandEdit->cursorPosition();
        const QString clean = ToQString(CleanNumberText(FromQString(SystemAbstandEdit->text())));
        if (clean != SystemAbstandEdit->text() && !SystemAbstandEdit->text().isEmpty()) {
            SystemAbstandEdit->setText(clean);
            SystemAbstandEdit->setCursorPosition(std::min(caret, int(clean.size())));
        }
    });
    // activated reports a choice by the user, not setCurrentIndex, so filling or loading the list
    // does not tick PartCheck.
    connect(PartLabelTypeComboBox, &QComboBox::activated, this, &TOption_NotenSystem_Frame::PartLabelTypePanelClick);
}

// Sets captions and list entries without touching the store. The texts come by number from
// OptionText.
void TOption_NotenSystem_Frame::InitPage()
{
    SpurBox->setTitle(OptionText(13101));
    ersteSeiteCheck->setText(OptionText(13102));
    weitereSeitenCheck->setText(OptionText(13103));
    immerCheck->setText(OptionText(13104));
    GruppenBox->setTitle(OptionText(13105));
    SchweifteCheck->setText(OptionText(13109));
    LinienEndeimmerCheck->setText(OptionText(13111));
    AbstandBox->setTitle(OptionText(13112));
    obenLabel->setText(OptionText(13113, ":"));
    untenLabel->setText(OptionText(13114, ":"));
    splitabstandLabel->setText(OptionText(13115, ":"));
    akkordeLabel->setText(OptionText(13116, ":"));
    SongtextLabel->setText(OptionText(13117, ":"));
    GroupNextLabel->setText(OptionText(13118, ":"));
    ShowBox->setTitle(OptionText(13119));
    SongtextCheck->setText(OptionText(13120));
    ChordCheck->setText(OptionText(13121));
    StrophenCheck->setText(OptionText(13122));
    VoltenCheck->setText(OptionText(13124));
    GitarrenCheck->setText(OptionText(13125));
    VerbindenCheck->setText(OptionText(13133));
    LinienAnfangCheck->setText(OptionText(13134));
    DruckBalkenLabel->setText(OptionText(13136));
    ChordBassLabel->setText(OptionText(13137));
    HarmonikaBox->setTitle(OptionText(13138));
    // The kind list beside it says what the box turns on.
    PartCheck->setAccessibleName(OptionText(13123));
    // clear() drops the selection, so the index is kept and set again after refilling. On the
    // first call the list is empty and the index is -1, which becomes 0, the Part entry.
    const int kind = PartLabelTypeComboBox->currentIndex();
    PartLabelTypeComboBox->clear();
    PartLabelTypeComboBox->addItem(OptionText(13123) + QStringLiteral(" (Part)"));
    PartLabelTypeComboBox->addItem(OptionText(13123) + QStringLiteral(" (Marker)"));
    PartLabelTypeComboBox->setCurrentIndex(std::max(0, kind));
}

// Work.Store keeps ownership; store_ merely borrows the pointer for SaveToWork. Without a store
// the controls stay as they are, and saving is skipped too.
void TOption_NotenSystem_Frame::LoadFromWork()
{
    store_ = Work.Store.get();
    if (!store_)
        return;
    TConfigFile &s = *store_;
    // A missing item is created with the catalogue's default.
    for (const TStaffDistance &d : StaffDistances)
        (this->*d.Edit)->setText(QString::number(StoreInteger(s, d.Id, 0)));
    // The units and the text made from them are remembered as a pair. SaveToWork compares the edit
    // with this text to tell whether the distance was changed.
    shownSystemUnits_ = StoreInteger(s, idSystemDistance, 100);
    shownSystemText_ = ToQString(UnitsToMmText(shownSystemUnits_));
    SystemAbstandEdit->setText(shownSystemText_);
    for (const TStaffCheck &c : StaffChecks)
        (this->*c.Box)->setChecked(StoreBoolean(s, c.Id, false));
    // The stored boolean picks the entry: false is 0 (Part), true is 1 (Marker). SaveToWork turns
    // it back the same way.
    PartLabelTypeComboBox->setCurrentIndex(StoreBoolean(s, idPartLabelKind, false) ? 1 : 0);
    DruckBalkenDeltaSpinEdit->setValue(StoreInteger(s, idPushBarDelta, 0));
    AkkordBassSpin->setValue(StoreInteger(s, idChordBass, 80));
}

// Writes the settings of the page whether or not they were changed, and needs an earlier
// LoadFromWork that found a store.
void TOption_NotenSystem_Frame::SaveToWork()
{
    if (!store_)
        return;
    TConfigFile &s = *store_;
    // The stored number is the one ClampEditNumber returns for the range 0 to 500, not the raw
    // text.
    for (const TStaffDistance &d : StaffDistances)
        s.SetInteger(d.Id, ClampEditNumber(*(this->*d.Edit), 0, 500));
    // An untouched text keeps the units it was shown from.
    const QString system = SystemAbstandEdit->text();
    // Converting the shown text back could give slightly different units, as the text may be
    // rounded. Typing the shown text again also brings back the original units.
    s.SetInteger(idSystemDistance, system == shownSystemText_ ? shownSystemUnits_ : StaffMmUnits(system));
    for (const TStaffCheck &c : StaffChecks)
        s.SetBoolean(c.Id, (this->*c.Box)->isChecked());
    // Index 1 is stored as true; index 0, or no selection at all, is stored as false.
    s.SetBoolean(idPartLabelKind, PartLabelTypeComboBox->currentIndex() == 1);
    s.SetInteger(idPushBarDelta, DruckBalkenDeltaSpinEdit->value());
    s.SetInteger(idChordBass, AkkordBassSpin->value());
}

// Picking a kind of part label also turns the labels on. The store is not touched here; SaveToWork
// writes both values later.
void TOption_NotenSystem_Frame::PartLabelTypePanelClick()
{
    PartCheck->setChecked(true);
}
