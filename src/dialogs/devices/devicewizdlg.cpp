/*
 * Leads the user through four pages to a new output device and leaves the answers in public
 * members for the caller. The General MIDI choice goes from page 1 to 3 and 4, the free choice
 * takes 1, 2, 3 and 4, and a device from a file jumps from 1 to 4. NextButtonClick and
 * BackButtonClick pick the page from WizardChoice, and ShowPage alone switches the panels. The
 * last page plays test notes on a chosen port, and a held note is released when the dialog ends.
 */
#include "dialogs/devices/devicewizdlg.h"

#include "controls/buttons/checkbox.h"
#include "controls/controlstyle.h"
#include "controls/dialogs/filedialogs.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/radiobttn.h"
#include "controls/displays/testpiano.h"
#include "controls/buttons/textbttn.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "platform/resources/symbolres.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {

// The same settings number as the folder of the device text files, so a folder stored there is
// also where this file dialog starts.
constexpr int32_t sidDeviceFileFolder = 1069;
// Both picture sets are read with the numbers 0 to 5.
constexpr int WizardSymbols = 6;

// The parent owns the label, so nobody has to delete it.
QLabel *WizardLabel(QWidget *parent, const std::string &text, QRect place)
{
    auto *label = new QLabel(parent);
    label->setGeometry(place);
    label->setWordWrap(true);
    label->setText(ToQString(text));
    return label;
}

} // namespace

// When set, it is asked instead of the file dialog, for every wizard, as it is static. It fills in
// the name and returns false for a cancelled choice.
std::function<bool(std::string &)> TDeviceWizDlg::ChooseDeviceFile;

TDeviceWizDlg::TDeviceWizDlg(std::vector<midisetup::TPortRow> outPorts, QWidget *owner, bool noSequencer)
    : QDialog(owner), ports_(std::move(outPorts))
{
    midisetup::SetUpForm(*this, 376, 300);
    setWindowTitle(ToQString(TranslateE(8064)));
    // The four panels lie on the same spot; ShowPage makes one of them visible at a time.
    auto panel = [this](const char *name) {
        auto *page = new TC2_WOXPanel(this);
        page->setObjectName(QString::fromLatin1(name));
        page->setGeometry(8, 8, 360, 220);
        page->SetBorderColor(midisetup::BorderColour);
        return page;
    };
    FirstPanel = panel("FirstPanel");
    Label1 = WizardLabel(FirstPanel, TranslateE(8050) + ":", {12, 10, 330, 20});
    GMRadioButton = new TC2_RadioBttn(FirstPanel);
    LoadRadioButton = new TC2_RadioBttn(FirstPanel);
    FreeRadioButton = new TC2_RadioBttn(FirstPanel);
    const std::pair<TC2_RadioBttn *, std::string> radios[] = {{GMRadioButton, TranslateE(8051)},
                                                              {LoadRadioButton, TranslateE(8052) + "..."},
                                                              {FreeRadioButton, TranslateE(8053) + "..."}};
    const char *radioNames[] = {"GMRadioButton", "LoadRadioButton", "FreeRadioButton"};
    // Rows are 28 apart: the buttons stand at 44, 72 and 100.
    for (size_t i = 0; i < std::size(radios); ++i) {
        radios[i].first->setObjectName(QString::fromLatin1(radioNames[i]));
        radios[i].first->setGeometry(20, 44 + int(i) * 28, 300, 17);
        radios[i].first->SetCaption(radios[i].second);
        // Taken by value into the handler, since the loop variable is gone by the time of a click.
        // NextButtonClick sets the choice again from the checked button, so going on does not
        // depend on a click here.
        const auto choice = uint8_t(i + 1);
        connect(radios[i].first, &TC2_RadioBttn::OnClick, this, [this, choice] { WizardChoice = choice; });
    }
    GMRadioButton->SetChecked(true);

    FreeDevPanel = panel("FreeDevPanel");
    Label3 = WizardLabel(FreeDevPanel, TranslateE(8054) + ":", {12, 10, 330, 20});
    GMInstrCheck = new TC2_CheckBox(FreeDevPanel);
    GMDrumCheck = new TC2_CheckBox(FreeDevPanel);
    GMCtrlCheck = new TC2_CheckBox(FreeDevPanel);
    const std::pair<TC2_CheckBox *, int32_t> checks[] = {{GMInstrCheck, 8055}, {GMDrumCheck, 8056},
                                                         {GMCtrlCheck, 8057}};
    const char *checkNames[] = {"GMInstrCheck", "GMDrumCheck", "GMCtrlCheck"};
    for (size_t i = 0; i < std::size(checks); ++i) {
        checks[i].first->setObjectName(QString::fromLatin1(checkNames[i]));
        checks[i].first->setGeometry(20, 44 + int(i) * 28, 300, 17);
        checks[i].first->SetCaption(TranslateE(checks[i].second));
    }

    NamePanel = panel("NamePanel");
    Label2 = WizardLabel(NamePanel, TranslateE(8058), {12, 10, 330, 34});
    Label4 = WizardLabel(NamePanel, TranslateE(8059) + ":", {12, 52, 80, 20});
    NameEdit = new QLineEdit(NamePanel);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameEdit->setGeometry(96, 50, 240, 22);
    Label4->setBuddy(NameEdit);
    Label5 = WizardLabel(NamePanel, TranslateE(8060) + ":", {12, 84, 80, 20});
    ImageListBox = new QListWidget(NamePanel);
    ImageListBox->setObjectName(QStringLiteral("ImageListBox"));
    ImageListBox->setGeometry(96, 84, 177, 110);
    ImageListBox->setViewMode(QListView::IconMode);
    ImageListBox->setIconSize(QSize(DeviceSymbolWidth, DeviceSymbolHeight));
    // Icon mode would otherwise let the user drag the pictures about.
    ImageListBox->setMovement(QListView::Static);
    Label5->setBuddy(ImageListBox);

    TestPanel = panel("TestPanel");
    TestEinstell = WizardLabel(TestPanel, TranslateE(8061), {12, 10, 330, 34});
    LabelPort = WizardLabel(TestPanel, TranslateE(8063) + ":", {12, 52, 150, 20});
    MidiOutPortCombo = new QComboBox(TestPanel);
    MidiOutPortCombo->setObjectName(QStringLiteral("MidiOutPortCombo"));
    MidiOutPortCombo->setGeometry(12, 72, 330, 24);
    LabelPort->setBuddy(MidiOutPortCombo);
    LabelPiano = WizardLabel(TestPanel, TranslateE(8062) + ":", {12, 110, 150, 20});
    TestPiano = new TTestPiano(TestPanel);
    TestPiano->setObjectName(QStringLiteral("TestPiano"));
    TestPiano->setGeometry(12, 132, 330, 60);
    midisetup::FillPortCombo(*MidiOutPortCombo, ports_, true);
    if (!ports_.empty())
        MidiOutPortCombo->setCurrentIndex(0);
    // Set by hand, because the combo box was filled before its signal is connected below. Without
    // ports it is -1.
    TestPort = ports_.empty() ? -1 : ports_.front().Port;
    // The row is used as an index into ports_, so the combo box must list the ports in that order.
    // A row outside the list gives -1.
    connect(MidiOutPortCombo, &QComboBox::currentIndexChanged, this, [this](int row) {
        TestPort = row >= 0 && size_t(row) < ports_.size() ? ports_[size_t(row)].Port : -1;
    });
    connect(TestPiano, &TTestPiano::OnMouseDown, this, [this](Qt::MouseButton, int32_t x, int32_t) {
        keys_.Press(TestPort, uint8_t(TestPiano->KeyAtX(x)));
    });
    connect(TestPiano, &TTestPiano::OnMouseMove, this, [this](Qt::MouseButtons buttons, int32_t x, int32_t) {
        const auto key = uint8_t(TestPiano->KeyAtX(x));
        // Dragging plays a note only on reaching another key; moving within the same key does not
        // strike it again.
        if ((buttons & Qt::LeftButton) && key != keys_.LastKey)
            keys_.Press(TestPort, key);
    });
    connect(TestPiano, &TTestPiano::OnMouseUp, this, [this](Qt::MouseButton, int32_t, int32_t) { keys_.Release(); });
    // Stands between the panels, which end at 228, and the buttons, which begin at 258.
    NoSequencerLine = midisetup::NoSequencerLine(*this, noSequencer, 232);

    BackButton = new TC2_TextBttn(this);
    BackButton->setObjectName(QStringLiteral("BackButton"));
    BackButton->setGeometry(40, 258, 80, 25);
    BackButton->SetCaption("< " + TranslateE(7109));
    NextButton = new TC2_TextBttn(this);
    NextButton->setObjectName(QStringLiteral("NextButton"));
    NextButton->setGeometry(135, 258, 80, 25);
    NextButton->SetCaption(TranslateE(7105) + " >");
    ResEndButton = new TC2_TextBttn(this);
    ResEndButton->setObjectName(QStringLiteral("ResEndButton"));
    // The same place as NextButton: ShowPage shows this one on page 4 and NextButton on the
    // others.
    ResEndButton->setGeometry(135, 258, 80, 25);
    ResEndButton->SetCaption(TranslateE(7110));
    ButtonAbbrechen = new TC2_TextBttn(this);
    ButtonAbbrechen->setObjectName(QStringLiteral("CancelBtn"));
    ButtonAbbrechen->setGeometry(280, 258, 80, 25);
    ButtonAbbrechen->SetCaption(TranslateE(7101));
    ButtonAbbrechen->SetCancel(true);
    connect(BackButton, &TC2_TextBttn::OnClick, this, [this] { BackButtonClick(); });
    connect(NextButton, &TC2_TextBttn::OnClick, this, [this] { NextButtonClick(); });
    connect(ResEndButton, &TC2_TextBttn::OnClick, this, [this] { ResEndButtonClick(); });
    connect(ButtonAbbrechen, &TC2_TextBttn::OnClick, this, [this] {
        // Tells the caller of the cancel through the choice as well as through the dialog result.
        WizardChoice = wcCancelled;
        done(QDialog::Rejected);
    });
    // Needs all panels and buttons to exist, so it comes after their creation.
    ShowPage(1);
    // Comes last, so that it finds all the fixed positions and sizes set above.
    ScaleForm(this, FontScale(font()));
}

// Covers the ways out that do not release the key themselves, such as Cancel, so that no test note
// is left sounding.
TDeviceWizDlg::~TDeviceWizDlg()
{
    keys_.Release();
}

// Loads the pictures again for the pixel ratio the window has when shown, and sets the focus and
// default button of the current page without changing it.
void TDeviceWizDlg::showEvent(QShowEvent *event)
{
    FillSymbols();
    ShowPage(page_);
    QDialog::showEvent(event);
}

void TDeviceWizDlg::FillSymbols()
{
    // Read before clear, which drops the selection. The row number is kept even when the set
    // changes: row 4 chosen in one set selects row 4 of the other.
    const int current = ImageListBox->currentRow();
    ImageListBox->clear();
    // Any other set leaves the list empty and without a current row.
    if (PictureSet != 0 && PictureSet != 1)
        return;
    // There are two scales only: a ratio of 1.25 already takes the pictures of scale 2.
    const int scale = devicePixelRatio() > 1.0 ? 2 : 1;
    for (int n = 0; n < WizardSymbols; ++n) {
        auto *item = new QListWidgetItem(ImageListBox);
        // Caught for each picture, so the item stays in the list and the row number still equals
        // the picture number.
        try {
            item->setIcon(QIcon(QPixmap::fromImage(LoadSymbolBitmap(PictureSet == 1 ? GMSymbName(n) : DevSymbName(n),
                                                                    scale))));
        } catch (const EResNotFound &) {
            // A missing picture leaves its cell empty.
        }
    }
    ImageListBox->setCurrentRow(current >= 0 ? current : 0);
}

// Pages run from 1 to 4. It checks no input and does not touch WizardChoice, which the callers
// must have set first.
void TDeviceWizDlg::ShowPage(int page)
{
    page_ = page;
    FirstPanel->setVisible(page == 1);
    FreeDevPanel->setVisible(page == 2);
    NamePanel->setVisible(page == 3);
    TestPanel->setVisible(page == 4);
    BackButton->setEnabled(page != 1);
    NextButton->setVisible(page != 4);
    ResEndButton->setVisible(page == 4);
    // The casts give the branches one common type, which the conditional operator needs for these
    // different widget classes.
    QWidget *first = page == 1 ? static_cast<QWidget *>(GMRadioButton)
                     : page == 2 ? static_cast<QWidget *>(GMInstrCheck)
                     : page == 3 ? static_cast<QWidget *>(NameEdit)
                                 : static_cast<QWidget *>(MidiOutPortCombo);
    first->setFocus();
    (page == 4 ? ResEndButton : NextButton)->setDefault(true);
}

void TDeviceWizDlg::NextButtonClick()
{
    switch (page_) {
    case 1:
        if (GMRadioButton->Checked()) {
            WizardChoice = wcGeneralMidi;
        } else if (LoadRadioButton->Checked()) {
            WizardChoice = wcFromFile;
            std::string fileName;
            bool chosen = false;
            if (ChooseDeviceFile) {
                chosen = ChooseDeviceFile(fileName);
            } else {
                std::string folder = SettingsFile ? SettingsFile->GetString(sidDeviceFileFolder, DataFolder) : DataFolder;
                // An empty entry or "..." counts as no folder stored.
                if (folder.empty() || folder == "...")
                    folder = DataFolder;
                int32_t filterIndex = 1;
                chosen = ShowFileDialog(this, "dev", "MIDI-Device|*.dev", folder, "", fileName, filterIndex, true,
                                        false, false, true);
            }
            // A cancelled file choice stays on page 1 and keeps the earlier DeviceFileName.
            if (!chosen)
                return;
            DeviceFileName = fileName;
            // Skips the pages for parts, name and picture, which are not used for a device from a
            // file.
            ShowPage(4);
            return;
        } else {
            WizardChoice = wcFree;
            ShowPage(2);
            return;
        }
        // Only the General MIDI choice gets here, as the other two have returned; it goes straight
        // on to the name page.
        [[fallthrough]];
    case 2:
        // General MIDI shows the set named by GMSymbName, the free choice the one named by
        // DevSymbName. The set must be chosen before FillSymbols reads it.
        PictureSet = WizardChoice == wcGeneralMidi ? 1 : 0;
        FillSymbols();
        ShowPage(3);
        break;
    case 3: ShowPage(4); break;
    default: break;
    }
}

// Takes the way of NextButtonClick backwards: from page 3 the free choice returns to 2 and General
// MIDI to 1; from page 4 a file returns to 1 and the others to 3.
void TDeviceWizDlg::BackButtonClick()
{
    switch (page_) {
    case 2: ShowPage(1); break;
    case 3: ShowPage(WizardChoice == wcFree ? 2 : 1); break;
    case 4: ShowPage(WizardChoice == wcFromFile ? 1 : 3); break;
    default: break;
    }
}

void TDeviceWizDlg::ResEndButtonClick()
{
    // DeviceFileName has two meanings: the path for a device from a file, otherwise the name typed
    // on page 3. The caller must look at WizardChoice before using it.
    if (WizardChoice != wcFromFile) {
        DeviceFileName = FromQString(NameEdit->text());
        // Without a selection the current row is -1, which becomes picture 0.
        DevicePicture = std::max(0, ImageListBox->currentRow());
    }
    // Ends a held test note before the caller goes on with the result.
    keys_.Release();
    done(QDialog::Accepted);
}
