/*
 * Lets the user assign five MIDI keys to the transport commands and stores them in the settings.
 * The constructor fills the number fields from the settings, LearnKey changes them as the caller
 * passes on incoming MIDI messages, and Button1Click writes them back. Until then changes live in
 * the fields alone, so Cancel needs no undo. The constant tables and the field arrays in the
 * methods are matched by index, so they must keep one common order.
 */
#include "dialogs/midisetup/remotekeysdlg.h"

#include "controls/controlstyle.h"
#include "controls/panels/groupbox.h"
#include "controls/displays/ledcontrols.h"
#include "controls/buttons/textbttn.h"
#include "dialogs/midisetup/midisetupforms.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"

#include <QKeyEvent>
#include <QLabel>

namespace {

// Field order Play, Continue, Record, Forward, Backward: settings and defaults.
constexpr int32_t KeySettings[] = {7080, 7081, 7082, 7083, 7084};
// The numbers do not rise with the field order: Play starts at 95, Continue at 93 and Record at
// 91.
constexpr int32_t KeyDefaults[] = {95, 93, 91, 94, 92};
constexpr int32_t KeyLabels[] = {8504, 8503, 8502, 8501, 8500};

} // namespace

TStepDlg::TStepDlg(QWidget *owner, bool noSequencer) : QDialog(owner)
{
    midisetup::SetUpForm(*this, 290, 262);
    setWindowTitle(ToQString(TranslateE(8505)));
    Panel1 = new TC2_WOXPanel(this);
    Panel1->setGeometry(8, 8, 176, 224);
    Panel1->SetBorderColor(midisetup::BorderColour);
    TasteLabel = new QLabel(Panel1);
    TasteLabel->setGeometry(10, 8, 156, 44);
    TasteLabel->setWordWrap(true);
    TasteLabel->setText(ToQString(TranslateE(8506)));

    // Pointers to the members let one loop create the five rows and assign them; row i sits at 60
    // + 32 * i, so the last one starts at 188 within the panel's 224.
    QLabel **labels[] = {&PlayLabel, &ContinueLabel, &RecordLabel, &ForwardLabel, &BackwardLabel};
    TLEDNumComponent **fields[] = {&PlayNum, &ContinueNum, &RecordNum, &ForwardNum, &BackwardNum};
    const char *names[] = {"PlayNum", "ContinueNum", "RecordNum", "ForwardNum", "BackwardNum"};
    for (size_t i = 0; i < std::size(fields); ++i) {
        const int top = 60 + int(i) * 32;
        QLabel *label = *labels[i] = new QLabel(Panel1);
        label->setGeometry(10, top + 3, 90, 17);
        label->setText(ToQString(TranslateE(KeyLabels[i]) + ":"));
        TLEDNumComponent *field = *fields[i] = new TLEDNumComponent(Panel1);
        field->setObjectName(QString::fromLatin1(names[i]));
        field->setGeometry(110, top, 50, 24);
        field->SetMinValue(0);
        field->SetMaxValue(127);
        field->SetTabStop(true);
        // The same default serves when there is no settings file and as the fallback handed to
        // GetInteger.
        const int32_t stored = SettingsFile ? SettingsFile->GetInteger(KeySettings[i], KeyDefaults[i]) : KeyDefaults[i];
        field->SetLedValue(stored);
        label->setBuddy(field);
    }
    NoSequencerLine = midisetup::NoSequencerLine(*this, noSequencer, 238);

    Button1 = new TC2_TextBttn(this);
    Button1->setGeometry(200, 12, 75, 25);
    Button2 = new TC2_TextBttn(this);
    Button2->setGeometry(200, 44, 75, 25);
    Button3 = new TC2_TextBttn(this);
    Button3->setGeometry(200, 76, 75, 25);
    midisetup::PlaceButtons(Button1, Button2, Button3);
    connect(Button1, &TC2_TextBttn::OnClick, this, [this] { Button1Click(); });
    connect(Button2, &TC2_TextBttn::OnClick, this, [this] { done(QDialog::Rejected); });
    connect(Button3, &TC2_TextBttn::OnClick, this, [] { ShowHelpPage("?7.4.4,a7,a7.4"); });
    QWidget *const order[] = {PlayNum, ContinueNum, RecordNum, ForwardNum, BackwardNum, Button1, Button2, Button3};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    PlayNum->setFocus();
    ScaleForm(this, FontScale(font()));
}

TStepDlg::~TStepDlg() = default;

void TStepDlg::LearnKey(uint32_t packed)
{
    // For example 0x645F90 splits into status 0x90, key 0x5F = 95 and velocity 0x64 = 100. The
    // channel in the low four status bits is ignored, so a key is learned from any MIDI channel.
    const uint8_t status = packed & 0xFF;
    const uint32_t key = (packed >> 8) & 0xFF;
    const uint32_t velocity = (packed >> 16) & 0xFF;
    // Only a key pressed is learned: a release (also with a velocity) would
    // fill the field the focus moved on to.
    if ((status & 0xF0) != 0x90 || key > 127 || velocity == 0)
        return;
    TLEDNumComponent *const fields[] = {PlayNum, ContinueNum, RecordNum, ForwardNum, BackwardNum};
    TLEDNumComponent *focused = nullptr;
    // The dialog's own focusWidget is asked, which still names the field while another window is
    // active. With a button focused no field matches and the message is dropped.
    for (TLEDNumComponent *field : fields)
        if (focusWidget() == field)
            focused = field;
    if (!focused)
        return;
    // One key starts one command: a field that had the key takes the focused field's old one.
    for (TLEDNumComponent *field : fields)
        if (field != focused && field->GetLedValue() == int32_t(key))
            field->SetLedValue(focused->GetLedValue());
    // Comes after the exchange, which needs the old number: with Play 95 and Record 91, key 95
    // played into Record first gives Play 91, then Record 95.
    focused->SetLedValue(int32_t(key));
}

// Without a settings file the dialog still closes as accepted, but nothing is stored.
void TStepDlg::Button1Click()
{
    if (SettingsFile) {
        const TLEDNumComponent *fields[] = {PlayNum, ContinueNum, RecordNum, ForwardNum, BackwardNum};
        for (size_t i = 0; i < std::size(fields); ++i)
            SettingsFile->SetInteger(KeySettings[i], fields[i]->GetLedValue());
    }
    done(QDialog::Accepted);
}

void TStepDlg::keyPressEvent(QKeyEvent *event)
{
    // Both Enter keys are taken before QDialog sees them, since it would click a default button of
    // its own choice; other keys, Escape among them, keep its usual handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Button1Click();
        return;
    }
    QDialog::keyPressEvent(event);
}
