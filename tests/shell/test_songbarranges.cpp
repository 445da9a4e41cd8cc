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

#include "controls/buttons/checkbox.h"
#include "controls/edits/combobox.h"
#include "controls/buttons/radiobttn.h"
#include "controls/buttons/textbttn.h"
#include "dialogs/songdialogs/deleteinsertbandbarsdlg.h"
#include "dialogs/songdialogs/deleteinsertbarsdlg.h"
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
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "sequencer/arrangement/partroll.h"
#include "sequencer/arrangement/sequenzerform.h"
#include "sequencer/tapepanel.h"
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
#include "song/events/graficcollection.h"
#include "song/events/midimsg.h"
#include "song/events/textcolls.h"
#include "song/maps/timesigmap.h"

#include <QAction>
#include <QListWidget>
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
        const TOpenResult opening = session_->OpenFile(ScoresData(file));
        song = opening.Song;
        ASSERT_TRUE(song) << opening.Error;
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
        const TOpenResult opening = session_->OpenFile(ScoresData(file));
        song = opening.Song;
        ASSERT_TRUE(song) << opening.Error;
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
    song->EnsureScoreData();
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
    EXPECT_TRUE(form->Commands().IsEnabled("InsertMenu"));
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
    form->Playback().SetStepRecording(1);
    window_->WMStepKey(0x90 | (60 << 8) | (90 << 16));
    const int32_t start = window_->PlayPosition();
    window_->WMStepKey(0x90 | (94 << 8) | (100 << 16));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->PlayPosition() == start + song->ppQTickerRes / 2; }, 2000));
    window_->WMStepKey(0x80 | (94 << 8));
    EXPECT_EQ(song->UndoStore.UndoList().Count(), 0) << "a stray note-off writes nothing";
    window_->WMStepKey(0x80 | (60 << 8));
    form->Playback().SetStepRecording(0);
    ASSERT_EQ(song->UndoStore.UndoList().Count(), 1) << "the released key is one note";
    form->UndoRedo(true);
    EXPECT_TRUE(SavedBytes() == before);
    form->UndoRedo(false);
}

namespace {

std::vector<int32_t> TicksOf(const TGraficCollection &symbols)
{
    std::vector<int32_t> ticks;
    for (int i = 0; i < symbols.Count(); ++i)
        ticks.push_back(symbols.Entry(i)->Tick);
    return ticks;
}

std::vector<std::string> TextsOf(const TStrCounterColl &texts)
{
    std::vector<std::string> found;
    for (const TStrCounter *text : texts)
        found.push_back(std::to_string(text->Tick) + " " + text->GetText());
    return found;
}

}   // namespace

// A staff's own symbols and free texts follow its bars: one-staff delete and
// cut take out those of the bars and move later ones earlier, a paste puts
// the copied staff's material into the staff pasted into, a system paste
// into the staff of its place; the staff copy's chords, score symbols and
// lyrics (in the conversion chosen) come along. Each one undo step.
TEST_F(SongBarRanges, StaffMaterialFollowsTheStaffsBars)
{
    OpenInRecordingView("bach_846.mid", 3);
    song->EnsureScoreData();
    view->Score = song->GetScoreData(0);
    view->ScoreArrangement = 0;
    TPrintTrackList &staves = *view->Score->PrintSection->PrintTrackList;
    ASSERT_GE(staves.Count(), 2);
    const auto bar = [&](int32_t b) { return song->TaktArtList.BarToTick(b); };
    TPrintTrackObject &first = *staves.Track(0), &second = *staves.Track(1);
    second.TrackGraficList->AddSymbol(bar(3), 20, 0, 50, 0, 0, 0, 0, nullptr);
    second.TrackGraficList->AddSymbol(bar(6), 23, 0, 52, 0, 0, 0, 0, nullptr);
    second.FreeTrackTextList->AddInOrder(TStrCounter::CreateText(bar(6), "dolce", 9, 0, false));
    view->Score->GlobalGraficList->AddSymbol(bar(6), 10, 0, 113, 0, 0, 0, 0, nullptr);
    song->ChordList.AddInOrder(TStrCounter::CreateText(bar(6), "Am", 0, 0, false));
    // A lyric of verse 1 (code 0) in bar 6 of the second staff's track.
    TPart *lyricPart = nullptr;
    int index = -1;
    ASSERT_TRUE(song->Track(second.TrackNr)->PartAtTick(bar(6), lyricPart, index));
    auto lyric = TStrCounter::CreateText(bar(6) - lyricPart->PartStart, "la", 0, 0, false);
    lyric->SuffixCode = 0;
    lyricPart->Lyrics->AddInOrder(std::move(lyric));
    SettingsFile->SetBoolean(7142, true);   // one staff's copy takes chords
    const std::vector<int32_t> firstSymbols = TicksOf(*first.TrackGraficList);
    const int32_t barLength = bar(4) - bar(3);

    struct TCase {
        const char *Command;
        TScoreBarRange Bars;
        std::vector<int32_t> SecondSymbols;
        std::vector<std::string> SecondTexts;
        const char *What;
    };
    const TCase removals[] = {
        {"DeleteBarsMenu", {2, 2, 1, 1, 1}, {bar(6) - barLength}, {std::to_string(bar(5)) + " dolce"},
         "bar 3 deleted from the second staff"},
        {"DeleteCopyMenu", {2, 2, 1, 1, 1}, {bar(6) - barLength}, {std::to_string(bar(5)) + " dolce"},
         "bar 3 cut from the second staff"},
        {"DeleteBarsMenu", {6, 6, 1, 1, 1}, {bar(3), bar(6)}, {std::to_string(bar(6)) + " dolce"},
         "bar 7 deleted: the material before it stays"},
        {"InsertEmptyBarsMenu", {2, 2, 1, 1, 1}, {bar(5), bar(8)}, {std::to_string(bar(8)) + " dolce"},
         "two empty bars before bar 3"},
    };
    for (const TCase &c : removals) {
        view->Bars = c.Bars;
        ExpectOneExactStep({c.Command, {CountDialog(c.Command[0] == 'I' ? "2" : "1")}, c.What});
        EXPECT_EQ(TicksOf(*second.TrackGraficList), c.SecondSymbols) << c.What;
        EXPECT_EQ(TextsOf(*second.FreeTrackTextList), c.SecondTexts) << c.What;
        EXPECT_EQ(TicksOf(*first.TrackGraficList), firstSymbols) << c.What << ": the other staff";
        form->UndoRedo(true);
    }

    // Bar 6 of the second staff copied, pasted over bar 9 of the first.
    view->Bars = {5, 5, 1, 1, 1};
    {
        TModalDriver driver({CountDialog("1")});
        EXPECT_TRUE(form->SongCommand("CopyMenu"));
    }
    ASSERT_EQ(TrackRangeClipboard->VerseCount(), 1);
    const int secondSymbols = second.TrackGraficList->Count();
    const auto chords = song->ChordList.Count();
    const int scoreSymbols = view->Score->GlobalGraficList->Count();
    view->Bars = {8, 8, 1, 0, 0};
    bool offered = false;
    const auto asVerse2 = [&](TDeleteInsertBarsDlg &dialog) {
        PasteMode(1)(dialog);
        offered = dialog.Ins_ModeLyricsCheck->isEnabled();
        dialog.Ins_ModeLyricsCheck->SetChecked(true);
        dialog.Ins_ModeLyricsCombo->SetItemIndex(3);
    };
    ExpectOneExactStep({"InsertMenu", {CountDialog("1", asVerse2)}, "the second staff's bar pasted into the first"});
    EXPECT_TRUE(offered) << "a clip of one text line offers the lyric conversion";
    EXPECT_EQ(second.TrackGraficList->Count(), secondSymbols) << "the copied staff gets nothing";
    const std::vector<int32_t> pastedSymbols = TicksOf(*first.TrackGraficList);
    EXPECT_NE(std::find(pastedSymbols.begin(), pastedSymbols.end(), bar(9)), pastedSymbols.end());
    const std::vector<std::string> firstTexts = TextsOf(*first.FreeTrackTextList);
    EXPECT_NE(std::find(firstTexts.begin(), firstTexts.end(), std::to_string(bar(9)) + " dolce"), firstTexts.end());
    EXPECT_EQ(song->ChordList.Count(), chords + 1);
    EXPECT_EQ(view->Score->GlobalGraficList->Count(), scoreSymbols + 1);
    TPart *target = nullptr;
    ASSERT_TRUE(song->Track(first.TrackNr)->PartAtTick(bar(9), target, index));
    std::vector<const TStrCounter *> verses;
    target->LyricsInRange(bar(9) - target->PartStart, bar(10) - target->PartStart, 0, verses);
    ASSERT_EQ(verses.size(), 1u);
    EXPECT_EQ(verses[0]->SuffixCode, 1) << "taken as verse 2";
    form->UndoRedo(true);

    // Bars 5 and 6 of the system pasted over bar 10: the second staff's
    // symbol of bar 6 lands in bar 11 of the second staff.
    view->Bars = {4, 5, 2, 0, 1};
    {
        TModalDriver driver({CountDialog("2")});
        EXPECT_TRUE(form->SongCommand("CopyMenu"));
    }
    view->Bars = {9, 9, 2, 0, 1};
    ExpectOneExactStep({"InsertMenu", {CountDialog("1", PasteMode(1))}, "system bars with their score items"});
    const std::vector<int32_t> systemSymbols = TicksOf(*second.TrackGraficList);
    EXPECT_NE(std::find(systemSymbols.begin(), systemSymbols.end(), bar(11)), systemSymbols.end());
    EXPECT_EQ(TicksOf(*first.TrackGraficList), firstSymbols);
}

// A click on a part shows its bar in the tape view's score panel.
TEST_F(SongBarRanges, APartClickShowsItsBarInTheScorePanel)
{
    OpenInTapeView("bach_846.mid");
    tape->ShowSplitView(skScore);
    TTapePanel *panel = tape->LowerPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->Number(), tpScore);
    ASSERT_EQ(panel->FirstBar(), 0);
    TPartRoll &parts = *tape->Arrangement().PartView;
    int track = -1;
    TPart *part = LongestPart(track);
    ASSERT_NE(part, nullptr);
    parts.SetTopRow(track - 1);
    const auto clickAt = [&](int32_t bar) {
        const int32_t x = int32_t((song->TaktArtList.BarToTick(bar) - parts.StartTickValue()) / parts.TicksPerPixel) + 4;
        QTest::mouseClick(&parts, Qt::LeftButton, {}, QPoint(x, (track - parts.TopRow) * parts.RowHeight + parts.RowHeight / 2));
    };
    for (const int32_t bar : {part->StartTaktNr + 3, part->StartTaktNr + 1}) {
        clickAt(bar);
        EXPECT_EQ(panel->FirstBar(), bar - 1) << "bar " << bar;
    }
    EXPECT_EQ(song->UndoStore.UndoList().Count(), 0);
    // Showing a bar leaves the song as it is.
    const std::string before = SavedBytes();
    panel->ShowBar(part->StartTaktNr + 5);
    EXPECT_EQ(panel->FirstBar(), part->StartTaktNr + 5);
    EXPECT_TRUE(SavedBytes() == before);
    if (qEnvironmentVariableIsSet("SONAVIA_SAVE_GRABS"))
        tape->grab().save(qEnvironmentVariable("SONAVIA_SAVE_GRABS") + QStringLiteral("/tape_score_panel.png"));
}

// The part copy takes the controller statuses and drum keys checked in the
// dialog's lists, and keeps the choice for the next copy.
TEST_F(SongBarRanges, PartCopyTakesTheCheckedControllersAndDrumKeys)
{
    OpenInTapeView("popsong.kar");
    // A drum track's part with notes of several keys in two bars, and a
    // controller and a pitch bend there.
    int track = -1;
    TPart *part = nullptr;
    int32_t first = 0;
    for (int t = 1; t <= TTapeSong::TrackCount && !part; ++t) {
        // The track of the drum channel, a drum track as the instrument set-up makes it.
        if (song->Track(t)->MidiChannel != 9 || song->Track(t)->Parts->Count() == 0)
            continue;
        song->Track(t)->TrackType = 1;
        song->Track(t)->KeyTyp = 8;
        for (int i = 0; i < song->Track(t)->Parts->Count() && !part; ++i) {
            TPart *candidate = song->Track(t)->Parts->Part(i);
            for (int32_t b = candidate->StartTaktNr + 1; b + 2 <= candidate->StartTaktNr + candidate->TaktNum; ++b) {
                std::array<bool, 128> keys{};
                const int32_t from = song->TaktArtList.BarToTick(b), to = song->TaktArtList.BarToTick(b + 2);
                candidate->NoteStats(1, keys, from, to);
                if (std::count(keys.begin(), keys.end(), true) >= 2) {
                    part = candidate;
                    track = t;
                    first = b;
                    break;
                }
            }
        }
    }
    ASSERT_NE(part, nullptr) << "a drum part";
    const int32_t at = song->TaktArtList.BarToTick(first) - part->PartStart + 7;
    part->Ctrls->AddMsg(at, 0xB0, 7, 90, 0, nullptr);
    part->Ctrls->AddMsg(at + 5, 0xE0, 0, 70, 0, nullptr);
    tape->OpenPartInEditor(track, part);
    tape->SetLocatorsFromSequencer(song->TaktArtList.BarToTick(first), song->TaktArtList.BarToTick(first + 2));
    int dropped = -1, controllers = 0, keys = 0;
    const auto choose = [&](TDeleteInsertBarsDlg &dialog) {
        controllers = dialog.Part_CtrlListBox->count();
        keys = dialog.Part_DrumKeyListBox->count();
        if (keys > 0) {
            dropped = dialog.Part_DrumKeyListBox->item(0)->data(Qt::UserRole).toInt();
            dialog.Part_DrumKeyListBox->item(0)->setCheckState(Qt::Unchecked);
        }
        // All controllers on, then all off with the set-all button.
        QTest::mouseClick(dialog.Part_CtrlSetAllBttn, Qt::LeftButton);
        if (controllers > 0 && dialog.Part_CtrlListBox->item(0)->checkState() == Qt::Checked)
            QTest::mouseClick(dialog.Part_CtrlSetAllBttn, Qt::LeftButton);
    };
    {
        TModalDriver driver({CountDialog("2", choose)});
        window_->Action("CopyMenu")->trigger();
    }
    EXPECT_GE(controllers, 2);
    ASSERT_GE(keys, 2);
    EXPECT_TRUE(PartClipboard->Ctrls->Empty()) << "no controller status checked";
    bool droppedKey = false, otherKey = false;
    for (int i = 0; i < PartClipboard->Notes->Count(); ++i) {
        const TMidiList &msgs = PartClipboard->Notes->Counter(i)->Msgs;
        for (int m = 0; m < msgs.Count(); ++m)
            if ((msgs.Msg(m)->Status & 0xF0) == 0x90)
                (msgs.Msg(m)->Data1 == dropped ? droppedKey : otherKey) = true;
    }
    EXPECT_FALSE(droppedKey) << "key " << dropped << " unchecked";
    EXPECT_TRUE(otherKey);
    // The next dialog shows the stored choice.
    bool stillUnchecked = false;
    {
        TModalDriver driver({CountDialog("2", [&](TDeleteInsertBarsDlg &dialog) {
            stillUnchecked = dialog.Part_DrumKeyListBox->count() > 0 &&
                             dialog.Part_DrumKeyListBox->item(0)->checkState() == Qt::Unchecked;
        })});
        window_->Action("CopyMenu")->trigger();
    }
    EXPECT_TRUE(stillUnchecked);
    EXPECT_EQ(song->UndoStore.UndoList().Count(), 0);
}
