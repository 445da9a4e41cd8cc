/*
 * Lets the user set what one bar shows, and writes the choices back as differences from its
 * defaults. The record passed in holds the defaults and the attribute holds the bar's own
 * settings, where 0 follows the default, 1 forces off and 2 forces on. Setup must run first: it
 * loads the defaults into the controls and lays the stored settings over them. While the dialog is
 * open, changes to the boxes refresh the enabled fields and the preview. OK checks and caps the
 * numbers before closing, and GetResult then compares the controls with the record and attribute,
 * updates both and reports what changed.
 */
#include "dialogs/scoredialogs/baroptionsdlg.h"

#include "controls/buttons/checkbox.h"
#include "controls/edits/combobox.h"
#include "controls/controlstyle.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/textbttn.h"
#include "controls/displays/tunegroup.h"
#include "controls/widgethelpers.h"
#include "foundation/codepage.h"
#include "foundation/textfuncs.h"
#include "foundation/translate.h"
#include "render/keytables.h"
#include "song/events/attributekinds.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace {

constexpr uint32_t BarOptionsBorder = 9739680;   // $949DA0
constexpr int32_t LargestBarValue = 999;

// The geometry is relative to the parent, which also owns the group and deletes it, as with the
// other widgets made here.
TC2_WOXGroupBox *BarOptionsGroup(QWidget *parent, int x, int y, int w, int h)
{
    auto *group = new TC2_WOXGroupBox(parent);
    group->SetBorderColor(BarOptionsBorder);
    group->setGeometry(x, y, w, h);
    return group;
}

TC2_CheckBox *BarOptionsCheck(QWidget *parent, const char *name, int x, int y, int w)
{
    auto *box = new TC2_CheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(x, y, w, 17);
    return box;
}

// A whole number, a sign allowed: "1,5", "1.5" and letters are none.
bool IsWholeNumberText(const QString &text)
{
    // At least one digit is required, so an empty text and a lone "-" fail, while "-5" and " 12 "
    // pass. The expression is static so that it is built only once.
    static const QRegularExpression whole(QStringLiteral("^\\s*-?\\d+\\s*$"));
    return whole.match(text).hasMatch();
}

// The text as a plain whole number, at most the largest bar value.
QString CappedNumberText(const QString &text)
{
    const std::string normal = NormalizeIntText(FromQString(text));
    const int32_t value = TextToInt(normal);
    // Only the upper end is limited: "1200" becomes "999", but a negative number is not raised.
    return value > LargestBarValue ? QString::number(LargestBarValue) : ToQString(normal);
}

// The tri-state value of a box: 0 when it shows the default.
uint8_t StateOfBox(bool checked, bool byDefault)
{
    // A box that agrees with its default gives 0, so the bar keeps following the default if that
    // changes later. With the default on, a ticked box gives 0 and an unticked one 1; with the
    // default off, a ticked box gives 2.
    if (checked)
        return byDefault ? 0 : 2;
    return byDefault ? 1 : 0;
}

void ApplyStoredState(TC2_CheckBox *box, uint8_t state)
{
    // State 0 leaves the box alone, so the default must already be in it when this is called.
    if (state == 2)
        box->SetChecked(true);
    else if (state == 1)
        box->SetChecked(false);
}

}   // namespace

TBarOptionsDlg::TBarOptionsDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("BarOptionsDlg"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(470, 346);
    GroupBox = BarOptionsGroup(this, 8, 6, 262, 262);
    ShowKey = BarOptionsCheck(GroupBox, "ShowKey", 12, 20, 240);
    ShowBarStyle = BarOptionsCheck(GroupBox, "ShowBarStyle", 12, 40, 240);
    ShowBarStyleChange = BarOptionsCheck(GroupBox, "ShowBarStyleChange", 28, 60, 224);
    ShowTune = BarOptionsCheck(GroupBox, "ShowTune", 12, 80, 240);
    ShowBarNr = BarOptionsCheck(GroupBox, "ShowBarNr", 12, 100, 240);
    NewStartBarNr = BarOptionsCheck(GroupBox, "NewStartBarNr", 12, 124, 240);
    StartValue = new QLabel(GroupBox);
    StartValue->setGeometry(28, 146, 120, 19);
    StartValueEdit = new QLineEdit(QStringLiteral("1"), GroupBox);
    StartValueEdit->setObjectName(QStringLiteral("StartValueEdit"));
    StartValueEdit->setGeometry(152, 144, 60, 21);
    SpaceAfterBar = BarOptionsCheck(GroupBox, "SpaceAfterBar", 12, 172, 240);
    AbstandLabel = new QLabel(GroupBox);
    AbstandLabel->setGeometry(28, 194, 120, 19);
    DeltaEdit = new QLineEdit(QStringLiteral("0"), GroupBox);
    DeltaEdit->setObjectName(QStringLiteral("DeltaEdit"));
    DeltaEdit->setGeometry(152, 192, 60, 21);
    StartValue->setBuddy(StartValueEdit);
    AbstandLabel->setBuddy(DeltaEdit);
    ShowAllaBreve = BarOptionsCheck(GroupBox, "ShowAllaBreve", 12, 220, 110);
    AllaBreveCombo = new TC2_ComboBox(GroupBox);
    AllaBreveCombo->setObjectName(QStringLiteral("AllaBreveCombo"));
    AllaBreveCombo->setGeometry(124, 218, 128, 21);
    ShowOpenBarEnd = BarOptionsCheck(GroupBox, "ShowOpenBarEnd", 12, 242, 240);
    // These controls depend on the bar's meter and position, so they stay disabled until Setup has
    // seen a record.
    ShowBarStyleChange->setEnabled(false);
    ShowAllaBreve->setEnabled(false);
    AllaBreveCombo->setEnabled(false);
    ShowOpenBarEnd->setEnabled(false);
    // Typing takes a sign and digits only; OK checks a pasted or set text again.
    const auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,6}")), this);
    // One validator serves both fields and belongs to the dialog, since a line edit does not take
    // ownership. It accepts an empty text and a lone "-" because the digits may be missing;
    // OKBtnClick refuses those.
    StartValueEdit->setValidator(digits);
    DeltaEdit->setValidator(digits);

    TuneGroupPanel = BarOptionsGroup(this, 278, 6, 184, 132);
    TuneGroup = new TTuneGroup(TuneGroupPanel);
    TuneGroup->setObjectName(QStringLiteral("TuneGroup"));
    TuneGroup->setGeometry(8, 14, 168, 94);
    GroupingLabel = new QLabel(TuneGroupPanel);
    GroupingLabel->setGeometry(8, 110, 168, 18);

    TaktaufteilungBox = BarOptionsGroup(this, 278, 142, 184, 126);
    TaktaufteilungsList = new QListWidget(TaktaufteilungBox);
    TaktaufteilungsList->setObjectName(QStringLiteral("TaktaufteilungsList"));
    TaktaufteilungsList->setGeometry(8, 18, 168, 100);
    TaktaufteilungsList->setEnabled(false);

    PartGroupBox = BarOptionsGroup(this, 8, 272, 262, 64);
    GlobalPartCheckBox = BarOptionsCheck(PartGroupBox, "GlobalPartCheckBox", 12, 18, 240);
    PartNameEdit = new QLineEdit(PartGroupBox);
    PartNameEdit->setObjectName(QStringLiteral("PartNameEdit"));
    PartNameEdit->setGeometry(12, 38, 238, 21);
    PartNameEdit->setEnabled(false);

    OKBtn = new TC2_TextBttn(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(278, 280, 88, 25);
    OKBtn->SetDefault(true);
    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(374, 280, 88, 25);
    CancelBtn->SetModalResult(2);
    CancelBtn->SetCancel(true);
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setGeometry(374, 311, 88, 25);
    // OK gets no modal result here, unlike CancelBtn, because OKBtnClick must be able to keep the
    // dialog open when a number is bad.
    connect(OKBtn, &QPushButton::clicked, this, &TBarOptionsDlg::OKBtnClick);

    for (TC2_CheckBox *box : {ShowKey, ShowBarStyle, ShowTune, ShowBarNr, ShowBarStyleChange})
        connect(box, &TC2_CheckBox::OnChange, this, &TBarOptionsDlg::UpdatePreview);
    // These two boxes each switch a number field on or off, so the fields are updated along with
    // the preview.
    for (TC2_CheckBox *box : {NewStartBarNr, SpaceAfterBar})
        connect(box, &TC2_CheckBox::OnChange, this, [this] {
            EnableEdits();
            UpdatePreview();
        });
    connect(GlobalPartCheckBox, &TC2_CheckBox::OnChange, this, [this] { EnableEdits(); });
    connect(ShowAllaBreve, &TC2_CheckBox::OnChange, this, [this] {
        // The sign can be chosen only while alla breve is both possible for the meter and ticked.
        AllaBreveCombo->setEnabled(ShowAllaBreve->Checked() && ShowAllaBreve->isEnabled());
        UpdatePreview();
    });
    connect(AllaBreveCombo, &TC2_ComboBox::OnChange, this, [this] {
        // Choosing a sign implies alla breve, so the box is ticked for the user. Code that only
        // loads the combo must block its signals, as Setup does, or the box would be ticked as
        // well.
        ShowAllaBreve->SetChecked(true);
        UpdatePreview();
    });
    connect(TaktaufteilungsList, &QListWidget::currentRowChanged, this, [this] { ShowGrouping(); });
    // Translate touches nearly all the controls, so it has to follow their creation; scaling comes
    // after it, once all positions are set.
    Translate();
    ScaleForm(this, FontScale(font()));
}

void TBarOptionsDlg::Translate()
{
    setWindowTitle(ToQString(TranslateE(7450)));
    GroupBox->SetCaption(TranslateE(7451));
    ShowKey->SetCaption(TranslateE(7452));
    ShowBarStyle->SetCaption(TranslateE(7453));
    ShowBarStyleChange->SetCaption(TranslateE(7454));
    ShowTune->SetCaption(TranslateE(7455));
    ShowBarNr->SetCaption(TranslateE(7456));
    NewStartBarNr->SetCaption(TranslateE(7457));
    StartValue->setText(ToQString(TranslateE(7458)));
    SpaceAfterBar->SetCaption(TranslateE(7459));
    AbstandLabel->setText(ToQString(TranslateE(7460)));
    ShowAllaBreve->SetCaption(TranslateE(7465));
    AllaBreveCombo->SetItems({TranslateE(7461), TranslateE(7462)});
    PartGroupBox->SetCaption(TranslateE(7463));
    GlobalPartCheckBox->SetCaption(TranslateE(7464));
    TaktaufteilungBox->SetCaption(TranslateE(7466));
    NameForReaders(*TaktaufteilungsList, 7466);
    ShowOpenBarEnd->SetCaption(TranslateE(7467));
    OKBtn->SetCaption(TranslateE(7100));
    CancelBtn->SetCaption(TranslateE(7101));
    HelpBtn->SetCaption(TranslateE(7106));
}

// Loads the dialog in two passes: first the record's defaults go into all the controls, then the
// bar's stored settings replace them where they are not 0. Swapping the passes would let the
// defaults overwrite the bar's own choices.
void TBarOptionsDlg::Setup(int staffType, int meterKind, int key, const std::string &groupingText,
                           const RBarInfoRec &rec, const TBarInfoAttribut &attribut)
{
    rec_ = rec;
    staffType_ = staffType;
    meterKind_ = meterKind;
    key_ = key;
    groupingText_ = groupingText;
    std::vector<std::string> lines;
    FillBarGroupingList(lines, meterKind);
    TaktaufteilungsList->clear();
    for (const std::string &line : lines)
        TaktaufteilungsList->addItem(ToQString(line));
    // A meter without groupings leaves the list disabled, and GetResult then keeps the record's
    // grouping.
    TaktaufteilungsList->setEnabled(!lines.empty());
    TuneGroup->SetAllValues(key, false, staffType, 5, meterKind, true, true);
    TuneGroup->SetTaktAufteilung(groupingText);

    GlobalPartCheckBox->SetChecked(rec.MarkerLabel != 0);
    PartNameEdit->setText(ToQString(rec.MarkerText));
    grouping_ = rec.Subdivision;
    // A grouping number outside the list selects no row, so GetResult leaves that number as it is.
    if (TaktaufteilungsList->isEnabled() && grouping_ >= 0 && grouping_ < TaktaufteilungsList->count()) {
        // Without the blocker, selecting the row would call ShowGrouping, which would replace the
        // grouping text just given to the preview with the text of the row.
        const QSignalBlocker block(TaktaufteilungsList);
        TaktaufteilungsList->setCurrentRow(grouping_);
    }

    ShowKey->SetChecked(rec.ShowClef != 0);
    ShowBarStyle->SetChecked(rec.ShowTimeSig != 0);
    ShowBarStyleChange->SetChecked(rec.ShowChangeAtEnd != 0);
    ShowTune->SetChecked(rec.ShowKeySig != 0);
    ShowBarNr->SetChecked(rec.ShowBarNr != 0);
    // The record has no default for a new start number or extra space, so both boxes start off and
    // only stored settings tick them. The start field still offers the bar's present number.
    NewStartBarNr->SetChecked(false);
    StartValueEdit->setText(QString::number(rec.ScoreBarNr));
    SpaceAfterBar->SetChecked(false);
    DeltaEdit->setText(QStringLiteral("0"));
    {
        // Blocked because the combo's change handler ticks ShowAllaBreve.
        const QSignalBlocker block(AllaBreveCombo);
        AllaBreveCombo->SetItemIndex(0);
    }
    // Alla breve stands for 4/4 and 2/2: the first bar of a line changes the
    // arrangement's, any other bar its own settings, which start from it.
    const bool allaBreve =
        (rec.Numerator == 4 && rec.Denominator == 4) || (rec.Numerator == 2 && rec.Denominator == 2);
    // Enabled before it is ticked, because the box's change handler looks at both states.
    ShowAllaBreve->setEnabled(allaBreve);
    ShowAllaBreve->SetChecked(allaBreve && rec.AllaBreve != 0);
    if (allaBreve) {
        const QSignalBlocker block(AllaBreveCombo);
        AllaBreveCombo->SetItemIndex(rec.AllaBreveSign == 1 ? 1 : 0);
        // A bar's own setting replaces the arrangement's. With the arrangement's alla breve on and
        // a stored value of 1, the box ends up unticked; with 2 it is ticked and shows the bar's
        // own sign.
        if (rec.PosInLine != 0 && attribut.AllaBreve != 0) {
            ShowAllaBreve->SetChecked(attribut.AllaBreve == 2);
            if (attribut.AllaBreve == 2)
                AllaBreveCombo->SetItemIndex(attribut.AllaBreveSign == 1 ? 1 : 0);
        }
    }
    AllaBreveCombo->setEnabled(allaBreve && ShowAllaBreve->Checked());
    ShowOpenBarEnd->setEnabled(rec.PosInLine == 1);
    ShowOpenBarEnd->SetChecked(rec.LineEndOpen != 0);
    // The box is also offered when nothing follows but the record already shows a change at the
    // end, so that this can be switched off.
    ShowBarStyleChange->setEnabled(rec.PosInLine == 1 && (rec.ChangeFollows != 0 || rec.ShowChangeAtEnd != 0));

    // The stored settings win over the defaults.
    ApplyStoredState(ShowKey, attribut.KeyChange);
    ApplyStoredState(ShowTune, attribut.TuneChange);
    ApplyStoredState(ShowBarStyle, attribut.BarChange);
    ApplyStoredState(ShowBarStyleChange, attribut.BarChangeEnd);
    ApplyStoredState(ShowBarNr, attribut.ShowBarNr);
    ApplyStoredState(NewStartBarNr, attribut.TakeNewStartBarNr);
    ApplyStoredState(ShowOpenBarEnd, attribut.BarEndOpen);
    // A stored 0 means that no start number was set, so the field keeps the record's bar number.
    if (attribut.NewStartBarNr != 0)
        StartValueEdit->setText(QString::number(attribut.NewStartBarNr));
    // The spacing has no flag of its own: a value other than 0 both ticks the box and fills the
    // field.
    if (attribut.TakeDeltaToNextBar != 0) {
        SpaceAfterBar->SetChecked(true);
        DeltaEdit->setText(QString::number(attribut.TakeDeltaToNextBar));
    }
    EnableEdits();
}

// Ties each field to its box. OKBtnClick checks only enabled fields, so this must run after the
// boxes change, or a field that is not in use could hold up OK.
void TBarOptionsDlg::EnableEdits()
{
    StartValueEdit->setEnabled(NewStartBarNr->Checked());
    StartValue->setEnabled(NewStartBarNr->Checked());
    DeltaEdit->setEnabled(SpaceAfterBar->Checked());
    AbstandLabel->setEnabled(SpaceAfterBar->Checked());
    PartNameEdit->setEnabled(GlobalPartCheckBox->Checked());
}

void TBarOptionsDlg::UpdatePreview()
{
    TuneGroup->SetDisplay(false, ShowKey->Checked(), ShowTune->Checked(), ShowBarStyle->Checked(), true);
    // The enabled test matters because a meter other than 4/4 or 2/2 must not show an alla breve
    // sign in the preview.
    TuneGroup->SetAllaBreve(ShowAllaBreve->isEnabled() && ShowAllaBreve->Checked(), AllaBreveCombo->ItemIndex());
}

void TBarOptionsDlg::ShowGrouping()
{
    const int row = TaktaufteilungsList->currentRow();
    // Clearing the list can leave no current row, and the preview then keeps its grouping.
    if (row < 0)
        return;
    std::string text;
    // The meter is read from the preview control, which Setup fills before it selects a row.
    GetBarGroupingText(TuneGroup->GetTaktartHi(), row, text);
    GroupingLabel->setText(ToQString(text));
    TuneGroup->SetTaktAufteilung(text);
}

void TBarOptionsDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    EnableEdits();
    UpdatePreview();
    // The name field is enabled only when the bar has a part mark, so the focus goes there just in
    // that case.
    if (PartNameEdit->isEnabled())
        PartNameEdit->setFocus();
}

// Applies the same rule as OKBtnClick without moving the focus or changing a text. It goes by the
// boxes, not by the enabled state of the fields.
bool TBarOptionsDlg::NumbersValid() const
{
    return (!NewStartBarNr->Checked() || IsWholeNumberText(StartValueEdit->text())) &&
           (!SpaceAfterBar->Checked() || IsWholeNumberText(DeltaEdit->text()));
}

void TBarOptionsDlg::OKBtnClick()
{
    // The first bad field gets the focus with its text selected, and the dialog stays open. Both
    // fields are checked before either is rewritten, so a refused OK changes no text.
    for (QLineEdit *edit : {StartValueEdit, DeltaEdit})
        if (edit->isEnabled() && !IsWholeNumberText(edit->text())) {
            edit->setFocus();
            edit->selectAll();
            return;
        }
    // Disabled fields are capped too, but one that holds no number is left as it is.
    for (QLineEdit *edit : {StartValueEdit, DeltaEdit})
        if (IsWholeNumberText(edit->text()))
            edit->setText(CappedNumberText(edit->text()));
    done(1);
}

void TBarOptionsDlg::keyPressEvent(QKeyEvent *event)
{
    // Return goes through OKBtnClick wherever the focus is, so the number check cannot be skipped
    // and QDialog does not press a button itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OKBtnClick();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Escape ends with 3, apart from the 1 of OK and the 2 set for CancelBtn, so a caller can
        // tell the three endings apart.
        done(3);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Expects the record that Setup was given, since each box is compared with its default there.
// Fields are written only where they differ, and the result's flags tell the caller which kinds of
// data changed.
TBarOptionsResult TBarOptionsDlg::GetResult(TBarInfoAttribut &attribut, RBarInfoRec &rec) const
{
    TBarOptionsResult result;
    // A stored setting that merely repeats the default is reduced to 0 and counts as a change,
    // even if the user touched nothing: with ShowClef on and KeyChange 2, the ticked box gives 0.
    const auto take = [&](uint8_t &field, uint8_t value) {
        if (field != value) {
            field = value;
            result.AttributeChanged = true;
        }
    };
    take(attribut.KeyChange, StateOfBox(ShowKey->Checked(), rec.ShowClef != 0));
    take(attribut.TuneChange, StateOfBox(ShowTune->Checked(), rec.ShowKeySig != 0));
    take(attribut.BarChange, StateOfBox(ShowBarStyle->Checked(), rec.ShowTimeSig != 0));
    // A disabled box does not apply to this bar, so the stored value is kept and not overwritten.
    if (ShowBarStyleChange->isEnabled())
        take(attribut.BarChangeEnd, StateOfBox(ShowBarStyleChange->Checked(), rec.ShowChangeAtEnd != 0));
    take(attribut.ShowBarNr, StateOfBox(ShowBarNr->Checked(), rec.ShowBarNr != 0));
    if (ShowOpenBarEnd->isEnabled())
        take(attribut.BarEndOpen, StateOfBox(ShowOpenBarEnd->Checked(), rec.LineEndOpen != 0));

    if (NewStartBarNr->Checked()) {
        take(attribut.TakeNewStartBarNr, 2);
        // The limit is applied again here, so the stored number stays at 999 or below even if the
        // text did not pass through OKBtnClick.
        const int32_t start = std::min(LargestBarValue, TextToInt(NormalizeIntText(FromQString(StartValueEdit->text()))));
        if (attribut.NewStartBarNr != start) {
            attribut.NewStartBarNr = start;
            result.AttributeChanged = true;
        }
    } else if (attribut.TakeNewStartBarNr != 0) {
        // Flag and number are cleared together, because SettingsAreDefault wants both at 0.
        attribut.TakeNewStartBarNr = 0;
        attribut.NewStartBarNr = 0;
        result.AttributeChanged = true;
    }
    if (SpaceAfterBar->Checked()) {
        const int32_t delta = std::min(LargestBarValue, TextToInt(NormalizeIntText(FromQString(DeltaEdit->text()))));
        if (delta != 0 && delta != attribut.TakeDeltaToNextBar) {
            attribut.TakeDeltaToNextBar = delta;
            result.AttributeChanged = true;
        }
    } else if (attribut.TakeDeltaToNextBar != 0) {
        attribut.TakeDeltaToNextBar = 0;
        result.AttributeChanged = true;
    }

    if (ShowAllaBreve->isEnabled()) {
        const uint8_t on = ShowAllaBreve->Checked() ? 1 : 0;
        const uint8_t sign = AllaBreveCombo->ItemIndex() == 1 ? 1 : 0;
        if (rec.PosInLine == 0) {
            // The first bar changes the arrangement's values in the record, not the attribute. A
            // different sign counts only while alla breve is on, so changing the sign with the box
            // off reports nothing.
            if (on != (rec.AllaBreve != 0 ? 1 : 0) || (on && sign != rec.AllaBreveSign)) {
                rec.AllaBreve = on;
                rec.AllaBreveSign = sign;
                result.AllaBreveChanged = true;
            }
        } else {
            // The bar's own state where it differs from the arrangement's.
            const bool byDefault = rec.AllaBreve != 0;
            uint8_t state = StateOfBox(on != 0, byDefault);
            // A bar that is on like the arrangement but has another sign would get state 0 and
            // lose its sign. With the arrangement on with sign 0 and the combo at 1, the state
            // becomes 2 and sign 1 is stored.
            if (on && byDefault && sign != rec.AllaBreveSign)
                state = 2;
            take(attribut.AllaBreve, state);
            // The sign is stored only with state 2. In the other states it goes back to 0, so no
            // leftover sign keeps the attribute from counting as default.
            const int32_t storedSign = state == 2 ? sign : 0;
            if (attribut.AllaBreveSign != storedSign) {
                attribut.AllaBreveSign = storedSign;
                result.AttributeChanged = true;
            }
        }
    }
    if (GlobalPartCheckBox->Checked() != (rec.MarkerLabel != 0)) {
        rec.MarkerLabel = GlobalPartCheckBox->Checked() ? 1 : 0;
        result.MarkerFlagChanged = true;
    }
    // The name is taken only while the box is ticked; unticking it clears the flag and leaves the
    // old text in the record.
    if (const std::string name = FromQString(PartNameEdit->text());
        GlobalPartCheckBox->Checked() && name != rec.MarkerText) {
        rec.MarkerText = name;
        result.MarkerTextChanged = true;
    }
    if (TaktaufteilungsList->isEnabled() && TaktaufteilungsList->currentRow() >= 0 &&
        TaktaufteilungsList->currentRow() != rec.Subdivision) {
        rec.Subdivision = TaktaufteilungsList->currentRow();
        result.GroupingChanged = true;
    }
    // Worked out last, when the fields have their final values, and only after a change, so
    // AllDefault has a meaning only together with AttributeChanged.
    if (result.AttributeChanged)
        result.AllDefault = SettingsAreDefault(attribut, rec);
    return result;
}

bool TBarOptionsDlg::SettingsAreDefault(const TBarInfoAttribut &a, const RBarInfoRec &rec)
{
    // Every stored field, the grouping values too, must be at its default.
    const bool endDefault = rec.PosInLine == 1 && rec.ChangeFollows ? a.BarChangeEnd != 0 : a.BarChangeEnd == 0;
    return a.KeyChange == 0 && a.BarChange == 0 && a.TuneChange == 0 && a.ShowBarNr == 0 &&
           a.TakeNewStartBarNr == 0 && a.NewStartBarNr == 0 && a.TakeDeltaToNextBar == 0 && a.BarEndOpen == 0 &&
           a.Taktaufteilung == 0 && a.Pausendarstellung == 0 && a.AllaBreve == 0 && a.AllaBreveSign == 0 &&
           endDefault;
}
