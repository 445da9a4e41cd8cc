// The song window's bar commands on bars of the whole song, the insert and
// delete bars dialog driven as a user drives it: each command is one undo
// step whose undo gives the saved song byte for byte and whose redo gives
// the edited one; a cancelled dialog, a clip of another resolution and a
// time signature the parts refuse change nothing.
#include "shellfixture.h"
#include "modaldriver.h"
#include "recordingview.h"

#include "controls/buttons/radiobttn.h"
#include "controls/edits/combobox.h"
#include "controls/buttons/checkbox.h"
#include "dialogs/songdialogs/deleteinsertbarsdlg.h"
#include "document/files/songfile.h"
#include "document/song.h"
#include "shell/song/songform.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/startglobals.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/maps/timesigmap.h"
#include "foundation/translate.h"
#include "song/events/ticklist.h"
#include "support/songtext.h"

#include <QLineEdit>
#include <QTest>

namespace {

std::string BarsSongText(TTapeSong &song)
{
    return SongTextOf(song);
}

// Types the count into the dialog, lets the step choose the rest, and
// presses Enter (or Escape with cancel).
TModalDriver::TStep BarsDialog(const char *count, std::function<void(TDeleteInsertBarsDlg &)> choose = {},
                               bool cancel = false)
{
    return [=](QWidget &widget) {
        auto *dialog = qobject_cast<TDeleteInsertBarsDlg *>(&widget);
        if (!dialog) {
            static_cast<QDialog &>(widget).reject();
            return;
        }
        QLineEdit *edit = dialog->nTakteEdit;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromLatin1(count));
        if (choose)
            choose(*dialog);
        QTest::keyClick(edit, cancel ? Qt::Key_Escape : Qt::Key_Return);
    };
}

}   // namespace

class SongBarCommands : public ShellTest {
protected:
    void MakeForm()
    {
        Start(false);
        session_->StartEngine();
        session_->LoadLibrary();
        views = std::make_unique<TRecordingViews>(log);
        const TOpenResult opening = session_->OpenFile(ScoresData("bach_846.mid"));
        song = opening.Song;
        ASSERT_TRUE(song) << opening.Error;
        song->ViewState.ViewKind = 2;
        form = std::make_unique<TSongForm>(*song, host);
        form->AttachSong("bach.mid", false);
        views->Last()->Panel = apArrangement;
        host.Position = song->TaktArtList.BarToTick(3);
        InitStartGlobals();
        SongBarsClipboard->Clear();
        SongBarsClipboard->ClipLength = 0;
    }
    void TearDown() override
    {
        form.reset();
        views.reset();
        ShellTest::TearDown();
    }
    // Runs the command with the dialog steps; true when one step was pushed,
    // and then its undo and redo give the texts before and after.
    void ExpectOneExactStep(const std::string &command, std::vector<TModalDriver::TStep> steps,
                            const std::string &what)
    {
        const std::string before = BarsSongText(*song);
        const int depth = song->UndoStore.UndoList().Count();
        {
            TModalDriver driver(std::move(steps));
            EXPECT_TRUE(form->BarCommand(command)) << what;
            EXPECT_TRUE(driver.Done()) << what;
        }
        ASSERT_EQ(song->UndoStore.UndoList().Count(), depth + 1) << what;
        const std::string after = BarsSongText(*song);
        EXPECT_FALSE(after == before) << what;
        form->UndoRedo(true);
        EXPECT_TRUE(BarsSongText(*song) == before) << what << " undone";
        form->UndoRedo(false);
        EXPECT_TRUE(BarsSongText(*song) == after) << what << " redone";
    }

    std::vector<std::string> log;
    std::unique_ptr<TRecordingViews> views;
    TRecordingHost host;
    TTapeSong *song = nullptr;
    std::unique_ptr<TSongForm> form;
};

TEST_F(SongBarCommands, EachCommandIsOneExactUndoStep)
{
    MakeForm();
    const auto signature = [](int item) {
        return [item](TDeleteInsertBarsDlg &dialog) { dialog.TaktArtComboBox->PickItem(item); };
    };
    ExpectOneExactStep("InsertEmptyBarsMenu", {BarsDialog("2", signature(5))}, "two 3/4 bars inserted");
    ExpectOneExactStep("DeleteBarsMenu", {BarsDialog("3")}, "three bars deleted");
    ExpectOneExactStep("ChangeBarStyleMenu", {BarsDialog("3", signature(5))}, "three 4/4 bars as four 3/4 bars");
    // Copy takes no step; cut and paste do.
    {
        TModalDriver driver({BarsDialog("2")});
        EXPECT_TRUE(form->BarCommand("CopyMenu"));
        EXPECT_TRUE(driver.Done());
    }
    EXPECT_GT(SongBarsClipboard->ClipLength, 0);
    EXPECT_TRUE(form->Commands().IsEnabled("InsertMenu")) << "the clip holds bars";
    const auto pasteMode = [](int mode) {
        return [mode](TDeleteInsertBarsDlg &dialog) {
            (mode == 0 ? dialog.Ins_Mode1Bttn : mode == 1 ? dialog.Ins_Mode2Bttn : dialog.Ins_Mode3Bttn)->SetChecked(true);
        };
    };
    host.Position = song->TaktArtList.BarToTick(7);   // elsewhere than the copied bars
    ExpectOneExactStep("InsertMenu", {BarsDialog("2", pasteMode(0))}, "pasted twice, inserted");
    host.Position = song->TaktArtList.BarToTick(12);
    ExpectOneExactStep("InsertMenu", {BarsDialog("1", pasteMode(1))}, "pasted over, mixing");
    host.Position = song->TaktArtList.BarToTick(16);
    ExpectOneExactStep("InsertMenu", {BarsDialog("1", pasteMode(2))}, "pasted over, replacing");
    ExpectOneExactStep("DeleteCopyMenu", {BarsDialog("2")}, "two bars cut");
}

TEST_F(SongBarCommands, TheLoopRangeProposesTheBars)
{
    MakeForm();
    views->Last()->LoopStart = song->TaktArtList.BarToTick(5);
    views->Last()->LoopEnd = song->TaktArtList.BarToTick(8);
    int32_t position = 0, count = 0;
    TModalDriver driver({[&](QWidget &widget) {
        auto &dialog = static_cast<TDeleteInsertBarsDlg &>(widget);
        position = dialog.Position();
        count = dialog.GetBarCount();
        dialog.reject();
    }});
    form->BarCommand("DeleteBarsMenu");
    EXPECT_EQ(position, 5);
    EXPECT_EQ(count, 3);
}

TEST_F(SongBarCommands, RefusedCommandsChangeNothing)
{
    MakeForm();
    const std::string before = BarsSongText(*song);
    {
        TModalDriver driver({BarsDialog("2", {}, true)});
        form->BarCommand("DeleteBarsMenu");
        EXPECT_TRUE(driver.Done());
    }
    EXPECT_TRUE(BarsSongText(*song) == before) << "a cancelled dialog";
    // A clip copied at another resolution.
    song->CopyBarsToClip(1, 2, 4, true, *SongBarsClipboard);
    SongBarsClipboard->ClipTicksPerQuarter = song->ppQTickerRes * 2;
    {
        TBoxAnswers boxes({1});
        TModalDriver driver({BarsDialog("1")});
        form->BarCommand("InsertMenu");
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_NE(boxes.Shown()[0].find(TranslateE(12247).substr(0, 10)), std::string::npos) << boxes.Shown()[0];
    }
    // A time signature the parts do not fit: a second part of a track that
    // ends inside a new bar.
    int track = 1;
    while (track < TTapeSong::TrackCount && song->Track(track)->Parts->Count() != 1)
        ++track;
    ASSERT_EQ(song->Track(track)->Parts->Count(), 1);
    TPart &first = *song->Track(track)->Parts->Part(0);
    const int32_t late = AddTicks(first.PartEnd, 1 + 4 * song->TaktArtList.BarLengthTicks(1));
    song->Track(track)->Parts->Add(std::make_unique<TPart>("Late", late, late + 95, 0, 2, 1, 0));
    const std::string withPart = BarsSongText(*song);
    {
        TBoxAnswers boxes({1});
        TModalDriver driver({[](QWidget &widget) {
            auto &dialog = static_cast<TDeleteInsertBarsDlg &>(widget);
            dialog.TaktArtComboBox->PickItem(5);   // 3/4
            dialog.SongChangeCheckBox->SetChecked(true);
            dialog.TaktArtComboBoxChange();
            dialog.OkBtnClick();
        }});
        host.Position = 0;
        form->BarCommand("ChangeBarStyleMenu");
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_NE(boxes.Shown()[0].find(TranslateE(12172).substr(0, 10)), std::string::npos) << boxes.Shown()[0];
    }
    EXPECT_TRUE(BarsSongText(*song) == withPart);
}

TEST_F(SongBarCommands, OnlyTheWholeSongPanelsTakeTheCommands)
{
    MakeForm();
    views->Last()->Panel = apNoteEditor;
    EXPECT_FALSE(form->BarCommand("DeleteBarsMenu"));
    views->Last()->Panel = apArrangement;
    EXPECT_FALSE(form->BarCommand("UndoMenu"));
    // The main window reaches them as commands of the song window.
    TModalDriver driver({BarsDialog("1", {}, true)});
    EXPECT_TRUE(form->SongCommand("DeleteBarsMenu"));
    EXPECT_EQ(driver.Met(), std::vector<std::string>{"TDeleteInsertBarsDlg"});
}
