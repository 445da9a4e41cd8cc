// The grip picker's library path: a path wider than its box shows its start
// and its end around an ellipsis and fits the box; the whole path is the
// box's tooltip; a short path shows whole.
#include "dialogs/pickers/gitidlg.h"

#include "controls/edits/pathcombobox.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"

#include <QDir>
#include <QFile>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Copies the shipped guitar library to a long and a short path, opens the picker on each copy and
// compares the text the path box shows with the whole path. The box's current text and tooltip
// stay the full path in both cases; the shown text alone may be shortened. The settings and
// language stores are replaced for the test and moved back after the loop, and each path is stored
// before its dialog is built.
TEST(GripPickerPath, ALongPathShowsItsStartAndEndAroundAnEllipsis)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto savedSettings = std::move(SettingsFile);
    auto savedLanguage = std::move(LanguageFile);
    SettingsFile = std::make_unique<TConfigFile>(dir.path().toStdString() + "/settings.cfd", SettingsFileVersion);
    LanguageFile = std::make_unique<TConfigFile>(std::string(SONAVIA_PROGRAM_DIR) + "/s_vanto_gb.cfd",
                                                 LanguageFileVersion);
    LanguageFile->Load();
    const QString deep = dir.path() + "/a folder of chord grip libraries kept for the band/and its guitarists";
    ASSERT_TRUE(QDir().mkpath(deep));
    const struct {
        const char *What;
        QString Path;
        bool Whole;
    } cases[] = {
        {"long", deep + "/GitLib.glb", false},
        {"short", dir.path() + "/G.glb", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // QFile::copy does not overwrite, so a file already at the path would make the copy fail.
        QFile::remove(c.Path);
        ASSERT_TRUE(QFile::copy(QStringLiteral(SONAVIA_SHIPPED_DATA "/GitLib.glb"), c.Path));
        SettingsFile->SetString(sidGripLibraryFile, c.Path.toStdString());
        SettingsFile->SetString(sidUkuleleGripLibrary, "");
        TGitiDlg dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto *box = qobject_cast<TPathComboBox *>(dialog.ActLibComboBox);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(dialog.GripsLoaded());
        EXPECT_EQ(box->currentText(), c.Path);
        EXPECT_EQ(box->toolTip(), c.Path);
        const QString shown = box->ShownText();
        if (c.Whole) {
            EXPECT_EQ(shown, c.Path);
            continue;
        }
        // Asks the style for the part of the box that holds the text; the box's full width would
        // also count the frame and the arrow.
        QStyleOptionComboBox option;
        option.initFrom(box);
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        EXPECT_LE(box->fontMetrics().horizontalAdvance(shown), field.width()) << shown.toStdString();
        const qsizetype dots = shown.indexOf(QChar(0x2026));
        // An index of -1 would mean no ellipsis, and 0 that nothing of the start was kept.
        ASSERT_GT(dots, 0) << shown.toStdString();
        EXPECT_TRUE(c.Path.startsWith(shown.left(dots))) << shown.toStdString();
        // The ellipsis is one character, so the end begins at dots + 1: in "/tmp/a…b/GitLib.glb"
        // dots is 6, the start is "/tmp/a" and the end "b/GitLib.glb".
        EXPECT_TRUE(c.Path.endsWith(shown.mid(dots + 1))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("GitLib.glb"))) << shown.toStdString();
    }
    SettingsFile = std::move(savedSettings);
    LanguageFile = std::move(savedLanguage);
}

} // namespace
