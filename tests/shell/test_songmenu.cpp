// The song window's commands on the whole song, driven through the main
// window's menu items and their real dialogs on an imported song: the initial
// key, key changes at the play position, the global transposition and the
// deletion of an arrangement. Each change is one undo step whose undo gives
// the saved song byte for byte.
#include "modaldriver.h"
#include "savegrabs.h"
#include "recordingview.h"
#include "shellfixture.h"
#include "desktoppalettes.h"

#include "controls/sliders/alscrollbar.h"
#include "controls/buttons/checkbox.h"
#include "controls/buttons/textbttn.h"
#include "document/arrangement.h"
#include "document/files/songfile.h"
#include "document/song.h"
#include "layout/scoredata.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "sequencer/eventlist/eventdlg.h"
#include "dialogs/pickers/renamedlg.h"
#include "shell/dialogs/resolutiondlg.h"
#include "shell/dialogs/transposedlg.h"
#include "controls/buttons/radiobttn.h"
#include "shell/song/songform.h"
#include "song/document/undostore.h"
#include "song/maps/keysigmap.h"
#include "song/maps/timesigmap.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QTest>

namespace {

// Presses a key on the dialog's scroll bar count times, then OK or Cancel by key.
template <class Dialog>
TModalDriver::TStep Scroll(TALScrollBar *Dialog::*bar, Qt::Key key, int count, bool ok)
{
    return [=](QWidget &widget) {
        auto *dialog = qobject_cast<Dialog *>(&widget);
        if (!dialog) {
            static_cast<QDialog &>(widget).reject();
            return;
        }
        for (int i = 0; i < count; ++i)
            QTest::keyClick(dialog->*bar, key);
        QTest::keyClick(dialog->*bar, ok ? Qt::Key_Return : Qt::Key_Escape);
    };
}

TModalDriver::TStep ConfirmKeyDelete(bool ok)
{
    return [=](QWidget &widget) {
        auto *dialog = qobject_cast<TTransponierenDlg *>(&widget);
        if (dialog && ok && !dialog->TransposeScrollBar->isEnabled())
            QTest::mouseClick(dialog->OkBtn, Qt::LeftButton);
        else
            static_cast<QDialog &>(widget).reject();
    };
}

} // namespace

class SongMenu : public ShellTest {
protected:
    void Open(const char *file = "bach_846.mid")
    {
        Start(true);
        session_->StartEngine();
        views = std::make_unique<TRecordingViews>(log);
        const TOpenResult opening = session_->OpenFile(ScoresData(file));
        song = opening.Song;
        ASSERT_TRUE(song) << opening.Error;
        song->ViewState.ViewKind = 2;
        window_->show();
        window_->ShowSong(*song);
        form = dynamic_cast<TSongForm *>(window_->SongWindow());
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        window_.reset();
        views.reset();
        ShellTest::TearDown();
    }
    std::string SavedBytes() { return SongTextBytes(*song); }
    // Runs a menu command with its dialogs driven by the steps; the classes of the dialogs met.
    std::vector<std::string> Run(const char *command, std::vector<TModalDriver::TStep> steps)
    {
        TModalDriver driver(std::move(steps));
        QAction *action = window_->Action(command);
        EXPECT_TRUE(action && action->isEnabled()) << command;
        window_->Action(command)->trigger();
        return driver.Met();
    }
    // Undo gives the bytes before, redo those after.
    void ExpectUndoRedo(const std::string &before)
    {
        const std::string after = SavedBytes();
        ASSERT_TRUE(after != before);
        EXPECT_TRUE(SaveAndReadBytes(FromQString(Home("saved.tsn")), *song) == after);
        ASSERT_EQ(song->UndoStore.UndoList().Count(), 1);
        form->UndoRedo(true);
        EXPECT_TRUE(SavedBytes() == before);
        form->UndoRedo(false);
        EXPECT_TRUE(SavedBytes() == after);
    }
    void PlayAtBar(int32_t bar)
    {
        const int32_t tick = song->TaktArtList.BarToTick(bar) + 5;
        window_->LocatePlayer(*song, tick);
        // The engine takes the locate on its own thread.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window_->PlayPosition() == tick; }, 2000));
    }

    std::vector<std::string> log;
    std::unique_ptr<TRecordingViews> views;
    TTapeSong *song = nullptr;
    TSongForm *form = nullptr;
};

TEST_F(SongMenu, TheInitialKeyIsChosenOnTheKeyPageAndUndoesExactly)
{
    Open();
    const std::string before = SavedBytes();
    ASSERT_EQ(song->TuneList.GetFirstKey(), 0);
    const auto met = Run("Tonart", {Scroll(&TEventDlg::TonartScrollBar, Qt::Key_Right, 9, true)});
    EXPECT_EQ(met, std::vector<std::string>{"TEventDlg"});
    EXPECT_EQ(song->TuneList.GetFirstKey(), 9);
    ExpectUndoRedo(before);

    // Keys stop at 15, and Cancel changes nothing.
    Run("Tonart", {Scroll(&TEventDlg::TonartScrollBar, Qt::Key_Right, 40, false)});
    EXPECT_EQ(song->TuneList.GetFirstKey(), 9);
    Run("Tonart", {Scroll(&TEventDlg::TonartScrollBar, Qt::Key_Right, 40, true)});
    EXPECT_EQ(song->TuneList.GetFirstKey(), 15);
}

TEST_F(SongMenu, AKeyChangeIsInsertedAtThePlayPositionsBarAndRemovedAgain)
{
    Open();
    const std::string before = SavedBytes();
    PlayAtBar(5);
    // Choosing the key in force changes nothing.
    Run("TonartInsert", {Scroll(&TTransponierenDlg::TransposeScrollBar, Qt::Key_Right, 0, true)});
    EXPECT_EQ(song->UndoStore.UndoList().Count(), 0);
    // G major from bar 5.
    Run("TonartInsert", {Scroll(&TTransponierenDlg::TransposeScrollBar, Qt::Key_Right, 9, true)});
    ASSERT_NE(song->TuneList.KeyChangeAtBar(5), nullptr);
    EXPECT_EQ(song->TuneList.KeyChangeAtBar(5)->BarNr, 5);
    EXPECT_EQ(song->TuneList.KeyAtBar(5), 9);
    EXPECT_EQ(song->TuneList.KeyAtBar(4), 0);
    ExpectUndoRedo(before);
    const std::string withChange = SavedBytes();

    // At bar 7 the change of bar 5 is in force: choosing its key there changes nothing,
    // choosing it at bar 5 removes the change.
    PlayAtBar(7);
    Run("TonartInsert", {Scroll(&TTransponierenDlg::TransposeScrollBar, Qt::Key_Right, 0, true)});
    EXPECT_EQ(song->UndoStore.UndoList().Count(), 1);
    PlayAtBar(5);
    Run("TonartInsert", {Scroll(&TTransponierenDlg::TransposeScrollBar, Qt::Key_Right, 0, true)});
    EXPECT_EQ(song->TuneList.KeyChangeAtBar(7), nullptr);
    EXPECT_TRUE(SavedBytes() == before);
    form->UndoRedo(true);
    EXPECT_TRUE(SavedBytes() == withChange);
    PlayAtBar(7);

    // Removing it by the delete command confirms in a dialog whose scroll bar is off.
    EXPECT_EQ(Run("TonartDelete", {ConfirmKeyDelete(false)}), std::vector<std::string>{"TTransponierenDlg"});
    EXPECT_NE(song->TuneList.KeyChangeAtBar(7), nullptr);
    Run("TonartDelete", {ConfirmKeyDelete(true)});
    EXPECT_EQ(song->TuneList.KeyChangeAtBar(7), nullptr);
    EXPECT_TRUE(SavedBytes() == before);
    // Without a change in force no dialog comes up.
    EXPECT_TRUE(Run("TonartDelete", {ConfirmKeyDelete(true)}).empty());
}

TEST_F(SongMenu, TheSongIsTransposedOnlyByANonZeroChoice)
{
    Open();
    const std::string before = SavedBytes();
    struct Case {
        const char *name;
        int steps;
        Qt::Key key;
        bool ok;
        bool changes;
    } cases[] = {
        {"zero", 0, Qt::Key_Right, true, false},
        {"cancel", 3, Qt::Key_Right, false, false},
        {"up and back down", 2, Qt::Key_Right, true, true},
    };
    for (const Case &c : cases) {
        Run("GlobalesTranspose", {Scroll(&TTransponierenDlg::TransposeScrollBar, c.key, c.steps, c.ok)});
        EXPECT_EQ(song->UndoStore.UndoList().Count() == 1, c.changes) << c.name;
    }
    // Two semitones up: C major becomes D major.
    EXPECT_EQ(song->TuneList.GetFirstKey(), 3);
    ExpectUndoRedo(before);
}

TEST_F(SongMenu, TheTransposeDialogShowsTheSemitonesAndItsLimits)
{
    TTransponierenDlg dialog;
    dialog.SetupTranspose(0);
    EXPECT_TRUE(dialog.ChordsCheckBox->isVisibleTo(&dialog));
    for (auto [position, shown] : std::vector<std::pair<int, QString>>{{24, "0"}, {0, "-24"}, {48, "24"}, {30, "6"}}) {
        dialog.TransposeScrollBar->SetPosition(position);
        EXPECT_EQ(dialog.GetTransposition(), position - 24);
        EXPECT_EQ(dialog.TransposePanel->text(), shown);
    }
    TTransponierenDlg insert;
    insert.SetupKeyInsert(4, 12);
    EXPECT_EQ(insert.TransposeScrollBar->Min(), 0);
    EXPECT_EQ(insert.TransposeScrollBar->Max(), 15);
    EXPECT_EQ(insert.SelectedKey(), 4);
    EXPECT_TRUE(insert.TransposePanel->text().endsWith(" 12"));
}

TEST_F(SongMenu, OnlyAnArrangementAfterTheFirstIsDeletedAsOneUndoStep)
{
    Open();
    song->EnsureScoreData();
    ASSERT_NE(song->GetScoreData(0), nullptr);
    song->ViewState.ViewKind = 3;
    form->SwitchView(3, true);
    TRecordingView *view = views->Last();
    ASSERT_NE(view, nullptr);
    // An arrangement more, and an undoable step on the store.
    song->ArrangeList.Add(
        std::make_unique<TRegisterObject>("Second", TScoreData::CreateCopy(*song->GetScoreData(0)), rkScore));
    const int count = song->ArrangeList.Count();
    Run("Tonart", {Scroll(&TEventDlg::TonartScrollBar, Qt::Key_Right, 2, true)});
    ASSERT_EQ(song->UndoStore.UndoList().Count(), 1);

    // The full score is not offered for deletion.
    view->Arrangement = 0;
    window_->AskCommandsAgain();
    EXPECT_FALSE(window_->Action("LayoutDelete")->isEnabled());
    {
        TBoxAnswers answers({1});
        window_->Action("LayoutDelete")->trigger();
        EXPECT_TRUE(answers.Shown().empty());
    }
    view->Arrangement = count - 1;
    window_->AskCommandsAgain();
    {
        TBoxAnswers answers({7});
        window_->Action("LayoutDelete")->trigger();
        ASSERT_EQ(answers.Shown().size(), 1u);
        EXPECT_EQ(song->ArrangeList.Count(), count);
    }
    {
        TBoxAnswers answers({1});
        window_->Action("LayoutDelete")->trigger();
        EXPECT_NE(answers.Shown().at(0).find("Score " + std::to_string(count - 1)), std::string::npos);
    }
    EXPECT_EQ(song->ArrangeList.Count(), count - 1);
    ASSERT_EQ(song->UndoStore.UndoList().Count(), 2);
    form->UndoRedo(true);
    EXPECT_EQ(song->ArrangeList.Count(), count);
    EXPECT_EQ(song->ArrangeList.Entry(count - 1)->Name, "Second");
}

// The notation menu's layout copy is the arrangement menu's: with a score
// view it asks for the new layout's name; without one it is off.
TEST_F(SongMenu, TheLayoutCopyAsksForTheNameOnlyWithAScoreView)
{
    Open();
    const auto enter = [](QWidget &widget) {
        if (auto *names = qobject_cast<TRenameDlg *>(&widget))
            QTest::keyClick(names->Edit, Qt::Key_Return);
        else
            static_cast<QDialog &>(widget).reject();
    };
    EXPECT_FALSE(window_->Action("Layoutkopieren")->isEnabled()) << "the tape view has no layout to copy";
    song->ViewState.ViewKind = 3;
    form->SwitchView(3, true);
    EXPECT_EQ(Run("Layoutkopieren", {enter}), std::vector<std::string>{"TRenameDlg"});
}

// With SONAVIA_SAVE_GRABS set, the dialog in its modes is saved as pictures
// at ratio 1 and 2 in the light and dark palettes, to be looked at.
TEST_F(SongMenu, TheTransposeDialogIsSavedAsPicturesToLookAt)
{
    if (!SavingGrabs())
        GTEST_SKIP() << "SONAVIA_SAVE_GRABS not set";
    Start(false);
    SettingsFile->SetString(sidLanguageLetter, "e");
    LoadLanguage();
    RegisterProgramFonts(FromQString(qEnvironmentVariable("SONAVIA_PROGRAM_DIR")) + "/");
    const QPalette saved = QApplication::palette();
    for (auto [look, palette] : {std::pair{"light", LightDesktopPalette()}, std::pair{"dark", DarkDesktopPalette()}}) {
        QApplication::setPalette(palette);
        for (int mode = 0; mode < 3; ++mode) {
            TTransponierenDlg dialog;
            if (mode == 0)
                dialog.SetupTranspose(0);
            else if (mode == 1)
                dialog.SetupKeyInsert(9, 17);
            else
                dialog.SetupKeyDelete(0, 9, 17);
            if (mode == 0)
                dialog.TransposeScrollBar->SetPosition(26);
            SaveGrabs(dialog, QStringLiteral("transpose-%1-%2").arg(mode).arg(look));
        }
        TChange_ppQ_Dlg resolution;
        resolution.Radios[3]->SetChecked(true);
        SaveGrabs(resolution, QStringLiteral("resolution-%1").arg(look));
    }
    QApplication::setPalette(saved);
}

TEST_F(SongMenu, TheResolutionChangesOnlyByAnotherChoiceAndThenEmptiesTheStore)
{
    Open();
    ASSERT_EQ(song->ppQTickerRes, 480);
    Run("Tonart", {Scroll(&TEventDlg::TonartScrollBar, Qt::Key_Right, 2, true)});
    ASSERT_EQ(song->UndoStore.UndoList().Count(), 1);
    const int32_t lastTick = song->LastTick();
    auto choose = [](int32_t resolution, bool ok) {
        return [=](QWidget &widget) {
            auto *dialog = qobject_cast<TChange_ppQ_Dlg *>(&widget);
            if (!dialog)
                return static_cast<QDialog &>(widget).reject();
            EXPECT_EQ(dialog->ChosenResolution(), 480);
            EXPECT_EQ(dialog->FormatOut->text(), "480");
            for (size_t i = 0; i < TChange_ppQ_Dlg::Resolutions.size(); ++i)
                if (TChange_ppQ_Dlg::Resolutions[i] == resolution)
                    QTest::mouseClick(dialog->Radios[i], Qt::LeftButton, {}, QPoint(6, 10));
            QTest::mouseClick(ok ? dialog->OkBtn : dialog->CancelBtn, Qt::LeftButton);
        };
    };
    // Cancel, and OK on the song's own resolution, keep the song and its undo steps.
    Run("Change_ppQ_Menu", {choose(960, false)});
    Run("Change_ppQ_Menu", {choose(480, true)});
    EXPECT_EQ(song->ppQTickerRes, 480);
    EXPECT_EQ(song->UndoStore.UndoList().Count(), 1);
    // 960: every tick doubles, the steps of the old resolution are gone.
    Run("Change_ppQ_Menu", {choose(960, true)});
    EXPECT_EQ(song->ppQTickerRes, 960);
    EXPECT_EQ(song->LastTick() + 1, 2 * (lastTick + 1));
    EXPECT_EQ(song->UndoStore.UndoList().Count(), 0);
    EXPECT_FALSE(window_->Action("UndoMenu")->isEnabled());
}
