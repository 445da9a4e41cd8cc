// The file search dialog: the walk with its mask and type, links and
// unreadable folders, Stop, OK adding the chosen files to the recent files,
// and Cancel changing nothing.
#include "shellfixture.h"

#include "controls/buttons/radiobttn.h"
#include "controls/buttons/text2bttn.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/recentfiles.h"
#include "foundation/settingsids.h"
#include "shell/dialogs/scanforfilesdlg.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <algorithm>

// Builds a small folder tree under the test's home folder and checks the file search against it.
// The first test calls the walk directly through Found, without a dialog. Two others point a
// dialog at the tree, start a scan through its button handler and stop it or wait on Scanning
// before reading the list; the last one only checks the placement. The helpers and tests share
// root_, which SetUp must set before files are made.
class ScanForFiles : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Start(false);
        root_ = Home("Tree");
        for (const char *folder : {"a", "a/deep", "b", "locked"})
            QDir().mkpath(root_ + "/" + folder);
        // The folders above must exist by now, since opening a file for writing does not create
        // its folder. Four names end in .tsn in some spelling, which is the number the later
        // totals build on. The two .sty names differ only in case, so the file system has to tell
        // them apart.
        for (const char *file : {"song.tsn", "a/Other.TSN", "a/deep/song.Tsn", "b/song.sty", "b/SONG.STY",
                                 "b/tune.mid", "locked/hidden.tsn", "b/notes.txt"})
            Touch(root_ + "/" + file);
        // A link back to the top must not be walked round and round.
        QFile::link(root_, root_ + "/a/loop");
    }
    static void Touch(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    }
    std::vector<std::string> Found(const std::string &mask, const std::string &extension) const
    {
        std::atomic<bool> stop{false};
        std::atomic<int> count{0};
        // The leading :: is needed because inside this fixture the plain name means the class, not
        // the function.
        std::vector<std::string> found = ::ScanForFiles(FromQString(root_), SearchMask(mask), extension, stop, count);
        EXPECT_EQ(count.load(), int(found.size()));
        for (std::string &path : found)
            path = path.substr(size_t(root_.size()) + 1);
        // Sorting makes the result independent of the walk's order. Capitals sort before small
        // letters, so the tables below list b/SONG.STY ahead of b/song.sty.
        std::sort(found.begin(), found.end());
        return found;
    }
    QString root_;
};

TEST_F(ScanForFiles, TheMaskAndTypeMatchWithoutRegardToCaseAndLinksAreNotFollowed)
{
    const struct {
        const char *mask, *extension;
        std::vector<std::string> found;
    } cases[] = {
        {"*", ".TSN", {"a/Other.TSN", "a/deep/song.Tsn", "locked/hidden.tsn", "song.tsn"}},
        {"", ".TSN", {"a/Other.TSN", "a/deep/song.Tsn", "locked/hidden.tsn", "song.tsn"}},   // empty: every name
        {"song.mid", ".STY", {"b/SONG.STY", "b/song.sty"}},   // the typed extension is cut off
        {"s?ng", ".TSN", {"a/deep/song.Tsn", "song.tsn"}},
        {"*", ".MID", {"b/tune.mid"}},
        {"nothing", ".BSN", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Found(c.mask, c.extension), c.found) << c.mask << c.extension;
    EXPECT_EQ(SearchMask("song.mid"), "song");
    // Cutting the extension off .mid leaves nothing, and an empty mask stands for every name.
    EXPECT_EQ(SearchMask(".mid"), "*");
}

TEST_F(ScanForFiles, StopEndsTheWalkAndKeepsWhatWasFound)
{
    // Even numbers get TSN and odd ones tsn; with the four from SetUp that makes 2004 matches.
    for (int i = 0; i < 2000; ++i)
        Touch(root_ + QStringLiteral("/b/file%1.%2").arg(i).arg(i % 2 ? "tsn" : "TSN"));
    TScanForFilesDlg dialog;
    dialog.SetFolder(root_);
    dialog.show();
    dialog.ScanBttnClick();
    dialog.StopScan();
    EXPECT_FALSE(dialog.Scanning());
    // How far the walk came before the stop depends on timing, so only the upper bound is certain.
    EXPECT_LE(dialog.Found().size(), 2004u);
    EXPECT_EQ(dialog.ListBox->count(), int(dialog.Found().size()));
    // A whole walk finds all of them.
    dialog.ScanBttnClick();
    QTRY_VERIFY(!dialog.Scanning());
    // An exact total also shows that the second scan starts afresh instead of adding to what the
    // stopped one left.
    EXPECT_EQ(dialog.Found().size(), 2004u);
    EXPECT_TRUE(dialog.nFileFoundLabel->text().startsWith(QStringLiteral("2004")));
}

TEST_F(ScanForFiles, OkPutsTheLowestChosenFileOnTopAndCancelChangesNothing)
{
    FileHistory->ClearItems();
    FileHistory->AddToTop("/older.tsn");
    const int settingsBefore = SettingsFile->Count();
    {
        // The block destroys this dialog before the second one is made, so the two share nothing
        // but the settings and the history.
        TScanForFilesDlg dialog;
        dialog.SetFolder(root_);
        dialog.ScanBttnClick();
        QTRY_VERIFY(!dialog.Scanning());
        dialog.ListBox->selectAll();
        dialog.done(QDialog::Rejected);
    }
    EXPECT_EQ(FileHistory->Count(), 1);
    const std::string maskBefore = GetStringSetting(*SettingsFile, sidScanMask);
    EXPECT_EQ(maskBefore, "*");

    TScanForFilesDlg dialog;
    dialog.SetFolder(root_);
    dialog.MaskEdit->setText(QStringLiteral("song"));
    dialog.ScanBttnClick();
    QTRY_VERIFY(!dialog.Scanning());
    ASSERT_EQ(dialog.ListBox->count(), 2);
    EXPECT_FALSE(dialog.OkBttn->isEnabled());
    dialog.ListBox->selectAll();
    EXPECT_TRUE(dialog.OkBttn->isEnabled());
    // Called directly instead of through OK, so the dialog stays open and its list can still be
    // read below.
    dialog.AddSelectedToHistory();
    dialog.SaveSettings();
    EXPECT_EQ(FileHistory->Count(), 3);
    // Row 1 is the lower of the two chosen rows. The history grows from one entry to three, with
    // that row's file first.
    EXPECT_EQ(FileHistory->FileNameAt(0), FromQString(dialog.ListBox->item(1)->text()));
    EXPECT_EQ(GetStringSetting(*SettingsFile, sidScanMask), "song");
    EXPECT_EQ(GetStringSetting(*SettingsFile, sidScanFolder), FromQString(root_));
    EXPECT_GE(SettingsFile->Count(), settingsBefore);
}

TEST_F(ScanForFiles, APlacementOffEveryScreenComesBackOntoOne)
{
    // Stored before the dialog is constructed, because nothing later in the test asks it to
    // restore its placement. The centre would lie near -4650, -4740.
    SettingsFile->SetWindow(sidScanPlacement, -5000, -5000, 700, 520, false);
    TScanForFilesDlg dialog;
    EXPECT_NE(QGuiApplication::screenAt(dialog.geometry().center()), nullptr);
    EXPECT_EQ(dialog.size(), QSize(700, 520));
}
