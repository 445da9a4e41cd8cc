/*
 * Runs the editor for one output device: a stack of pages beside a strip of tabs, sharing one
 * State. On the first show SortFamilies spreads the device's families over per-kind lists, the
 * pages load them, and the last used page opens. The pages work on the device itself; OK first
 * finishes open edits, then StoreFamilies puts the families back in the order of the lists. The
 * deviceeditor functions at the end give the pages common message boxes, number bases and test
 * notes through the note player.
 */
#include "dialogs/devices/deviceeditordlg.h"

#include "controls/controlstyle.h"
#include "controls/dialogs/filedialogs.h"
#include "controls/dialogs/messagedlg.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/panels/tabcontrol.h"
#include "controls/buttons/textbttn.h"
#include "dialogs/devices/devdrumpage.h"
#include "dialogs/devices/devinstrpage.h"
#include "dialogs/devices/devsettingspage.h"
#include "dialogs/pickers/insnamedlg.h"
#include "editing/noteplayer.h"
#include "foundation/codepage.h"
#include "foundation/colors.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/graficlib.h"
#include "foundation/textfuncs.h"
#include "foundation/translate.h"
#include "platform/canvas/surfaces.h"
#include "song/instruments/devicenames.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrcontrol.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"
#include "song/instruments/instrument.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

#include <algorithm>

#include <exception>

namespace {

// Settings keys: the page to reopen, and the folder last used for saving a device.
constexpr int32_t sidDeviceEditorPage = 7014;
constexpr int32_t sidEditorDeviceFolder = 1069;
// There are fewer tabs than stacked pages: three fixed and three other pages make six, so the
// sixth has a help topic but no tab.
constexpr int ShownTabs = 5;
constexpr int TabStripWidth = 54;
constexpr int TabPictureWidth = 33;
constexpr int32_t TabTextIds[ShownTabs] = {7703, 7724, 7732, 7739, 7753};
const char *const HelpTopics[T_MIDIOutDlg::PageCount] = {
    "?11.6,a11,a11.6", "?11.6.2,a11,a11.6", "?11.6.3,a11,a11.6", "?11.6.4,a11,a11.6", "?11.7,a11,a11.7",
    "?11.8,a11,a11.8",
};

std::string Upper(std::string text)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 can have.
    for (char &c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// The page tabs down the right edge: each with its picture of the library
// strip and its text turned upright.
// The strip's own light greys on a light desktop; on a dark one the tabs
// take the desktop's window and button colours, their texts readable on them.
class TDeviceTabs : public TC2_WOXTabControl {
public:
    // The border colours are saved before ApplyColours overwrites them; without these copies a
    // change from dark back to light could not restore them.
    explicit TDeviceTabs(QWidget *parent)
        : TC2_WOXTabControl(parent), lightBorder_(TabBorderColor()), lightActiveBorder_(ActivTabBorderColor()),
          lightOverBorder_(OverBorderColor())
    {
        ApplyColours();
    }

    // Sets the whole colour set for the present desktop, so it can run again after a switch in
    // either direction.
    void ApplyColours()
    {
        const TControlColors colours = ControlColors(this);
        const bool dark = colours.Dark;
        SetBackgroundColor(dark ? colours.Window : midisetup::FormColour);
        SetTabColor(dark ? MixColor(colours.Window, colours.Face, 0.5) : 0xC8CDD0);
        SetActivTabColor(dark ? colours.Face : midisetup::FormColour);
        SetTabBorderColor(dark ? colours.Frame : lightBorder_);
        SetActivTabBorderColor(dark ? colours.Frame : lightActiveBorder_);
        SetOverBorderColor(dark ? colours.Frame : lightOverBorder_);
        update();
    }

protected:
    // The base class sees the event first; on a palette change the tabs are then recoloured.
    // applying_ is shared state for that helper and must outlast the call.
    void changeEvent(QEvent *event) override
    {
        TC2_WOXTabControl::changeEvent(event);
        FollowPaletteChange(*event, applying_, [this] { ApplyColours(); });
    }

    void paintEvent(QPaintEvent *) override
    {
        TVcl_Canvas canvas(this);
        Paint(canvas);
        const TControlColors colours = ControlColors(this);
        for (int i = 0; i < TabCount(); ++i) {
            const int top = i * TabHeight();
            // ActivTab counts from 1 while the loop counts from 0, hence the i + 1.
            const uint32_t face = i + 1 == ActivTab() ? ActivTabColor() : TabColor();
            // Covers the left edge of the active tab, the side towards the pages, so that tab and
            // page look joined.
            if (i + 1 == ActivTab())
                canvas.DrawLine(0, top + 1, 0, top + TabHeight() - 1, colours.Dark ? face : clBtnFace);
            // The picture at the top left, the text downwards beside it.
            if (LibraryPictureStrip())
                canvas.DrawCell(*LibraryPictureStrip(), 3, top + 10, 1, i);
            canvas.SetBkMode(bkTransparent);
            canvas.SetFont("Arial", 8, colours.Dark ? ReadableOn(colours.FaceText, face) : clBlack, 0);
            // The text grows with the strip but not below 12: a width of 54 gives 54 * 2 / 9 = 12,
            // a width of 108 gives 24.
            const int textHeight = std::max(12, TabWidth() * 2 / 9);
            canvas.TextOutRotated(TabPictureWidth + 5, top + 12, "Arial", Tabs()[size_t(i)], textHeight, 270);
        }
    }

private:
    const uint32_t lightBorder_, lightActiveBorder_, lightOverBorder_;
    bool applying_ = false;
};

// Optional replacements for the two modal dialogs, shared by all instances. While one is set it is
// called instead and the dialog does not open.
std::function<int(TInsNameDlg &)> T_MIDIOutDlg::RunNameDialog;
std::function<bool(std::string &, int32_t &)> T_MIDIOutDlg::ChooseDeviceFile;

// device and library are kept as plain pointers, so both must outlive the dialog. State is filled
// before the pages are built because they receive a reference to it.
T_MIDIOutDlg::T_MIDIOutDlg(TOutDevice &device, TInstrLib &library, std::vector<midisetup::TPortRow> ports,
                           QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("T_MIDIOutDlg"));
    midisetup::SetUpForm(*this, 714, 618);
    setWindowTitle(ToQString(TranslateE(7701)));
    State.EditDevice = &device;
    State.Library = &library;
    // Must be set before the pages take input: the drum page calls it without testing for an empty
    // handler.
    State.MarkChanged = [this] { State.Changed = true; };

    OutPages = new TDeviceTabs(this);
    OutPages->setObjectName(QStringLiteral("OutPages"));
    OutPages->SetTabPosition(tpRight);
    OutPages->setGeometry(714 - TabStripWidth - 4, 4, TabStripWidth, 570);
    // The tabs share the strip's height, at any scale.
    OutPages->SetTabWidth(-1);
    OutPages->SetTabHeight(-1);
    std::vector<std::string> tabs;
    for (int32_t id : TabTextIds)
        tabs.push_back(TranslateE(id));
    OutPages->SetTabs(tabs);

    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    Pages->setGeometry(4, 4, 714 - TabStripWidth - 12, 570);
    SettingsPage = new TDevSettingsPage(Pages, State, std::move(ports));
    // Looks at OpenPort when it is called, not now, so the owner may set it after the dialog is
    // built.
    SettingsPage->OpenPort = [this](int32_t port) {
        if (OpenPort)
            OpenPort(port);
    };
    InstrumentPage = new TDevInstrPage(Pages, State);
    DrumPage = new TDevDrumPage(Pages, State);
    Pages->addWidget(SettingsPage);
    Pages->addWidget(InstrumentPage);
    Pages->addWidget(DrumPage);
    for (int i = 0; i < 3; ++i) {
        OtherPages[i] = CreateOtherDevicePage(PageControllers + i, Pages, State);
        // A page that could not be created is replaced by a blank widget, so the stack index still
        // matches the tab number.
        Pages->addWidget(OtherPages[i] ? static_cast<QWidget *>(OtherPages[i]) : new QWidget(Pages));
    }
    // Comes after the construction of the pages, and before the font is set and the form is
    // scaled.
    for (TDeviceEditorPage *page : AllPages())
        page->InitPage();
    // A list without a name of its own is read by the title of the box it sits in.
    for (QAbstractItemView *list : findChildren<QAbstractItemView *>()) {
        if (!list->accessibleName().isEmpty())
            continue;
        // Climbs from the list towards the dialog and takes the nearest box with a title. The "&"
        // that marks a shortcut letter is removed, so "&Sounds" is read as "Sounds".
        for (QWidget *up = list->parentWidget(); up && up != this; up = up->parentWidget())
            if (auto *box = qobject_cast<QGroupBox *>(up); box && !box->title().isEmpty()) {
                list->setAccessibleName(QString(box->title()).remove(QLatin1Char('&')));
                break;
            }
    }

    SaveDevice = new TC2_TextBttn(this);
    SaveDevice->setObjectName(QStringLiteral("SaveDevice"));
    SaveDevice->setGeometry(8, 584, 180, 25);
    SaveDevice->SetCaption(" " + TranslateE(7702) + "...");
    OKBtn = new TC2_TextBttn(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(420, 584, 86, 25);
    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(512, 584, 86, 25);
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setGeometry(604, 584, 86, 25);
    midisetup::PlaceButtons(OKBtn, CancelBtn, HelpBtn);
    // Set again after PlaceButtons so that these positions hold, whatever that call does to them.
    OKBtn->setGeometry(420, 584, 86, 25);
    CancelBtn->setGeometry(512, 584, 86, 25);
    HelpBtn->setGeometry(604, 584, 86, 25);

    connect(OutPages, &TC2_WOXTabControl::OnTabChanged, this, &T_MIDIOutDlg::OutPagesChange);
    connect(SaveDevice, &TC2_TextBttn::OnClick, this, &T_MIDIOutDlg::SaveDeviceClick);
    connect(OKBtn, &TC2_TextBttn::OnClick, this, &T_MIDIOutDlg::OKBtnClick);
    connect(CancelBtn, &TC2_TextBttn::OnClick, this, [this] { done(QDialog::Rejected); });
    connect(HelpBtn, &TC2_TextBttn::OnClick, this, &T_MIDIOutDlg::HelpBtnClick);
    // The order matters: the font with its charset comes first, ScaleForm works from that font,
    // and FitToScreen measures the scaled form.
    QFont shown = font();
    SetLanguageCharset(shown, SettingsFile.get());
    setFont(shown);
    ScaleForm(this, FontScale(font()));
    FitToScreen();
}

void T_MIDIOutDlg::FitToScreen()
{
    // Grown with a large font beyond the screen's height, the pages scroll
    // and the buttons stay on the screen.
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const int frame = 40;   // the title bar and edges the desktop adds
    // With 700 pixels available and a form 800 high, excess is 800 - (700 - 40) = 140. The pages,
    // the tabs and the form each lose that height, and the buttons move up by it.
    const int excess = height() - (screen->availableGeometry().height() - frame);
    if (excess <= 0)
        return;
    auto *scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("PageScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The form is widened by the scroll bar, so the pages keep their full width and need no
    // horizontal scrolling.
    const int bar = scroller->verticalScrollBar()->sizeHint().width();
    const QRect pages = Pages->geometry();
    scroller->setGeometry(pages.x(), pages.y(), pages.width() + bar, pages.height() - excess);
    // The scroll area becomes the owner of Pages, which keeps its full size inside it; the pointer
    // stays usable for switching pages.
    scroller->setWidget(Pages);
    scroller->show();
    OutPages->setGeometry(OutPages->x() + bar, OutPages->y(), OutPages->width(), OutPages->height() - excess);
    // The save button stands at the left and keeps its x; the other three move right with the
    // widened edge.
    for (QWidget *button : {static_cast<QWidget *>(SaveDevice), static_cast<QWidget *>(OKBtn),
                            static_cast<QWidget *>(CancelBtn), static_cast<QWidget *>(HelpBtn)})
        button->move(button->x() + (button == SaveDevice ? 0 : bar), button->y() - excess);
    setFixedSize(width() + bar, height() - excess);
}

T_MIDIOutDlg::~T_MIDIOutDlg() = default;

std::vector<TDeviceEditorPage *> T_MIDIOutDlg::AllPages() const
{
    // The fixed pages come first. Places left null by CreateOtherDevicePage are skipped, so
    // callers need no null test, but a position in this list is not a page number.
    std::vector<TDeviceEditorPage *> pages{SettingsPage, InstrumentPage, DrumPage};
    for (TDeviceEditorPage *other : OtherPages)
        if (other)
            pages.push_back(other);
    return pages;
}

int T_MIDIOutDlg::ActivePage() const
{
    return Pages->currentIndex();
}

void T_MIDIOutDlg::SetActivePage(int page)
{
    // A stored index without a tab, such as 5 or -1, opens the settings page.
    if (page < 0 || page >= ShownTabs)
        page = PageSettings;
    // Pages count from 0 and tabs from 1, so page 3 is tab 4. The direct call after it makes the
    // stack follow even if that tab was already active.
    OutPages->SetActivTab(page + 1);
    OutPagesChange();
}

bool T_MIDIOutDlg::NameModified() const
{
    return SettingsPage->NameModified();
}

void T_MIDIOutDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once, but SortFamilies appends to its lists; a second run
    // would enter each family twice.
    if (shown_)
        return;
    shown_ = true;
    // The lists must be filled before ShowDevice reads them, and the data shown before
    // SetActivePage calls PageShown.
    SortFamilies();
    for (TDeviceEditorPage *page : AllPages())
        page->ShowDevice();
    SetActivePage(SettingsFile ? SettingsFile->GetInteger(sidDeviceEditorPage, 0) : 0);
}

void T_MIDIOutDlg::SortFamilies()
{
    // Lists borrowed pointers; the device goes on owning the families. Kinds without a case are
    // left unlisted, and StoreFamilies puts them at the end.
    TOutDevice &device = *State.EditDevice;
    for (int i = 0; i < device.Families.Count(); ++i) {
        TInstrFamily *family = device.Families.Family(i);
        switch (family->FamType) {
        case ftMelodic: State.MelodicFamilies.push_back(family); break;
        case ftDrums:
            FillDrumKeys(*family);
            State.DrumSets.push_back(family);
            break;
        case ftControllers: State.CtrlFamilies.push_back(family); break;
        case ftSysex: State.SysexFamilies.push_back(family); break;
        case ftCombiControllers: State.CombiFamilies.push_back(family); break;
        default: break;
        }
    }
    // The controller, system exclusive and combined pages work on the first family of their kind,
    // or on null if there is none.
    State.CtrlFamily = State.CtrlFamilies.empty() ? nullptr : State.CtrlFamilies.front();
    State.SysexFamily = State.SysexFamilies.empty() ? nullptr : State.SysexFamilies.front();
    State.CombiFamily = State.CombiFamilies.empty() ? nullptr : State.CombiFamilies.front();
}

void T_MIDIOutDlg::OutPagesChange()
{
    const int page = OutPages->ActivTab() - 1;
    Pages->setCurrentIndex(page);
    if (auto *shown = dynamic_cast<TDeviceEditorPage *>(Pages->currentWidget()))
        shown->PageShown();
}

void T_MIDIOutDlg::StoreFamilies()
{
    // Families of kinds no page shows (wave families) keep their order after the shown ones.
    // A family an import made on its page joins that page's list first.
    const std::pair<TInstrFamily *, std::vector<TInstrFamily *> *> made[] = {
        {State.CtrlFamily, &State.CtrlFamilies},
        {State.SysexFamily, &State.SysexFamilies},
        {State.CombiFamily, &State.CombiFamilies}};
    // Looks for the family first, so one that was there from the start is not listed twice.
    for (const auto &[family, list] : made)
        if (family && std::find(list->begin(), list->end(), family) == list->end())
            list->insert(list->begin(), family);
    TInstrFamilyList &families = State.EditDevice->Families;
    std::vector<std::unique_ptr<TWoxObject>> owned;
    // Empties the device's list while owned keeps the families alive, so the plain pointers in the
    // State lists stay valid during the reordering.
    while (families.Count() > 0)
        owned.push_back(families.Extract(0));
    // Adding moves the pointer out and leaves null in owned, so a family goes back once at most. A
    // pointer not found in owned is ignored.
    auto take = [&owned, &families](TInstrFamily *family) {
        for (auto &item : owned)
            if (item.get() == family) {
                families.Add(std::move(item));
                return;
            }
    };
    // This is the stored order of kinds: from sysex S, melodic M, wave W and drums D, the result
    // is M, D, S, W.
    for (const auto *list :
         {&State.MelodicFamilies, &State.DrumSets, &State.CtrlFamilies, &State.CombiFamilies, &State.SysexFamilies})
        for (TInstrFamily *family : *list)
            take(family);
    // Adds what no list named. A family removed from a list but still held by the device would
    // return here, so deleting one means taking it out of both.
    for (auto &item : owned)
        if (item)
            families.Add(std::move(item));
}

void T_MIDIOutDlg::FinishEdits()
{
    for (TDeviceEditorPage *page : AllPages())
        page->FinishEdits();
}

void T_MIDIOutDlg::OKBtnClick()
{
    // Open edits are finished before the families are reordered, while the pages still match the
    // device.
    FinishEdits();
    StoreFamilies();
    done(QDialog::Accepted);
}

// OK, Cancel and Escape end here, so the current page is remembered after a rejected dialog too.
void T_MIDIOutDlg::done(int result)
{
    if (SettingsFile)
        SettingsFile->SetInteger(sidDeviceEditorPage, ActivePage());
    QDialog::done(result);
}

void T_MIDIOutDlg::SaveDeviceClick()
{
    std::string folder = SettingsFile ? SettingsFile->GetString(sidEditorDeviceFolder, DataFolder) : DataFolder;
    // An empty stored folder counts as none and falls back to DataFolder.
    if (folder.empty())
        folder = DataFolder;
    std::string fileName;
    int32_t filterIndex = 1;
    const bool chosen =
        ChooseDeviceFile ? ChooseDeviceFile(fileName, filterIndex)
                         : ShowFileDialog(this, "dev", "Out-Device Version 7 (*.dev)|*.dev|Out-Device Version 5 (*.dev)|*.dev",
                                          folder, TranslateE(12901) + " - Out-Device", fileName, filterIndex, false,
                                          true, false, false);
    if (!chosen)
        return;
    // Done once a file is chosen and before writing, so that a cancelled file dialog leaves open
    // edits alone and a saved file contains them.
    FinishEdits();
    // The test ignores case: "synth" becomes "synth.dev", while "SYNTH.DEV" stays as it is.
    if (Upper(fileName).find(".DEV") == std::string::npos)
        fileName += ".dev";
    try {
        // The second filter writes format 3, any other choice format 5.
        SaveOutDeviceFile(fileName, filterIndex == 2 ? 3 : 5, *State.EditDevice);
    } catch (const std::exception &error) {
        ShowMessageBox(this, TranslateE(12150), error.what(), 0);
        return;
    }
    // Reached after a successful save only. The slash is kept, so "/music/synth.dev" stores
    // "/music/".
    const size_t slash = fileName.find_last_of('/');
    if (SettingsFile && slash != std::string::npos)
        SettingsFile->SetString(sidEditorDeviceFolder, fileName.substr(0, slash + 1));
}

void T_MIDIOutDlg::HelpBtnClick()
{
    const int page = ActivePage();
    ShowHelpPage(HelpTopics[page >= 0 && page < PageCount ? page : 0]);
}

// Return and Enter move the focus on, or back with Shift, instead of pressing a default button, so
// finishing a field does not close the dialog.
void T_MIDIOutDlg::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextPrevChild(!(event->modifiers() & Qt::ShiftModifier));
        return;
    case Qt::Key_Escape: done(QDialog::Rejected); return;
    default: QDialog::keyPressEvent(event);
    }
}

namespace deviceeditor {

// Pages open their name dialog through this function so that T_MIDIOutDlg::RunNameDialog can
// answer in its place.
int RunNameDialog(TInsNameDlg &dialog)
{
    return T_MIDIOutDlg::RunNameDialog ? T_MIDIOutDlg::RunNameDialog(dialog) : dialog.exec();
}

void ShowRefusal(QWidget *owner, int32_t textId)
{
    ShowMessageBoxById(owner, 12150, textId, 0);
}

bool ConfirmDelete(QWidget *owner, const std::string &name)
{
    return ShowMessageBox(owner, TranslateE(12150), PutIntoXxx(TranslateE(7788), name), 1) == 1;
}

// Decides from the device's "Bank Select" controller which bank fields apply. No such controller,
// or type ctMsbLsb, gives the default value; ctMsb sets the first flag if its range is cr128 and
// none otherwise; other types set all three.
TBankFields BankFieldsOf(const TOutDevice &device)
{
    const TController *bank = dynamic_cast<const TController *>(device.FindItemByName(ftControllers, "Bank Select"));
    if (!bank)
        return {};
    if (bank->CtrlType == TController::ctMsb)
        return bank->CtrlRange == TController::cr128 ? TBankFields{true, false, false} : TBankFields{false, false, false};
    if (bank->CtrlType == TController::ctMsbLsb)
        return {};
    return {true, true, true};
}

namespace {
int BaseOfField(const TOutDevice &device, int firstBit)
{
    // Reads two bits starting at firstBit. With OutDev_Flag 0x480, bits 7 and 8 give 1, so
    // ProgramBase is nb_one, and bits 9 and 10 give 2, so BankBase is nb_hex. The value 3 has no
    // base and yields -1.
    switch ((device.OutDev_Flag >> firstBit) & 3) {
    case 0: return nb_zero;
    case 1: return nb_one;
    case 2: return nb_hex;
    default: return -1;
    }
}
} // namespace

int ProgramBase(const TOutDevice &device)
{
    return BaseOfField(device, 7);
}

int BankBase(const TOutDevice &device)
{
    return BaseOfField(device, 9);
}

void SelectOnly(TDeviceEditorState &state, TInstrFamily *family, TInstrument *instrument, uint8_t channel)
{
    TNotePlayer *player = NotePlayer();
    // MIDI channels run from 0 to 15 here; a larger number means there is no channel, and the call
    // does nothing.
    if (!player || !state.EditDevice || !family || channel > 15)
        return;
    player->SelectInstrument(*state.EditDevice, family, instrument, channel);
}

void Audition(TDeviceEditorState &state, TInstrFamily *family, TInstrument *instrument, uint8_t channel,
              uint8_t key, uint16_t durationMs)
{
    // NoAudition works once: it silences this call and is cleared, so the next entry is heard
    // again.
    if (state.NoAudition) {
        state.NoAudition = false;
        return;
    }
    PlayTest(state, family, instrument, channel, key, durationMs);
}

void PlayTest(TDeviceEditorState &state, TInstrFamily *family, TInstrument *instrument, uint8_t channel,
              uint8_t key, uint16_t durationMs)
{
    // An empty channel mask has no channel to sound on.
    TNotePlayer *player = NotePlayer();
    if (!player || !state.EditDevice || !family || channel > 15)
        return;
    // The instrument is selected before the note, on the same channel, or the note would sound
    // with whatever was selected there earlier.
    player->SelectInstrument(*state.EditDevice, family, instrument, channel);
    player->PlayOnChannel(state.EditDevice->DevPort, channel, key, 64, 64, durationMs);
}

} // namespace deviceeditor

TScrollComponent *DevicePageNumberField(QWidget *parent, const char *name, QRect place, int32_t low, int32_t high)
{
    auto *field = new TScrollComponent(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(place);
    field->SetMaxValue(high);
    field->SetMinValue(low);
    // The nil value lies far below the ranges used here, such as 0 to 127 or -20 to 20, so no real
    // setting coincides with it.
    field->SetNilValue(INT32_MIN);
    return field;
}

// Created without text; the pages put the translated text in later, in InitPage.
QLabel *DevicePageLabel(QWidget *parent, QRect place)
{
    auto *label = new QLabel(parent);
    label->setGeometry(place);
    return label;
}
