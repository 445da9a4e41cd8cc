// The song window's bar and beat commands on what else than the whole song
// can be selected: a range of the part open in the note editor (the real
// tape view, through the main window's menu items), bars of one or several
// score staves and band bars (a view reporting that selection), beats at the
// play position across the orchestral song; the engine's step keys reaching
// the note editor. Each change is one undo step whose undo gives the saved
// song byte for byte and whose redo the edited one; refused input changes
// nothing and says why.
#include "modaldriver.h"
#include "recordingview.h"
#include "shellfixture.h"

#include "controls/radiobttn.h"
#include "controls/textbttn.h"
#include "dialogs/deleteinsertbandbarsdlg.h"
#include "dialogs/deleteinsertbarsdlg.h"
#include "document/bandscore.h"
#include "document/files/songfile.h"
#include "document/song.h"
#include "document/songscores.h"
#include "editing/bandbars.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "layout/scoredata.h"
#include "sequencer/tapeform.h"
#include "shell/song/songform.h"
#include "shell/song/tapeview.h"
#include "song/document/banddata.h"
#include "song/document/clips.h"
#include "song/document/part.h"
#include "song/document/startglobals.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/events/collections.h"
#include "song/maps/timesigmap.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>

namespace {

// Types the count into the bars dialog (the band dialog too), lets the step
// choose more, and presses Enter, or Escape with cancel.
TModalDriver::TStep CountDialog(const char *count, std::function<void(TDeleteInsertBarsDlg &)> choose = {},
                                bool cancel = false)
{
    return [=](QWidget &widget) {
        QLineEdit *edit = nullptr;
        if (auto *bars = qobject_cast<TDeleteInsertBarsDlg *>(&widget)) {
            edit = bars->nTakteEdit;
            if (choose)
                choose(*bars);
        } else if (auto *band = qobject_cast<TDeleteInsertBandBarsDlg *>(&widget)) {
            edit = band->nTakteEdit;
        }
        if (!edit) {
            static_cast<QDialog &>(widget).reject();
            return;
        }
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromLatin1(count));
        QTest::keyClick(edit, cancel ? Qt::Key_Escape : Qt::Key_Return);
    };
}

std::function<void(TDeleteInsertBarsDlg &)> PasteMode(int mode)
{
    return [mode](TDeleteInsertBarsDlg &dialog) {
        (mode == 0 ? dialog.Ins_Mode1Bttn : mode == 1 ? dialog.Ins_Mode2Bttn : dialog.Ins_Mode3Bttn)->SetChecked(true);
    };
}

// The line where two texts first differ, both ways.
std::string FirstDifference(const std::string &a, const std::string &b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    const size_t line = a.rfind('\n', i) == std::string::npos ? 0 : a.rfind('\n', i) + 1;
    return "\n  got:  " + a.substr(line, 160) + "\n  want: " + b.substr(line, 160);
}

struct TStepCase {
    const char *Command;
    std::vector<TModalDriver::TStep> Steps;
    const char *What;
};

} // namespace

class SongBarRanges : public ShellTest {
protected:
    // The song in the real tape view of the main window.
    void OpenInTapeView(const char *file)
    {
        Start(true);
        session_->StartEngine();
        std::string error;
        song = session_->OpenFile(ScoresData(file), error);
        ASSERT_TRUE(song) << error;
        song->ViewState.ViewKind = 2;
        window_->show();
        window_->ShowSong(*song);
        form = dynamic_cast<TSongForm *>(window_->SongWindow());
        ASSERT_NE(form, nullptr);
        tape = dynamic_cast<TTapeView *>(form->View()->Widget());
        ASSERT_NE(tape, nullptr);
        ClearClips();
    }
    // The song in a view that reports the selection the test sets.
    void OpenInRecordingView(const char *file, int kind)
    {
        Start(false);
        views = std::make_unique<TRecordingViews>(log);
        std::string error;
        song = session_->OpenFile(ScoresData(file), error);
        ASSERT_TRUE(song) << error;
        song->ViewState.ViewKind = uint8_t(kind);
        owned = std::make_unique<TSongForm>(*song, host);
        owned->AttachSong(file, false);
        form = owned.get();
        view = views->Last();
        ClearClips();
    }
    static void ClearClips()
    {
        InitStartGlobals();
        PartClipboard->Clear();
        PartClipboard->ClipLength = 0;
        TrackRangeClipboard->Clear();
        TrackRangeClipboard->ClipLength = 0;
        BandBarsClipboard->Clear();
    }
    void TearDown() override
    {
        owned.reset();
        window_.reset();
        views.reset();
        ShellTest::TearDown();
    }
    std::string SavedBytes() { return SongTextBytes(*song); }
    // The state the command changes: the saved song, with band bars the band song too.
    std::string State() { return SavedBytes() + (song->BandSong ? BandSongDump(*song) : std::string()); }
    // Through the main window's menu item when there is a main window, else the song window's command.
    std::vector<std::string> Run(const char *command, std::vector<TModalDriver::TStep> steps)
    {
        TModalDriver driver(std::move(steps));
        if (window_) {
            QAction *action = window_->Action(command);
            EXPECT_TRUE(action && action->isEnabled()) << command;
            if (action)
                action->trigger();
        } else {
            EXPECT_TRUE(form->SongCommand(command)) << command;
        }
        EXPECT_TRUE(driver.Done()) << command;
        return driver.Met();
    }
    // One step; its undo gives the state before, its redo the state after (which stays).
    void ExpectOneExactStep(const TStepCase &c)
    {
        const std::string before = State();
        const int depth = song->UndoStore.UndoList().Count();
        Run(c.Command, c.Steps);
        ASSERT_EQ(song->UndoStore.UndoList().Count(), depth + 1) << c.What;
        const std::string after = State();
        EXPECT_FALSE(after == before) << c.What;
        // The edited song saves (and reads back) as its state says.
        EXPECT_EQ(after.rfind(SaveAndReadBytes(FromQString(Home("saved.tsn")), *song), 0), 0u) << c.What;
        form->UndoRedo(true);
        const std::string undone = State();
        EXPECT_TRUE(undone == before) << c.What << " undone: " << FirstDifference(undone, before);
        form->UndoRedo(false);
        EXPECT_TRUE(State() == after) << c.What << " redone";
    }
    // Runs the command expecting no change and the message of the text id (0: none).
    void ExpectRefused(const char *command, std::vector<TModalDriver::TStep> steps, int32_t text, const char *what)
    {
        const std::string before = State();
        const int depth = song->UndoStore.UndoList().Count();
        TBoxAnswers boxes({1});
        Run(command, std::move(steps));
        EXPECT_EQ(song->UndoStore.UndoList().Count(), depth) << what;
        EXPECT_TRUE(State() == before) << what;
        if (text == 0) {
            EXPECT_TRUE(boxes.Shown().empty()) << what;
        } else {
            ASSERT_EQ(boxes.Shown().size(), 1u) << what;
            EXPECT_NE(boxes.Shown()[0].find(TranslateE(text).substr(0, 12)), std::string::npos)
                << what << ": " << boxes.Shown()[0];
        }
    }
    // The longest part of the song and its track.
    TPart *LongestPart(int &track)
    {
        TPart *best = nullptr;
        for (int t = 1; t <= TTapeSong::TrackCount; ++t)
            for (int i = 0; i < song->Track(t)->Parts->Count(); ++i)
                if (TPart *part = song->Track(t)->Parts->Part(i); !best || part->TaktNum > best->TaktNum) {
                    best = part;
                    track = t;
                }
        return best;
    }
    void PlayAtBar(int32_t bar)
    {
        const int32_t tick = song->TaktArtList.BarToTick(bar);
        window_->LocatePlayer(*song, tick);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window_->PlayPosition() == tick; }, 2000));
    }

    std::vector<std::string> log;
    std::unique_ptr<TRecordingViews> views;
    TRecordingView *view = nullptr;
    TRecordingHost host;
    std::unique_ptr<TSongForm> owned;
    TTapeSong *song = nullptr;
    TSongForm *form = nullptr;
    TTapeView *tape = nullptr;
};

TEST_F(SongBarRanges, ARangeOfThePartInTheNoteEditorIsEditedThroughTheMenu)
{
    OpenInTapeView("bach_846.mid");
    int track = -1;
    TPart *part = LongestPart(track);
    ASSERT_NE(part, nullptr);
    ASSERT_GE(part->TaktNum, 12);
    const std::string saved = SavedBytes();
    tape->OpenPartInEditor(track, part);
    ASSERT_EQ(tape->ActivePanel(), tpNoteEditor);
    // Two bars from the part's first note.
    const int32_t first = song->TaktArtList.BarAtTick(part->PartStart + part->Notes->Item(0)->Tick);
    ASSERT_LT(first + 6, part->StartTaktNr + part->TaktNum);
    tape->SetLocatorsFromSequencer(song->TaktArtList.BarToTick(first), song->TaktArtList.BarToTick(first + 2));

    // Copy takes no step; it fills the part clip and offers the paste.
    {
        TModalDriver driver({CountDialog("2")});
        window_->Action("CopyMenu")->trigger();
        EXPECT_EQ(driver.Met(), std::vector<std::string>{"TDeleteInsertBarsDlg"});
    }
    EXPECT_GT(PartClipboard->ClipLength, 0);
    EXPECT_GT(PartClipboard->ContentCount(), 0);
    EXPECT_EQ(PartClipboard->ClipTicksPerQuarter, song->ppQTickerRes);
    EXPECT_EQ(song->UndoStore.UndoList().Count(), 0);
    EXPECT_TRUE(window_->Action("InsertMenu")->isEnabled());

    const TStepCase cases[] = {
        {"InsertEmptyBarsMenu", {CountDialog("2")}, "two empty bars opened in the part"},
        {"DeleteBarsMenu", {CountDialog("1")}, "a bar deleted from the part"},
        {"InsertMenu", {CountDialog("2", PasteMode(0))}, "the clip pasted twice, inserted"},
        {"DeleteCopyMenu", {CountDialog("2")}, "two bars cut from the part"},
        {"InsertBeatsMenu", {CountDialog("3")}, "three beats opened in the part"},
        {"DeleteBeatsMenu", {CountDialog("2")}, "two beats deleted from the part"},
    };
    for (const TStepCase &c : cases) {
        ExpectOneExactStep(c);
        EXPECT_EQ(tape->CurrentPart(), song->Track(track)->Parts->Part(0)) << c.What;
    }
    // Over other bars of the part, the clip mixes in or replaces.
    tape->SetLocatorsFromSequencer(song->TaktArtList.BarToTick(first + 5), song->TaktArtList.BarToTick(first + 6));
    ExpectOneExactStep({"InsertMenu", {CountDialog("1", PasteMode(1))}, "the clip pasted over, mixing"});
    tape->SetLocatorsFromSequencer(song->TaktArtList.BarToTick(first + 7), song->TaktArtList.BarToTick(first + 8));
    ExpectOneExactStep({"InsertMenu", {CountDialog("1", PasteMode(2))}, "the clip pasted over, replacing"});
    // All undone through the menu, the song is the saved one.
    while (song->UndoStore.UndoList().Count() > 0)
        window_->Action("UndoMenu")->trigger();
    EXPECT_TRUE(SavedBytes() == saved);
}

TEST_F(SongBarRanges, RefusedPartCommandsChangeNothing)
{
    OpenInTapeView("bach_846.mid");
    int track = -1;
    TPart *part = LongestPart(track);
    ASSERT_NE(part, nullptr);
    tape->OpenPartInEditor(track, part);
    const int32_t first = song->TaktArtList.BarAtTick(part->PartStart + part->Notes->Item(0)->Tick);
    tape->SetLocatorsFromSequencer(song->TaktArtList.BarToTick(first), song->TaktArtList.BarToTick(first + 1));
    {
        TModalDriver driver({CountDialog("1")});
        window_->Action("CopyMenu")->trigger();
    }
    ASSERT_GT(PartClipboard->ContentCount(), 0);

    ExpectRefused("DeleteBarsMenu", {CountDialog("1", {}, true)}, 0, "a cancelled dialog");
    // A clip copied at another resolution.
    PartClipboard->ClipTicksPerQuarter = song->ppQTickerRes * 2;
    ExpectRefused("InsertMenu", {CountDialog("1")}, 12247, "a clip of another resolution");
    PartClipboard->ClipTicksPerQuarter = song->ppQTickerRes;
    // A paste from a bar past the part's end.
    const int32_t after = part->StartTaktNr + part->TaktNum + 4;
    tape->SetLocatorsFromSequencer(song->TaktArtList.BarToTick(after), song->TaktArtList.BarToTick(after + 1));
    ExpectRefused("InsertMenu", {CountDialog("1")}, 12190, "a paste outside the part");
}

TEST_F(SongBarRanges, BeatsAtThePlayPositionGoThroughEveryTrackOfTheOrchestralSong)
{
    OpenInTapeView("concerto_for_orchestra_1.mid");
    tape->SetActivePanel(tpArrangement);
    int used = 0;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        used += song->Track(t)->Parts->Count() > 0;
    ASSERT_GE(used, 20);
    PlayAtBar(9);
    ExpectOneExactStep({"InsertBeatsMenu", {CountDialog("2")}, "two beats in every part at bar 9"});
    ExpectOneExactStep({"DeleteBeatsMenu", {CountDialog("3")}, "three beats out of every part at bar 9"});
    ExpectRefused("InsertBeatsMenu", {CountDialog("2", {}, true)}, 0, "a cancelled beat dialog");
}

TEST_F(SongBarRanges, BarsOfScoreStavesByStaffMode)
{
    OpenInRecordingView("bach_846.mid", 3);
    ASSERT_EQ(form->ScoreView(), view);
    view->Score = song->GetScoreData(0);
    view->ScoreArrangement = 0;
    ASSERT_NE(view->Score, nullptr);
    ASSERT_GE(view->Score->PrintTrackNumber(1), 1) << "two staves";
    // Bars 3 and 4 (from 0: 2 and 3) of the second staff.
    view->Bars = {2, 3, 1, 1, 1};
    {
        TModalDriver driver({CountDialog("2")});
        EXPECT_TRUE(form->SongCommand("CopyMenu"));
    }
    EXPECT_EQ(TrackRangeClipboard->UsedPartClipCount(), 1);
    EXPECT_EQ(TrackRangeClipboard->ClipTicksPerQuarter, song->ppQTickerRes);
    EXPECT_TRUE(host.Enabled["InsertMenu"]);
    const TStepCase oneStaff[] = {
        {"InsertEmptyBarsMenu", {CountDialog("2")}, "two empty bars in one staff"},
        {"DeleteBarsMenu", {CountDialog("1")}, "a bar deleted from one staff"},
        {"InsertMenu", {CountDialog("2", PasteMode(0))}, "the staff clip pasted twice, inserted"},
        {"DeleteCopyMenu", {CountDialog("1")}, "a bar cut from one staff"},
    };
    for (const TStepCase &c : oneStaff)
        ExpectOneExactStep(c);
    view->Bars = {7, 7, 1, 1, 1};
    ExpectOneExactStep({"InsertMenu", {CountDialog("1", PasteMode(2))}, "the staff clip pasted over bar 8, replacing"});

    // The whole system: bars of the song.
    view->Bars = {4, 5, 2, 0, 1};
    {
        TModalDriver driver({CountDialog("2")});
        EXPECT_TRUE(form->SongCommand("CopyMenu"));
    }
    EXPECT_GT(SongBarsClipboard->ClipLength, 0);
    const TStepCase system[] = {
        {"InsertEmptyBarsMenu", {CountDialog("1")}, "an empty bar in the system"},
        {"DeleteBarsMenu", {CountDialog("1")}, "a bar of the system deleted"},
        {"InsertMenu", {CountDialog("1", PasteMode(0))}, "system bars pasted"},
        {"DeleteCopyMenu", {CountDialog("2")}, "two bars of the system cut"},
    };
    for (const TStepCase &c : system)
        ExpectOneExactStep(c);

    // A score clip of two staves never goes into one staff.
    view->Bars = {2, 3, 1, 0, 0};
    TrackRangeClipboard->Clear();
    for (int staff : {0, 1})
        song->CopyTrackRangeToClip(view->Score->PrintTrackNumber(staff), song->TaktArtList.BarToTick(2),
                                   song->TaktArtList.BarToTick(3), 18, nullptr, nullptr, *TrackRangeClipboard);
    TrackRangeClipboard->ClipTicksPerQuarter = song->ppQTickerRes;
    ExpectRefused("InsertMenu", {CountDialog("1")}, 12196, "two staves into one");
    // No staff selected in the full score: nothing is selected.
    view->Bars = {2, 3, 1, -1, -1};
    EXPECT_FALSE(form->SongCommand("DeleteBarsMenu"));
}

TEST_F(SongBarRanges, BandBarsGoThroughTheBandDialog)
{
    OpenInRecordingView("popsong.kar", 2);
    CreateBandScore(*song, TSongScoreDefaults{});
    ASSERT_TRUE(song->BandSong);
    ASSERT_GE(song->BandSong->BarCount(), 8);
    view->Panel = apBand;
    view->BandFirst = 3;
    view->BandCount = 2;
    {
        TModalDriver driver({CountDialog("2")});
        EXPECT_TRUE(form->SongCommand("CopyMenu"));
        EXPECT_EQ(driver.Met(), std::vector<std::string>{"TDeleteInsertBandBarsDlg"});
    }
    EXPECT_EQ(BandBarsClipboard->BarCount, 2);
    EXPECT_EQ(song->UndoStore.UndoList().Count(), 0);
    const int bars = song->BandSong->BarCount();
    const TStepCase cases[] = {
        {"InsertEmptyBarsMenu", {CountDialog("2")}, "two empty band bars"},
        {"DeleteBarsMenu", {CountDialog("1")}, "a band bar deleted"},
        {"InsertMenu", {CountDialog("3")}, "the band clip pasted three times"},
        {"DeleteCopyMenu", {CountDialog("2")}, "two band bars cut"},
    };
    for (const TStepCase &c : cases)
        ExpectOneExactStep(c);
    EXPECT_EQ(song->BandSong->BarCount(), bars + 2 - 1 + 6 - 2);
    EXPECT_EQ(BandBarsClipboard->BarCount, 2) << "a cut leaves the band clip";

    BandBarsClipboard->TicksPerQuarter = song->ppQTickerRes * 2;
    ExpectRefused("InsertMenu", {}, 12247, "a band clip of another resolution");
    ExpectRefused("DeleteBarsMenu", {CountDialog("2", {}, true)}, 0, "a cancelled band dialog");
}

TEST_F(SongBarRanges, StepKeysOfTheEngineReachTheNoteEditor)
{
    OpenInTapeView("bach_846.mid");
    int track = -1;
    TPart *part = LongestPart(track);
    ASSERT_NE(part, nullptr);
    SettingsFile->SetInteger(sidNoteEndGrid, 3);   // steps of an eighth
    part->Selected = true;
    tape->OpenPartInEditor(track, part);
    ASSERT_EQ(tape->ActivePanel(), tpNoteEditor);
    const int32_t bar = song->TaktArtList.BarAtTick(part->PartStart + part->Notes->Item(0)->Tick);
    PlayAtBar(bar + 1);
    const std::string before = SavedBytes();
    // Step recording: a key held while the step key (94) moves on once, then released.
    form->SetStepRecording(1);
    window_->WMStepKey(0x90 | (60 << 8) | (90 << 16));
    const int32_t start = window_->PlayPosition();
    window_->WMStepKey(0x90 | (94 << 8) | (100 << 16));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->PlayPosition() == start + song->ppQTickerRes / 2; }, 2000));
    window_->WMStepKey(0x80 | (94 << 8));
    EXPECT_EQ(song->UndoStore.UndoList().Count(), 0) << "a stray note-off writes nothing";
    window_->WMStepKey(0x80 | (60 << 8));
    form->SetStepRecording(0);
    ASSERT_EQ(song->UndoStore.UndoList().Count(), 1) << "the released key is one note";
    form->UndoRedo(true);
    EXPECT_TRUE(SavedBytes() == before);
    form->UndoRedo(false);
}
