// The library backup dialog from the Extras menu: the program's own files
// where they are (missing ones greyed, other programs' files not listed),
// the checked files copied into the chosen folder with a question before a
// file there is replaced, every failure named, Cancel copying nothing.
#include "shellfixture.h"

#include "modaldriver.h"
#include "savegrabs.h"

#include "desktoppalettes.h"

#include "controls/buttons/textbttn.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "shell/dialogs/backupdlg.h"
#include "shell/dialogs/fileassocdlg.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include <unistd.h>

namespace {

int RowOf(const QListWidget &list, const QString &name)
{
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->text().startsWith(name))
            return i;
    return -1;
}

void Check(TSaveRestoreDlg &dialog, const QString &name)
{
    const int row = RowOf(*dialog.FileList, name);
    ASSERT_GE(row, 0) << name.toStdString();
    dialog.FileList->item(row)->setCheckState(Qt::Checked);
}

} // namespace

class Backup : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Start(false);
        session_->LoadLibrary();
        session_->LoadNotationLibraries();
        target_ = Home("backup");
        QDir().mkpath(target_);
    }
    QString target_;
};

TEST_F(Backup, TheProgramsOwnFilesAreListedWhereTheyAreAndMissingOnesGreyed)
{
    TSaveRestoreDlg dialog(BackupFileRows());
    QListWidget &list = *dialog.FileList;
    std::vector<std::string> names;
    for (int i = 0; i < list.count(); ++i)
        names.push_back(list.item(i)->text().toStdString());
    // The library of the settings, the settings file; no other program's files.
    const std::string library = GetStringSetting(*SettingsFile, sidInstrLibFile);
    EXPECT_EQ(dialog.RowPath(0), library);
    EXPECT_EQ(dialog.RowPath(1), ConfigFolder + "Vanto7.cfd");
    for (const std::string &name : names) {
        EXPECT_EQ(name.find("Glyphora"), std::string::npos);
        EXPECT_EQ(name.find("Partilo"), std::string::npos);
        EXPECT_EQ(name.find("Vanto6"), std::string::npos);
    }
    for (int i = 0; i < list.count(); ++i) {
        // A present row can be checked; a missing one is greyed and says so.
        const bool present = QFileInfo(ToQString(dialog.RowPath(i))).isFile();
        EXPECT_EQ(dialog.RowPresent(i), present) << names[size_t(i)];
        EXPECT_EQ(bool(list.item(i)->flags() & Qt::ItemIsEnabled), present) << names[size_t(i)];
        EXPECT_EQ(bool(list.item(i)->flags() & Qt::ItemIsUserCheckable), present) << names[size_t(i)];
        EXPECT_EQ(names[size_t(i)].find(ToQString(TranslateE(7858)).toStdString()) != std::string::npos, !present)
            << names[size_t(i)];
    }
    // A first start makes Styles.ini and not GuitarPicks.ini.
    EXPECT_TRUE(dialog.RowPresent(RowOf(list, "Styles.ini")));
    EXPECT_FALSE(dialog.RowPresent(RowOf(list, "GuitarPicks.ini")));
    // A click shows the row's description and where it is.
    list.setCurrentRow(RowOf(list, "Styles.ini"));
    EXPECT_TRUE(dialog.FileMemo->toPlainText().startsWith(ToQString(TranslateE(7872))));
    EXPECT_TRUE(dialog.FileMemo->toPlainText().endsWith(ToQString(DataFolder + "Styles.ini")));
    // "Check all" checks the present rows only.
    dialog.SetAllClick();
    for (int i = 0; i < list.count(); ++i)
        EXPECT_EQ(list.item(i)->checkState() == Qt::Checked, dialog.RowPresent(i)) << names[size_t(i)];
}

TEST_F(Backup, CheckedFilesAreCopiedAndAFileThereIsReplacedOnlyWhenTheUserSaysSo)
{
    TSaveRestoreDlg dialog(BackupFileRows());
    // Without a folder the folder dialog asks; cancelled, nothing happens.
    int asked = 0;
    dialog.ChooseFolder = [&](const QString &) {
        ++asked;
        return QString();
    };
    Check(dialog, "Styles.ini");
    Check(dialog, "Favoriten.ini");
    dialog.OKBtnClick();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(QDir(target_).isEmpty());

    const std::string styles = FromQString(target_) + "/Styles.ini", favourites = FromQString(target_) + "/Favoriten.ini";
    QFile old(ToQString(styles));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    dialog.SetFolder(target_);
    // No: the old file stays, the other is copied and the copy reported.
    {
        TBoxAnswers answers({7, 1});
        dialog.OKBtnClick();
        ASSERT_EQ(answers.Shown().size(), 2u);
        // The box may break a long path where its slashes are: the name is asked about.
        EXPECT_NE(answers.Shown()[0].find("Styles.ini"), std::string::npos) << answers.Shown()[0];
    }
    EXPECT_EQ(ReadFileBytes(styles), "old");
    EXPECT_EQ(ReadFileBytes(favourites), ReadFileBytes(DataFolder + "Favoriten.ini"));
    EXPECT_EQ(dialog.Copied(), (std::vector<std::string>{favourites}));
    EXPECT_EQ(dialog.result(), 1);
    // Yes: replaced.
    {
        TBoxAnswers answers({1, 1, 1});
        dialog.OKBtnClick();
    }
    EXPECT_EQ(ReadFileBytes(styles), ReadFileBytes(DataFolder + "Styles.ini"));
}

TEST_F(Backup, AFileThatCannotBeWrittenIsNamedAndCancelCopiesNothing)
{
    // A folder in the way of one file; the other is copied.
    QDir().mkpath(target_ + "/Styles.ini");
    {
        TSaveRestoreDlg dialog(BackupFileRows());
        dialog.SetFolder(target_);
        Check(dialog, "Styles.ini");
        Check(dialog, "Ventil.ini");
        TBoxAnswers answers({1, 1});
        dialog.OKBtnClick();
        // The question before replacing, then the failure naming the file; the dialog stays.
        ASSERT_EQ(answers.Shown().size(), 2u);
        EXPECT_NE(answers.Shown()[1].find(TranslateE(7887)), std::string::npos) << answers.Shown()[1];
        EXPECT_NE(answers.Shown()[1].find("Styles.ini"), std::string::npos);
        EXPECT_EQ(answers.Shown()[1].find("Ventil.ini"), std::string::npos);
        EXPECT_EQ(dialog.result(), 0);
        EXPECT_TRUE(QFile::exists(target_ + "/Ventil.ini"));
    }
    // A read-only folder (root writes anyway).
    if (geteuid() != 0) {
        const QString locked = Home("locked");
        QDir().mkpath(locked);
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        TSaveRestoreDlg dialog(BackupFileRows());
        dialog.SetFolder(locked);
        Check(dialog, "Ventil.ini");
        TBoxAnswers answers({1});
        dialog.OKBtnClick();
        ASSERT_EQ(answers.Shown().size(), 1u);
        EXPECT_NE(answers.Shown()[0].find("Ventil.ini"), std::string::npos);
        EXPECT_EQ(dialog.result(), 0);
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Cancel, with everything checked and a folder chosen: nothing copied.
    const QString fresh = Home("fresh");
    QDir().mkpath(fresh);
    TSaveRestoreDlg dialog(BackupFileRows());
    dialog.SetFolder(fresh);
    dialog.SetAllClick();
    QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_TRUE(QDir(fresh).isEmpty());
    // Nothing checked: said, nothing copied, the dialog stays.
    TSaveRestoreDlg unchecked(BackupFileRows());
    unchecked.SetFolder(fresh);
    TBoxAnswers answers({1});
    unchecked.OKBtnClick();
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_NE(answers.Shown()[0].find(TranslateE(7889)), std::string::npos);
    EXPECT_TRUE(QDir(fresh).isEmpty());
    EXPECT_EQ(unchecked.result(), 0);
}

TEST_F(Backup, TheExtrasMenuOpensTheDialogsWhichAreSeenLightAndDark)
{
    End();
    Start();
    QAction &backup = *window_->Action("SaveLibMenu");
    EXPECT_TRUE(backup.isVisible());
    EXPECT_TRUE(window_->Action("DateiVerknpfung")->isEnabled());
    window_->SetMainState(0);
    EXPECT_TRUE(backup.isEnabled());
    EXPECT_FALSE(window_->Menu("ExtrasMenu")->actions().contains(window_->Action("RestoreLibMenu")));
    {
        TModalDriver driver({CancelDialog()});
        backup.trigger();
        EXPECT_EQ(driver.Met(), (std::vector<std::string>{"TSaveRestoreDlg"}));
    }
    if (!SavingGrabs())
        return;
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        const QString look = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        TSaveRestoreDlg dialog(BackupFileRows());
        dialog.SetFolder(Home("backup"));
        dialog.FileList->setCurrentRow(1);
        Check(dialog, "Styles.ini");
        dialog.show();
        QApplication::processEvents();
        SaveGrabs(dialog, "backup" + look);
        TFileAssocDlg associations;
        associations.ReadAssociations();
        associations.show();
        QApplication::processEvents();
        SaveGrabs(associations, "fileassoc" + look);
    }
    QApplication::setPalette(LightDesktopPalette());
}
