// The program options on a session of its own home: the tree and its pages,
// Cancel and Escape leaving every program object and file as it was, OK
// taking the working copies in place through one commit, the general and
// key pages, and the files OK writes (or leaves) beside the store.
#include "shellfixture.h"

#include "document/files/songlist.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingschange.h"
#include "foundation/translate.h"
#include "layout/spacingtables.h"
#include "notation/helplines.h"
#include "notation/libraries.h"
#include "notation/midimapini.h"
#include "notation/notemap.h"
#include "settings/chordpage.h"
#include "settings/fontpage.h"
#include "settings/notenpage.h"
#include "settings/options/generalpage.h"
#include "settings/options/keypage.h"
#include "settings/options/optionsdlg.h"
#include "settings/scoreoptionpage.h"
#include "song/document/hotkeys.h"
#include "song/document/startglobals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <functional>

namespace {

using TDlg = TOptionenDialog;

// The ids whose items differ between two stores.
std::vector<int32_t> Differing(const TConfigFile &before, const TConfigFile &after)
{
    // before is const, so the items of after are taken into a throwaway copy. The ids handed back
    // are those that had to change, and an empty list means the two stores hold the same.
    auto probe = TConfigFile::CreateCopy(before);
    return probe->TakeItems(after);
}

// Gives each test a started session with the notation libraries loaded and a store already saved,
// so that comparisons of objects and of file bytes begin from a settled state.
class OptionsDialog : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Start(false);
        session_->LoadNotationLibraries();
        // The store as a first OK leaves it: the print defaults stored.
        ReloadPrintInfoDefaults();
        // Puts the reloaded defaults on disk as well, so that the store in memory and its file
        // agree before a test takes its snapshots.
        SettingsFile->Save();
    }
    // The process-wide state OK sets from this home's store goes back.
    void TearDown() override
    {
        // Both values are global to the process, so the next test in the same run would otherwise
        // start from what an OK here left behind.
        DefaultPrintInfos = DefaultPrintInfosAtStart();
        SetSpacingStyle(ssStandard, nullptr);
        ShellTest::TearDown();
    }
    // The files OK may write, as bytes.
    std::vector<std::string> Files() const
    {
        // The order is fixed, so two snapshots can be compared with ==, and a single changed byte
        // in one of the four files makes them differ.
        return {ReadFileBytes(SettingsFile->Path()), ReadFileBytes(DataFolder + MidiMapFileName),
                ReadFileBytes(DataFolder + HelpLineFileName), ReadFileBytes(DataFolder + "Layout.ini")};
    }
    // Sends a press and a release to the middle of the widget, so a button reacts through its own
    // event handling as it does for a user.
    static void Click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    // Key events and QApplication::focusWidget() need an active window, hence the wait.
    // ASSERT_TRUE leaves only this helper when it fails: the test is marked as failed but its next
    // lines still run.
    static void Show(TDlg &dlg)
    {
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }
};

// The current page and what is shown for it.
struct TPageCase {
    // The node id given to SelectPage. It can differ from the page that opens: 1 leads to page 2,
    // and 20 to page 21.
    int Select;
    int Current;
    int32_t Title;   // text id; 0: the node's caption
};

}  // namespace

// Covers both ways to move through the pages, by SelectPage and by the tree itself, and checks
// after each move that the page, the title and the tree's current item agree.
TEST_F(OptionsDialog, TheTreeShowsOnePageAtATime)
{
    TDlg dlg(nullptr);
    Show(dlg);
    // SelectPage(1) and SelectPage(2) both give title 1451; only moving to node 2 within the tree,
    // further down, gives 1452. The closing case returns to page 2 after the others were open, to
    // show that a page can come back.
    const TPageCase cases[] = {
        {1, 2, 1451},  {21, 21, 1458}, {20, 21, 1458}, {22, 22, 1459}, {23, 23, 1467},
        {25, 25, 1474}, {26, 26, 1466}, {27, 27, 1479}, {29, 29, 1460}, {40, 40, 1470}, {2, 2, 1451},
    };
    for (const TPageCase &c : cases) {
        SCOPED_TRACE(c.Select);
        dlg.SelectPage(c.Select);
        EXPECT_EQ(dlg.CurrentPage(), c.Current);
        EXPECT_EQ(dlg.OptionTitel->text(), OptionText(c.Title));
        ASSERT_NE(dlg.Page(c.Current), nullptr);
        EXPECT_TRUE(dlg.Page(c.Current)->isVisible());
        int shown = 0;
        // These are the page ids the table expects. The null test lets an id whose page does not
        // exist count as not shown.
        for (int id : {2, 21, 22, 23, 25, 26, 27, 29, 40})
            shown += dlg.Page(id) && dlg.Page(id)->isVisible();
        EXPECT_EQ(shown, 1) << "one page at a time";
        // The tree stays on the node that was asked for, even when a page with another id is
        // shown: for 20 the current item is node 20 while CurrentPage() is 21.
        EXPECT_EQ(dlg.TreeView->currentItem(), dlg.Node(c.Select));
    }
    // The fonts page shows the free texts' boxes here.
    dlg.SelectPage(21);
    // The cast is unchecked, so it relies on id 21 being the fonts page.
    auto *fonts = static_cast<TScoreOption_Schriften_Frame *>(dlg.Page(21));
    EXPECT_TRUE(fonts->freierSpurtextBox->isVisible());
    EXPECT_TRUE(fonts->freierTextBox->isVisible());

    // Opened on the general node, its child only changes the title.
    dlg.SelectPage(1);
    EXPECT_EQ(dlg.TreeView->currentItem(), dlg.Node(1));
    // Goes through the tree instead of SelectPage, as a user's click does. Page 2 was already open
    // for node 1, so the title is what has to change here, from 1451 to 1452.
    dlg.TreeView->setCurrentItem(dlg.Node(2));
    EXPECT_EQ(dlg.CurrentPage(), 2);
    EXPECT_EQ(dlg.OptionTitel->text(), OptionText(1452));
    EXPECT_TRUE(dlg.GeneralFrame()->isVisible());

    // An id without a node, and a node without a page yet: nothing shown.
    for (int id : {99, 28}) {
        dlg.SelectPage(id);
        // CurrentPage() reports the requested id even when there is nothing to show for it, so it
        // does not prove by itself that a page exists.
        EXPECT_EQ(dlg.CurrentPage(), id);
        EXPECT_FALSE(dlg.GeneralFrame()->isVisible()) << id;
    }
    // The tree by keys: Up from the key node reaches the last score node.
    dlg.SelectPage(40);
    dlg.TreeView->setFocus();
    QTest::keyClick(dlg.TreeView, Qt::Key_Up);
    EXPECT_EQ(dlg.CurrentPage(), 31);
    QTest::keyClick(dlg.TreeView, Qt::Key_Home);
    // Home moves to the first row of the tree, and the page is 2 again, as it was for node 1.
    EXPECT_EQ(dlg.CurrentPage(), 2);
    EXPECT_TRUE(dlg.GeneralFrame()->isVisible());
}

// Edits a setting, a picture, a key and the library flags, then leaves the dialog in one of three
// ways. The comparisons stand after the loop, so a change that slips through in any pass is found,
// though not which pass let it through.
TEST_F(OptionsDialog, CancelAndEscapeLeaveEveryObjectAndFile)
{
    const std::vector<std::string> files = Files();
    const auto before = TConfigFile::CreateCopy(*SettingsFile);
    // The keys are copied by value, since the same pointer would not reveal a changed entry. For
    // the note maps the address and the count of the list are kept instead.
    const THotKeys keysBefore = *HotKeys;
    TNotenMapList *maps = LoadedNotationLibraries().NoteMaps;
    const int mapCount = maps->Count();
    const char *ways[] = {"Cancel", "Escape", "Escape in a field"};
    for (const char *way : ways) {
        SCOPED_TRACE(way);
        TDlg dlg(nullptr);
        Show(dlg);
        dlg.SelectPage(2);
        TOption_General_Frame &general = *dlg.GeneralFrame();
        QTest::keyClick(general.BeschriftungCheckBox, Qt::Key_Space);
        general.UndoSpin->setValue(20);
        // Answers the question for a picture file, so the click does not wait for a user. The hook
        // is a static member and would stay in force for later dialogs, which is why it is set
        // back to nullptr right after the click.
        TOption_General_Frame::ChoosePicture = [](const std::string &) { return SONAVIA_TEST_DATA "/../../../data/sonavia.svg"; };
        Click(general.BackGroundLoadBttn);
        TOption_General_Frame::ChoosePicture = nullptr;
        dlg.SelectPage(40);
        TOption_KeySettings_Frame &keys = *dlg.KeyFrame();
        keys.KeyListBox->setCurrentRow(0);
        // Takes the key away from row 0 in the working copy, so the hot keys too have something
        // that must not reach the program.
        Click(keys.NoFuncBttn);
        dlg.SelectPage(22);
        // With both flags raised the libraries count as changed, so only the way the dialog is
        // closed can keep their files from being written.
        dlg.Work().NoteMapsChanged = dlg.Work().HelpLinesChanged = true;
        if (std::string(way) == "Cancel")
            Click(dlg.CancelBtn);
        else if (std::string(way) == "Escape")
            QTest::keyClick(dlg.TreeView, Qt::Key_Escape);
        else {
            // Page 22 is showing by now, and the spin box is on page 2, so that page has to come
            // back before the field can get the key.
            dlg.SelectPage(2);
            QTest::keyClick(general.UndoSpin, Qt::Key_Escape);
        }
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_NE(dlg.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(Differing(*before, *SettingsFile).empty());
    EXPECT_EQ(Files(), files);
    for (int i = 0; i < HotKeyEntryCount; ++i)
        EXPECT_EQ(HotKeys->KeyAt(i), keysBefore.KeyAt(i)) << i;
    EXPECT_EQ(LoadedNotationLibraries().NoteMaps, maps);
    EXPECT_EQ(maps->Count(), mapCount);
}

// Follows five edits from the page through OK to the store, the subscribers, the file and a
// restarted session. The ids that differ have to be these five and no others.
TEST_F(OptionsDialog, OkTakesExactlyTheEditedIdsAndANewSessionReadsThem)
{
    // The two arrays are stored before the snapshot and no edit below touches them. They have to
    // survive the commit (7133) and the restart (7134) unchanged.
    SettingsFile->SetBoolArray(7133, TBoolArray{true, false, true});
    SettingsFile->SetBoolArray(7134, TBoolArray{false, true});
    SettingsFile->Save();
    const auto before = TConfigFile::CreateCopy(*SettingsFile);
    // The addresses are kept to show that OK changes the existing objects. Had it put new ones in
    // their place, pointers held elsewhere would go stale.
    THotKeys *keysObject = HotKeys.get();
    TConfigFile *storeObject = SettingsFile.get();
    std::vector<TSettingsChange> heard;
    // The lambda writes into the local vector heard, so the subscription has to be dropped before
    // that vector goes; this happens below, before the session ends.
    auto subscription = SettingsChanges().Subscribe([&](const TSettingsChange &c) { heard.push_back(c); });

    const std::string layoutBefore = ReadFileBytes(DataFolder + "Layout.ini");
    {
        TDlg dlg(nullptr);
        Show(dlg);
        dlg.SelectPage(1);
        TOption_General_Frame &general = *dlg.GeneralFrame();
        QTest::keyClick(general.BeschriftungCheckBox, Qt::Key_Space);   // 1115
        general.UndoSpin->setValue(12);                    // 1013
        general.AutoSaveComboBox->setCurrentIndex(5);      // 1360: the item index
        Click(general.Analyse3Button);                     // 1728
        const std::string folder = FromQString(Home("autosave"));
        // The folder has to exist before the button is clicked. A missing one is not taken, and
        // 1361 would then be absent from the changed ids.
        QDir().mkpath(Home("autosave"));
        TOption_General_Frame::ChooseFolder = [&](const std::string &) { return folder; };
        Click(general.AutoSaveLocationBttn);               // 1361
        TOption_General_Frame::ChooseFolder = nullptr;
        QTest::keyClick(general.UndoSpin, Qt::Key_Return);   // Enter in a field is OK
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_FALSE(dlg.Applied().PresetWritten) << "no setting of the standard preset changed";
    }
    // The ids stand in ascending order, not in the order of the edits above, because both
    // comparisons go element by element.
    const std::vector<int32_t> expected = {1013, 1115, 1360, 1361, 1728};
    EXPECT_EQ(Differing(*before, *SettingsFile), expected);
    // Five edits arrive as one notice that carries all their ids, not as five notices.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].Ids, expected);
    EXPECT_EQ(SettingsFile.get(), storeObject) << "in place";
    EXPECT_EQ(HotKeys.get(), keysObject);
    EXPECT_EQ(ReadFileBytes(DataFolder + "Layout.ini"), layoutBefore);
    TBoolArray arr{};
    SettingsFile->GetBoolArray(7133, arr);
    EXPECT_TRUE(arr[0] && arr[2]);

    // An OK that changes nothing publishes nothing and writes nothing.
    const std::string bytes = ReadFileBytes(SettingsFile->Path());
    {
        TDlg dlg(nullptr);
        Show(dlg);
        dlg.SelectPage(2);
        Click(dlg.OkBtn);
    }
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(ReadFileBytes(SettingsFile->Path()), bytes);

    subscription = {};
    End();
    // The new session reads the store from its file, so the checks below prove what was written
    // and not merely what was in memory.
    Start(false);
    // The fallback values here and below differ from the expected ones (-1, true, an empty text),
    // so an item missing from the file makes the check fail instead of passing by its default.
    for (auto [id, value] : std::vector<std::pair<int32_t, int32_t>>{{1013, 12}, {1360, 5}, {1728, 0}})
        EXPECT_EQ(SettingsFile->GetInteger(id, -1), value) << id;
    EXPECT_FALSE(SettingsFile->GetBoolean(1115, true));
    EXPECT_EQ(SettingsFile->GetString(1361, ""), FromQString(Home("autosave")));
    SettingsFile->GetBoolArray(7134, arr);
    EXPECT_TRUE(arr[1]);
    EXPECT_EQ(session_->Songs().BackupInterval, 6) << "item 5 is six minutes";
}

// One OK changes a setting outside the preset and one changes a setting inside it; Applied() tells
// for each whether the preset was written.
TEST_F(OptionsDialog, StandardPresetIsRewrittenOnlyWhenOneOfItsSettingsChanged)
{
    // The chord page's settings are not in the preset; a font is.
    TDlg first(nullptr);
    Show(first);
    first.SelectPage(22);
    auto *chords = static_cast<TScoreOption_Chords_Frame *>(first.Page(22));
    chords->hCheck->click();
    Click(first.OkBtn);
    // Shows that this OK had something to commit. Without it, an unwritten preset could simply
    // mean that the click on the check box had no effect.
    EXPECT_FALSE(first.Applied().Changed.empty());
    EXPECT_FALSE(first.Applied().PresetWritten);

    TDlg second(nullptr);
    Show(second);
    // Edits the working store directly, without opening a page. Adding 100 to the present value
    // makes a difference whatever the store held before.
    second.Work().Store->SetInteger(1602, second.Work().Store->GetInteger(1602, 0) + 100);
    Click(second.OkBtn);
    EXPECT_TRUE(second.Applied().PresetWritten);
    EXPECT_NE(ReadFileBytes(DataFolder + "Layout.ini").find("Page.TopBorder="), std::string::npos);
}

// The dialog works on its own copies of the libraries. Whether OK takes them over depends on the
// changed flags, which the two blocks test with the same edit.
TEST_F(OptionsDialog, LibrariesAreTakenInPlaceAndWrittenOnlyWhenChanged)
{
    // This copy still points to the program's own lists, so it serves later both to compare
    // addresses and to read what OK put into them.
    TNotationLibraries libraries = LoadedNotationLibraries();
    ASSERT_NE(libraries.NoteMaps, nullptr);
    ASSERT_NE(libraries.HelpLines, nullptr);
    const std::string helpBytes = ReadFileBytes(DataFolder + HelpLineFileName);
    const std::string mapBytes = ReadFileBytes(DataFolder + MidiMapFileName);
    {
        TDlg dlg(nullptr);
        Show(dlg);
        ASSERT_GT(dlg.Work().NoteMaps->Count(), 0);
        // The flag decides, not a comparison of the contents: the new name is dropped with the
        // dialog, and neither the list nor the file gets it.
        dlg.Work().NoteMaps->GetMap(0)->MapName = "Edited map";   // without the changed flag
        Click(dlg.OkBtn);
    }
    EXPECT_EQ(ReadFileBytes(DataFolder + MidiMapFileName), mapBytes);
    EXPECT_EQ(ReadFileBytes(DataFolder + HelpLineFileName), helpBytes);
    EXPECT_NE(libraries.NoteMaps->GetMap(0)->MapName, "Edited map");
    {
        TDlg dlg(nullptr);
        Show(dlg);
        dlg.Work().NoteMaps->GetMap(0)->MapName = "Edited map";
        dlg.Work().NoteMapsChanged = true;
        // The list takes ownership of the new layout through the unique_ptr.
        dlg.Work().HelpLines->Add(std::make_unique<THelpLineLayout>("Added"));
        dlg.Work().HelpLinesChanged = true;
        Click(dlg.OkBtn);
        EXPECT_TRUE(dlg.Applied().Failures.empty());
    }
    // OK fills the existing lists, so pointers to them that were taken before the dialog opened
    // remain valid.
    EXPECT_EQ(LoadedNotationLibraries().NoteMaps, libraries.NoteMaps) << "the same list object";
    EXPECT_EQ(LoadedNotationLibraries().HelpLines, libraries.HelpLines);
    EXPECT_EQ(libraries.NoteMaps->GetMap(0)->MapName, "Edited map");
    // The name of a map is written in square brackets in the file, so finding it in that form
    // shows that the edited map was saved.
    EXPECT_NE(ReadFileBytes(DataFolder + MidiMapFileName).find("[Edited map]"), std::string::npos);
    EXPECT_NE(ReadFileBytes(DataFolder + HelpLineFileName), helpBytes);
}

// Checks both halves of a failed write: the user is told which file it was, and the change still
// counts in memory.
TEST_F(OptionsDialog, AFailedWriteIsNamedAndTheRestIsKept)
{
    // The store's file cannot be replaced: a folder stands in its way.
    const std::string path = SettingsFile->Path();
    // The file has to go first, since a folder cannot be made where a file of that name stands.
    QFile::remove(ToQString(path));
    QDir().mkpath(ToQString(path));
    // Has to exist before OK is clicked: it supplies the answer to the message box and records its
    // text, which is checked below.
    TBoxAnswers answers({1});
    TDlg dlg(nullptr);
    Show(dlg);
    dlg.SelectPage(2);
    QTest::keyClick(dlg.GeneralFrame()->BeschriftungCheckBox, Qt::Key_Space);
    Click(dlg.OkBtn);
    ASSERT_EQ(dlg.Applied().Failures.size(), 1u);
    EXPECT_NE(dlg.Applied().Failures[0].find("Vanto7.cfd"), std::string::npos);
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_NE(answers.Shown()[0].find("Vanto7.cfd"), std::string::npos);
    EXPECT_FALSE(SettingsFile->GetBoolean(1115, true)) << "in force for the run";
    // Clears the path again, so that what runs after this test does not meet a folder in place of
    // the store's file.
    QDir(ToQString(path)).removeRecursively();
}

TEST_F(OptionsDialog, GeneralPageEdgeCases)
{
    TDlg dlg(nullptr);
    Show(dlg);
    dlg.SelectPage(2);
    TOption_General_Frame &page = *dlg.GeneralFrame();
    // A reference to the dialog's working store, so each edit on the page can be read here at
    // once, without an OK.
    TConfigFile &work = *dlg.Work().Store;

    // The autosave items show minutes: item 0 is "1", the default item 2 "3".
    EXPECT_EQ(page.AutoSaveComboBox->itemText(0), QStringLiteral("1"));
    EXPECT_EQ(page.AutoSaveComboBox->currentText(), QStringLiteral("3"));
    // The undo depth is in the working store while the spin turns.
    page.UndoSpin->setValue(30);
    EXPECT_EQ(work.GetInteger(1013, 0), 30);
    // 9 comes back if the item is missing as well as if it holds 9. What matters is that the 30
    // from the working store has not arrived here.
    EXPECT_EQ(SettingsFile->GetInteger(1013, 9), 9);

    // A folder the program cannot write is refused with a message.
    struct TFolderCase {
        const char *Name;
        QString Folder;
        bool Taken;
        size_t Messages;
    };
    QDir().mkpath(Home("locked"));
    QFile::setPermissions(Home("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Asks the program's own test whether taking away the write permission had any effect, because
    // some accounts can write regardless of it.
    const bool lockWorks = !FolderWritable(FromQString(Home("locked")));
    QDir().mkpath(Home("free"));
    // Only a folder that exists and can be written is taken. Of the three refusals, just the
    // read-only one brings a message; a missing folder and a cancelled choice leave the panel as
    // it was without a word.
    const TFolderCase folders[] = {
        {"writable", Home("free"), true, 0},
        {"missing", Home("nowhere"), false, 0},
        {"read-only", Home("locked"), false, lockWorks ? 1u : 0u},
        {"cancelled", QString(), false, 0},
    };
    for (const TFolderCase &c : folders) {
        if (std::string(c.Name) == "read-only" && !lockWorks)
            continue;   // running with the rights to write anywhere
        SCOPED_TRACE(c.Name);
        // Set anew for each case. Otherwise the folder taken by the first case would still stand
        // there, and a refusal could not be told from a leftover.
        page.AutoSaveLocationPanel->setText(QStringLiteral("before"));
        TBoxAnswers answers({1});
        TOption_General_Frame::ChooseFolder = [&](const std::string &) { return FromQString(c.Folder); };
        Click(page.AutoSaveLocationBttn);
        TOption_General_Frame::ChooseFolder = nullptr;
        EXPECT_EQ(page.AutoSaveLocationPanel->text(), c.Taken ? c.Folder : QStringLiteral("before"));
        EXPECT_EQ(answers.Shown().size(), c.Messages);
    }
    QFile::setPermissions(Home("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The language list holds the installed languages; the active one does nothing more.
    ASSERT_GE(page.SprachenListBox->count(), 2);
    const char letter = LanguageLetter(SettingsFile.get());
    // The list holds language names while the store holds a letter, so each name is turned into
    // its letter to find the row of the active language.
    for (int row = 0; row < page.SprachenListBox->count(); ++row)
        if (LanguageLetterOfName(FromQString(page.SprachenListBox->item(row)->text())) == letter)
            page.SprachenListBox->setCurrentRow(row);
    Click(page.SetActiveSpracheButton);
    EXPECT_FALSE(dlg.LanguageChanged());
    // Nothing selected: the button does nothing.
    page.SprachenListBox->clearSelection();
    Click(page.SetActiveSpracheButton);
    EXPECT_FALSE(dlg.LanguageChanged());
}

// The switch shows in the open dialog at once, but the language letter in the program's store
// follows only with OK.
TEST_F(OptionsDialog, ALanguageSwitchTranslatesTheDialogAndCancelBringsTheOldOneBack)
{
    const char old = LanguageLetter(SettingsFile.get());
    // Picks a language that is sure to differ from the present one: 'e' if that is 'd', and 'd'
    // for anything else.
    const char other = old == 'd' ? 'e' : 'd';
    const std::string oldCaption = Translate(1452, "");
    const std::vector<std::string> files = Files();
    // Cancel has to come first. The OK pass changes the program's language for good, and a Cancel
    // after it would no longer start from the old one.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        TDlg dlg(nullptr);
        Show(dlg);
        dlg.SelectPage(2);
        TOption_General_Frame &page = *dlg.GeneralFrame();
        for (int row = 0; row < page.SprachenListBox->count(); ++row)
            if (LanguageLetterOfName(FromQString(page.SprachenListBox->item(row)->text())) == other)
                page.SprachenListBox->setCurrentRow(row);
        Click(page.SetActiveSpracheButton);
        ASSERT_TRUE(dlg.LanguageChanged());
        EXPECT_NE(FromQString(dlg.Node(2)->text(0)), oldCaption) << "the tree in the new language";
        EXPECT_EQ(LanguageLetter(SettingsFile.get()), old) << "the program's store waits for OK";
        Click(ok ? dlg.OkBtn : dlg.CancelBtn);
        // After Cancel the caption has to equal the old one, and after OK it has to differ;
        // comparing the result with !ok covers both.
        EXPECT_EQ(Translate(1452, "") == oldCaption, !ok);
        EXPECT_EQ(LanguageLetter(SettingsFile.get()), ok ? other : old);
        // Only Cancel has to leave the files alone, since OK stores the new language letter.
        if (!ok)
            EXPECT_EQ(Files(), files);
    }
}

// The key page: what each step shows and what reaches the working hot keys.
TEST_F(OptionsDialog, KeyPageAssignsKeysInTheWorkingCopy)
{
    TDlg dlg(nullptr);
    Show(dlg);
    dlg.SelectPage(40);
    TOption_KeySettings_Frame &page = *dlg.KeyFrame();
    THotKeys &keys = *dlg.Work().Keys;
    // The list has one row more than there are hot keys. For the rows used below, the row number
    // is also the index of the key.
    ASSERT_EQ(page.KeyListBox->count(), THotKeys::Count() + 1);
    const QString used = OptionText(1906);
    const int entry = 3;   // F1 by default
    ASSERT_EQ(keys.KeyAt(entry), 112);
    page.KeyListBox->setCurrentRow(entry);
    page.KeyListBox->setFocus();

    // Start waiting: the list rests, the buttons turn into accept and cancel.
    Click(page.SaveHotKeyBttn);
    EXPECT_TRUE(page.Waiting());
    EXPECT_FALSE(page.KeyListBox->isEnabled());
    EXPECT_EQ(page.SaveHotKeyBttn->text(), OptionText(1907));
    EXPECT_EQ(page.BeschreibungLabel->text(), OptionText(1901));

    struct TKeyCase {
        const char *Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        // The key code held after the press, or -1 as long as none has been accepted.
        int Captured;
        bool Refused;
    };
    // The order matters, because the page goes on waiting from one case to the next. Enter comes
    // last: with nothing captured yet it is taken as a key (13), and once a key is captured the
    // next Enter confirms it.
    const TKeyCase cases[] = {
        {"Shift alone is no key", Qt::Key_Shift, Qt::ShiftModifier, -1, false},
        {"the entry's own key is used", Qt::Key_F1, {}, -1, true},
        {"another entry's key is used", Qt::Key_Space, {}, -1, true},
        {"Enter is a key like another", Qt::Key_Return, {}, 13, false},
    };
    for (const TKeyCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Sends the key to whatever has the focus, not to a named widget, so the test also shows
        // that the page has the keyboard while its list is disabled.
        QTest::keyClick(QApplication::focusWidget(), c.Key, c.Mods);
        EXPECT_TRUE(dlg.isVisible()) << "keys never close the dialog while it waits";
        EXPECT_TRUE(page.Waiting());
        EXPECT_EQ(page.CapturedKey(), c.Captured);
        if (c.Refused)
            EXPECT_EQ(page.BeschreibungLabel->text(), used);
    }
    // Enter now confirms the captured key.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(page.Waiting());
    EXPECT_EQ(keys.KeyAt(entry), 13);
    EXPECT_TRUE(page.KeyListBox->item(entry)->text().startsWith(QStringLiteral("Enter;")));
    EXPECT_TRUE(dlg.isVisible());

    // Escape ends a waiting and keeps the key; Cancel while waiting does too.
    Click(page.SaveHotKeyBttn);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G);
    EXPECT_EQ(page.CapturedKey(), 'G');
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(page.Waiting());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(keys.KeyAt(entry), 13);
    Click(page.SaveHotKeyBttn);
    // While the page waits, the dialog's Cancel button ends only the waiting; the dialog stays
    // open.
    Click(dlg.CancelBtn);
    EXPECT_FALSE(page.Waiting());
    EXPECT_TRUE(dlg.isVisible());
    // Leaving the page ends a waiting: the keys reach the dialog again.
    Click(page.SaveHotKeyBttn);
    dlg.SelectPage(2);
    EXPECT_FALSE(page.Waiting());
    dlg.SelectPage(40);

    // A key by the mouse: press, then the accept button; Ctrl counts as a key.
    page.KeyListBox->setCurrentRow(entry + 1);
    Click(page.SaveHotKeyBttn);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Control, Qt::ControlModifier);
    // Ctrl pressed alone is captured as 17, whereas Shift alone left the captured key at -1.
    EXPECT_EQ(page.CapturedKey(), 17);
    // The same button starts the waiting and accepts the key: its first click began the waiting,
    // and this one stores 17.
    Click(page.SaveHotKeyBttn);
    EXPECT_EQ(keys.KeyAt(entry + 1), 17);

    // None, then the standard keys bring the default back.
    page.KeyListBox->setCurrentRow(entry);
    Click(page.NoFuncBttn);
    // 0 stands for an entry without a key, which the page shows as "None".
    EXPECT_EQ(keys.KeyAt(entry), 0);
    EXPECT_EQ(page.TasteLabel->text(), QStringLiteral("None"));
    EXPECT_FALSE(page.NoFuncBttn->isEnabled());
    Click(page.StandardButton);
    EXPECT_EQ(keys.KeyAt(entry), 112);
    // The standard keys also reach entries that are not selected: the current row is entry, yet
    // the 17 given to entry + 1 is replaced by its default.
    EXPECT_EQ(keys.KeyAt(entry + 1), THotKeys::DefaultKeyOf(entry + 1));
    // An entry whose standard key is none lists "None".
    EXPECT_TRUE(page.KeyListBox->item(15)->text().startsWith(QStringLiteral("None;")));
    // The program's keys wait for OK.
    EXPECT_EQ(HotKeys->KeyAt(entry), 112);
}

// Follows one key from the page into the program's keys, the store and a new session.
TEST_F(OptionsDialog, AnAssignedKeyActsAfterOkAndAfterARestart)
{
    const int entry = 3;
    {
        TDlg dlg(nullptr);
        Show(dlg);
        dlg.SelectPage(40);
        TOption_KeySettings_Frame &page = *dlg.KeyFrame();
        page.KeyListBox->setCurrentRow(entry);
        Click(page.SaveHotKeyBttn);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_K);
        // Return confirms the captured K and ends the waiting. Only after that does OK close the
        // dialog with the new key in the working copy.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        Click(dlg.OkBtn);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(HotKeys->IndexOfKey('K'), entry);
    EXPECT_EQ(SettingsFile->GetInteger(THotKeys::SettingIdOf(entry), 0), 'K');
    End();
    Start(false);
    EXPECT_EQ(HotKeys->IndexOfKey('K'), entry);
    // The new key replaces the old one and is not added to it, so code 112, the default of this
    // entry, now finds no entry.
    EXPECT_EQ(HotKeys->IndexOfKey(112), NoHotKey);
}

// The notes page on the settings store: its values, and its two buttons
// that show the spacing and extended notation pages.
TEST_F(OptionsDialog, NotesPageEditsTheDefaultsAndItsButtonsSwitchPages)
{
    TDlg dlg(nullptr);
    Show(dlg);
    TConfigFile &work = *dlg.Work().Store;
    // Written before page 25 is selected, so that the page has to show these values: 3 checks
    // nur4teCheck, 4 checks ideal32telCheck, and 6 appears as text.
    work.SetInteger(1643, 3);
    work.SetInteger(4000, 4);
    work.SetInteger(4004, 6);
    dlg.SelectPage(25);
    auto &page = *static_cast<TScoreOption_Noten_Frame *>(dlg.Page(25));
    EXPECT_TRUE(page.nur4teCheck->isChecked());
    EXPECT_TRUE(page.ideal32telCheck->isChecked());
    EXPECT_EQ(page.BarPerLinie->text(), QStringLiteral("6"));
    EXPECT_FALSE(page.DetailAufBttn->isVisible());
    EXPECT_FALSE(page.auftaktCheck->isEnabled());
    struct TCase {
        QRadioButton *Button;
        int32_t Id, Value;
    };
    // Together with the 3 loaded above, these cases take setting 1643 through the values 0 to 3,
    // each by its own radio button.
    const TCase cases[] = {{page.immerNrCheck, 1643, 1}, {page.keineNrCheck, 1643, 0}, {page.nurLinieCheck, 1643, 2},
                           {page.ideal4telCheck, 4000, 1}, {page.ideal16telCheck, 4000, 3}, {page.min32telCheck, 4001, 2},
                           {page.engCheck, 2500, 0}, {page.benutzerCheck, 2500, 3}};
    for (const TCase &c : cases) {
        c.Button->click();
        // Copies the state of the controls into the store, so each click can be checked by the
        // number it leaves there.
        page.SaveToConfig(work);
        EXPECT_EQ(work.GetInteger(c.Id, -1), c.Value) << c.Id;
    }
    page.BarPerLinie->setText(QStringLiteral("45"));
    // The handler is called directly instead of typing into the field. It cuts "45" down to its
    // first digit, and 4 is what gets saved.
    page.BarPerLinieChange();
    EXPECT_EQ(page.BarPerLinie->text(), QStringLiteral("4"));
    page.SaveToConfig(work);
    EXPECT_EQ(work.GetInteger(4004, -1), 4);

    Click(page.DetailDichteBttn);
    EXPECT_EQ(dlg.CurrentPage(), 29);
    // The first button has left page 25, so it has to be shown again before the second one can be
    // clicked.
    dlg.SelectPage(25);
    Click(page.NotationExtendetBttn);
    EXPECT_EQ(dlg.CurrentPage(), 26);
    EXPECT_TRUE(dlg.Page(26)->isVisible());
    EXPECT_FALSE(page.isVisible());
}
