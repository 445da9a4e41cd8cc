// The Edit menu's bar, beat and key items, the page export and the print
// button are enabled as their commands say for the view and panel shown and
// what is marked in it; the main window asks them again when the panel, the
// view, the editor or the marked bars change; on a song opened through the
// main window.
#include "shellfixture.h"

#include "controls/buttons/speedbttn.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "shell/main/menuaccel.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/page/scoreeditor.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "shell/song/tapeview.h"

#include <QAction>

#include <QMenu>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Opens a song in the main window and drives it through changes of view, panel, editor, marked
// bars and playing state, comparing what the window shows after each one. The first test holds a
// table of expected on and off states; the second compares each item and button with the answer of
// its own command. Both run their steps in order on one window, so a step starts from whatever the
// steps before it left behind. The helpers find the form and its editors anew on each call and
// mark bars by probing for a staff, as a click would.
class BarMenus : public ShellTest {
protected:
    // The assertion is fatal, and googletest skips the test body after a fatal failure in SetUp,
    // so the tests use song without checking it again.
    void SetUp() override
    {
        ShellTest::SetUp();
        song = OpenInWindow("hymn_two_staves.mid", "barmenus.tsn");
        ASSERT_NE(song, nullptr);
    }
    // The cast result is dereferenced at once, so a song window must be open whenever this is
    // called.
    TSongForm &Form() { return *qobject_cast<TSongForm *>(window_->SongWindow()); }
    bool On(const char *item) const { return window_->Action(item)->isEnabled(); }
    // Used only once SwitchView(3) has brought up the score view, since the editors are reached
    // through the view on show.
    TScoreEditorForm &Editors() { return *ScoreFormOf(Form().View())->EditorForm(); }
    // Bars of the page editor's first staff from the second bar on, or of its system.
    void MarkBars(bool system)
    {
        TScoreEditor &page = *Editors().PageEditor();
        // Laying out comes before the search, because the staves are looked up by their position
        // on the page.
        page.LayOutAll();
        // Probes downwards at x 1500 with y 0, 20, 40 and so on up to 6980, and stops at the first
        // hit, so the topmost staff found is the one marked.
        for (int32_t y = 0; y < 7000; y += 20)
            if (page.LocateStaffAt(1, 1500, y)) {
                const TScoreHit hit = page.Hit();
                // Starts one bar after the one hit: a hit on bar n selects from n + 1. The system
                // flag decides between the one staff and its whole system.
                page.SelectBars(hit, hit.Bar + 1, system);
                return;
            }
        // This failure is not fatal: the helper returns and the step's expectations are still
        // checked with nothing newly marked.
        ADD_FAILURE() << "no staff on the first page";
    }
    // Bars of every staff the line editor shows.
    void MarkLineBars()
    {
        TLineEditor &line = *Editors().LineEditor();
        // Probes every 4 pixels down the middle of the widget, so the editor needs a real height
        // by now; with height 0 the loop never runs and the failure below is reported.
        for (int y = 0; y < line.height(); y += 4)
            if (line.LocateAt(QPoint(line.width() / 2, y))) {
                const TScoreHit hit = line.Hit();
                // Unlike MarkBars, this starts at the very bar that was hit.
                line.SelectScoreBars(hit, hit.Bar, true);
                return;
            }
        ADD_FAILURE() << "no staff in the line editor";
    }

    TTapeSong *song = nullptr;
};

TEST_F(BarMenus, TheBarItemsTheExportAndThePrintButtonFollowThePanelTheViewAndWhatIsMarked)
{
    Form().SwitchView(2);
    // The cast also proves that view 2 is the tape view. The steps use this pointer only before
    // the form is switched to another view.
    auto *tape = dynamic_cast<TTapeView *>(Form().View()->Widget());
    ASSERT_NE(tape, nullptr);
    int track = 1;
    // Finds the first track from index 1 that has parts: if tracks 1 and 2 are empty and 3 is not,
    // it stops at 3. Track 0 is not considered.
    while (track < TTapeSong::TrackCount && song->Track(track)->Parts->Count() == 0)
        ++track;
    TPart *part = song->GetPart(track, 0);
    ASSERT_NE(part, nullptr);

    struct Step {
        const char *what;
        std::function<void()> run;
        // One flag may stand for two items: bars, beats and keys each cover an inserting and a
        // deleting one.
        bool bars, barStyle, beats, keys, pdf, print;
    };
    // The order matters. Going to the line editor and back expects the bar items off again, so
    // marks must not survive the switch. The last step expects the values of the arrangement,
    // although the event list was the last panel set before the tape view was left.
    const Step steps[] = {
        {"the note editor", [&] { tape->OpenPartInEditor(track, part), tape->SetActivePanel(apNoteEditor); }, true,
         false, true, true, false, false},
        {"the arrangement", [&] { tape->SetActivePanel(apArrangement); }, true, true, true, true, false, false},
        {"the event list", [&] { tape->SetActivePanel(apEventList); }, false, false, false, true, false, false},
        // Nothing marked on the pages: no bars to insert at, no beats to change.
        {"the page editor", [&] { Form().SwitchView(3), Editors().SwitchEditorFromPalette(4); }, false, false, false,
         true, true, true},
        {"bars of a staff marked", [&] { MarkBars(false); }, true, false, true, true, true, true},
        // The score view shows an arrangement, never the full score: bar
        // styles change in the tape view.
        {"bars of a system marked", [&] { MarkBars(true); }, true, false, true, true, true, true},
        {"the line editor", [&] { Editors().SwitchEditorFromPalette(6); }, false, false, false, true, false, true},
        {"bars of the line's staves marked", [&] { MarkLineBars(); }, true, false, true, true, false, true},
        {"the page editor again", [&] { Editors().SwitchEditorFromPalette(4); }, false, false, false, true, true,
         true},
        {"playing", [&] { window_->SetMainState(2); }, false, false, false, true, false, false},
        {"stopped", [&] { window_->SetMainState(1); }, false, false, false, true, true, true},
        {"the tape view", [&] { Form().SwitchView(2); }, true, true, true, true, false, false},
    };
    for (const Step &step : steps) {
        // Nothing between the step and its checks asks for a refresh, so the checks pass only if
        // the window has updated its items by itself.
        step.run();
        EXPECT_EQ(On("InsertEmptyBarsMenu"), step.bars) << step.what;
        EXPECT_EQ(On("DeleteBarsMenu"), step.bars) << step.what;
        EXPECT_EQ(On("ChangeBarStyleMenu"), step.barStyle) << step.what;
        EXPECT_EQ(On("InsertBeatsMenu"), step.beats) << step.what;
        EXPECT_EQ(On("DeleteBeatsMenu"), step.beats) << step.what;
        // The key items are expected on in every step, even while playing.
        EXPECT_EQ(On("TonartInsert"), step.keys) << step.what;
        EXPECT_EQ(On("TonartDelete"), step.keys) << step.what;
        // Export needs the page editor and no playing, while the print button is also on in the
        // line editor; the two flags differ only there.
        EXPECT_EQ(On("ExportPDF"), step.pdf) << step.what;
        EXPECT_EQ(window_->Button("ShowPrintBttn")->isEnabled(), step.print) << step.what;
    }
}

namespace {

// Every item and button of the main window with a command (menus and the
// recent files have none) shows what its command answers when asked now:
// whether it may run, its check mark or the button's down state, its
// caption and its hint. A state pushed to an item beside its command, or a
// change after which the items were not asked again, shows here.
void ExpectItemsAsTheirCommandsSay(TVanto &window, const std::string &what)
{
    const TCommandTable &commands = window.Commands();
    std::vector<QAction *> items;
    for (const std::string &name : window.CommandNames())
        if (QAction *action = window.Action(name))
            items.push_back(action);
    // The score menu's actions are added separately; one that is in both lists is merely checked
    // twice.
    for (QAction *action : window.ScoreMenu()->actions())
        items.push_back(action);
    for (const QAction *action : items) {
        // The object name is the key that ties an action to its command; an action whose name has
        // no command is skipped below.
        const std::string name = FromQString(action->objectName());
        const TCommand *command = commands.Find(name);
        // An item not shown (no web page) is never enabled.
        if (!command || window.Menu(name) || !action->isVisible())
            continue;
        EXPECT_EQ(action->isEnabled(), commands.IsEnabled(name)) << what << ": " << name;
        // Checked is optional, so the check mark is compared only for commands that supply it.
        if (command->Checked)
            EXPECT_EQ(action->isChecked(), commands.IsChecked(name)) << what << ": " << name;
        const std::string caption = commands.CaptionOf(name);
        // Accelerator marks are stripped first, so that they do not count as a difference from the
        // command's caption.
        const std::string shown = FromQString(WithoutAccelerators(action->text()));
        // A caption that is not empty must match exactly. If the command has a caption source that
        // gives nothing now, the shown text need only begin with the translated text of its
        // TextId.
        if (!caption.empty())
            EXPECT_EQ(shown, caption) << what << ": " << name;
        else if (command->Caption)
            EXPECT_TRUE(shown.starts_with(TranslateE(command->TextId))) << what << ": " << name << " " << shown;
    }
    // Buttons get a pass of their own, because one name can have an action, a button or both.
    for (const std::string &name : window.CommandNames()) {
        const TC2_SpeedBttn *button = window.Button(name);
        const TCommand *command = commands.Find(name);
        if (!button || !command)
            continue;
        EXPECT_EQ(button->isEnabled(), commands.IsEnabled(name)) << what << ": " << name;
        if (command->Checked)
            EXPECT_EQ(button->Down(), commands.IsChecked(name)) << what << ": " << name;
        // With an empty hint the tooltip is not compared at all.
        if (command->Hint && !command->Hint().empty())
            EXPECT_EQ(FromQString(button->toolTip()), command->Hint()) << what << ": " << name;
    }
}

} // namespace

TEST_F(BarMenus, EveryItemAndButtonShowsWhatItsCommandAnswersAfterEachChange)
{
    // Looked up on each call instead of kept, because the first step switches the view itself;
    // valid only while the tape view is shown.
    auto tape = [this] { return dynamic_cast<TTapeView *>(Form().View()->Widget()); };
    int track = 1;
    while (track < TTapeSong::TrackCount && song->Track(track)->Parts->Count() == 0)
        ++track;
    TPart *part = song->GetPart(track, 0);
    ASSERT_NE(part, nullptr);
    auto caption = [this](const char *name) { return window_->CommandCaption(name); };
    auto down = [this](const char *name) { return window_->Button(name)->Down(); };
    // The undo caption equals this text when there is nothing to undo and is longer when there is
    // an edit to name, so the steps compare sizes.
    const std::string undoPrefix = TranslateE(1101);

    // The general rule only proves that items agree with their commands. The pairs in shows fix
    // the expected value itself, so an item and a command that are wrong together still fail.
    struct Step {
        const char *what;
        std::function<void()> run;
        // What the step shows beside the rule: items and buttons on, off, checked or down.
        std::vector<std::pair<std::function<bool()>, bool>> shows;
    };
    // The tempo edit must come before the undo and redo steps, which act on it, and
    // SetMainState(1) must end playing and recording before undo is triggered, as the undo item is
    // expected off while playing.
    const Step steps[] = {
        {"the tape view", [&] { Form().SwitchView(2); },
         {{[&] { return window_->Action("SequenzerMenu")->isChecked(); }, true},
          {[&] { return window_->Action("NotationsblattMenu")->isChecked(); }, false},
          {[&] { return window_->Menu("NotationsMenu")->menuAction()->isVisible(); }, false},
          {[&] { return down("ShowTapeBttn"); }, true}}},
        {"the note editor", [&] { tape()->OpenPartInEditor(track, part), tape()->SetActivePanel(apNoteEditor); },
         {{[&] { return caption("InsertEmptyBarsMenu") == TranslateE(1119) + "..."; }, true}}},
        {"an edit", [&] { Form().Edits().SetTempoAt(0, 97); },
         {{[&] { return On("UndoMenu"); }, true},
          {[&] { return caption("UndoMenu").size() > undoPrefix.size(); }, true},
          {[&] { return window_->Button("SaveBttn")->isEnabled(); }, true}}},
        {"the arrangement", [&] { tape()->SetActivePanel(apArrangement); },
         {{[&] { return caption("InsertEmptyBarsMenu") == TranslateE(1108) + "..."; }, true}}},
        {"playing", [&] { window_->SetMainState(2); },
         {{[&] { return window_->Button("StopBttn")->isEnabled(); }, true},
          {[&] { return window_->Button("PlayBttn")->isEnabled(); }, false},
          {[&] { return On("UndoMenu"); }, false},
          {[&] { return window_->Menu("BearbeitenMenu")->menuAction()->isEnabled(); }, false}}},
        {"recording", [&] { window_->SetMainState(3); },
         {{[&] { return window_->Button("StopBttn")->isEnabled(); }, true},
          {[&] { return window_->Button("CloseBttn")->isEnabled(); }, false}}},
        {"idle", [&] { window_->SetMainState(1); },
         {{[&] { return window_->Button("PlayBttn")->isEnabled(); }, true}}},
        {"undone", [&] { window_->Action("UndoMenu")->trigger(); },
         {{[&] { return caption("UndoMenu") == undoPrefix; }, true},
          {[&] { return caption("RedoMenu").size() > TranslateE(1102).size(); }, true}}},
        {"redone", [&] { window_->Action("RedoMenu")->trigger(); },
         {{[&] { return caption("UndoMenu").size() > undoPrefix.size(); }, true}}},
        {"the page editor", [&] { Form().SwitchView(3), Editors().SwitchEditorFromPalette(4); },
         {{[&] { return window_->Action("NotationsblattMenu")->isChecked(); }, true},
          {[&] { return window_->Menu("NotationsMenu")->menuAction()->isVisible(); }, true},
          {[&] { return down("ShowScoreButton"); }, true},
          {[&] { return window_->Button("ZoomInBttn")->isEnabled(); }, true}}},
        {"bars of a staff marked", [&] { MarkBars(false); }, {{[&] { return On("InsertEmptyBarsMenu"); }, true}}},
        {"playing in the page editor", [&] { window_->SetMainState(2); },
         {{[&] { return window_->Button("ZoomInBttn")->isEnabled(); }, true}, {[&] { return On("ExportPDF"); }, false}}},
        {"stopped", [&] { window_->SetMainState(1); }, {{[&] { return On("ExportPDF"); }, true}}},
        {"no song", [&] { window_->SetMainState(0); },
         {{[&] { return window_->Button("NewBttn")->isEnabled(); }, true},
          {[&] { return window_->Button("TempoBttn")->isEnabled(); }, false},
          {[&] { return On("SaveMenu"); }, false}}},
        {"no song, the save button on", [&] { window_->SetMainState(4); },
         {{[&] { return window_->Button("SaveBttn")->isEnabled(); }, true}}},
        {"a song again", [&] { window_->SetMainState(1); }, {{[&] { return On("Songschliessen"); }, true}}},
    };
    for (const Step &step : steps) {
        step.run();
        ExpectItemsAsTheirCommandsSay(*window_, step.what);
        // The index is printed because the conditions have no names: a failure "playing 1" is the
        // play button's entry, the second in that step.
        for (size_t i = 0; i < step.shows.size(); ++i)
            EXPECT_EQ(step.shows[i].first(), step.shows[i].second) << step.what << " " << i;
    }
}
