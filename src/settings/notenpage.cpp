/*
 * Builds the options page for note layout and the small dialog that sets the length of an upbeat
 * or a final bar. The last load decides the mode: LoadFromSection ties the page to Work.Section,
 * LoadFromConfig to the program's store, and sectionMode_ then steers the captions and what the
 * detail buttons do. The constructor creates the controls without texts, InitPage supplies those,
 * a load fills in the values and the matching save turns the buttons back into codes. Section and
 * store number some choices differently, so each load must be changed together with its own save.
 * Bar lengths bypass the saves: RunBarDialog writes them into the section as soon as its dialog is
 * confirmed.
 */
#include "settings/notenpage.h"
#include "controls/widgethelpers.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/textfuncs.h"
#include "layout/printsection.h"
#include "settings/extnotationpage.h"
#include "settings/optionstore.h"
#include "settings/scoreoptionswork.h"
#include "settings/extendedoptionsdlg.h"
#include "settings/spacingpage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

// When set, this runs in place of exec() in RunBarDialog; its return value is compared with
// QDialog::Accepted, so any other value counts as cancelled.
std::function<int(TSchlusstaktDlg &)> TScoreOption_Noten_Frame::RunDetail;

namespace {

// Slider values in percent, indexed by the row of RastralComboBox. The nine entries must stay in
// step with the nine texts InitPage adds, and inside the slider's range of 30 to 200.
constexpr std::array<int, 9> StaffSizes = {136, 118, 107, 104, 94, 88, 80, 70, 53};
// Text ids for the unit codes 0 to 3 of an upbeat or final bar. The order runs from short to long:
// code 0 takes the text of the sixteenth button, code 3 that of the quarter button.
constexpr std::array<int, 4> UnitTexts = {13005, 13004, 13003, 13002};

// The parent passed here owns the control and deletes it, so callers keep plain pointers.
template <class Control>
Control *Named(QWidget *parent, const char *name)
{
    auto *control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

QGroupBox *Box(QWidget *parent, const char *name, QLayout *into)
{
    // The new QVBoxLayout installs itself on the box through its constructor argument, which is
    // why its pointer is not kept. In() relies on that layout being there.
    auto *box = Named<QGroupBox>(parent, name);
    into->addWidget(box);
    new QVBoxLayout(box);
    return box;
}

template <class Control>
Control *In(QGroupBox *box, const char *name)
{
    // Controls stack in the order of the calls, so the sequence in the page's constructor is the
    // order from top to bottom. The box must come from Box(), or layout() would be null.
    auto *control = Named<Control>(box, name);
    box->layout()->addWidget(control);
    return control;
}

QString Width(double value)
{
    // One decimal and a point in every locale: 3 becomes "3.0". The results go into labels only,
    // and neither save reads them back.
    return QString::number(value, 'f', 1);
}

}   // namespace

// ---- Upbeat and final-bar dialog ----

TSchlusstaktDlg::TSchlusstaktDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SchlusstaktDlg"));
    setWindowTitle(OptionText(8860));
    auto *layout = new QVBoxLayout(this);
    AnzahlGroupBox = new QGroupBox(this);
    auto *group = new QHBoxLayout(AnzahlGroupBox);
    Edit = Named<QLineEdit>(AnzahlGroupBox, "Edit");
    ListBox = Named<QListWidget>(AnzahlGroupBox, "ListBox");
    // The row number is the unit code that Setup selects and GetResult returns, so reordering
    // these ids would change the meaning of stored units.
    for (int id : {8865, 8864, 8863, 8862})
        ListBox->addItem(OptionText(id));
    group->addWidget(Edit);
    group->addWidget(ListBox);
    layout->addWidget(AnzahlGroupBox);
    auto *buttons = new QHBoxLayout;
    OKBtn = Named<QPushButton>(this, "OKBtn");
    OKBtn->setText(OptionText(7100));
    OKBtn->setDefault(true);
    CancelBtn = Named<QPushButton>(this, "CancelBtn");
    CancelBtn->setText(OptionText(7101));
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    // OK goes through OKBtnClick instead of straight to accept(), so the button cannot close the
    // dialog before the count has been checked.
    connect(OKBtn, &QPushButton::clicked, this, &TSchlusstaktDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TSchlusstaktDlg::Setup(int32_t count, int32_t unit, bool isUpbeat)
{
    AnzahlGroupBox->setTitle(OptionText(isUpbeat ? 8866 : 8861));
    NameForReaders(*ListBox, isUpbeat ? 8866 : 8861);
    // A unit outside 0 to 3 selects row 2, and a negative count is shown as 0; a stored pair of -1
    // and 7 therefore opens as 0 with row 2.
    ListBox->setCurrentRow(unit >= 0 && unit <= 3 ? unit : 2);
    Edit->setText(QString::number(std::max<int32_t>(0, count)));
}

void TSchlusstaktDlg::OKBtnClick()
{
    const std::string typed = FromQString(Edit->text());
    const std::string clean = CleanNumberText(typed);
    // If cleaning changes the text, the cleaned form is shown and the dialog stays open, so the
    // user sees the number and has to press OK again before it counts.
    if (clean != typed) {
        Edit->setText(ToQString(clean));
        return;
    }
    // From 0 up to what one bar holds of the unit.
    int32_t count = 0, unit = 0;
    // Reads the fields the same way RunBarDialog does after closing, so the values checked are the
    // values stored.
    GetResult(count, unit);
    // The limit depends on the chosen unit and is itself allowed. Zero passes too, and
    // RunBarDialog takes it as having no such bar. The clamp keeps the index within the four
    // units.
    if (count < 0 || count > most_[size_t(std::clamp(unit, 0, 3))]) {
        Edit->selectAll();
        return;
    }
    accept();
}

void TSchlusstaktDlg::GetResult(int32_t &count, int32_t &unit) const
{
    // Reads the live widgets, so it has to be called while the dialog object still exists. With no
    // row selected the unit is 1.
    unit = ListBox->currentRow() >= 0 ? ListBox->currentRow() : 1;
    count = StrToInt32(NormalizeIntText(FromQString(Edit->text())));
}

// ---- Notes page ----

TScoreOption_Noten_Frame::TScoreOption_Noten_Frame(QWidget *parent, TScoreOptionsWork &work)
    : TScoreOptionPage(parent, work)
{
    setObjectName(QStringLiteral("ScoreOption_Noten_Frame"));
    auto *columns = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    TaktaufteilungBox = Box(this, "TaktaufteilungBox", left);
    auto *bars = new QHBoxLayout;
    takte_pro = Named<QLabel>(TaktaufteilungBox, "takte_pro");
    BarPerLinie = Named<QLineEdit>(TaktaufteilungBox, "BarPerLinie");
    bars->addWidget(takte_pro);
    bars->addWidget(BarPerLinie);
    // QLayout itself has no addLayout; the cast holds because Box() gives each group box a
    // QVBoxLayout.
    static_cast<QVBoxLayout *>(TaktaufteilungBox->layout())->addLayout(bars);
    freieCheck = In<QCheckBox>(TaktaufteilungBox, "freieCheck");
    auftaktCheck = In<QCheckBox>(TaktaufteilungBox, "auftaktCheck");
    DetailAufBttn = In<QPushButton>(TaktaufteilungBox, "DetailAufBttn");
    SchlusstaktCheck = In<QCheckBox>(TaktaufteilungBox, "SchlusstaktCheck");
    DetailAbBttn = In<QPushButton>(TaktaufteilungBox, "DetailAbBttn");
    SchlussfuellCheck = In<QCheckBox>(TaktaufteilungBox, "SchlussfuellCheck");

    DichteBox = Box(this, "DichteBox", left);
    // Radio buttons exclude each other among siblings of one parent. Creating them inside their
    // group box is what makes each box a separate choice, with no QButtonGroup needed.
    engCheck = In<QRadioButton>(DichteBox, "engCheck");
    standardCheck = In<QRadioButton>(DichteBox, "standardCheck");
    weiteCheck = In<QRadioButton>(DichteBox, "weiteCheck");
    benutzerCheck = In<QRadioButton>(DichteBox, "benutzerCheck");
    DetailDichteBttn = In<QPushButton>(DichteBox, "DetailDichteBttn");

    SkalierBox = Box(this, "SkalierBox", left);
    NoteScroll = In<QSlider>(SkalierBox, "NoteScroll");
    NoteScroll->setOrientation(Qt::Horizontal);
    // In percent; the section's size times 50 gives the same scale, so the range covers sizes 0.6
    // to 4.0. QSlider pulls values set outside it to the nearer end.
    NoteScroll->setRange(30, 200);
    NoteScrollValue = In<QLabel>(SkalierBox, "NoteScrollValue");
    // Follows valueChanged, so loads and the staff size list refresh the percentage as well as
    // dragging does.
    connect(NoteScroll, &QSlider::valueChanged, NoteScrollValue,
            [this](int value) { NoteScrollValue->setText(QStringLiteral("%1 %").arg(value)); });
    RastralComboBox = In<QComboBox>(SkalierBox, "RastralComboBox");

    NummernBox = Box(this, "NummernBox", right);
    keineNrCheck = In<QRadioButton>(NummernBox, "keineNrCheck");
    nur4teCheck = In<QRadioButton>(NummernBox, "nur4teCheck");
    nurLinieCheck = In<QRadioButton>(NummernBox, "nurLinieCheck");
    immerNrCheck = In<QRadioButton>(NummernBox, "immerNrCheck");
    RahmenCheck = In<QCheckBox>(NummernBox, "RahmenCheck");

    IdealeBox = Box(this, "IdealeBox", right);
    ideal4telCheck = In<QRadioButton>(IdealeBox, "ideal4telCheck");
    ideal8telCheck = In<QRadioButton>(IdealeBox, "ideal8telCheck");
    ideal16telCheck = In<QRadioButton>(IdealeBox, "ideal16telCheck");
    ideal32telCheck = In<QRadioButton>(IdealeBox, "ideal32telCheck");
    MinimaleBox = Box(this, "MinimaleBox", right);
    min16telCheck = In<QRadioButton>(MinimaleBox, "min16telCheck");
    min32telCheck = In<QRadioButton>(MinimaleBox, "min32telCheck");

    DarstellungsBox = Box(this, "DarstellungsBox", right);
    VereinfachtCheck = In<QCheckBox>(DarstellungsBox, "VereinfachtCheck");
    VerbalkungsCheck = In<QCheckBox>(DarstellungsBox, "VerbalkungsCheck");
    PausenInBalkenCheck = In<QCheckBox>(DarstellungsBox, "PausenInBalkenCheck");
    PausenInTriolenCheck = In<QCheckBox>(DarstellungsBox, "PausenInTriolenCheck");
    DoppelpunktCheck = In<QCheckBox>(DarstellungsBox, "DoppelpunktCheck");
    SingNotationCheck = In<QCheckBox>(DarstellungsBox, "SingNotationCheck");
    LinienDickeLabel = In<QLabel>(DarstellungsBox, "LinienDickeLabel");
    auto *widths = new QHBoxLayout;
    // The five line widths are labels, not edit fields: the page shows them but offers no way to
    // type them.
    LineEdit = Named<QLabel>(DarstellungsBox, "LineEdit");
    TaktEdit = Named<QLabel>(DarstellungsBox, "TaktEdit");
    HalsEdit = Named<QLabel>(DarstellungsBox, "HalsEdit");
    BalkenEdit = Named<QLabel>(DarstellungsBox, "BalkenEdit");
    ZugEdit = Named<QLabel>(DarstellungsBox, "ZugEdit");
    for (QLabel *width : {LineEdit, TaktEdit, HalsEdit, BalkenEdit, ZugEdit})
        widths->addWidget(width);
    static_cast<QVBoxLayout *>(DarstellungsBox->layout())->addLayout(widths);
    NotationExtendetBttn = In<QPushButton>(DarstellungsBox, "NotationExtendetBttn");
    // Push buttons inside a dialog are auto-default unless told otherwise, and pressing Enter
    // could then open one of these detail windows.
    for (QPushButton *button : {DetailAufBttn, DetailAbBttn, DetailDichteBttn, NotationExtendetBttn})
        button->setAutoDefault(false);

    // textEdited fires for typing only, so the setText calls in the loads do not pass through the
    // clamping.
    connect(BarPerLinie, &QLineEdit::textEdited, this, &TScoreOption_Noten_Frame::BarPerLinieChange);
    // activated fires for a user's choice only; clearing the list or setting its index in InitPage
    // leaves the slider alone.
    connect(RastralComboBox, &QComboBox::activated, this, &TScoreOption_Noten_Frame::RastralComboBoxChange);
    connect(DetailAufBttn, &QPushButton::clicked, this, &TScoreOption_Noten_Frame::DetailAufBttnClick);
    connect(DetailAbBttn, &QPushButton::clicked, this, &TScoreOption_Noten_Frame::DetailAbBttnClick);
    connect(NotationExtendetBttn, &QPushButton::clicked, this, &TScoreOption_Noten_Frame::NoationExtendeBttnChange);
    connect(DetailDichteBttn, &QPushButton::clicked, this, &TScoreOption_Noten_Frame::DetailDichteBttnClick);
    // clicked, unlike toggled, is not sent by setChecked. The loads and RunBarDialog set these
    // boxes themselves, and with toggled each such change would open the dialog.
    connect(auftaktCheck, &QCheckBox::clicked, this, &TScoreOption_Noten_Frame::DetailAufBttnClick);
    connect(SchlusstaktCheck, &QCheckBox::clicked, this, &TScoreOption_Noten_Frame::DetailAbBttnClick);
}

void TScoreOption_Noten_Frame::InitPage()
{
    TaktaufteilungBox->setTitle(OptionText(13009));
    takte_pro->setText(OptionText(13014));
    freieCheck->setText(OptionText(13013));
    DetailAufBttn->setText(QStringLiteral(" ") + OptionText(13027, "..."));
    DetailAbBttn->setText(QStringLiteral(" ") + OptionText(13027, "..."));
    SchlussfuellCheck->setText(OptionText(13012));
    DichteBox->setTitle(OptionText(13015));
    engCheck->setText(OptionText(13016));
    standardCheck->setText(OptionText(13017));
    weiteCheck->setText(OptionText(13007));
    benutzerCheck->setText(OptionText(13018));
    DetailDichteBttn->setText(QStringLiteral(" ") + OptionText(13027, "..."));
    SkalierBox->setTitle(OptionText(13025));
    NoteScroll->setAccessibleName(OptionText(13025));
    // Emptying the list first lets InitPage run again without doubling the entries.
    RastralComboBox->clear();
    for (int id = 13060; id <= 13068; ++id)
        RastralComboBox->addItem(OptionText(id));
    // With index -1 the list shows this placeholder. It never reflects the current size, since it
    // only serves to send a preset to the slider.
    RastralComboBox->setPlaceholderText(OptionText(13063));
    RastralComboBox->setCurrentIndex(-1);
    NummernBox->setTitle(OptionText(13019));
    keineNrCheck->setText(OptionText(13020));
    nur4teCheck->setText(OptionText(13021));
    nurLinieCheck->setText(OptionText(13022));
    immerNrCheck->setText(OptionText(13023));
    RahmenCheck->setText(OptionText(13024));
    IdealeBox->setTitle(OptionText(13001));
    ideal4telCheck->setText(OptionText(13002));
    ideal8telCheck->setText(OptionText(13003));
    ideal16telCheck->setText(OptionText(13005));
    ideal32telCheck->setText(OptionText(13008));
    MinimaleBox->setTitle(OptionText(13006));
    min16telCheck->setText(OptionText(13005));
    min32telCheck->setText(OptionText(13008));
    DarstellungsBox->setTitle(OptionText(13028));
    VereinfachtCheck->setText(OptionText(13029));
    VerbalkungsCheck->setText(OptionText(13030));
    PausenInBalkenCheck->setText(OptionText(13031));
    PausenInTriolenCheck->setText(OptionText(13032));
    DoppelpunktCheck->setText(OptionText(13033));
    SingNotationCheck->setText(OptionText(13034));
    LinienDickeLabel->setText(OptionText(13035, ":"));
    const std::array<QLabel *, 5> widths = {LineEdit, TaktEdit, HalsEdit, BalkenEdit, ZugEdit};
    // Ids 13036 to 13040 are assigned by position, so the array's order decides which label gets
    // which hint.
    for (size_t i = 0; i < widths.size(); ++i)
        widths[i]->setToolTip(OptionText(13036 + int(i)));
    NotationExtendetBttn->setText(QStringLiteral(" ") + OptionText(13027, "..."));
    // The captions carry the bar length only in section mode, so both loads call these two again
    // once the mode is known.
    UpdateUpbeatCaption();
    UpdateFinalBarCaption();
}

void TScoreOption_Noten_Frame::LoadFromSection()
{
    // Has to be set before the caption updates at the end, which read it to decide whether to look
    // at the section.
    sectionMode_ = true;
    const TPrintSectionData &s = *Work.Section;
    VereinfachtCheck->setChecked(s.NEasy);
    VerbalkungsCheck->setChecked(s.NGroup);
    PausenInBalkenCheck->setChecked(s.NBInBeam);
    PausenInTriolenCheck->setChecked(s.NSplit3);
    DoppelpunktCheck->setChecked(s.NDouble);
    SingNotationCheck->setChecked(s.SwingOn);
    LineEdit->setText(Width(s.LineW));
    HalsEdit->setText(Width(s.NeckLW));
    TaktEdit->setText(Width(s.BarLW));
    BalkenEdit->setText(Width(s.BeamH));
    ZugEdit->setText(Width(s.PressH));
    // A code without a button of its own: none checked for the numbers.
    for (QRadioButton *button : {keineNrCheck, nur4teCheck, nurLinieCheck, immerNrCheck}) {
        // An exclusive group does not let its checked button be unchecked. Lifting exclusiveness
        // for a moment clears the choice left by an earlier load, so that a code such as 7 really
        // shows no button.
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
    // The codes do not follow the order of the buttons on the page: 1 is immerNrCheck, the last
    // button, and 3 is nur4teCheck, the second.
    switch (s.NumTyp) {
    case 0: keineNrCheck->setChecked(true); break;
    case 1: immerNrCheck->setChecked(true); break;
    case 2: nurLinieCheck->setChecked(true); break;
    case 3: nur4teCheck->setChecked(true); break;
    default: break;
    }
    RahmenCheck->setChecked(s.NumFrame);
    const std::array<QRadioButton *, 4> ideal = {ideal4telCheck, ideal8telCheck, ideal16telCheck, ideal32telCheck};
    // Counts from 0 here, while the store counts from 1. A code above 3 shows as the sixteenth.
    ideal[s.NoteBest <= 3 ? s.NoteBest : 2]->setChecked(true);
    (s.NoteMin == 3 ? min32telCheck : min16telCheck)->setChecked(true);
    const std::array<QRadioButton *, 4> density = {engCheck, standardCheck, weiteCheck, benutzerCheck};
    // A code above 3 shows as wide; SaveToSection recognises that case and keeps the code.
    density[s.NotSpace <= 3 ? s.NotSpace : 2]->setChecked(true);
    SchlussfuellCheck->setChecked(s.Schlussl);
    freieCheck->setChecked(s.FreeLDiv);
    BarPerLinie->setText(QString::number(s.BarsPLine));
    // Size 2.0 shows as 100 %. Rounding loses detail: 1.234 gives 61.7 and shows as 62, which is
    // why SaveToSection compares before it writes the size back.
    NoteScroll->setValue(int(std::lround(s.NotSize * 50)));
    auftaktCheck->setChecked(s.Auft);
    SchlusstaktCheck->setChecked(s.Schluss);
    UpdateUpbeatCaption();
    UpdateFinalBarCaption();
}

void TScoreOption_Noten_Frame::LoadFromConfig(TConfigFile &store)
{
    // The program's defaults: no upbeat or final bar of their own here.
    sectionMode_ = false;
    // The store has no bar lengths to edit, so the detail buttons disappear and the two check
    // boxes are locked. Nothing in this class brings them back, so a page loaded this way stays in
    // settings mode.
    DetailAufBttn->hide();
    DetailAbBttn->hide();
    auftaktCheck->setEnabled(false);
    SchlusstaktCheck->setEnabled(false);
    VereinfachtCheck->setChecked(StoreBoolean(store, 4050, true));
    VerbalkungsCheck->setChecked(StoreBoolean(store, 4060, true));
    PausenInBalkenCheck->setChecked(StoreBoolean(store, 4071, true));
    PausenInTriolenCheck->setChecked(StoreBoolean(store, 4080, false));
    DoppelpunktCheck->setChecked(StoreBoolean(store, 4081, false));
    SingNotationCheck->setChecked(StoreBoolean(store, 4082, true));
    // The second argument is the value used when the store has no entry. The five widths are
    // displayed here and not written by SaveToConfig.
    LineEdit->setText(Width(store.GetReal(4008, 1.5)));
    HalsEdit->setText(Width(store.GetReal(4010, 3)));
    TaktEdit->setText(Width(store.GetReal(4009, 2)));
    BalkenEdit->setText(Width(store.GetReal(4011, 10)));
    ZugEdit->setText(Width(store.GetReal(4012, 7)));
    // Stored codes: 0 none, 1 every bar, 2 line starts, 3 every fourth.
    const std::array<QRadioButton *, 4> numbers = {keineNrCheck, immerNrCheck, nurLinieCheck, nur4teCheck};
    for (QRadioButton *button : numbers) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
    // Without an entry the code is 1, every bar. A code outside 0 to 3 checks nothing, and
    // SaveToConfig then leaves the entry untouched.
    if (const int32_t code = StoreInteger(store, 1643, 1); code >= 0 && code <= 3)
        numbers[size_t(code)]->setChecked(true);
    RahmenCheck->setChecked(StoreBoolean(store, 1644, false));
    // Ideal length 1 quarter .. 4 thirty-second; minimum 1 sixteenth, 2 thirty-second.
    const std::array<QRadioButton *, 4> ideal = {ideal4telCheck, ideal8telCheck, ideal16telCheck, ideal32telCheck};
    const int32_t best = StoreInteger(store, 4000, 2);
    // The stored number is one higher than the index: 2 gives index 1, the eighth. Anything
    // outside 1 to 4 falls back to index 2, the sixteenth.
    ideal[size_t(best >= 1 && best <= 4 ? best - 1 : 2)]->setChecked(true);
    (StoreInteger(store, 4001, 1) == 2 ? min32telCheck : min16telCheck)->setChecked(true);
    const std::array<QRadioButton *, 4> density = {engCheck, standardCheck, weiteCheck, benutzerCheck};
    const int32_t space = StoreInteger(store, 2500, 1);
    // The same codes as in the section, 0 narrow to 3 user-defined; an unknown code shows as wide.
    density[size_t(space >= 0 && space <= 3 ? space : 2)]->setChecked(true);
    SchlussfuellCheck->setChecked(StoreBoolean(store, 4002, true));
    freieCheck->setChecked(StoreBoolean(store, 4003, true));
    BarPerLinie->setText(QString::number(StoreInteger(store, 4004, 4)));
    // Stored as the slider's percentage itself, with no conversion by 50 as in the section.
    NoteScroll->setValue(StoreInteger(store, 4005, 100));
    UpdateUpbeatCaption();
    UpdateFinalBarCaption();
}

void TScoreOption_Noten_Frame::SaveToConfig(TConfigFile &store)
{
    // Writes under the same ids LoadFromConfig reads. The upbeat and final bar boxes and the line
    // widths are left out, as this mode does not edit them.
    store.SetBoolean(4050, VereinfachtCheck->isChecked());
    store.SetBoolean(4060, VerbalkungsCheck->isChecked());
    store.SetBoolean(4071, PausenInBalkenCheck->isChecked());
    store.SetBoolean(4080, PausenInTriolenCheck->isChecked());
    store.SetBoolean(4081, DoppelpunktCheck->isChecked());
    store.SetBoolean(4082, SingNotationCheck->isChecked());
    // A stored code without a button stays while none is checked.
    if (keineNrCheck->isChecked())
        store.SetInteger(1643, 0);
    else if (nur4teCheck->isChecked())
        store.SetInteger(1643, 3);
    else if (nurLinieCheck->isChecked())
        store.SetInteger(1643, 2);
    else if (immerNrCheck->isChecked())
        store.SetInteger(1643, 1);
    store.SetBoolean(1644, RahmenCheck->isChecked());
    // Counts from 1, in line with LoadFromConfig: the eighth is stored as 2. The sixteenth, 3, is
    // what remains when no other button is checked.
    store.SetInteger(4000, ideal4telCheck->isChecked() ? 1 : ideal8telCheck->isChecked() ? 2
                           : ideal32telCheck->isChecked() ? 4 : 3);
    store.SetInteger(4001, min32telCheck->isChecked() ? 2 : 1);
    store.SetInteger(2500, engCheck->isChecked() ? 0 : standardCheck->isChecked() ? 1 : benutzerCheck->isChecked() ? 3 : 2);
    store.SetBoolean(4002, SchlussfuellCheck->isChecked());
    store.SetBoolean(4003, freieCheck->isChecked());
    // The typed text may be empty or out of range at this moment, so it is limited to 1 to 40 once
    // more on the way out.
    store.SetInteger(4004, ClampNumberText(FromQString(BarPerLinie->text()), 1, 40));
    store.SetInteger(4005, NoteScroll->value());
}

void TScoreOption_Noten_Frame::SaveToSection()
{
    // Writes straight into the working section. Counts and units of the upbeat and final bar are
    // missing here because RunBarDialog has already stored them.
    TPrintSectionData &s = *Work.Section;
    s.NEasy = VereinfachtCheck->isChecked();
    s.NGroup = VerbalkungsCheck->isChecked();
    s.NBInBeam = PausenInBalkenCheck->isChecked();
    s.NSplit3 = PausenInTriolenCheck->isChecked();
    s.NDouble = DoppelpunktCheck->isChecked();
    s.SwingOn = SingNotationCheck->isChecked();
    // A section code no button stands for stays while no button is checked.
    if (keineNrCheck->isChecked())
        s.NumTyp = 0;
    else if (immerNrCheck->isChecked())
        s.NumTyp = 1;
    else if (nurLinieCheck->isChecked())
        s.NumTyp = 2;
    else if (nur4teCheck->isChecked())
        s.NumTyp = 3;
    s.NumFrame = RahmenCheck->isChecked();
    // Counts from 0, one less than the store's number for the same button: the eighth is 1 here
    // and 2 there.
    s.NoteBest = ideal4telCheck->isChecked() ? 0 : ideal8telCheck->isChecked() ? 1 : ideal32telCheck->isChecked() ? 3 : 2;
    s.NoteMin = min16telCheck->isChecked() ? 2 : 3;
    // Yields 2, wide, when none of the other three is checked. The test that follows needs this
    // value to tell an untouched unknown code from a real choice.
    const uint8_t density = standardCheck->isChecked() ? 1 : engCheck->isChecked() ? 0 : benutzerCheck->isChecked() ? 3 : 2;
    // A code beyond the buttons (shown as wide) stays unless another is chosen.
    if (!(density == 2 && s.NotSpace > 3))
        s.NotSpace = density;
    s.Schlussl = SchlussfuellCheck->isChecked();
    s.FreeLDiv = freieCheck->isChecked();
    // Only a changed text is written. A section with 60 bars per line shows "60" and keeps it if
    // the field is left alone, although typed numbers are limited to 40.
    if (BarPerLinie->text() != QString::number(s.BarsPLine))
        s.BarsPLine = ClampNumberText(FromQString(BarPerLinie->text()), 1, 40);
    // The slider's steps stand for the size as it was when they match it.
    if (NoteScroll->value() != int(std::lround(s.NotSize * 50)))
        s.NotSize = NoteScroll->value() / 50.0;
    s.Auft = auftaktCheck->isChecked();
    s.Schluss = SchlusstaktCheck->isChecked();
}

void TScoreOption_Noten_Frame::RestrictForTapePanel()
{
    // The boxes for ideal and minimum length and for display remain in use. Both saves go on
    // reading the hidden controls, so these must still be loaded with proper values.
    HideAllControls(*TaktaufteilungBox);
    HideAllControls(*DichteBox);
    HideAllControls(*SkalierBox);
    HideAllControls(*NummernBox);
}

void TScoreOption_Noten_Frame::UpdateUpbeatCaption()
{
    QString caption = OptionText(13010);
    // The mode is tested first, so the section is not touched in settings mode. A count of 3 with
    // unit 2 adds " (3x...)" with the eighth's text, 13003; a count of 0 adds nothing. The clamp
    // keeps an odd unit code inside UnitTexts.
    if (sectionMode_ && Work.Section->Auftn >= 1)
        caption += QStringLiteral(" (%1x%2)").arg(Work.Section->Auftn).arg(
            OptionText(UnitTexts[size_t(std::clamp<int32_t>(Work.Section->Aufte, 0, 3))]));
    auftaktCheck->setText(caption);
}

void TScoreOption_Noten_Frame::UpdateFinalBarCaption()
{
    QString caption = OptionText(13011);
    // Built like the upbeat caption, from the final bar's own count and unit.
    if (sectionMode_ && Work.Section->Schlussn >= 1)
        caption += QStringLiteral(" (%1x%2)").arg(Work.Section->Schlussn).arg(
            OptionText(UnitTexts[size_t(std::clamp<int32_t>(Work.Section->Schlusse, 0, 3))]));
    SchlusstaktCheck->setText(caption);
}

void TScoreOption_Noten_Frame::BarPerLinieChange()
{
    ClampEditNumber(*BarPerLinie, 1, 40);
}

void TScoreOption_Noten_Frame::RastralComboBoxChange(int item)
{
    // Setting the slider also refreshes the percentage label through its valueChanged connection.
    // The size reaches the section or the store only with the next save.
    if (item >= 0 && item < int(StaffSizes.size()))
        NoteScroll->setValue(StaffSizes[size_t(item)]);
}

void TScoreOption_Noten_Frame::DetailAufBttnClick()
{
    RunBarDialog(true);
}

void TScoreOption_Noten_Frame::DetailAbBttnClick()
{
    RunBarDialog(false);
}

void TScoreOption_Noten_Frame::DetailDichteBttnClick()
{
    // In the program options the spacing is a page of its own.
    if (!sectionMode_) {
        // The host may not have set this callback; the button then does nothing in settings mode.
        if (SelectOptionsPage)
            SelectOptionsPage(SpacingOptionsPage);
        return;
    }
    // The program's spacing table, not the arrangement's: edited in the
    // working copy of the settings, which the score options' OK commits.
    TConfigFile &store = Work.WorkingSettings();
    TD_ExtendetOptions dialog(this);
    dialog.ShowFrame(TD_ExtendetOptions::ptSpacing);
    TScoreOption_Abstand_Frame &frame = *dialog.SpacingFrame;
    frame.LoadFromConfig(store, false);
    const std::array<QRadioButton *, 4> styles = {engCheck, standardCheck, weiteCheck, benutzerCheck};
    // Stays -1 if no density button is checked.
    int32_t style = -1;
    for (size_t i = 0; i < styles.size(); ++i)
        if (styles[i]->isChecked())
            style = int32_t(i);
    frame.CheckStyle(style);
    // Leaving here on cancel keeps both the working settings and the page's density buttons as
    // they were.
    if (dialog.exec() != QDialog::Accepted)
        return;
    frame.SaveTable(store);
    // The table goes to the settings, but the chosen style only checks a button on this page; the
    // section receives it in SaveToSection.
    if (const int32_t chosen = frame.CheckedStyle(); chosen >= 0)
        styles[size_t(chosen)]->setChecked(true);
}

void TScoreOption_Noten_Frame::RunBarDialog(bool upbeat)
{
    // In settings mode there is no bar length to edit, and the section must not be touched.
    if (!sectionMode_)
        return;
    TPrintSectionData &s = *Work.Section;
    // References into the section, so GetResult below stores its values there directly, without
    // waiting for SaveToSection.
    int32_t &count = upbeat ? s.Auftn : s.Schlussn;
    int32_t &unit = upbeat ? s.Aufte : s.Schlusse;
    TSchlusstaktDlg dialog(this);
    // Only the upbeat replaces the window title; the final bar keeps the one set by the dialog's
    // constructor.
    if (upbeat)
        dialog.setWindowTitle(OptionText(13010));
    // Must come before the dialog runs, because OKBtnClick checks the count against these limits.
    dialog.SetBarLimits(UnitsPerBar(Work.FirstBarStyle));
    dialog.Setup(count, unit, upbeat);
    if ((RunDetail ? RunDetail(dialog) : dialog.exec()) == QDialog::Accepted) {
        dialog.GetResult(count, unit);
        upbeat ? UpdateUpbeatCaption() : UpdateFinalBarCaption();
    }
    QCheckBox *check = upbeat ? auftaktCheck : SchlusstaktCheck;
    // Runs after cancel as well. A click has already flipped the box before the dialog opens, so
    // it is set again from the count: with 3 stored, unticking and cancelling ticks it again, and
    // ticking with 0 stored and cancelling unticks it. To remove the bar, the user confirms a
    // count of 0.
    check->setChecked(count > 0);
    (upbeat ? s.Auft : s.Schluss) = count > 0;
}

void TScoreOption_Noten_Frame::NoationExtendeBttnChange()
{
    // In settings mode extended notation is a page of its own, reached through the host's callback
    // if one is set.
    if (!sectionMode_) {
        if (SelectOptionsPage)
            SelectOptionsPage(ExtNotationOptionsPage);
        return;
    }
    // The page's display checks go with the section into the window and come back from it.
    SaveToSection();
    // Reloading shows what the window changed, line widths included. If it reports no change the
    // controls stay as they are, and the section already holds their state from the save above.
    if (EditExtendedNotation(this, *Work.Section))
        LoadFromSection();
}
