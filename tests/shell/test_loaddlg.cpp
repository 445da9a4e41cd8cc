// The open dialog: what a folder lists and how it sorts, the file
// information, OK, Enter and double clicks on files and folders, rename,
// new folder and the trash, and a karaoke file chosen from the toolbar's Load
// opening as it does from the command line.
#include "controls/buttons/speedbttn.h"
#include "shellfixture.h"
#include "savegrabs.h"
#include "modaldriver.h"

#include "controls/lists/listboxheader.h"
#include "dialogs/pickers/renamedlg.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/filetypes.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "shell/dialogs/loaddlg.h"
#include "shell/song/songwindow.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>

#include <algorithm>

#include <unistd.h>

namespace {

// Builds a folder with files of each loadable kind, plus hidden and foreign ones, and works the
// open dialog on it by calls, keys and mouse. Listing, sorting and the renaming rule are also
// tested as plain functions without a dialog. Dialogs that open on top are answered by drivers and
// prepared answers, which must be in place before the call that opens them. The last test leaves
// this folder aside and compares the song state after two ways of opening the same karaoke file.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // The fatal form returns from this function alone; a caller goes on unless it checks for the
    // failure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray MidiHeader(uint16_t division = 96)
{
    // The length is given because the text contains zero bytes; without it the array would end at
    // the first one. Four letters, a four-byte length of 6, format 1 and one track make 12 bytes.
    QByteArray bytes("MThd\0\0\0\6\0\1\0\1", 12);
    // The high byte comes first, as MIDI files have it: 480 is written as 01 E0.
    bytes.append(char(division >> 8)).append(char(division & 0xFF));
    // The shortest complete track: a length of 4, then a zero delta time and the three bytes of
    // the end-of-track event.
    bytes.append(QByteArray("MTrk\0\0\0\4\0\xFF\x2F\0", 12));
    return bytes;
}

std::vector<std::string> Names(const std::vector<TMyShellItem> &entries)
{
    std::vector<std::string> names;
    for (const TMyShellItem &entry : entries)
        names.push_back(entry.Name);
    return names;
}

} // namespace

class LoadDialog : public ShellTest {
protected:
    void SetUp() override
    {
        // The base class and Start() come first, since the folder is made below the home they set
        // up.
        ShellTest::SetUp();
        Start(false);
        folder_ = Home("Songs");
        QDir().mkpath(folder_ + "/Older");
        // A name with a leading dot, as with the hidden file below; neither may appear in the
        // list.
        QDir().mkpath(folder_ + "/.hidden");
        QDir().mkpath(Home("Elsewhere"));
        // The target lies outside the listed folder, so "Linked" can only appear by way of the
        // link.
        QFile::link(Home("Elsewhere"), folder_ + "/Linked");
        WriteBytes(folder_ + "/Song.tsnv", "template");
        WriteBytes(folder_ + "/a.mid", MidiHeader());
        // The 3000 added bytes make this the largest file, which the test of sorting by size
        // relies on.
        WriteBytes(folder_ + "/b.kar", MidiHeader(480) + QByteArray(3000, '\0'));
        WriteBytes(folder_ + "/style.sty", MidiHeader(192));
        // Has a style's extension, in capitals, but no MIDI header: it is listed, yet cannot be
        // chosen.
        WriteBytes(folder_ + "/nostyle.STY", "no header");
        WriteBytes(folder_ + "/score.xml",
                   "<?xml version=\"1.0\"?>\n<score-partwise version=\"3.1\"><part-list/></score-partwise>");
        WriteBytes(folder_ + "/band.bsn", "band");
        WriteBytes(folder_ + "/.secret.tsn", "hidden");
        // An extension the dialog does not load, so it must be missing from the list.
        WriteBytes(folder_ + "/readme.txt", "text");
    }
    // The dialog shown on the fixture folder.
    std::unique_ptr<TLoadDlg> Shown()
    {
        auto dialog = std::make_unique<TLoadDlg>();
        dialog->SetStartFolder(FromQString(folder_));
        dialog->show();
        // Listed explicitly after showing, so a test starts in the fixture folder whatever folder
        // the dialog opened with.
        dialog->ListFolder(folder_);
        return dialog;
    }
    // Gives the row in the dialog's present order, or -1 if the name is not listed. The comparison
    // is exact in case.
    int IndexOf(const TLoadDlg &dialog, const std::string &name) const
    {
        const auto &entries = dialog.Entries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].Name == name)
                return int(i);
        return -1;
    }
    // Sets the row and then runs the click handler directly, as a mouse click would. The name must
    // be listed, or the row becomes -1.
    void Choose(TLoadDlg &dialog, const std::string &name)
    {
        dialog.WOXFileList->SetCurrentIndex(IndexOf(dialog, name));
        dialog.EntryClicked();
    }
    QString folder_;
};

TEST_F(LoadDialog, AFolderListsItsReadableFoldersAndLoadableFilesByKind)
{
    std::vector<TMyShellItem> entries = ListLoadableEntries(folder_);
    // Sorted because a directory's own order is not fixed. Names are ordered without regard to
    // case: "score.xml" comes before "Song.tsnv", and that before "style.sty".
    SortShellItems(entries, 1, false);
    std::vector<std::pair<std::string, int>> kinds;
    for (const TMyShellItem &entry : entries)
        kinds.emplace_back(entry.Name, entry.Kind);
    // No point entries, no other files; a linked folder is a folder.
    EXPECT_EQ(kinds, (std::vector<std::pair<std::string, int>>{{"Linked", 0},
                                                               {"Older", 0},
                                                               {"a.mid", 2},
                                                               {"b.kar", 2},
                                                               {"band.bsn", 1},
                                                               {"nostyle.STY", 2},
                                                               {"score.xml", 2},
                                                               {"Song.tsnv", 3},
                                                               {"style.sty", 2}}));
    // Entry 7 is "Song.tsnv": a template reports the extension of a song, in capitals.
    EXPECT_EQ(entries[7].Extension, ".TSN");
}

TEST_F(LoadDialog, FilesSortByTheColumnAndDirectionAndFoldersStayInNameOrder)
{
    // The other files get one date in 2022, between 2020 for a.mid and 2024 for b.kar. Sorting by
    // date then has a clear first file in both directions.
    for (const QString &name : QDir(folder_).entryList(QDir::Files))
        if (name != QLatin1String("a.mid") && name != QLatin1String("b.kar")) {
            // Qt sets a file's time through an open file; this mode opens it without cutting off
            // its content.
            QFile file(folder_ + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.setFileTime(QDateTime(QDate(2022, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime);
        }
    for (const auto &[name, year] : {std::pair{"/a.mid", 2020}, {"/b.kar", 2024}}) {
        QFile file(folder_ + name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime(QDate(year, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime);
    }
    // Listed once, after the dates are set; each case sorts its own copy, so no order carries over
    // to the next.
    const std::vector<TMyShellItem> listed = ListLoadableEntries(folder_);
    const struct {
        int column;
        bool descending;
        // The list is as long as the order is certain. By date only one file is named, because
        // those of 2022 are equal.
        std::vector<std::string> firstFiles;   // the first three files after the folders
    } cases[] = {
        {1, false, {"a.mid", "b.kar", "band.bsn"}},
        {1, true, {"style.sty", "Song.tsnv", "score.xml"}},
        {2, true, {"b.kar", "score.xml"}},   // the largest first
        {3, false, {"band.bsn", "a.mid", "b.kar"}},       // by kind, then name
        {4, true, {"b.kar"}},
        {4, false, {"a.mid"}},
    };
    for (const auto &c : cases) {
        std::vector<TMyShellItem> entries = listed;
        SortShellItems(entries, c.column, c.descending);
        const std::vector<std::string> names = Names(entries);
        // The two folders lead in the same order even when the files run downwards.
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 2), (std::vector<std::string>{"Linked", "Older"}))
            << c.column << c.descending;
        EXPECT_EQ(std::vector<std::string>(names.begin() + 2, names.begin() + 2 + long(c.firstFiles.size())), c.firstFiles)
            << c.column << " " << c.descending;
    }
}

// A bare name takes the old extension, and another known extension replaces it. The same extension
// in other letters keeps the old spelling, so "B.MID" for "a.mid" gives "B.mid". A file without an
// extension gets none.
TEST(LoadDialogRules, ARenamedFileKeepsOrTakesAKnownExtension)
{
    const struct {
        const char *old, *entered, *result;
    } cases[] = {{"a.mid", "b", "b.mid"},          {"a.mid", "B.MID", "B.mid"}, {"a.mid", "c.kar", "c.kar"},
                 {"Song.tsnv", "Tune", "Tune.tsnv"}, {"x.tsn", "y.tsn", "y.tsn"}, {"noext", "other", "other"}};
    for (const auto &c : cases)
        EXPECT_EQ(RenamedFileName(c.old, c.entered), c.result) << c.old << " -> " << c.entered;
}

TEST_F(LoadDialog, TheInformationBoxTellsKindAndVersionOfTheChosenFile)
{
    auto dialog = Shown();
    // The ppQ figures are the divisions the fixture wrote into the headers: 96, 480 and 192. The
    // version 3.1 comes from the attribute in score.xml.
    const struct {
        const char *name, *type, *comment;
    } cases[] = {
        {"a.mid", " (mid/kar)", "Format:1 nTrack:1 ppQ:96"},
        {"b.kar", " (mid/kar)", "Format:1 nTrack:1 ppQ:480"},
        {"style.sty", "Yamaha-MIDI-Style (sty)", "Format:1 nTrack:1 ppQ:192"},
        {"nostyle.STY", " (sty)", "not loadable"},
        {"score.xml", "MusicXML Song", "MusicXML 3.1"},
    };
    for (const auto &c : cases) {
        Choose(*dialog, c.name);
        EXPECT_EQ(dialog->LabelTyp->text().toStdString(), c.type) << c.name;
        EXPECT_EQ(dialog->KommentarLabel->text().toStdString(), c.comment) << c.name;
        EXPECT_TRUE(dialog->FileNameLabel->text().endsWith(QLatin1String(c.name))) << c.name;
    }
    // A folder chosen after a file must empty the type text, or the last file's would remain
    // beside it.
    Choose(*dialog, "Older");
    EXPECT_TRUE(dialog->LabelTyp->text().isEmpty());
    // To look at: SONAVIA_SAVE_GRABS=folder writes the dialog at ratio 1 and 2.
    if (SavingGrabs()) {
        // Chosen again because the folder has just cleared the information.
        Choose(*dialog, "b.kar");
        (void)QTest::qWaitForWindowExposed(dialog.get());
        SaveGrabs(*dialog, QStringLiteral("loaddlg"));
    }
}

TEST_F(LoadDialog, OkEnterAndDoubleClickChooseFilesAndEnterFolders)
{
    {
        // Enter on a folder enters it; Backspace comes back.
        auto dialog = Shown();
        dialog->WOXFileList->setFocus();
        dialog->WOXFileList->SetCurrentIndex(IndexOf(*dialog, "Older"));
        // Return on a folder must change the folder and leave the dialog open, where on a file it
        // would accept.
        QTest::keyClick(dialog->WOXFileList, Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->CurrentFolder(), folder_ + "/Older");
        QTest::keyClick(dialog->WOXFileList, Qt::Key_Backspace);
        EXPECT_EQ(dialog->CurrentFolder(), folder_);
    }
    const struct {
        const char *how;
        const char *name;
        bool accepted;
        int32_t type;
    } cases[] = {
        {"ok", "Song.tsnv", true, ftTemplate},
        {"enter", "b.kar", true, ftKaraoke},
        {"double", "style.sty", true, ftMidiStyle},
        {"ok", "nostyle.STY", false, 0},   // a style without a MIDI header keeps the dialog open
        {"type-ahead", "score.xml", true, ftMusicXml},
    };
    for (const auto &c : cases) {
        // Each case needs a new dialog, since an accepted one has closed.
        auto dialog = Shown();
        dialog->WOXFileList->setFocus();
        const std::string how = c.how;
        if (how == "type-ahead") {
            // Two letters are needed: "s" also begins "Song.tsnv" and "style.sty", while "sc"
            // leaves score.xml. The entry is not chosen beforehand, so the typing alone has to
            // find it.
            QTest::keyClicks(dialog->WOXFileList, QStringLiteral("sc"));
            QTest::keyClick(dialog->WOXFileList, Qt::Key_Return);
        } else {
            Choose(*dialog, c.name);
            if (how == "ok")
                dialog->OkBtnClick();
            else if (how == "enter")
                QTest::keyClick(dialog->WOXFileList, Qt::Key_Enter);
            else
                QTest::mouseDClick(dialog->WOXFileList, Qt::LeftButton, {},
                                   QPoint(30, IndexOf(*dialog, c.name) * dialog->WOXFileList->ItemHeight() + 4));
        }
        EXPECT_EQ(dialog->result() == QDialog::Accepted, c.accepted) << c.how << " " << c.name;
        if (c.accepted) {
            EXPECT_EQ(dialog->ResultPath(), FromQString(folder_ + "/") + c.name) << c.name;
            EXPECT_EQ(dialog->ResultFileType(), c.type) << c.name;
            // An accepted choice also stores the folder, without a slash at the end.
            EXPECT_EQ(GetStringSetting(*SettingsFile, sidTrackFileFolder), FromQString(folder_));
        }
    }
}

TEST_F(LoadDialog, RenameKeepsTheExtensionAndRefusesNamesInUse)
{
    auto dialog = Shown();
    const struct {
        const char *entry, *typed;
        const char *result;   // the file afterwards; nullptr: unchanged
        size_t messages;
    } cases[] = {
        {"a.mid", "b", "b.mid", 0},
        {"b.mid", "b.kar", nullptr, 1},   // b.kar exists: said, nothing renamed
        {"b.mid", "B.MID", "B.mid", 0},
    };
    // The cases build on each other: the first turns a.mid into b.mid, which the next two start
    // from. Their order must stay.
    for (const auto &c : cases) {
        Choose(*dialog, c.entry);
        TBoxAnswers answers({});
        // Set up before the rename is started, because the name dialog is modal and has to be
        // answered while that call runs.
        TModalDriver driver({[&](QWidget &shown) {
            auto &name = dynamic_cast<TRenameDlg &>(shown);
            name.Edit->setText(QLatin1String(c.typed));
            // Enter closes the name dialog and chooses no file.
            QTest::keyClick(name.Edit, Qt::Key_Return);
        }});
        dialog->RenameClick();
        EXPECT_EQ(answers.Shown().size(), c.messages) << c.typed;
        EXPECT_TRUE(dialog->isVisible()) << c.typed;
        // 0 is the result of a dialog neither accepted nor refused: the Return typed into the name
        // dialog must not reach this one as a choice.
        EXPECT_EQ(dialog->result(), 0) << c.typed;
        if (c.result) {
            EXPECT_TRUE(QFile::exists(folder_ + "/" + QLatin1String(c.result))) << c.typed;
            // The old name must be gone too, which tells a rename from a copy.
            EXPECT_FALSE(QFile::exists(folder_ + "/" + QLatin1String(c.entry))) << c.typed;
        } else {
            EXPECT_TRUE(QFile::exists(folder_ + "/" + QLatin1String(c.entry))) << c.typed;
        }
    }
}

TEST_F(LoadDialog, NewFoldersAndDeletingSayWhyWhenTheyCannotAndDeleteOnlyIntoTheTrash)
{
    auto dialog = Shown();
    // Makes a handler that types the given name and confirms it. The text is captured as a
    // pointer, so it must outlive the handler, as a literal does.
    auto answerName = [](const char *text) {
        return [text](QWidget &shown) {
            auto &name = dynamic_cast<TRenameDlg &>(shown);
            name.Edit->setText(QLatin1String(text));
            QTest::keyClick(name.Edit, Qt::Key_Return);
        };
    };
    {
        // A folder of that name exists: said, nothing made.
        TBoxAnswers answers({});
        TModalDriver driver({answerName("Older")});
        dialog->NewFolderClick();
        EXPECT_EQ(answers.Shown().size(), 1u);
    }
    {
        TBoxAnswers answers({});
        TModalDriver driver({answerName("Fresh")});
        dialog->NewFolderClick();
        EXPECT_TRUE(answers.Shown().empty());
        EXPECT_TRUE(QFileInfo(folder_ + "/Fresh").isDir());
        // A new folder is entered at once, hence the return to the fixture folder before the next
        // part.
        EXPECT_EQ(dialog->CurrentFolder(), folder_ + "/Fresh");
    }
    dialog->ListFolder(folder_);
    // The trash of the temporary home: Yes moves the file there, No keeps it.
    for (const int answer : {7, 1}) {
        // 7 answers No and 1 answers Yes. No comes first, since Yes takes away the file that both
        // rounds need.
        Choose(*dialog, "band.bsn");
        TBoxAnswers answers({answer});
        dialog->DeleteClick();
        EXPECT_EQ(QFile::exists(folder_ + "/band.bsn"), answer == 7) << answer;
    }
    EXPECT_FALSE(QDir(Home(".local/share/Trash/files")).entryList(QDir::Files).isEmpty());
    // A write-protected folder: said, nothing deleted (the superuser writes anywhere).
    if (geteuid() == 0)
        return;
    // Deleting an entry needs write permission on its folder, not on the file. The execute
    // permission stays, because without it the files could not be reached at all.
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner);
    Choose(*dialog, "a.mid");
    {
        TBoxAnswers answers({1});
        dialog->DeleteClick();
        // Two boxes: the question answered with Yes, then the message that the file could not be
        // deleted.
        EXPECT_EQ(answers.Shown().size(), 2u);
    }
    // Given back before the last check, so that the folder can be written to and cleaned up again.
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(QFile::exists(folder_ + "/a.mid"));
}

TEST_F(LoadDialog, DraggedColumnBordersSurviveAResizeAndOkStoresThem)
{
    auto dialog = Shown();
    // Sets the borders and sends the signal that ends a drag, in place of moving the mouse.
    dialog->ListBoxHeader->Borders = {220, 300, 480, 600};
    emit dialog->ListBoxHeader->OnMouseUp();
    dialog->resize(dialog->width() + 40, dialog->height() + 20);
    // Both dimensions have changed by now; the borders must stay as dragged and not be worked out
    // anew.
    EXPECT_EQ(dialog->Borders(), (std::array<int, 4>{220, 300, 480, 600}));
    Choose(*dialog, "a.mid");
    dialog->OkBtnClick();
    EXPECT_EQ(GetIntegerSetting(*SettingsFile, sidOpenColumn1), 220);
    // The borders are positions but the settings hold widths: the second column runs from 220 to
    // 300 and is stored as 80.
    EXPECT_EQ(GetIntegerSetting(*SettingsFile, sidOpenColumn2), 80);
}

// Takes the plain fixture, because it starts the shell twice itself.
TEST_F(ShellTest, AKaraokeFileChosenInTheOpenDialogOpensAsFromTheCommandLine)
{
    const QString karaoke = Home("Songs/popsong.kar");
    QDir().mkpath(Home("Songs"));
    QFile::copy(ToQString(ScoresData("popsong.kar")), karaoke);
    std::string fromCommandLine;
    {
        Start(false);
        // The path is handed over when the window is made, as from the command line; the import
        // dialog that follows is answered by the driver.
        window_ = std::make_unique<TVanto>(*session_, karaoke);
        TModalDriver driver({ImportMidi()});
        window_->show();
        QTRY_VERIFY(window_->SongWindow());
        fromCommandLine = SongState(HeldSong());
        // Ends the first run before the second starts; only the song's state, kept as text, is
        // carried over.
        End();
    }
    Start();
    window_->show();
    QTRY_VERIFY(window_->Ready());
    // Set before the button is pressed, so that the dialog opens in the folder with the karaoke
    // file.
    SettingsFile->SetString(sidTrackFileFolder, FromQString(Home("Songs")));
    // The handlers are used in the order of the dialogs: first the open dialog, where "pop" finds
    // the file and Return accepts it, then the import dialog.
    TModalDriver driver({[](QWidget &dialog) {
                             auto &load = dynamic_cast<TLoadDlg &>(dialog);
                             load.WOXFileList->setFocus();
                             QTest::keyClicks(load.WOXFileList, QStringLiteral("pop"));
                             QTest::keyClick(load.WOXFileList, Qt::Key_Return);
                         },
                         ImportMidi()});
    QTest::mouseClick(window_->Button("LoadBttn"), Qt::LeftButton);
    QTRY_VERIFY(window_->SongWindow());
    // Proves that both dialogs came, in this order, and no other; the import must ask here just as
    // it did in the first run.
    EXPECT_EQ(driver.Met(), (std::vector<std::string>{"TLoadDlg", "TLoadSMFDlg"}));
    EXPECT_EQ(SongState(HeldSong()), fromCommandLine);
}
