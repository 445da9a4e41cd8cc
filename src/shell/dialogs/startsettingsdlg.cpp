/*
 * Shows a start dialog for the program language, the MIDI output port, the view, the chord letter
 * and the .mid file type. Fill loads the lists and captions and runs again after a language
 * choice, so chosen_ must outlast a refill. A click on the piano plays through the chosen port so
 * that the user can hear it. The language is stored at once by Button2Click, the view and chord
 * letter only by NextBtnClick, and the port reaches an instrument library only when the caller
 * uses ApplyChosenPort. However the dialog closes, done silences a held note and reports Accepted.
 */
#include "shell/dialogs/startsettingsdlg.h"

#include "controls/dialogs/dialogcolours.h"
#include "controls/panels/groupbox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/displays/testpiano.h"
#include "controls/buttons/textbttn.h"
#include "controls/widgethelpers.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "platform/midi/midiapi.h"
#include "shell/dialogs/fileassocdlg.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr const char *GeneralMidiName = "General Midi";
constexpr uint32_t FirstStartBorder = 0x949DA0;

} // namespace

// Gives the first matching device that is not a MIDI input the General MIDI name, by an exact
// compare of DevSzPName with portName. A different device that had the name takes the matched
// one's old name: with "Synth" on the wanted port and "General Midi" on another, the two names
// change places. Returns false and changes nothing when no device matches.
bool ApplyPortToLibrary(TInstrLib &library, const std::string &portName)
{
    TOutDevice *generalMidi = library.FindOutDevice(GeneralMidiName);
    for (int i = 0; i < library.DeviceCount(); ++i) {
        auto *device = library.Devices.ItemAs<TDevice>(i);
        if (device->DevType == dtMidiIn || device->DevSzPName != portName)
            continue;
        // Only the first device on the port becomes the General MIDI one.
        if (generalMidi && device != generalMidi)
            generalMidi->DevName = device->DevName;
        // This must come after the swap above, which still needs the old DevName.
        device->DevName = GeneralMidiName;
        if (auto *out = dynamic_cast<TOutDevice *>(device))
            library.SelectOutDevice(out);
        return true;
    }
    return false;
}

// Each widget gets a Qt parent that deletes it, so the destructor frees none of them.
TStartSettingsDlg::TStartSettingsDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("StartSettingsDlg"));
    ApplyDialogColours(*this);
    auto makeGroup = [this](const char *name) {
        auto *box = new TC2_WOXGroupBox(this);
        box->setObjectName(QLatin1String(name));
        box->SetBorderColor(FirstStartBorder);
        return box;
    };
    GroupBox4 = makeGroup("GroupBox4");
    SprachListe = new QListWidget(GroupBox4);
    SprachListe->setObjectName(QStringLiteral("SprachListe"));
    Button2 = new TC2_TextBttn(GroupBox4);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setMinimumSize(140, 26);
    auto *languages = new QVBoxLayout(GroupBox4);
    languages->setContentsMargins(10, 22, 10, 10);
    languages->addWidget(SprachListe);
    languages->addWidget(Button2);

    GroupBox6 = makeGroup("GroupBox6");
    PortBox = new QListWidget(GroupBox6);
    PortBox->setObjectName(QStringLiteral("PortBox"));
    Label1 = new QLabel(GroupBox6);
    Label1->setWordWrap(true);
    TestPiano1 = new TTestPiano(GroupBox6);
    TestPiano1->setObjectName(QStringLiteral("TestPiano1"));
    TestPiano1->setMinimumSize(300, 50);
    auto *ports = new QVBoxLayout(GroupBox6);
    ports->setContentsMargins(10, 22, 10, 10);
    ports->addWidget(PortBox, 1);
    ports->addWidget(Label1);
    ports->addWidget(TestPiano1);

    GroupBox5 = makeGroup("GroupBox5");
    RadioButton1 = new QRadioButton(GroupBox5);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(GroupBox5);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton1->setChecked(true);
    // Qt makes radio buttons with the same parent exclude each other. The chord pair therefore
    // needs a box of its own, or a choice here would clear RadioButton1 or RadioButton2.
    GroupBox7 = makeGroup("GroupBox7");
    RadioButton3 = new QRadioButton(GroupBox7);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton4 = new QRadioButton(GroupBox7);
    RadioButton4->setObjectName(QStringLiteral("RadioButton4"));
    GroupBox3 = makeGroup("GroupBox3");
    CheckBox1 = new QCheckBox(GroupBox3);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    for (auto [box, first, second] : {std::tuple<QWidget *, QWidget *, QWidget *>{GroupBox5, RadioButton1, RadioButton2},
                                      {GroupBox7, RadioButton3, RadioButton4}, {GroupBox3, CheckBox1, nullptr}}) {
        auto *inside = new QVBoxLayout(box);
        inside->setContentsMargins(10, 22, 10, 10);
        inside->addWidget(first);
        if (second)
            inside->addWidget(second);
    }
    FirstHelp = new TC2_TextBttn(this);
    FirstHelp->setObjectName(QStringLiteral("FirstHelp"));
    NextBtn = new TC2_TextBttn(this);
    NextBtn->setObjectName(QStringLiteral("NextBtn"));
    for (TC2_TextBttn *button : {FirstHelp, NextBtn})
        button->setMinimumSize(110, 28);

    auto *grid = new QGridLayout(this);
    grid->addWidget(GroupBox4, 0, 0);
    grid->addWidget(GroupBox6, 0, 1, 3, 1);
    grid->addWidget(GroupBox5, 1, 0);
    grid->addWidget(GroupBox7, 2, 0);
    grid->addWidget(GroupBox3, 3, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FirstHelp);
    buttons->addWidget(NextBtn);
    grid->addLayout(buttons, 3, 1);
    resize(720, 520);

    connect(Button2, &TC2_TextBttn::OnClick, this, &TStartSettingsDlg::Button2Click);
    connect(PortBox, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row shown selected is the port chosen, by mouse or arrows.
        if (row >= 0 && row < PortCount())
            chosen_ = row;
    });
    connect(TestPiano1, &TTestPiano::OnMouseDown, this, [this](Qt::MouseButton button, int32_t x, int32_t) {
        if (button == Qt::LeftButton)
            PianoDown(x);
    });
    connect(TestPiano1, &TTestPiano::OnMouseMove, this, [this](Qt::MouseButtons buttons, int32_t x, int32_t) {
        // Here buttons is the whole set held down, so a drag changes notes only while the left
        // button alone is pressed.
        if (buttons == Qt::LeftButton)
            PianoMove(x);
    });
    connect(TestPiano1, &TTestPiano::OnMouseUp, this, [this](Qt::MouseButton, int32_t, int32_t) { PianoUp(); });
    connect(FirstHelp, &TC2_TextBttn::OnClick, this, [] { ShowHelpPage("?1.3,a1,a1.3"); });
    connect(NextBtn, &TC2_TextBttn::OnClick, this, &TStartSettingsDlg::NextBtnClick);
    // Fill comes last because it and TranslateTexts use the controls created above.
    Fill();
}

TStartSettingsDlg::~TStartSettingsDlg()
{
    // Ends a note still sounding if the dialog is destroyed without passing through done, which
    // would have cleared noteHeld_.
    if (noteHeld_)
        Send(uint8_t(lastNote_), 0);
}

// The reference points into portNames_ and holds only until the next Fill clears that list.
// Without a valid choice it refers to a static empty string.
const std::string &TStartSettingsDlg::ChosenPortName() const
{
    static const std::string none;
    return chosen_ >= 0 && chosen_ < PortCount() ? portNames_[size_t(chosen_)] : none;
}

void TStartSettingsDlg::Fill()
{
    portNames_.clear();
    portNumbers_.clear();
    // Keeps the row changes of the clear and the refill from reaching the handler that writes
    // chosen_.
    const QSignalBlocker quiet(PortBox);
    PortBox->clear();
    const int32_t count = std::min<int32_t>(MidiOutGetNumDevs(), MaxPorts);
    for (int32_t port = 0; port < count; ++port) {
        TMidiPortCaps caps;
        if (!MidiOutGetDevCaps(port, caps))
            continue;
        // portNames_ and portNumbers_ grow together, one entry per row. A port whose caps can't be
        // read is skipped, so row and port number may differ: if port 1 of 0, 1 and 2 fails, row 1
        // stands for port 2. The name stored here is also the one ApplyPortToLibrary compares.
        portNames_.push_back(FirstBytesWhole(caps.Name, 32));
        portNumbers_.push_back(port);
        auto *item = new QListWidgetItem(QStringLiteral("Midi-Port\n") + ToQString(portNames_.back()), PortBox);
        item->setToolTip(ToQString(caps.Name));
    }
    // Only a dialog without a choice takes the first port; a refill keeps the earlier row number.
    if (chosen_ < 0 && PortCount() > 0)
        chosen_ = 0;
    PortBox->setCurrentRow(chosen_);

    SprachListe->clear();
    std::vector<std::string> names;
    ListInstalledLanguages(ProgramFolder, names);
    for (const std::string &name : names)
        SprachListe->addItem(ToQString(name));
    const std::string current = LanguageNameOfLetter(LanguageLetter(SettingsFile.get()));
    const auto found = std::find(names.begin(), names.end(), current);
    // No languages give row -1, which selects nothing; a current language that is not in the list
    // falls back to row 0.
    SprachListe->setCurrentRow(names.empty() ? -1 : found != names.end() ? int(found - names.begin()) : 0);
    TranslateTexts();
    // The chord letter by the desktop's language, on the first fill only.
    if (!filled_)
        (QLocale::system().language() == QLocale::German ? RadioButton4 : RadioButton3)->setChecked(true);
    // From now on a refill leaves the chord letter as the user set it.
    filled_ = true;
}

void TStartSettingsDlg::TranslateTexts()
{
    setWindowTitle(ToQString(TranslateE(12053)));
    GroupBox4->SetCaption(TranslateE(12054));
    NameForReaders(*SprachListe, 12054);
    Button2->SetCaption(TranslateE(12055));
    GroupBox6->SetCaption(TranslateE(12056));
    NameForReaders(*PortBox, 12056);
    Label1->setText(ToQString(TranslateE(12057)));
    GroupBox5->SetCaption(TranslateE(12058));
    RadioButton1->setText(ToQString(TranslateE(12059)));
    RadioButton2->setText(ToQString(TranslateE(12060)));
    GroupBox7->SetCaption(TranslateE(12061));
    RadioButton3->setText(ToQString(TranslateE(12062)));
    RadioButton4->setText(ToQString(TranslateE(12063)));
    GroupBox3->SetCaption(TranslateE(12064));
    CheckBox1->setText(ToQString(TranslateE(12065)));
    FirstHelp->SetCaption(TranslateE(7106));
    NextBtn->SetCaption(TranslateE(7105) + " >");
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);
}

void TStartSettingsDlg::Button2Click()
{
    if (!SettingsFile || !SprachListe->currentItem())
        return;
    // Read before the new letter is stored, so that the comparison below can see a change.
    const char old = LanguageLetter(SettingsFile.get());
    const char letter = LanguageLetterOfName(FromQString(SprachListe->currentItem()->text()));
    SettingsFile->SetString(sidLanguageLetter, std::string(1, letter));
    if (letter != old) {
        LoadLanguage();
        if (LanguageChanged)
            LanguageChanged();
    }
    // Runs even for the same language, so the button also reads the port list anew.
    Fill();
}

// 0x90 is a note-on on the first MIDI channel, and by the MIDI standard velocity 0 makes it a
// note-off. That is how the piano methods end a note.
void TStartSettingsDlg::Send(uint8_t note, uint8_t velocity)
{
    if (!PortChosen())
        return;
    MidiSendShort(portNumbers_[size_t(chosen_)], 0x90, note, velocity);
}

void TStartSettingsDlg::PianoDown(int x)
{
    if (!PortChosen())
        return;
    const int note = TestPiano1->KeyAtX(x);
    // The previous note ends before the next one starts, so the piano sounds one note at a time.
    Send(uint8_t(lastNote_), 0);
    Send(uint8_t(note), 100);
    lastNote_ = note;
    noteHeld_ = true;
}

void TStartSettingsDlg::PianoMove(int x)
{
    if (!PortChosen() || !noteHeld_)
        return;
    const int note = TestPiano1->KeyAtX(x);
    // Moving within one key must not strike it again. A drag from note 60 to 62 sends 60 with
    // velocity 0, then 62 with velocity 100.
    if (note == lastNote_)
        return;
    Send(uint8_t(lastNote_), 0);
    Send(uint8_t(note), 100);
    lastNote_ = note;
}

void TStartSettingsDlg::PianoUp()
{
    if (!noteHeld_)
        return;
    Send(uint8_t(lastNote_), 0);
    // Makes a second call do nothing, as when done runs after the mouse button was released.
    noteHeld_ = false;
}

void TStartSettingsDlg::NextBtnClick()
{
    if (SettingsFile) {
        SettingsFile->SetInteger(sidSongViewKind, RadioButton1->isChecked() ? 3 : 2);
        SettingsFile->SetBoolean(sidChordRootH, RadioButton4->isChecked());
    }
    // ".mid" files open with the program as the file-type dialog registers them.
    if (CheckBox1->isChecked())
        if (const std::string failure = RegisterMidiFiles(); !failure.empty())
            ShowMessageBox(this, Translate(1000, "Sonavia"), failure, 0);
    // Also reached when the registration failed: the message informs the user but does not keep
    // the dialog open.
    done(Accepted);
}

// True means that flag was set and a port was chosen, not that a device in the library matched it.
bool TStartSettingsDlg::ApplyChosenPort(bool flag, TInstrLib &library) const
{
    if (!flag || !PortChosen())
        return false;
    ApplyPortToLibrary(library, ChosenPortName());
    return true;
}

// The result passed in is ignored, so a caller can't tell from it whether NextBtnClick stored the
// settings.
void TStartSettingsDlg::done(int)
{
    PianoUp();
    QDialog::done(Accepted);
}

void TStartSettingsDlg::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the dialog without the writes of NextBtnClick.
    if (event->key() == Qt::Key_Escape) {
        done(Accepted);
        return;
    }
    QDialog::keyPressEvent(event);
}
