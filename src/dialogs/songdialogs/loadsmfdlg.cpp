/*
 * Takes a MIDI file from a look at its header to a finished import and a dialog result. Prepare
 * supplies the file and the target song and has to come before the start button is pressed. The
 * import runs synchronously inside StartReadBtnClick, but its progress callback handles pending
 * events, so other slots can run in the middle of it; reading_ and cancelRequested_ steer those
 * nested calls. The outcome lands in lastResult_ and decides whether the dialog closes, reports an
 * unreadable file or stays open with its log. In the last case imported_ gives the two main
 * buttons their new meaning.
 */
#include "dialogs/songdialogs/loadsmfdlg.h"

#include "controls/buttons/bitbttn.h"
#include "controls/buttons/checkbox.h"
#include "controls/controlstyle.h"
#include "controls/flatpaint.h"
#include "controls/panels/groupbox.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/widgethelpers.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/configfile.h"
#include "foundation/filetypes.h"
#include "foundation/globals.h"
#include "foundation/translate.h"
#include "song/instruments/instrlib.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>

#include <cstdio>
#include <iterator>
#include <functional>

namespace {

constexpr uint32_t GroupBorderColor = 9739680;   // $949DA0
constexpr int FormWidth = 540;
constexpr int FormHeight = 492;
constexpr const char *HelpTopic = "?12.1,a12,a12.1";
constexpr size_t ShownNameLength = 25;
constexpr int ModalCancel = 2;   // the button's modal result; the dialog ends with Rejected
constexpr int32_t SmfDoNotOpenText = 16300;

// Pads with spaces on the left: 384 at width 8 gets five spaces in front. A number wider than the
// field is kept whole, and even the longest 64-bit value, 20 characters with its sign, fits the
// buffer.
std::string RightAligned(int64_t value, int width)
{
    char text[32];
    std::snprintf(text, sizeof text, "%*lld", width, static_cast<long long>(value));
    return text;
}

TC2_WOXGroupBox *MakeGroupBox(QWidget *parent, const QRect &place)
{
    auto *box = new TC2_WOXGroupBox(parent);
    box->setGeometry(place);
    box->SetBorderColor(GroupBorderColor);
    return box;
}

QLabel *MakeLabel(QWidget *parent, int left, int top, int width)
{
    auto *label = new QLabel(parent);
    label->setGeometry(left, top, width, 17);
    return label;
}

// A sunken panel showing a value.
QLabel *MakePanel(QWidget *parent, int left, int top, int width, Qt::Alignment alignment)
{
    auto *panel = new QLabel(parent);
    panel->setGeometry(left, top, width, 19);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(alignment | Qt::AlignVCenter);
    panel->setIndent(4);
    panel->setTextFormat(Qt::PlainText);
    return panel;
}

TC2_CheckBox *MakeCheckBox(QWidget *parent, int left, int top, int width)
{
    auto *box = new TC2_CheckBox(parent);
    box->setGeometry(left, top, width, 17);
    return box;
}

TC2_BitBttn *MakeButton(QWidget *parent, int left, int top, int result)
{
    auto *button = new TC2_BitBttn(parent);
    button->setGeometry(left, top, 100, 27);
    button->SetModalResult(result);
    return button;
}

// Runs its action when the scope is left, also by an early return or an exception. Copying is
// forbidden because each copy would run the action again. The action must neither be empty nor
// throw, since an exception leaving a destructor ends the program.
class AtScopeExit {
public:
    explicit AtScopeExit(std::function<void()> action) : action_(std::move(action)) {}
    ~AtScopeExit() { action_(); }
    AtScopeExit(const AtScopeExit &) = delete;
    AtScopeExit &operator=(const AtScopeExit &) = delete;

private:
    std::function<void()> action_;
};

// An option counts as on when there is no settings file, the same default that is passed for a
// missing entry.
bool Setting(int32_t id)
{
    return SettingsFile ? SettingsFile->GetBoolean(id, true) : true;
}

// Without a settings file the value is dropped, and the choice lasts only as long as the dialog.
void StoreSetting(int32_t id, bool value)
{
    if (SettingsFile)
        SettingsFile->SetBoolean(id, value);
}

}   // namespace

void SetUpImportLogList(QListWidget &list, const QFont &formFont)
{
    list.setWordWrap(true);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    QFont logFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed-width font comes with a size of its own, so the form's size is put in its
    // place.
    logFont.setPointSizeF(formFont.pointSizeF());
    list.setFont(logFont);
}

TFileNameField::TFileNameField(QWidget *parent) : QLabel(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setIndent(4);
    // Plain text keeps QLabel from taking a name that contains tags for rich text.
    setTextFormat(Qt::PlainText);
}

void TFileNameField::SetFileName(const QString &name)
{
    // The whole name is kept apart from the label's text, which may be shortened; after a resize
    // Fit starts from it again and can bring back what was cut.
    name_ = name;
    setToolTip(name);
    Fit();
}

void TFileNameField::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    Fit();
}

// Cuts the front of the name to the width inside the frame less the indent on both sides: 386
// pixels with an indent of 4 leave 378 for text. A field narrower than its indents counts as
// having no room instead of a negative width.
void TFileNameField::Fit()
{
    const int room = contentsRect().width() - 2 * indent();
    setText(fontMetrics().elidedText(name_, Qt::ElideLeft, std::max(room, 0)));
}

std::string ShortSmfFileName(const std::string &fileName)
{
    if (fileName.size() < ShownNameLength)
        return fileName;
    // A name of 30 characters loses its first five and is shown as 28, the dots included.
    return "..." + fileName.substr(fileName.size() - ShownNameLength);
}

TLoadSMFDlg::TLoadSMFDlg(QWidget *owner) : QDialog(owner)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(FormWidth, FormHeight);

    GroupBox1 = MakeGroupBox(this, QRect(8, 6, 524, 100));
    Label1 = MakeLabel(GroupBox1, 12, 24, 110);
    NameOut = new TFileNameField(GroupBox1);
    NameOut->setGeometry(124, 23, 388, 19);
    Label2 = MakeLabel(GroupBox1, 12, 48, 110);
    FormatOut = MakePanel(GroupBox1, 124, 47, 80, Qt::AlignRight);
    Label3 = MakeLabel(GroupBox1, 300, 48, 110);
    NTrackOut = MakePanel(GroupBox1, 432, 47, 80, Qt::AlignRight);
    Label4 = MakeLabel(GroupBox1, 12, 72, 110);
    SizeOut = MakePanel(GroupBox1, 124, 71, 80, Qt::AlignRight);
    Label5 = MakeLabel(GroupBox1, 300, 72, 110);
    ppQOut = MakePanel(GroupBox1, 432, 71, 80, Qt::AlignRight);

    GroupBox2 = MakeGroupBox(this, QRect(8, 112, 196, 190));
    int top = 24;
    // The loop goes over the addresses of the members because it assigns them. Seven boxes stand
    // at tops 24 to 144 in steps of 20, which leaves top at 164 for LoadMetaEvents below.
    for (TC2_CheckBox **box :
         {&LoadNotes, &LoadLyrics, &LoadChords, &LoadPrgChange, &LoadPitchWheel, &LoadCtrl, &LoadSysex}) {
        *box = MakeCheckBox(GroupBox2, 12, top, 176);
        top += 20;
    }
    LoadMetaEvents = MakeCheckBox(GroupBox2, 12, top, 176);

    GroupBox4 = MakeGroupBox(this, QRect(212, 112, 320, 74));
    LyricTabs = MakeCheckBox(GroupBox4, 12, 24, 300);
    DeleteInfoLyrics = MakeCheckBox(GroupBox4, 12, 46, 300);

    GroupBox3 = MakeGroupBox(this, QRect(8, 308, 524, 176));
    PercentBar = new QProgressBar(GroupBox3);
    PercentBar->setGeometry(12, 22, 500, 16);
    PercentBar->setRange(0, 100);
    PercentBar->setValue(0);
    PercentBar->setTextVisible(false);
    WorkListBox = new QListWidget(GroupBox3);
    WorkListBox->setGeometry(12, 44, 500, 122);
    SetUpImportLogList(*WorkListBox, font());
    NameForReaders(*WorkListBox, 7419);

    // The dialog closes with OK from StartReadBtnClick, after a reading
    // that kept the song.
    StartReadBtn = MakeButton(this, 220, 275, 0);
    StartReadBtn->SetDefault(true);
    CancelBtn = MakeButton(this, 326, 275, ModalCancel);
    CancelBtn->SetCancel(true);
    HelpBtn = MakeButton(this, 432, 275, 0);

    connect(StartReadBtn, &TC2_BitBttn::OnClick, this, &TLoadSMFDlg::StartReadBtnClick);
    connect(HelpBtn, &TC2_BitBttn::OnClick, this, &TLoadSMFDlg::HelpBtnClick);
    // Pressed before a reading has ended with messages, the button is a plain cancel and the flag
    // stays false. Pressed afterwards, it marks the song as dropped, which done() needs to tell
    // this button from Escape and the close box.
    connect(CancelBtn, &TC2_BitBttn::OnClick, this, [this] { dropChosen_ = imported_; });
    FormCreate();
    // Laid out for the 8-point form font: the form grows with the desktop's.
    ScaleForm(this, FontScale(font()));
    // A screen lower than the form with its frame shortens the reading's log,
    // which scrolls, down to three lines.
    if (const int lack = height() - WindowRoomOnScreen(*this).height(); lack > 0) {
        // Takes off no more than what keeps three lines and 6 pixels. With a list 122 high and
        // lines of 15, at most 122 - 45 - 6 = 71 can go: a lack of 40 is met in full, a lack of
        // 100 only by 71. A list already that small gives zero or less and stays as it is.
        const int less = std::min(lack, WorkListBox->height() - 3 * WorkListBox->fontMetrics().height() - 6);
        if (less > 0) {
            // The list, its group box and the form lose the same height, so the margins around the
            // list remain.
            WorkListBox->resize(WorkListBox->width(), WorkListBox->height() - less);
            GroupBox3->resize(GroupBox3->width(), GroupBox3->height() - less);
            setFixedSize(width(), height() - less);
        }
    }
    // Tab runs through the options, the log and the buttons in the order of
    // the form; the first option has the focus.
    QWidget *const order[] = {LoadNotes,      LoadLyrics, LoadChords, LoadPrgChange,    LoadPitchWheel,
                              LoadCtrl,       LoadSysex,  LoadMetaEvents, LyricTabs, DeleteInfoLyrics,
                              WorkListBox,    StartReadBtn, CancelBtn, HelpBtn};
    // Links each widget to the one before it, so the 14 entries take 13 calls. They must run from
    // front to back, as each call places its second widget after the first.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    LoadNotes->setFocus();
}

TLoadSMFDlg::~TLoadSMFDlg() = default;

// Sets the boxes from the stored options and needs every widget to exist, hence its place after
// their creation in the constructor. A new option needs a line here, one in Options() and one
// among the stores in StartReadBtnClick.
void TLoadSMFDlg::FormCreate()
{
    LoadNotes->SetChecked(Setting(sidSmfLoadNotes));
    LoadLyrics->SetChecked(Setting(sidSmfLoadLyrics));
    LoadChords->SetChecked(Setting(sidSmfLoadChords));
    LoadPrgChange->SetChecked(Setting(sidSmfLoadPrgChange));
    LoadPitchWheel->SetChecked(Setting(sidSmfLoadPitchWheel));
    LoadCtrl->SetChecked(Setting(sidSmfLoadCtrl));
    LoadSysex->SetChecked(Setting(sidSmfLoadSysex));
    LyricTabs->SetChecked(Setting(sidSmfLyricTabs));
    LoadMetaEvents->SetChecked(Setting(sidSmfLoadMetaEvents));
    DeleteInfoLyrics->SetChecked(Setting(sidSmfDeleteInfoLyrics));
    TranslateTexts();

    // The form and its panels in the desktop's colours.
    setAutoFillBackground(true);
}

void TLoadSMFDlg::TranslateTexts()
{
    GroupBox1->SetCaption(TranslateE(7401));
    Label1->setText(ToQString(TranslateE(7402)));
    Label2->setText(ToQString(TranslateE(7403)));
    Label3->setText(ToQString(TranslateE(7404)));
    Label4->setText(ToQString(TranslateE(7405)));
    Label5->setText(ToQString(Translate(17803, "ppQ-Aufl.:")));
    GroupBox2->SetCaption(TranslateE(7410));
    // The ids 7411 to 7417 are given out in the order of the list, so moving a box within it would
    // give it another box's caption.
    int id = 7411;
    for (TC2_CheckBox *box : {LoadNotes, LoadLyrics, LoadChords, LoadPrgChange, LoadPitchWheel, LoadCtrl, LoadSysex})
        box->SetCaption(TranslateE(id++));
    LoadMetaEvents->SetCaption(TranslateE(7418));
    GroupBox4->SetCaption(TranslateE(7406));
    LyricTabs->SetCaption(TranslateE(7409));
    DeleteInfoLyrics->SetCaption(TranslateE(7422));
    GroupBox3->SetCaption(TranslateE(7419));
    // These two captions depend on imported_, so translating again after a reading with messages
    // keeps the texts for taking and dropping the song.
    StartReadBtn->SetCaption(TranslateE(imported_ ? 12160 : 7420));
    CancelBtn->SetCaption(TranslateE(imported_ ? SmfDoNotOpenText : 7101));
    HelpBtn->SetCaption(TranslateE(7106));
    setWindowTitle(ToQString(TranslateE(7400)));
    QFont formFont = font();
    SetLanguageCharset(formFont, SettingsFile.get());
    setFont(formFont);
}

// Stores its arguments before probing, so the start button has a path even when the header cannot
// be read; the format then keeps its earlier value, -1 at first. The song stays the caller's and
// must live until the reading is over.
void TLoadSMFDlg::Prepare(const std::string &folder, const std::string &fileName, TTapeSong *song)
{
    smfFolder_ = folder;
    smfFileName_ = fileName;
    smfSong_ = song;
    karaokeFile_ = HasFileType(fileName, ftKaraoke);
    uint8_t format = 0;
    int64_t size = 0;
    uint16_t tracks = 0, division = 0;
    if (!ProbeMidiFile(FilePath(), format, size, tracks, division))
        return;
    smfFormat_ = format;
    NameOut->SetFileName(ToQString(fileName));
    FormatOut->setText(QString::number(format));
    SizeOut->setText(ToQString(RightAligned(size, 8)));
    NTrackOut->setText(ToQString(RightAligned(tracks, 3)));
    ppQOut->setText(QString::number(division));
}

// Adds a slash only where one is needed: "songs" and "a.mid" give "songs/a.mid", while "songs/"
// gets no second one. An empty folder gives the bare file name, not a path from the root.
std::string TLoadSMFDlg::FilePath() const
{
    if (smfFolder_.empty() || smfFolder_.back() == '/')
        return smfFolder_ + smfFileName_;
    return smfFolder_ + "/" + smfFileName_;
}

TSmfImportOptions TLoadSMFDlg::Options() const
{
    TSmfImportOptions options;
    options.Read.LoadNotes = LoadNotes->Checked();
    options.Read.LoadLyrics = LoadLyrics->Checked();
    options.Read.LoadChords = LoadChords->Checked();
    options.Read.LoadPrgChange = LoadPrgChange->Checked();
    options.Read.LoadPitchWheel = LoadPitchWheel->Checked();
    options.Read.LoadCtrl = LoadCtrl->Checked();
    options.Read.LoadSysex = LoadSysex->Checked();
    options.Read.LyricTabs = LyricTabs->Checked();
    options.Read.LoadMetaEvents = LoadMetaEvents->Checked();
    // The one value that comes from no check box: Prepare derived it from the file's type.
    options.Read.KaraokeFile = karaokeFile_;
    options.DeleteInfoLyrics = DeleteInfoLyrics->Checked();
    return options;
}

void TLoadSMFDlg::StartReadBtnClick()
{
    // Events are handled during a reading, so a second click could arrive here and start another
    // import into the same song.
    if (reading_)
        return;
    if (imported_) {   // the log of a damaged file was read: the song is taken
        accept();
        return;
    }
    // The options are stored before the reading, so they are kept even if it fails or is
    // cancelled.
    StoreSetting(sidSmfLoadNotes, LoadNotes->Checked());
    StoreSetting(sidSmfLoadLyrics, LoadLyrics->Checked());
    StoreSetting(sidSmfLoadChords, LoadChords->Checked());
    StoreSetting(sidSmfLoadPrgChange, LoadPrgChange->Checked());
    StoreSetting(sidSmfLoadPitchWheel, LoadPitchWheel->Checked());
    StoreSetting(sidSmfLoadCtrl, LoadCtrl->Checked());
    StoreSetting(sidSmfLoadSysex, LoadSysex->Checked());
    StoreSetting(sidSmfLyricTabs, LyricTabs->Checked());
    StoreSetting(sidSmfLoadMetaEvents, LoadMetaEvents->Checked());
    StoreSetting(sidSmfDeleteInfoLyrics, DeleteInfoLyrics->Checked());

    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        SetControlsEnabled(false);
        // The inner block ends before the result is looked at, so the controls and the cursor are
        // back to normal when a message box opens. Enabling comes before setFocus, as a disabled
        // button cannot take the focus.
        const AtScopeExit restore([this] {
            SetControlsEnabled(true);
            StartReadBtn->setFocus();
            QApplication::restoreOverrideCursor();
        });
        ReadSmfFile();
    }

    // Tested ahead of Ok(), so a cancelled reading closes the dialog without the message about an
    // unreadable file.
    if (lastResult_.Cancelled) {
        QDialog::done(QDialog::Rejected);
        return;
    }
    if (!lastResult_.Ok()) {
        ReportUnreadable();
        return;
    }
    if (lastResult_.Messages.empty()) {
        CancelBtn->hide();
        accept();
        return;
    }
    // What the file lacked or what was skipped stays readable in the log,
    // which informs: OK, Escape and the close box take the song, only "Do
    // not open" drops it.
    imported_ = true;
    StartReadBtn->SetCaption(TranslateE(12160));
    CancelBtn->SetCaption(TranslateE(SmfDoNotOpenText));
    // The button gives up its cancel role, so Escape takes the dialog's own way to done(), where
    // imported_ turns it into acceptance.
    CancelBtn->SetCancel(false);
}

// Can run again after a failed attempt, so the log, the bar, the cancel request and the last
// result are cleared first. Without a song it stops there, with a default result instead of an old
// one.
void TLoadSMFDlg::ReadSmfFile()
{
    WorkListBox->clear();
    PercentBar->setValue(0);
    cancelRequested_ = false;
    lastResult_ = TSmfReadResult{};
    if (!smfSong_)
        return;
    TSmfImport import(*smfSong_, Options(), InstrLib.get());
    import.OnImportLog = [this](size_t index, const std::string &line) { SetLogLine(index, line); };
    import.OnProgress = [this](double fraction) {
        // The fraction is cut to a whole percent: 0.427 shows 42, and 0.999 only 99.
        PercentBar->setValue(int(fraction * 100));
        QCoreApplication::processEvents();
        // A cancel handled by processEvents() just above has already set the flag, so this same
        // call returns false to ask the import to stop.
        return !cancelRequested_;
    };
    reading_ = true;
    // Clears reading_ even if the import throws; left set, it would make the start button dead and
    // done() would never close the dialog.
    const AtScopeExit notReading([this] { reading_ = false; });
    lastResult_ = import.ImportFile(FilePath());
    if (lastResult_.Ok())
        PercentBar->setValue(100);
}

// The index tells a rewritten line from a new one: with two rows, index 1 replaces the second and
// leaves the selection alone, while 2 or more appends at the end.
void TLoadSMFDlg::SetLogLine(size_t index, const std::string &line)
{
    if (index < size_t(WorkListBox->count())) {
        WorkListBox->item(int(index))->setText(ToQString(line));
        return;
    }
    WorkListBox->addItem(ToQString(line));
    WorkListBox->setCurrentRow(WorkListBox->count() - 1);
}

void TLoadSMFDlg::ReportUnreadable()
{
    ShowMessageBox(this, TranslateE(7400), TranslateE(1201) + "#" + ShortSmfFileName(smfFileName_), 0);
}

// Disabling the group boxes disables the options inside them. The cancel button is left out
// because the user needs it to stop a reading.
void TLoadSMFDlg::SetControlsEnabled(bool enabled)
{
    for (QWidget *control : {static_cast<QWidget *>(GroupBox2), static_cast<QWidget *>(GroupBox4),
                             static_cast<QWidget *>(StartReadBtn), static_cast<QWidget *>(HelpBtn)})
        control->setEnabled(enabled);
}

void TLoadSMFDlg::HelpBtnClick()
{
    ShowHelpPage(HelpTopic);
}

void TLoadSMFDlg::done(int result)
{
    // The import is still running further up the call stack and reports to this dialog's widgets,
    // so nothing is closed here. StartReadBtnClick ends the dialog once the import has returned.
    if (reading_) {
        cancelRequested_ = true;
        return;
    }
    // Once read, only the drop button drops the song.
    const bool taken = result == QDialog::Accepted || (imported_ && !dropChosen_);
    // Reduces every result to two values: Cancel's 2 before a reading becomes Rejected, and Escape
    // after a reading with messages becomes Accepted.
    QDialog::done(taken ? QDialog::Accepted : QDialog::Rejected);
}
