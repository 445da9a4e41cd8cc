// The layout change on a real song with a Layout.ini of our own: the lines
// a preset lists (comments differing past their twelfth character, borders
// that round to the same tenth of a millimetre, a lyric line, keys a preset
// leaves out), unchecked lines kept, one undo step, nothing for an empty
// list or Cancel.
#include "scoreformfixture.h"
#include "test_scorecommandsfixture.h"

#include "controls/edits/combobox.h"
#include "dialogs/scoredialogs/changelayoutdlg.h"
#include "editing/undoapply.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/pageunits.h"
#include "foundation/translate.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/startglobals.h"
#include "song/document/undostore.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <functional>

namespace {

class LayoutChange : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedSettings_ = std::move(SettingsFile);
        savedLanguage_ = std::move(LanguageFile);
        savedFolder_ = DataFolder;
        DataFolder = dir_.path().toStdString() + "/";
        SettingsFile = std::make_unique<TConfigFile>(dir_.path().toStdString() + "/settings.cfd", SettingsFileVersion);
        LanguageFile = std::make_unique<TConfigFile>(std::string(SONAVIA_PROGRAM_DIR) + "/s_vanto_gb.cfd",
                                                     LanguageFileVersion);
        LanguageFile->Load();
        InitStartGlobals();
        song_ = editortest::ImportSong("popsong.kar");
        score_ = song_->GetScoreData(0);
        score_->PrintSection->TeL1 = "A long comment, first";
        const std::string left = UnitsToMmText(score_->LM);
        // Presets: one that differs a little, one that leaves most keys out.
        WriteLayoutFile({"[Close]", "  Titel.Comment1=A long comment, second", "  Page.LeftBorder=" + left,
                         "  Page.TopBorder=31.5", "  Fonts.Lyrics_4_Font=Courier New", "  Fonts.Lyrics_4_isSet=True",
                         "  {}", "[]", "[Sparse]", "  Notation.BarPerLine=7", "  {}", "[]"});
        form_ = std::make_unique<editortest::TShownScoreForm>(*song_);
        saved_ = editortest::SongText(*song_);
    }
    void TearDown() override
    {
        TScoreForm::RunLayoutDialog = nullptr;
        form_.reset();
        DataFolder = savedFolder_;
        SettingsFile = std::move(savedSettings_);
        LanguageFile = std::move(savedLanguage_);
    }
    void WriteLayoutFile(const std::vector<std::string> &lines)
    {
        QFile file(dir_.filePath(QStringLiteral("Layout.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QTextStream out(&file);
        for (const std::string &line : lines)
            out << QString::fromStdString(line) << "\r\n";
    }
    // The dialog on the preset: the listed lines go to shown, the step acts,
    // then the result it returns.
    bool Change(int preset, std::vector<std::string> &shown, const std::function<int(TChangeLayoutDlg &)> &step)
    {
        TScoreForm::RunLayoutDialog = [&](TChangeLayoutDlg &dialog) {
            dialog.LayoutComboBox->SetItemIndex(preset);
            dialog.LayoutComboBoxChange();
            for (int i = 0; i < dialog.LayoutDataCheckList->count(); ++i)
                shown.push_back(dialog.LayoutDataCheckList->item(i)->text().toStdString());
            return step(dialog);
        };
        return form_->form.ChangeLayout();
    }
    int Steps() { return song_->UndoStore.UndoList().Count(); }

    QTemporaryDir dir_;
    std::unique_ptr<TTapeSong> song_;
    TScoreData *score_ = nullptr;
    std::unique_ptr<editortest::TShownScoreForm> form_;
    std::string saved_;

private:
    std::unique_ptr<TConfigFile> savedSettings_, savedLanguage_;
    std::string savedFolder_;
};

bool Listed(const std::vector<std::string> &shown, const std::string &start)
{
    for (const std::string &line : shown)
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

}  // namespace

TEST_F(LayoutChange, ThePresetsDifferencesAreListedAndTakenAsOneStep)
{
    std::vector<std::string> shown;
    EXPECT_TRUE(Change(0, shown, [](TChangeLayoutDlg &) { return 1; }));
    // Cut after twelve characters on both sides, yet listed and taken whole.
    EXPECT_TRUE(Listed(shown, "Comment line left 1: A long comme.. -> A long comme..")) << shown.front();
    EXPECT_TRUE(Listed(shown, "Top margin: "));
    EXPECT_TRUE(Listed(shown, "Lyrics line 4, Font: "));
    EXPECT_FALSE(Listed(shown, "Left margin"));
    // Keys the preset leaves out are no change.
    EXPECT_FALSE(Listed(shown, "Bars per line"));
    EXPECT_EQ(score_->PrintSection->TeL1, "A long comment, second");
    EXPECT_EQ(score_->TM, MmTextToUnits("31.5"));
    EXPECT_EQ(Steps(), 1);
    const std::string changed = editortest::SongText(*song_);
    ApplyUndoRecord(*song_->UndoStore.PopUndo(), *song_, *song_, true, {});
    EXPECT_EQ(cmdtest::FirstDifference(editortest::SongText(*song_), saved_), "");
    ApplyUndoRecord(*song_->UndoStore.PopRedo(), *song_, *song_, false, {});
    EXPECT_EQ(cmdtest::FirstDifference(editortest::SongText(*song_), changed), "");
}

TEST_F(LayoutChange, UncheckedLinesStayAndAFreshLayoutServesEachPreset)
{
    std::vector<std::string> shown;
    const int32_t top = score_->TM;
    EXPECT_TRUE(Change(0, shown, [](TChangeLayoutDlg &dialog) {
        for (int i = 0; i < dialog.LayoutDataCheckList->count(); ++i)
            if (dialog.LayoutDataCheckList->item(i)->text().startsWith(QStringLiteral("Top margin")))
                dialog.LayoutDataCheckList->item(i)->setCheckState(Qt::Unchecked);
        // The second preset chosen first lists its own value alone.
        return 1;
    }));
    EXPECT_EQ(score_->TM, top);
    EXPECT_EQ(score_->PrintSection->TeL1, "A long comment, second");
    shown.clear();
    EXPECT_TRUE(Change(1, shown, [](TChangeLayoutDlg &) { return 1; }));
    EXPECT_TRUE(Listed(shown, "Bars per line: "));
    EXPECT_FALSE(Listed(shown, "Comment line left 1"));
    EXPECT_FALSE(Listed(shown, "Top margin"));
    EXPECT_EQ(Steps(), 2);
}

TEST_F(LayoutChange, NothingListedCheckedOrConfirmedMakesNoStep)
{
    std::vector<std::string> shown;
    // Cancel, and every line unchecked.
    EXPECT_FALSE(Change(0, shown, [](TChangeLayoutDlg &) { return 2; }));
    EXPECT_FALSE(Change(0, shown, [](TChangeLayoutDlg &dialog) {
        for (int i = 0; i < dialog.LayoutDataCheckList->count(); ++i)
            dialog.LayoutDataCheckList->item(i)->setCheckState(Qt::Unchecked);
        return 1;
    }));
    // A preset equal to the layout lists nothing.
    WriteLayoutFile({"[Same]", "  Notation.BarPerLine=" + std::to_string(score_->PrintSection->BarsPLine), "  {}", "[]"});
    shown.clear();
    EXPECT_FALSE(Change(0, shown, [](TChangeLayoutDlg &) { return 1; }));
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(cmdtest::FirstDifference(editortest::SongText(*song_), saved_), "");
}

// A staff whose spacing differs from the program's defaults: a preset that
// sets no spacing lists none, and looking at a preset leaves the program's
// settings as they were.
TEST_F(LayoutChange, KeysAPresetLeavesOutStayAndLookingChangesNoSetting)
{
    TPrintTrackObject &staff = *score_->PrintSection->PrintTrackList->Track(0);
    staff.ActiveOffsets[0] = SettingsFile->GetInteger(1630, 85) + 17;
    staff.GlobSymb = !SettingsFile->GetBoolean(1673, false);
    const int32_t top = SettingsFile->GetInteger(1602, -1), staffTop = SettingsFile->GetInteger(1630, -1);
    for (const int preset : {0, 1}) {
        std::vector<std::string> shown;
        EXPECT_FALSE(Change(preset, shown, [](TChangeLayoutDlg &) { return 2; }));
        for (const std::string &line : shown)
            EXPECT_NE(line.rfind("System.", 0), 0u) << line;
        if (preset == 1)
            EXPECT_EQ(shown.size(), 1u);
    }
    EXPECT_EQ(SettingsFile->GetInteger(1602, -1), top);
    EXPECT_EQ(SettingsFile->GetInteger(1630, -1), staffTop);
    EXPECT_EQ(Steps(), 0);
}


TEST_F(LayoutChange, ALongLineWrapsInsideTheListInsteadOfScrollingSideways)
{
    std::vector<std::string> shown;
    std::vector<std::string> troubles;
    EXPECT_FALSE(Change(0, shown, [&](TChangeLayoutDlg &dialog) {
        // A font's full description on both sides of the arrow.
        QListWidget &list = *dialog.LayoutDataCheckList;
        auto *item = new QListWidgetItem(QString::fromStdString(shown.back()) +
                                             QStringLiteral(" Liberation Sans Narrow, 28, bold -> DejaVu Serif "
                                                            "Condensed, 36, italic"),
                                         &list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        dialog.show();
        QApplication::processEvents();
        for (int i = 0; i < list.count(); ++i)
            if (list.visualItemRect(list.item(i)).right() >= list.viewport()->width())
                troubles.push_back(list.item(i)->text().toStdString());
        if (list.horizontalScrollBar()->isVisible())
            troubles.push_back("a sideways scroll bar");
        dialog.hide();
        return 2;
    }));
    EXPECT_EQ(troubles, std::vector<std::string>{});
}
