// The undo step a window makes is named for what it did, in the song's
// undo list and on the main window's Undo item: the song analyser writing
// chords and key is "Analyse song", the bar properties taken with OK "Bar
// settings", not another edit's words. Each step is undone again afterwards.
#include "sweepprogram.h"

#include "controls/buttons/textbttn.h"
#include "document/song.h"
#include "dialogs/scoredialogs/baroptionsdlg.h"
#include "controls/buttons/checkbox.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/forms/scoreformkeys.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "shell/dialogs/analysesongdlg.h"
#include "shell/main/mainwindow.h"
#include "shell/main/menuaccel.h"
#include "song/document/undostore.h"

#include <QAction>
#include <QApplication>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>


namespace {

const TWindowEntry &CaptionEntry(const std::string &name)
{
    for (const TWindowEntry &entry : WindowCatalogue())
        if (entry.Name == name)
            return entry;
    throw std::runtime_error("no catalogue entry " + name);
}

// The newest step is named by the text and the Undo item says so; undoing
// it leaves as many steps as before.
void ExpectNamedStepAndUndo(TSweepProgram &program, int before, int32_t text, const std::string &what)
{
    TTapeSong &song = program.Song();
    ASSERT_EQ(song.UndoStore.UndoList().Count(), before + 1) << what << ": one step";
    const auto *step = song.UndoStore.UndoList().ItemAs<TUndoBasisObject>(0);
    EXPECT_EQ(step->Description, GetUndoText(text)) << what;
    QAction *undo = program.Window().Action("UndoMenu");
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(FromQString(WithoutAccelerators(undo->text())), TranslateE(1101) + GetUndoText(text)) << what;
    undo->trigger();
    QApplication::processEvents();
    EXPECT_EQ(song.UndoStore.UndoList().Count(), before) << what << ": undone";
}

TEST(UndoCaptions, TheSongAnalyserSaysItAnalysedTheSong)
{
    TSweepProgram &program = TSweepProgram::Get();
    program.UseDesktop(9, false);
    const TTapeViewKept kept(program.Tape());
    const TWindowEntry &entry = CaptionEntry("TAnalyseSongDlg");
    program.ShowView(entry.View);
    const int before = program.Song().UndoStore.UndoList().Count();
    bool met = false;
    const std::string trouble = MeetWindow(entry, [&](QWidget &window, int page) {
        if (page != 0 || met)
            return;
        met = true;
        auto &analyser = static_cast<TAnalyseSongDlg &>(window);
        QTest::mouseClick(analyser.OKBtn, Qt::LeftButton);
        QTRY_COMPARE(analyser.ProgressBar->value(), 100);
        QTest::mouseClick(analyser.CloseBtn, Qt::LeftButton);
    });
    EXPECT_EQ(trouble, "");
    ASSERT_TRUE(met);
    ExpectNamedStepAndUndo(program, before, 17112, "the song analyser");
}

// Taken with OK after the clef box of a marked bar was ticked.
TEST(UndoCaptions, TheBarPropertiesSayTheyChangedTheBarsSettings)
{
    TSweepProgram &program = TSweepProgram::Get();
    program.UseDesktop(9, false);
    const TWindowEntry &entry = CaptionEntry("TBarOptionsDlg");
    program.ShowView(entry.View);
    program.ScoreView();
    TScoreEditorForm &form = *ScoreFormOf(program.SongForm().ScoreView())->EditorForm();
    bool met = false;
    form.Menus().RunBarDialog = [&](TBarOptionsDlg &bar) {
        met = true;
        bar.show();
        const bool was = bar.ShowKey->Checked();
        QTest::mouseClick(bar.ShowKey, Qt::LeftButton, {}, QPoint(6, bar.ShowKey->height() / 2));
        EXPECT_NE(bar.ShowKey->Checked(), was);
        bar.OKBtn->click();
        return bar.result();
    };
    const int before = program.Song().UndoStore.UndoList().Count();
    entry.Open(program);
    form.Menus().RunBarDialog = nullptr;
    ASSERT_TRUE(met);
    ExpectNamedStepAndUndo(program, before, 17111, "the bar properties");
    program.ShowView(2);
}

} // namespace
