// The score editor form's own command tables on a real song: the snap items,
// the digit filter of the symbol tools, the hot-key dispatcher and the
// repeat of the remembered tool, the margin toggle, the step move with Shift
// and the remote commands of step input.
#include "scoreformfixture.h"
#include "test_scorecommandsfixture.h"

#include "controls/buttons/toolbttn.h"
#include "song/document/part.h"
#include "song/document/undostore.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/midibytes.h"
#include "foundation/tickresolution.h"
#include "scoreeditor/line/lineeditor.h"
#include "scoreeditor/commands/scorecommands.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/forms/scoreformkeys.h"
#include "scoreeditor/tools/scoreleftpalette.h"
#include "scoreeditor/tools/scoretoolboxes.h"

#include <QAction>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Shows a score form over an imported song with a recording host, and checks both the command
// tables and what their codes do against expected values written out in the tests. A key passes
// two stages: FilterToolKey sees the character and the code first and answers 48 when it has used
// the key up, otherwise the code goes on to HandleStepKey. Step moves and remote commands end in
// the host's Position and Start, which the tests read back. The tests working on the fixture's
// song_ share one import, so a test that changes its notes has to undo that before it ends.
struct TKeysForm : editortest::TShownScoreForm {
    using TShownScoreForm::TShownScoreForm;
    TScoreToolBoxes &Tools() { return Form().ToolBoxes(); }
};

class ScoreFormKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global settings object is moved aside before the next line assigns a new one, since
        // that assignment would otherwise destroy it. The replacement writes into the test's own
        // folder.
        savedSettings_ = std::move(SettingsFile);
        SettingsFile = std::make_unique<TConfigFile>(dir_.path().toStdString() + "/settings.cfd", SettingsFileVersion);
        // Static, so the song is imported by the first test that runs and kept for the later ones.
        // Note changes and view state left in it carry over to them.
        static std::unique_ptr<TTapeSong> bach = editortest::ImportSong("bach_846.mid");
        song_ = bach.get();
    }
    // The move assignment destroys the temporary settings object here, while dir_ and its folder
    // still exist, and puts the earlier one back.
    void TearDown() override { SettingsFile = std::move(savedSettings_); }
    TTapeSong *song_ = nullptr;
    QTemporaryDir dir_;

private:
    std::unique_ptr<TConfigFile> savedSettings_;
};

}  // namespace

TEST_F(ScoreFormKeys, SnapItemsAreNoteLengthsAtAnyResolution)
{
    const struct {
        const char *Name;
        // Length in ticks at 96 ticks per quarter; the loop below scales it. The triplet Snap8telT
        // is 32 at 96 and 32 * 480 / 96 = 160 at 480.
        int32_t At96;
    } expected[] = {{"Snap4tel", 96},  {"Snap4telT", 64},  {"Snap8tel", 48},  {"Snap8telT", 32},
                    {"Snap16tel", 24}, {"Snap16telT", 16}, {"Snap32tel", 12}};
    const std::span<const TSnapItem> items = SnapItems();
    ASSERT_EQ(items.size(), std::size(expected));
    for (const int32_t ppq : {96, 480}) {
        const TTickerResolution ticks(ppq);
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_STREQ(items[i].Name, expected[i].Name);
            EXPECT_EQ(items[i].Ticks(ticks), expected[i].At96 * ppq / 96) << items[i].Name << " at " << ppq;
        }
    }
    // The page editor has no snap grid of its own: neither grid nor checks change.
    TKeysForm form(*song_);
    TScoreFormMenus &menus = form.Form().Menus();
    const int32_t grid = form.Editor().Grid();
    for (int i = 0; i < 7; ++i) {
        // Triggering the action takes the same path as choosing the menu item. Item 2, Snap8tel,
        // stays the one checked whichever of the seven is chosen.
        menus.Snap[size_t(i)]->trigger();
        EXPECT_EQ(form.Editor().Grid(), grid);
        for (int j = 0; j < 7; ++j)
            EXPECT_EQ(menus.Snap[size_t(j)]->isChecked(), j == 2) << i << " " << j;
    }
}

TEST_F(ScoreFormKeys, DigitsChooseTheSymbolToolsButtons)
{
    // The same digit means a different button for each symbol: '1' gives 7 for 215, 14 for 163 and
    // 9 for 225. A result of 0 means no button, either because the symbol takes no digits (214) or
    // because the character is none: '/' is the one just before '0' in ASCII.
    const struct {
        int Symbol;
        char Key;
        int Button;
    } cases[] = {
        {215, '1', 7}, {219, '5', 3},  {217, '6', 8},  {217, '0', 8},  {163, '1', 14}, {172, '9', 22},
        {168, '0', 8}, {225, '1', 9},  {230, '5', 13}, {228, '9', 8},  {119, '7', 2},  {120, '3', 1},
        {214, '1', 0}, {231, '1', 0},  {173, '2', 0},  {144, '7', 0},  {215, 'A', 0},  {163, '/', 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DigitToolButton(c.Symbol, c.Key), c.Button) << c.Symbol << " " << c.Key;

    // Through the form: the ornaments (tool group 6) while one of them is the tool.
    TKeysForm form(*song_);
    TScoreToolBoxes &tools = form.Tools();
    TScoreEditorBase &e = form.Editor();
    EXPECT_EQ(form.Form().FilterToolKey('1', 48), 48);   // no symbol tool: not the form's, passed on unchanged
    // 48 is also the answer for a key that was used up, so the call above cannot tell the two
    // outcomes apart. Code 17 coming back as 17 can.
    EXPECT_EQ(form.Form().FilterToolKey('1', 17), 17);
    // The button is set and its handler called directly, in place of a mouse click; the same pair
    // then picks the symbol within the group.
    tools.ToolWahlBttn->SetCheckedBttn(6);
    tools.ToolWahlBttnChecked(6);
    tools.MultiToolBttn->SetCheckedBttn(3);
    tools.MultiToolBttnChecked(3);
    // The chain below starts from symbol 215 in insert mode, so its expectations mean nothing if
    // the tool was not set up.
    ASSERT_EQ(e.ScreenWorkMode(), swm_InsertMode);
    ASSERT_EQ(e.ScreenSubInsertMode(), sum_GraficSymbole);
    ASSERT_EQ(e.ScreenGraficSymbol(), 215);
    // Each step starts from the symbol the one before it chose. '1' on 215 gives button 7 and
    // symbol 219; '9' is then looked up for 219 and gives button 8, symbol 225; '2' on 225 gives
    // button 10, symbol 227.
    const struct {
        char Key;
        int Button;
        int Symbol;
    } chain[] = {{'1', 7, 219}, {'9', 8, 225}, {'2', 10, 227}, {'0', 8, 225}};
    for (const auto &step : chain) {
        // The code passed in is 48 as well, so the return value alone shows little; the checked
        // button and the new symbol show that the digit was taken.
        EXPECT_EQ(form.Form().FilterToolKey(step.Key, 48), 48) << step.Key;
        EXPECT_EQ(tools.MultiToolBttn->GetCheckedBttn(), step.Button) << step.Key;
        EXPECT_EQ(e.ScreenGraficSymbol(), step.Symbol) << step.Key;
    }
    // A letter is no digit: it reaches the song window.
    EXPECT_EQ(form.Form().FilterToolKey('Q', 11), 11);
}

TEST_F(ScoreFormKeys, TheBellowsKeyTogglesOnceWhateverGroupIsChecked)
{
    TKeysForm form(*song_);
    TScoreToolBoxes &tools = form.Tools();
    TScoreEditorBase &e = form.Editor();
    // Group 9 is the one whose filter handles the two bellows keys itself; 4 stands for the other
    // groups.
    for (const int group : {9, 4}) {
        tools.ToolWahlBttn->SetCheckedBttn(group);
        tools.ToolWahlBttnChecked(group);
        // Two presses turn each option over and back, so both directions are checked and the next
        // group starts from the same state.
        for (int press = 0; press < 2; ++press) {
            const bool push = e.BellowsChange(), second = e.SecondBellowsOption();
            // Tool group 9 takes the key before the song window; any other leaves it to the dispatcher.
            const int pushCode = form.Form().FilterToolKey('Z', 24);
            // Dispatching a key the filter has already used would toggle the option a second time
            // and cancel the first.
            if (pushCode != 48)
                form.Form().HandleStepKey(pushCode, 0);
            const int secondCode = form.Form().FilterToolKey('U', 25);
            if (secondCode != 48)
                form.Form().HandleStepKey(secondCode, 0);
            EXPECT_EQ(pushCode == 48, group == 9);
            EXPECT_NE(e.BellowsChange(), push) << group;
            EXPECT_NE(e.SecondBellowsOption(), second) << group;
            // The two strips number their buttons the opposite way round: a set bellows change
            // shows button 1, a set second option shows button 2.
            EXPECT_EQ(tools.AkkordeonTool->GetCheckedBttn(), e.BellowsChange() ? 1 : 2) << group;
            EXPECT_EQ(tools.AkkordeonToolSecond->GetCheckedBttn(), e.SecondBellowsOption() ? 2 : 1) << group;
        }
    }
}

// Every code of the dispatcher, walked from its table; the codes outside it
// change nothing.
TEST_F(ScoreFormKeys, TheDispatcherTableWalked)
{
    const std::map<int, std::string> expected = {
        {6, "repeat tool"},       {7, "insert/select"},   {8, "insert/select"}, {9, "unmark all"},
        {10, "delete selection"}, {11, "nothing"},        {12, "slur"},         {13, "margins"},
        {24, "bellows"},          {25, "second bellows"}, {28, "move up"},      {29, "move down"},
        {30, "move right"},       {31, "move left"},      {36, "voice 1"},      {37, "voice 2"},
        {38, "voice 3"},          {39, "voice 4"},        {40, "sharpen"},      {41, "flatten"},
        {44, "page up"},          {45, "page down"},
    };
    // Collected in a map, so codes and names are compared whatever order the table lists them in.
    std::map<int, std::string> table;
    for (const TFormKeyCommand &command : FormKeyCommands())
        table[command.Code] = command.Name;
    EXPECT_EQ(table, expected);

    TKeysForm form(*song_);
    TScoreEditorBase &e = form.Editor();
    TScoreToolBoxes &tools = form.Tools();
    const std::string before = editortest::SongText(*song_);
    // The range includes 48, the filter's answer for a used key, which therefore does nothing if
    // it reaches the dispatcher.
    for (int code = 0; code <= 48; ++code) {
        if (expected.count(code))
            continue;
        const TScreenWorkMode mode = e.ScreenWorkMode();
        form.host.Calls.clear();
        // The second argument is the Shift state, 1 for held; codes without a command have to
        // ignore it too.
        form.Form().HandleStepKey(code, 1);
        EXPECT_EQ(e.ScreenWorkMode(), mode) << code;
        EXPECT_TRUE(form.host.Calls.empty()) << code;
    }
    EXPECT_EQ(editortest::SongText(*song_), before);

    for (const TFormKeyCommand &command : FormKeyCommands()) {
        const std::string name = command.Name;
        const int code = command.Code;
        form.host.Calls.clear();
        if (name == "insert/select") {
            // Starting from select mode fixes the direction: the first press goes to insert, the
            // second back to select. Codes 7 and 8 both run this branch.
            e.SetWorkMode(swm_SelectMode);
            form.Form().HandleStepKey(code, 0);
            EXPECT_EQ(e.ScreenWorkMode(), swm_InsertMode) << code;
            EXPECT_EQ(tools.NotenModeToolBttn->GetCheckedBttn(), 1) << code;
            form.Form().HandleStepKey(code, 0);
            EXPECT_EQ(e.ScreenWorkMode(), swm_SelectMode) << code;
            // -1 means no button of the strip is checked: leaving insert mode clears the insert
            // strip and checks button 1 of the palette's mode strip instead.
            EXPECT_EQ(tools.NotenModeToolBttn->GetCheckedBttn(), -1) << code;
            EXPECT_EQ(tools.LeftToolDlg()->ScoreEditorTool->GetCheckedBttn(), 1) << code;
            // The calls were cleared before the first press, so the two entries belong to the two
            // presses.
            EXPECT_EQ(form.host.Calls, (std::vector<std::string>{"step 0", "step 0"})) << code;
        } else if (name == "page up" || name == "page down") {
            // The editor keeps the focus.
            form.Form().HandleStepKey(code, 0);
            // A widget has focus only while its window is active, which a test run cannot count
            // on; without an active window the check passes.
            EXPECT_TRUE(e.hasFocus() || !form.Form().isActiveWindow()) << code;
        } else if (name == "repeat tool") {
            // Nothing remembered yet: nothing happens.
            tools.Fields.MultiToolButton = -1;
            const uint8_t head = e.NoteHead();
            form.Form().HandleStepKey(code, 0);
            EXPECT_EQ(e.NoteHead(), head);
        } else {
            // The commands on marked items find nothing marked: the song stays.
            e.UnmarkAll(false);
            const TScreenWorkMode mode = e.ScreenWorkMode();
            // These three act without marked notes: margins changes the work mode and the bellows
            // keys flip an option, so the unchanged-mode check does not suit them. They have tests
            // of their own.
            if (name != "margins" && name != "bellows" && name != "second bellows") {
                form.Form().HandleStepKey(code, 0);
                EXPECT_EQ(e.ScreenWorkMode(), mode) << code;
            }
        }
        EXPECT_EQ(editortest::SongText(*song_), before) << code;
    }
}

TEST_F(ScoreFormKeys, TheRepeatTableRunsTheRememberedTool)
{
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "marked notes"},   {2, "articulation"},   {3, "grace"},           {4, "note head"},
        {5, "voice"},          {6, "push/pull"},      {7, "second bellows"},  {8, "chord spelling"},
        {9, "bellows row 4"},  {10, "bellows row 3"},
    };
    // A vector here, not a map: the order of the table and any repeated kind count in the
    // comparison.
    std::vector<std::pair<int, std::string>> table;
    for (const TRepeatCommand &command : RepeatCommands())
        table.emplace_back(command.Kind, command.Name);
    EXPECT_EQ(table, expected);

    TKeysForm form(*song_);
    TScoreEditorBase &e = form.Editor();
    TScoreToolBoxes &tools = form.Tools();
    const std::string before = editortest::SongText(*song_);
    // The note head without marked notes becomes the insert tool again.
    for (const int button : {3, 7}) {
        tools.Fields.MultiToolKind = rtkNoteHead;
        tools.Fields.MultiToolButton = button;
        // Code 6 repeats the remembered tool. It takes the tool from MultiToolKind and
        // MultiToolButton, so both have to be set before the key.
        form.Form().HandleStepKey(6, 0);
        EXPECT_EQ(e.NoteHead(), NoteHeadOfButton(button));
        EXPECT_EQ(e.ScreenWorkMode(), swm_InsertMode);
    }
    // The kinds that act only on marked notes or texts leave the song alone without them.
    for (const auto &[kind, name] : expected) {
        tools.Fields.MultiToolKind = uint8_t(kind);
        tools.Fields.MultiToolButton = 2;
        form.Form().HandleStepKey(6, 0);
        EXPECT_EQ(editortest::SongText(*song_), before) << name;
    }
}

TEST_F(ScoreFormKeys, TheMarginKeyRemembersTheWorkMode)
{
    TKeysForm form(*song_);
    TScoreEditorBase &e = form.Editor();
    TScoreToolBoxes &tools = form.Tools();
    for (const TScreenWorkMode mode : {swm_SelectMode, swm_InsertMode}) {
        e.SetWorkMode(mode);
        // Cleared so that a mode saved by the previous pass cannot pass for the one this press
        // saves.
        tools.Fields.SavedWorkMode = 0;
        form.Form().HandleStepKey(13, 0);
        EXPECT_EQ(tools.Fields.SavedWorkMode, mode);
        // The second press is tried only if the first one really entered the global margin mode.
        if (e.ScreenMarginMode() == smm_GlobalMargin) {
            // Pressed again: back to select, or to insert for any other mode.
            form.Form().HandleStepKey(13, 0);
            EXPECT_NE(e.ScreenMarginMode(), smm_GlobalMargin);
            EXPECT_EQ(e.ScreenWorkMode(), mode == swm_SelectMode ? swm_SelectMode : swm_InsertMode);
        }
    }
    // The working score has no margins.
    TKeysForm working(*song_, true);
    // Zero is the marker here: on the working score the key must return before it saves the insert
    // mode set below.
    working.Tools().Fields.SavedWorkMode = 0;
    working.Editor().SetWorkMode(swm_InsertMode);
    working.Form().HandleStepKey(13, 0);
    EXPECT_EQ(working.Tools().Fields.SavedWorkMode, 0);
}

TEST_F(ScoreFormKeys, StepMovesStopAtZeroAndShiftReverses)
{
    TKeysForm form(*song_);
    TScoreEditorForm &f = form.Form();
    // Shift turns the sign of the ticks round, then the target is held at zero. From 50 with 96
    // and Shift the sum is 50 - 96 = -46, so the position becomes 0; from 0 with -96 and Shift it
    // becomes 96.
    const struct {
        int32_t From;
        int32_t Ticks;
        bool Shift;
        int32_t To;
    } cases[] = {{0, 96, false, 96}, {96, 96, true, 0}, {0, 96, true, 0},   {50, 96, true, 0},
                 {0, -96, false, 0}, {0, -96, true, 96}, {384, 48, false, 432}};
    for (const auto &c : cases) {
        form.host.Position = c.From;
        // StepMove has no argument for Shift, so the form has to see real key events. The release
        // after the move keeps the key from reversing the following cases.
        if (c.Shift)
            QTest::keyPress(&f, Qt::Key_Shift, Qt::ShiftModifier);
        // -1 as the note value leaves the note tool out of the move.
        f.StepMove(c.Ticks, -1);
        if (c.Shift)
            QTest::keyRelease(&f, Qt::Key_Shift, Qt::NoModifier);
        EXPECT_EQ(form.host.Position, c.To) << c.From << " " << c.Ticks << " " << c.Shift;
        EXPECT_EQ(form.host.Start, c.To);
    }
    // A note value comes with the move.
    f.StepMove(24, 14);
    EXPECT_EQ(form.Tools().Bttns_Noten->GetCheckedBttn(), 14);
    EXPECT_EQ(form.Editor().NoteTool(), 14);
}

TEST_F(ScoreFormKeys, RemoteCommandsStepByTheNoteLength)
{
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "step back"}, {2, "step forward"}, {7, "note on"}, {8, "note off"}};
    std::vector<std::pair<int, std::string>> table;
    for (const TRemoteStepCommand &command : RemoteStepCommands())
        table.emplace_back(command.Command, command.Name);
    EXPECT_EQ(table, expected);

    TKeysForm form(*song_);
    TScoreEditorForm &f = form.Form();
    // A move of zero ticks, used only to choose the note value that sets the step length.
    f.StepMove(0, 11);   // eighths
    const int32_t length = form.Editor().NoteLength();
    ASSERT_EQ(length, song_->ppQTickerRes / 2);
    TMidiCmdInterpreter patterns(12);
    // The entry's index is the command number, followed by status byte and two data bytes. MIDI
    // data bytes end at 127, so 255 cannot be a real value and stands for any.
    patterns.SetEntry(0, 0xB0, 20, 255);
    patterns.SetEntry(1, 0xB0, 21, 255);
    patterns.SetEntry(2, 0xB0, 22, 255);
    patterns.SetEntry(7, 0x90, 255, 255);
    patterns.SetEntry(8, 0x80, 255, 255);
    // Positions in note lengths.
    const struct {
        // Packed with the status in the lowest byte: 0x7F16B0 is status B0, controller 0x16 = 22,
        // value 127, which matches entry 2, step forward.
        uint32_t Message;
        bool Active;
        int32_t From, To;
    } cases[] = {
        {0x7F16B0, true, 0, 1}, {0x7F14B0, true, 2, 1}, {0x7F14B0, true, 0, 0}, {0x7F16B0, false, 0, 0},
        {0x7F15B0, true, 2, 2}, {0x643C90, true, 2, 2}, {0x003C80, true, 2, 2}, {0x7F16B1, true, 2, 3},
    };
    // Controller 21 matches entry 1, which has no step command, so nothing moves. Note on and note
    // off leave the position alone, an inactive message is ignored, and 0x7F16B1 still steps
    // although its channel differs from the pattern's.
    for (const auto &c : cases) {
        form.host.Position = c.From * length;
        f.HandleRemoteCommand(c.Message, c.Active, &patterns);
        EXPECT_EQ(form.host.Position, c.To * length) << std::hex << c.Message << " " << c.Active;
    }
    form.host.Position = 0;
    // Without patterns no message can be matched to a command, so even a step forward leaves the
    // position at 0.
    f.HandleRemoteCommand(0x7F16B0, true, nullptr);
    EXPECT_EQ(form.host.Position, 0);
}

// The score view's own editors move the song window's position; an editor
// of another mode goes the sequencer view's way. Both locate the engine.
TEST_F(ScoreFormKeys, StepMovesGoTheWayOfTheEditorMode)
{
    TKeysForm form(*song_);
    TScoreEditorForm &f = form.Form();
    // 4 is the page view and 6 the line view; 3 stands for the editors outside the score view.
    for (const int mode : {4, 6, 3}) {
        SCOPED_TRACE(mode);
        f.SwitchEditor(mode);
        // Cleared after the switch, so that only calls made by the move itself are searched.
        form.host.Calls.clear();
        form.host.Position = 96;
        f.StepMove(48, -1);
        EXPECT_EQ(form.host.Position, 144);
        EXPECT_EQ(form.host.Start, 144);
        const bool sequencerWay =
            std::find(form.host.Calls.begin(), form.host.Calls.end(), "goto 144") != form.host.Calls.end();
        EXPECT_EQ(sequencerWay, mode == 3);
    }
}

// A step key released where the engine stands now moves the play cursor
// there; while a key is held the cursor stays where the steps put it.
TEST_F(ScoreFormKeys, ReleasedStepNotesMoveThePlayCursor)
{
    TKeysForm form(*song_);
    TScoreEditorForm &f = form.Form();
    f.SwitchEditor(6);
    form.form.SetSong(song_, false, false);
    ASSERT_NE(f.LineEditor(), nullptr);
    TLineEditor &line = *f.LineEditor();
    const int32_t q = song_->ppQTickerRes;
    const int32_t track = cmdtest::TrackWithNotes(line, 1);
    // Four quarters into the track's first part, so the recorded note lies inside the part.
    const int32_t start = song_->GetPart(track, 0)->PartStart + 4 * q;
    // Where the play cursor stands at a tick (it is left there).
    const auto cursorAt = [&](int32_t tick) {
        line.SetPlayPosition(tick, false);
        return line.PlayCursorX();
    };
    TMidiCmdInterpreter patterns(12);
    patterns.SetEntry(2, 0xB0, 22, 255);
    patterns.SetEntry(7, 0x90, 255, 255);
    patterns.SetEntry(8, 0x80, 255, 255);
    // Step notes go into part 0 of this track; the target has to be set before the first key is
    // struck.
    SetStepTarget(line, track, 0);
    f.StepMove(0, 11);   // eighths
    form.host.Position = start;
    f.HandleRemoteCommand(0x643C90, true, &patterns);   // key 60 struck
    f.HandleRemoteCommand(0x7F16B0, true, &patterns);   // a step on
    EXPECT_EQ(form.host.Position, start + q / 2);
    // The step does not end the note: the key still counts as held until its note off arrives.
    EXPECT_EQ(StepNotesHeld(line), 1);
    const int32_t stepped = line.PlayCursorX();
    // Only the host's position changes here. The cursor stays at the stepped place, which makes
    // the two places differ for the checks below.
    form.host.Position = start + 2 * q;   // the engine moved on meanwhile
    f.HandleRemoteCommand(0x643C90, true, &patterns);   // struck again while held: nothing
    EXPECT_EQ(line.PlayCursorX(), stepped);
    f.HandleRemoteCommand(0x003C80, true, &patterns);   // released
    EXPECT_EQ(StepNotesHeld(line), 0);
    EXPECT_NE(line.PlayCursorX(), stepped);
    // Read before cursorAt is called, because that call moves the cursor itself.
    const int32_t released = line.PlayCursorX();
    EXPECT_EQ(released, cursorAt(start + 2 * q));
    ASSERT_TRUE(song_->UndoStore.CanUndo());
    // The recorded note went into the song shared with the other tests, so it is taken out again.
    cmdtest::UndoLast(*song_);
}

// The codes that call the editor's commands, on two marked notes of the
// song: each is one undo step, and undo gives the song back. (Right would
// run the first note into the second: the move refuses it.)
TEST_F(ScoreFormKeys, TheDispatcherAndRepeatCallTheCommandsOnMarkedNotes)
{
    // An import of its own, so marks, edits and the undo list here never touch the shared song.
    std::unique_ptr<TTapeSong> song = editortest::ImportSong("bach_846.mid");
    TKeysForm form(*song);
    TScoreEditorBase &e = form.Editor();
    const int32_t track = cmdtest::TrackWithNotes(e, 2);
    ASSERT_GT(track, 0);
    const std::vector<cmdtest::TNoteRef> notes = cmdtest::NotesOf(*song, track, 2);
    const std::string saved = editortest::SongText(*song);
    // Each entry holds a name for the failure message and the key press as a function, because the
    // repeat cases must set the remembered tool before they press code 6.
    const struct {
        const char *Name;
        std::function<void()> Press;
    } cases[] = {
        {"slur (12)", [&] { form.Form().HandleStepKey(12, 0); }},
        {"up (28)", [&] { form.Form().HandleStepKey(28, 0); }},
        {"up with Shift (28)", [&] { form.Form().HandleStepKey(28, 1); }},
        {"down (29)", [&] { form.Form().HandleStepKey(29, 0); }},
        {"left (31)", [&] { form.Form().HandleStepKey(31, 0); }},
        {"voice 2 (37)", [&] { form.Form().HandleStepKey(37, 0); }},
        {"sharpen (40)", [&] { form.Form().HandleStepKey(40, 0); }},
        {"flatten (41)", [&] { form.Form().HandleStepKey(41, 0); }},
        {"repeat: articulation", [&] {
             form.Tools().Fields.MultiToolKind = rtkArticulation;
             form.Tools().Fields.MultiToolButton = 3;
             form.Form().HandleStepKey(6, 0);
         }},
        {"repeat: grace", [&] {
             form.Tools().Fields.MultiToolKind = rtkGrace;
             form.Tools().Fields.MultiToolButton = 2;
             form.Form().HandleStepKey(6, 0);
         }},
    };
    for (const auto &c : cases) {
        // Commands may move or replace what was marked, so each case marks the same two notes
        // afresh.
        e.UnmarkAll(false);
        for (const cmdtest::TNoteRef &note : notes)
            cmdtest::MarkNote(e, note);
        // The count is taken before the press and compared as a difference, so it does not matter
        // what the list already holds.
        const int steps = song->UndoStore.UndoList().Count();
        c.Press();
        EXPECT_EQ(song->UndoStore.UndoList().Count(), steps + 1) << c.Name;
        // Guards against a command that records an undo step without changing anything.
        EXPECT_NE(editortest::SongText(*song), saved) << c.Name;
        // Restores the song for the next case too; every case is compared with the same saved
        // text.
        cmdtest::UndoLast(*song);
        EXPECT_EQ(cmdtest::FirstDifference(editortest::SongText(*song), saved), "") << c.Name;
    }
}
