// The note spacing page as the options dialog shows it from the main menu, on
// a song opened through the program's open path: every row says in the
// program's language what it spaces, never the name it is stored under, and
// its value stands in one column past the longest title.
#include "scoreoptionsfixture.h"
#include "savegrabs.h"

#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "layout/spacingtables.h"
#include "settings/options/optionsdlg.h"
#include "settings/spacingpage.h"

#include <QAction>
#include <QListWidget>
#include <QRadioButton>

#include <cctype>
#include <set>

namespace spacingtitles_tests {

class SpacingTitles : public ScoreOptionsTest {
protected:
    void TearDown() override
    {
        SetSpacingStyle(ssStandard, nullptr);
        ScoreOptionsTest::TearDown();
    }
    void RunOnSpacingPage(const std::function<void(TScoreOption_Abstand_Frame &)> &act)
    {
        QAction *action = window_->Action("NoteSpacesMenu");
        ASSERT_NE(action, nullptr);
        TModalDriver driver({[act](QWidget &widget) {
            auto *dialog = qobject_cast<TOptionenDialog *>(&widget);
            ASSERT_NE(dialog, nullptr) << widget.metaObject()->className();
            act(*static_cast<TScoreOption_Abstand_Frame *>(dialog->Page(TOptionenDialog::pgSpacing)));
            dialog->reject();
        }});
        action->trigger();
        EXPECT_TRUE(driver.Done()) << "the options did not open";
    }
};

// A stored name: digits joined by "_", words run together ("minPreSign1", "HeadShift").
bool LooksStored(const std::string &name)
{
    if (name.find('_') != std::string::npos)
        return true;
    for (size_t i = 1; i < name.size(); ++i)
        if (std::islower(static_cast<unsigned char>(name[i - 1])) && std::isupper(static_cast<unsigned char>(name[i])))
            return true;
    return false;
}

TEST_F(SpacingTitles, EveryRowSaysWhatItSpacesInTheProgramsLanguage)
{
    Open("popsong.kar");
    RunOnSpacingPage([](TScoreOption_Abstand_Frame &page) {
        page.UserRadioButton->click();
        QListWidget &list = *page.AbstandListBox;
        ASSERT_EQ(list.count(), TScoreOption_Abstand_Frame::RowCount);
        std::set<std::string> titles;
        for (int row = 0; row < list.count(); ++row) {
            const std::string stored = TScoreOption_Abstand_Frame::RowNames[size_t(row)];
            SCOPED_TRACE(stored);
            const std::string text = list.item(row)->text().toStdString();
            const std::string title = text.substr(text.find(';') + 1);
            EXPECT_EQ(title, CodePageToUtf8(TScoreOption_Abstand_Frame::RowTitle(row)));
            EXPECT_NE(title, stored);
            EXPECT_FALSE(LooksStored(title)) << title;
            EXPECT_GT(title.size(), 3u) << title;
            EXPECT_TRUE(titles.insert(title).second) << "two rows named " << title;
        }
        // The rows the musician asked about, in English.
        EXPECT_EQ(TScoreOption_Abstand_Frame::RowTitle(2), "Double-dotted half note");
        EXPECT_EQ(TScoreOption_Abstand_Frame::RowTitle(26), "Room before a note's symbol");
        EXPECT_EQ(TScoreOption_Abstand_Frame::RowTitle(9), "Quarter-note quintuplet");
        list.setCurrentRow(32);
        QApplication::processEvents();
        SaveGrabs(*page.window(), QStringLiteral("spacing_page"));
    });
}

// The German titles come from the German language file, one for every row.
TEST_F(SpacingTitles, TheGermanTitlesComeFromTheGermanLanguageFile)
{
    Start(false);
    SettingsFile->SetString(sidLanguageLetter, "d");
    LoadLanguage();
    EXPECT_EQ(CodePageToUtf8(TScoreOption_Abstand_Frame::RowTitle(2)), "Doppelt punktierte Halbe");
    std::set<std::string> titles;
    for (int row = 0; row < TScoreOption_Abstand_Frame::RowCount; ++row) {
        const std::string title = TScoreOption_Abstand_Frame::RowTitle(row);
        EXPECT_FALSE(LooksStored(title)) << title;
        EXPECT_NE(title.find('.'), 0u) << "no text for row " << row;
        EXPECT_TRUE(titles.insert(title).second) << title;
    }
    SettingsFile->SetString(sidLanguageLetter, "e");
    LoadLanguage();
}

}  // namespace spacingtitles_tests
