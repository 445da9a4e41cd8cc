// A first start and the help as a user meets them through the main window:
// the start makes no empty folders in the documents folder, a song saved
// makes the one folder it goes into, and Help > Help contents says so when
// no program shows the help or the help file is missing, naming the file.
#include "modaldriver.h"
#include "shellfixture.h"

#include "controls/dialogs/filedialogs.h"
#include "foundation/codepage.h"
#include "foundation/globals.h"
#include "foundation/translate.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <string>

namespace firststartdetails_tests {

// The box's text without the breaks it puts into long paths and lines.
std::string Unbroken(std::string text)
{
    for (size_t at; (at = text.find("\xE2\x80\x8B")) != std::string::npos;)
        text.erase(at, 3);
    text.erase(std::remove(text.begin(), text.end(), '\x1A'), text.end());
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

class FirstStartDetails : public ShellTest {
protected:
    QStringList DocumentsEntries() const
    {
        return QDir(Home("Documents")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

TEST_F(FirstStartDetails, TheStartMakesNoEmptyFoldersAndASaveMakesOnlyItsOwn)
{
    Start();
    window_->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return window_->Ready(); }));
    QCoreApplication::processEvents();
    // What the start writes goes to the data and the configuration folder.
    EXPECT_FALSE(QFileInfo::exists(Home("Documents/sonavia"))) << DocumentsEntries().join(' ').toStdString();
    EXPECT_TRUE(QFileInfo(Home(".local/share/sonavia")).isDir());

    // A save dialog into a folder of the songs folder makes that one folder
    // and shows it; a dialog that opens a file makes nothing and starts in
    // the nearest folder there is.
    const auto shown = [](const std::string &folder, bool open) {
        std::string directory;
        TModalDriver driver({[&](QWidget &widget) {
            auto *dialog = qobject_cast<QFileDialog *>(&widget);
            if (dialog)
                directory = FromQString(dialog->directory().absolutePath());
            static_cast<QDialog &>(widget).reject();
        }});
        std::string name;
        int32_t filter = 1;
        ShowFileDialog(nullptr, "tsn", "Songs (*.tsn)|*.tsn", folder, "", name, filter, open, !open, false, open);
        EXPECT_TRUE(driver.Done());
        return directory;
    };
    const QString nearest = QFileInfo(Home("Documents")).isDir() ? Home("Documents") : Home();
    EXPECT_EQ(shown(SongsFolder + "Songs_Midi", true), FromQString(QDir(nearest).absolutePath()));
    EXPECT_FALSE(QFileInfo::exists(Home("Documents/sonavia")));
    EXPECT_EQ(shown(SongsFolder + "Songs", false), FromQString(Home("Documents/sonavia/Songs")));
    EXPECT_EQ(QDir(Home("Documents/sonavia")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Songs")});
}

TEST_F(FirstStartDetails, HelpContentsSaysWhenNoProgramShowsTheHelpAndNamesTheFile)
{
    Start();
    window_->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return window_->Ready(); }));
    QAction *help = window_->Action("HilfeInhaltMenu");
    ASSERT_NE(help, nullptr);
    ASSERT_FALSE(ApplicationHelpFile.empty());
    const std::string file = CodePageToUtf8(ApplicationHelpFile);

    // A desktop with a program for it: the help's contents open, nothing is said.
    std::vector<QUrl> opened;
    OpenHelpAddress = [&opened](const QUrl &url) {
        opened.push_back(url);
        return true;
    };
    {
        TBoxAnswers answers({});
        help->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(answers.Shown().empty());
    }
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(FromQString(opened[0].toLocalFile()), FromQString(QFileInfo(ToQString(ApplicationHelpFile)).absoluteFilePath()));
    EXPECT_EQ(opened[0].query().toStdString(), "a");

    // None: the user is told, with the file to open by hand.
    OpenHelpAddress = [](const QUrl &) { return false; };
    {
        TBoxAnswers answers({1});
        help->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.Shown().empty(); }, 3000));
        const std::string said = Unbroken(answers.Shown().front());
        EXPECT_NE(said.find("No program could be started to show the help"), std::string::npos) << said;
        EXPECT_NE(said.find(file), std::string::npos) << said;
    }

    // No help file at all: said with the place it belongs.
    const std::string kept = ApplicationHelpFile;
    ApplicationHelpFile.clear();
    {
        TBoxAnswers answers({1});
        help->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.Shown().empty(); }, 3000));
        const std::string said = Unbroken(answers.Shown().front());
        EXPECT_NE(said.find("is missing"), std::string::npos) << said;
        EXPECT_NE(said.find("Help_GB.htm"), std::string::npos) << said;
    }
    ApplicationHelpFile = kept;
}

}  // namespace firststartdetails_tests
