// The song window: the view a song opens in, view switches, the view's place,
// the menus of the active panel, the hot keys, the note-value keys with their
// prefixes, and the edit keys with Insert and Delete.
#include "shellfixture.h"
#include "recordingview.h"

#include "document/files/songlist.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/tickresolution.h"
#include "foundation/translate.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/midimapini.h"
#include "notation/notemap.h"
#include "shell/song/songform.h"
#include "song/document/hotkeys.h"
#include "song/document/undostore.h"

#include <QAction>
#include <QKeyEvent>
#include <QTest>

#include <algorithm>

namespace {

// The Qt key of a hot key's virtual-key code.
int QtKeyOf(uint16_t code)
{
    // The function keys are numbered consecutively both here and in Qt, so the offset carries
    // over: code 115 gives Qt::Key_F1 + 3, which is F4.
    if (code >= 112 && code <= 123)
        return Qt::Key_F1 + (code - 112);
    return code;   // letters, digits and the space are the same codes
}

} // namespace

// Drives a TSongForm directly, without a main window: what the form asks of its host is collected
// in host.Calls, what it asks of its view in log. A test clears both lists before a step and then
// compares them with the exact calls it expects.
class SongForm : public ShellTest {
protected:
    // A session, a song from a real file and a song window on a recording main window.
    void MakeForm(bool withViews = true)
    {
        Start(false);
        // The views have to be registered before AttachSong, which makes the view for the stored
        // kind. With withViews false that is left to the caller, and views stays null.
        if (withViews)
            views = std::make_unique<TRecordingViews>(log);
        const TOpenResult opening = session_->OpenFile(MakeSongFile("bach_846.mid", "bach.tsn"));
        song = opening.Song;
        // ASSERT_TRUE returns from the function it stands in, so this helper has to stay void.
        ASSERT_TRUE(song) << opening.Error;
        // Set before AttachSong reads it, so each test starts in the tape view whatever kind the
        // file brought along.
        song->ViewState.ViewKind = 2;
        form = std::make_unique<TSongForm>(*song, host);
        form->resize(400, 300);
        form->AttachSong("bach.tsn", false);
        form->show();
        // Attaching and showing the window can already leave entries; they are dropped here so
        // that a test can compare whole lists.
        log.clear();
        host.Calls.clear();
    }
    void TearDown() override
    {
        // The form refers to the song, and its view is one of the recording views, so it goes
        // before the views and before the base fixture's own teardown.
        form.reset();
        views.reset();
        ShellTest::TearDown();
    }
    // A key pressed and released on the song window: whether each was consumed.
    std::pair<bool, bool> Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The events go straight to the form's handlers, past Qt's focus and shortcut handling.
        // The braces in the return evaluate from left to right, so KeyDown has run before
        // FormKeyUp and the pair reads down, up.
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        return {form->KeyDown(down), form->FormKeyUp(up)};
    }
    void PressHotKey(int index) { Press(QtKeyOf(HotKeys->KeyAt(index))); }
    // The view made last. A switch that rebuilds the view frees the old one, so fetch it again
    // after SwitchView instead of keeping the reference. Not to be called after MakeForm(false),
    // where views is null.
    TRecordingView &View() const { return *views->Last(); }
    // The view's lines without the key-down and key-up lines every key gives it.
    std::vector<std::string> Calls() const
    {
        // The band's undo lines are left out as well. From "tape: key down 81", "tape: step
        // command 11", "tape: key up 81" only the middle line remains. A test that cares about the
        // key lines has to compare log itself.
        std::vector<std::string> calls;
        for (const std::string &line : log)
            if (line.find(": key down ") == std::string::npos && line.find(": key up ") == std::string::npos &&
                line.find(": band undo") == std::string::npos)
                calls.push_back(line);
        return calls;
    }

    // Declared before views and form, so it is destroyed after them: both can still write lines
    // while they go.
    std::vector<std::string> log;
    std::unique_ptr<TRecordingViews> views;
    TRecordingHost host;
    TTapeSong *song = nullptr;
    std::unique_ptr<TSongForm> form;
};

TEST_F(SongForm, TheStoredViewKindChoosesTheView)
{
    struct Case {
        uint8_t stored;
        int shown;   // the kind of the view made
    };
    // Kind 1 opens the tape view as every kind but the score view's.
    const Case cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 3}, {4, 2}, {5, 2}};
    MakeForm();
    for (const Case &c : cases) {
        // The kind is read when a song is attached, so each row gets a window of its own on the
        // same song.
        song->ViewState.ViewKind = c.stored;
        TSongForm window(*song, host);
        window.AttachSong("bach.tsn", false);
        ASSERT_NE(window.View(), nullptr) << int(c.stored);
        EXPECT_EQ(window.View()->Kind(), c.shown) << int(c.stored);
        // The kind shown is also written back to the song: a stored 4 reads 2 once the window has
        // attached it.
        EXPECT_EQ(song->ViewState.ViewKind, c.shown) << int(c.stored);
    }
}

TEST_F(SongForm, ASwitchToTheShownViewDoesNothingUnlessForcedAndNoSwitchTouchesTheUndoStore)
{
    MakeForm();
    // One edit gives the store exactly one step, so undo is possible and redo is not. The rest of
    // the test checks that this step outlives each kind of switch.
    form->Edits().SetTempoAt(0, 99);
    ASSERT_TRUE(song->UndoStore.CanUndo());
    EXPECT_TRUE(form->CanUndoRedo(true));
    EXPECT_FALSE(form->CanUndoRedo(false));
    log.clear();
    // Kind 2 is already shown. The raw log is compared, not Calls(), so not a single line may
    // reach the view.
    form->SwitchView(2);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(song->UndoStore.CanUndo());
    host.Calls.clear();
    form->SwitchView(2, true);
    // The order matters: the old view has to store its state before it is freed, and the new one
    // restores it once it exists. That is how the place in the song survives a rebuild.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"tape: store state", "tape: freed", "tape: created", "tape: restore state"}));
    EXPECT_TRUE(song->UndoStore.CanUndo());
    EXPECT_TRUE(form->CanUndoRedo(true));
    // The main window asks the undo items again.
    EXPECT_NE(std::find(host.Calls.begin(), host.Calls.end(), "command states"), host.Calls.end());
    const TSongWindow &window = *form;
    // With a step to undo, the caption is text 1101 followed by the step's description; with
    // nothing to redo, it is text 1102 alone.
    EXPECT_EQ(window.UndoCaption(true),
              TranslateE(1101) + song->UndoStore.UndoList().ItemAs<TUndoBasisObject>(0)->Description);
    EXPECT_EQ(window.UndoCaption(false), TranslateE(1102));
    log.clear();
    host.Calls.clear();
    form->SwitchView(3);
    EXPECT_EQ(form->View()->Kind(), 3);
    EXPECT_EQ(song->ViewState.ViewKind, 3);
    // The main window's view items and buttons ask the song's view again.
    EXPECT_NE(std::find(host.Calls.begin(), host.Calls.end(), "command states"), host.Calls.end());
}

TEST_F(SongForm, NewTracksTheScoreDoesNotShowAreAskedForWhenTheTapeViewCloses)
{
    struct Case {
        int answer;
        bool kept;
    };
    // Answer 1 is Yes and leaves the track marked as pending; 7 is No and clears the mark.
    for (const Case &c : {Case{1, true}, Case{7, false}}) {
        // The form is made anew for each answer, so every pass ends with the same steps as
        // TearDown, which itself runs only once after the whole test.
        MakeForm();
        song->ScorePending[20] = true;   // track 21, in no arrangement
        // The answer has to be in place before the switch, because the question comes up inside
        // SwitchView.
        TBoxAnswers answers({c.answer});
        form->SwitchView(3);
        ASSERT_EQ(answers.Shown().size(), 1u);
        EXPECT_EQ(answers.Shown()[0], TranslateE(12237));
        EXPECT_EQ(song->ScorePending[20], c.kept);
        form.reset();
        views.reset();
        End();
    }
}

TEST_F(SongForm, WithoutARegisteredViewNoViewIsMadeAndTheForwardersGiveTheirDefaults)
{
    // RegisterSongView hands back the factory it replaces. Both are kept here and registered again
    // at the end, since the registration outlasts this test and later ones need it.
    TSongViewFactory tape = RegisterSongView(2, {}), score = RegisterSongView(3, {});
    MakeForm(false);
    EXPECT_EQ(form->View(), nullptr);
    form->SwitchView(3);
    EXPECT_EQ(form->View(), nullptr);
    // The wanted kind is stored even though no view could be made for it.
    EXPECT_EQ(song->ViewState.ViewKind, 3);
    EXPECT_FALSE(form->HasScoreView());
    EXPECT_EQ(form->CurrentArrangement(), -1);
    EXPECT_EQ(form->PrintPageCount(), 0);
    EXPECT_TRUE(form->PrintFlag());
    EXPECT_FALSE(form->ScoreFlag());
    EXPECT_EQ(form->ScoreTitleText(), "");
    // Nothing is compared for these two calls: they only have to get by without a view.
    form->ZoomIn();
    Press(Qt::Key_1);
    EXPECT_FALSE(form->CanPrint());
    RegisterSongView(2, std::move(tape));
    RegisterSongView(3, std::move(score));
}

TEST_F(SongForm, TheViewKeepsItsMarginsThroughEveryResize)
{
    MakeForm();
    // The first size is the one MakeForm has set already, so that pass checks the layout from the
    // first showing; the other two grow and shrink it.
    for (const QSize size : {QSize(400, 300), QSize(640, 480), QSize(200, 120)}) {
        form->resize(size);
        // Lets pending layout events be delivered before the geometry is read.
        QCoreApplication::processEvents();
        // The view starts 1 pixel from the left and is 4 smaller than the window both ways: at 400
        // x 300 it is 396 x 296, which leaves 3 pixels on the right and 4 below.
        EXPECT_EQ(View().Widget()->geometry(), QRect(1, 0, size.width() - 4, size.height() - 4)) << size.width();
    }
}

TEST_F(SongForm, TheBarMenusFollowTheActivePanel)
{
    struct Case {
        int kind;   // the view shown
        int panel;
        bool hasBars, several, whole, fullScore;   // what the view has marked
        // Only a key for the caption, "design" or "part"; the loop turns it into the translated
        // text.
        const char *emptyBars;   // caption of InsertEmptyBarsMenu
        bool bars, barStyle, beats, keys;
    };
    MakeForm();
    const std::string design = TranslateE(1108) + "...", part = TranslateE(1119) + "...";
    const Case cases[] = {
        {2, apArrangement, false, false, false, false, "design", true, true, true, true},
        // Before a panel is made active the tape view acts on its arrangement.
        {2, apNone, false, false, false, false, "design", true, true, true, true},
        {2, apGlobalCtrl, false, false, false, false, "design", true, true, true, true},
        {2, apNoteEditor, false, false, false, false, "part", true, false, true, true},
        {2, apBand, false, false, false, false, "design", true, false, true, false},
        // The event list takes no bar command; its items keep the design texts.
        {2, apEventList, false, false, false, false, "design", false, false, false, true},
        // The tape view's score panel changes beats of the whole song only
        // while its marked bars span several staves.
        {2, apScorePanel, false, false, false, false, "design", false, false, false, true},
        {2, apScorePanel, true, false, false, false, "design", true, false, false, true},
        {2, apScorePanel, true, true, false, false, "design", true, false, true, true},
        // The score view changes beats of the marked staves; its bar style
        // where the full score's system is marked.
        {3, apScoreView, false, false, false, false, "design", false, false, false, true},
        {3, apScoreView, true, false, false, false, "design", true, false, true, true},
        {3, apScoreView, true, true, true, true, "design", true, true, true, true},
    };
    for (const Case &c : cases) {
        // The switch comes first, because a change of kind makes a new view. Between rows of the
        // same kind it does nothing and the view keeps its fields, so each row sets all of them.
        form->SwitchView(c.kind);
        View().Panel = c.panel;
        View().HasBars = c.hasBars, View().Several = c.several, View().Whole = c.whole;
        View().FullScore = c.fullScore;
        // A switch of view raises "command states" too. Clearing after it makes sure that the one
        // call expected below comes from UpdateMenusForPanel.
        host.Calls.clear();
        form->UpdateMenusForPanel();
        const std::string expected = std::string(c.emptyBars) == "design" ? design : part;
        EXPECT_EQ(form->Commands().CaptionOf("InsertEmptyBarsMenu"), expected) << c.kind << " " << c.panel;
        EXPECT_EQ(static_cast<const TSongWindow &>(*form).SongCommandCaption("InsertEmptyBarsMenu"), expected);
        // The main window asks again; the table answers for the panel.
        EXPECT_EQ(host.Calls, std::vector<std::string>{"command states"}) << c.kind << " " << c.panel;
        const TCommandTable &commands = form->Commands();
        for (const char *item : {"InsertEmptyBarsMenu", "DeleteBarsMenu"})
            EXPECT_EQ(commands.IsEnabled(item), c.bars) << item << " " << c.kind << " " << c.panel;
        EXPECT_EQ(commands.IsEnabled("ChangeBarStyleMenu"), c.barStyle) << c.kind << " " << c.panel;
        for (const char *item : {"InsertBeatsMenu", "DeleteBeatsMenu"})
            EXPECT_EQ(commands.IsEnabled(item), c.beats) << item << " " << c.kind << " " << c.panel;
        for (const char *item : {"TonartInsert", "TonartDelete"})
            EXPECT_EQ(commands.IsEnabled(item), c.keys) << item << " " << c.kind << " " << c.panel;
    }
    // Nothing of it is set from the window: the main window asks the table.
    for (const char *item : {"InsertEmptyBarsMenu", "DeleteBarsMenu", "ChangeBarStyleMenu", "InsertBeatsMenu",
                             "DeleteBeatsMenu", "TonartInsert", "TonartDelete", "ExportPDF", "ShowPrintBttn",
                             "Guitarchords", "GlobalesFadeOut", "UndoMenu", "RedoMenu", "UndoBttn", "RedoBttn"})
        EXPECT_FALSE(host.Enabled.contains(item)) << item;
    // Paste follows the clip of the mode.
    form->SwitchView(2);
    // The clip stays the same and only the panel changes: a part range can be pasted in the note
    // editor but not in the arrangement. UpdateMenusForPanel is not called in between, so the
    // table has to work out its answer when it is asked.
    host.Clips = {TClipKind::PartRange};
    View().Panel = apNoteEditor;
    EXPECT_TRUE(form->Commands().IsEnabled("InsertMenu"));
    View().Panel = apArrangement;
    EXPECT_FALSE(form->Commands().IsEnabled("InsertMenu"));
}

TEST_F(SongForm, HotKeysPlayStopRecordReturnAndZoom)
{
    struct Case {
        // Position in the hot key table. Positions 0 and 2 stand here twice, because what they
        // call depends on whether the song is playing.
        int index;
        bool playing;
        const char *call;
    };
    const Case cases[] = {
        {0, false, "play"}, {0, true, "stop"},   {1, false, "play"},      {2, false, "record"},
        {2, true, "stop"},  {33, false, "back to start"}, {42, false, "zoom in"}, {43, false, "zoom out"},
    };
    MakeForm();
    for (const Case &c : cases) {
        host.Calls.clear();
        // Set directly for each row, so that no row depends on what the one before has left.
        form->Playback().SetPlaying(c.playing);
        const auto [down, up] = Press(QtKeyOf(HotKeys->KeyAt(c.index)));
        EXPECT_TRUE(down) << c.index;
        // Only the key down is consumed; the key up is reported as not handled.
        EXPECT_FALSE(up) << c.index;
        EXPECT_EQ(host.Calls, std::vector<std::string>{c.call}) << c.index;
    }
    form->Playback().SetPlaying(false);
    log.clear();
    // Position 11 is none of the window's own commands and is handed to the view under the same
    // number.
    PressHotKey(11);
    EXPECT_EQ(Calls().back(), "tape: step command 11");
}

TEST_F(SongForm, NoteValueKeysTakeTheirPrefixesAndClearThemAfterEveryKey)
{
    struct Case {
        std::vector<int> indexes;   // prefixes, then the note-value key
        int value;
    };
    // Position 26 is the dot and 27 the triplet. Key 16 gives 5 plain, 3 dotted, 4 as a triplet,
    // and 4 again with both, so the triplet wins. Key 23 gives 15 with either prefix; the plain 16
    // right after it shows that the dot it ignored is gone.
    const Case cases[] = {
        {{14}, 2},         {{16}, 5},       {{26, 16}, 3},    {{27, 16}, 4},     {{27, 26, 16}, 4},
        {{26, 14}, 1},     {{26, 23}, 15},  {{16}, 5},        {{27, 18}, 7},     {{26, 20}, 9},
        {{27, 22}, 13},    {{22}, 14},      {{27, 23}, 15},   {{23}, 15},
    };
    MakeForm();
    for (const Case &c : cases) {
        log.clear();
        for (int index : c.indexes)
            PressHotKey(index);
        // Exactly one line is expected, so the prefix keys themselves must not report anything but
        // their key lines. One form serves all rows, and a prefix left over would change the value
        // of the next row.
        EXPECT_EQ(Calls(), std::vector<std::string>{"tape: note value " + std::to_string(c.value)}) << c.indexes.back();
        EXPECT_FALSE(form->DotPending() || form->TripletPending());
    }
    // With step input the length of the value goes to the view.
    form->Playback().SetStepMode(1);
    log.clear();
    PressHotKey(26);
    PressHotKey(18);
    EXPECT_EQ(Calls(), std::vector<std::string>{"tape: step note " + std::to_string(TickerResolution.DottedQuarter) + " 6"});
}

TEST_F(SongForm, AHotKeyWhileATextIsEnteredIsAPlainKeyAndEnterFinishesTheText)
{
    MakeForm();
    form->SwitchView(3);
    // While the view reports a text entry, positions 14 and 0, elsewhere a note value and play,
    // must trigger neither. Their key lines may still reach the view; Calls() leaves those out.
    View().Entry = TTextEntry::ScoreEditor;
    log.clear();
    host.Calls.clear();
    PressHotKey(14);
    PressHotKey(0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(host.Calls.empty());
    Press(Qt::Key_Return);
    EXPECT_EQ(Calls(), std::vector<std::string>{"score: finish text"});
    // The score editor's own mapping of a hot key.
    View().Entry = TTextEntry::None;
    // The view's own mapping goes before the window's meaning of the key: position 14 would
    // otherwise give note value 2, and now arrives as step command 44.
    View().HotKeyMap[14] = 44;
    log.clear();
    PressHotKey(14);
    EXPECT_EQ(Calls(), std::vector<std::string>{"score: step command 44"});
}

TEST_F(SongForm, InsertAndDeleteWithCtrlOrShiftActOnlyWhenTheirItemIsEnabled)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *item;
    };
    const Case cases[] = {
        {Qt::Key_Insert, Qt::ControlModifier, "CopyMenu"},
        {Qt::Key_Insert, Qt::ShiftModifier, "InsertMenu"},
        {Qt::Key_Delete, Qt::ControlModifier, "DeleteCopyMenu"},
        {Qt::Key_Delete, Qt::ShiftModifier, "DeleteBarsMenu"},
    };
    MakeForm();
    for (const Case &c : cases) {
        for (const bool enabled : {true, false}) {
            // The form asks the host whether the item is enabled, so the test sets that answer
            // both ways.
            host.Enabled[c.item] = enabled;
            host.Calls.clear();
            log.clear();
            QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
            // With the item enabled, the key is consumed, the host runs the command and the view
            // never sees the key. Otherwise the key goes on to the view as a plain one and counts
            // as not consumed. Only KeyDown is called, so log holds no key-up line.
            EXPECT_EQ(form->KeyDown(event), enabled) << c.item;
            if (enabled) {
                EXPECT_EQ(host.Calls, std::vector<std::string>{std::string("run ") + c.item});
                EXPECT_TRUE(log.empty());
            } else {
                EXPECT_TRUE(host.Calls.empty()) << c.item;
                EXPECT_EQ(log, std::vector<std::string>{"tape: key down " + std::to_string(c.key)});
            }
        }
    }
}

TEST_F(SongForm, CtrlTabNeverReachesTheSongWindow)
{
    // This test needs the real main window, since what it checks is how Qt hands out the keys; the
    // direct calls of Press would pass that by.
    Start();
    TRecordingViews recording(log);
    const TOpenResult opening = session_->OpenFile(MakeSongFile("bach_846.mid", "bach.tsn"));
    TTapeSong *opened = opening.Song;
    ASSERT_TRUE(opened) << opening.Error;
    opened->ViewState.ViewKind = 2;
    window_->show();
    window_->ShowSong(*opened);
    window_->activateWindow();
    // Focus and shortcuts depend on the active window, so no key is sent before it is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    log.clear();
    QTest::keyClick(window_.get(), Qt::Key_Tab, Qt::ControlModifier);
    for (const std::string &line : log)
        EXPECT_EQ(line.find(std::to_string(Qt::Key_Tab)), std::string::npos) << line;
    log.clear();
    // The counter-check: an ordinary key does reach the view by the same way, so the silence after
    // Ctrl+Tab is not just a missing focus.
    QTest::keyClick(window_.get(), Qt::Key_Q);
    EXPECT_EQ(log, (std::vector<std::string>{"tape: key down " + std::to_string(Qt::Key_Q), "tape: step command 11",
                                             "tape: key up " + std::to_string(Qt::Key_Q)}));
}

TEST_F(SongForm, DrumStavesOfEveryArrangementGetANoteMapWhenTheSongIsShown)
{
    MakeForm();
    // The library is shared by the whole program. It is set aside for one with a single map, so
    // that the map to be assigned is known, and put back at the end.
    auto saved = std::move(NoteMapLibrary);
    NoteMapLibrary = std::make_unique<TNotenMapList>();
    NoteMapLibrary->Add(std::make_unique<TNotenMap>("Drums", "Drum", 5, 0, 0, 0, 0, 1, 0));
    std::vector<TPrintTrackObject *> drums;
    song->EnsureScoreData();
    for (int a = 0; a < 3; ++a) {
        // The first arrangement exists already; the other two are copies of it, made after its
        // first track was turned into a drum staff.
        if (a > 0)
            song->ArrangeList.Add(std::make_unique<TRegisterObject>(
                "Extra", TScoreData::CreateCopy(*song->GetScoreData(0)), rkScore));
        TScoreData &score = *song->GetScoreData(a);
        ASSERT_GT(score.PrintSection->PrintTrackList->Count(), 0);
        auto *track = score.PrintSection->PrintTrackList->ItemAs<TPrintTrackObject>(0);
        // Key type 8 without a note map is the state in which a staff should be given one when the
        // song is attached.
        track->KeyType = 8;
        track->NoteMap.reset();
        drums.push_back(track);
    }
    TSongForm window(*song, host);
    window.AttachSong("bach.tsn", false);
    for (size_t a = 0; a < drums.size(); ++a) {
        ASSERT_NE(drums[a]->NoteMap, nullptr) << a;
        // Having a map is not enough: the staff also has to carry the kind of the library's only
        // entry.
        EXPECT_EQ(drums[a]->MapTyp, NoteMapLibrary->MapKind(0)) << a;
    }
    NoteMapLibrary = std::move(saved);
}
