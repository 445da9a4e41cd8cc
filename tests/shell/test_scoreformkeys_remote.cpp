// The score view's step input and keys through the song window on the real
// engine: remote-control messages from the memory input port step the engine
// position (reported at once) and play step notes; the hot keys and note-value
// keys of the window reach the score editor form.
#include "shellfixture.h"

#include "document/song.h"
#include "foundation/midibytes.h"
#include "platform/midi/midiapi.h"
#include "scoreeditor/scorecommands.h"
#include "scoreeditor/scoreeditor.h"
#include "scoreeditor/scoreeditorform.h"
#include "scoreeditor/scoreform.h"
#include "scoreeditor/scoretoolboxes.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "controls/toolbttn.h"
#include "shell/main/mainwindow.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"

#include <QTest>

#include <chrono>

class ScoreRemote : public ShellTest {
protected:
    // The session's engine on the test's clock with the memory ports.
    void StartOnClock()
    {
        TSessionOptions options;
        options.Engine.UseAlsa = false;
        options.Engine.SynthAudio = false;
        options.Engine.MemoryPort = true;
        options.Engine.Clock = &clock_;
        session_ = std::make_unique<TProgramSession>(options);
        window_ = std::make_unique<TVanto>(*session_, QString());
        TInstrLib &library = *session_->Library();
        TMidiEngine &engine = *MidiEngine();
        library.CurrentOutDevice()->DevPort = engine.MemoryPortNumber();
        if (TInDevice *in = library.CurrentInDevice())
            in->DevPort = engine.MemoryInPortNumber();
        TMidiPortSet out{};
        MidiPortSetInclude(out, engine.MemoryPortNumber());
        ASSERT_TRUE(MidiOpenPorts(out, {}, engine.MemoryInPortNumber()));
    }
    TTapeSong &ShowBachScore()
    {
        std::string error;
        TTapeSong *song = session_->OpenFile(MakeSongFile("bach_846.mid", "bach.tsn"), error);
        EXPECT_TRUE(song) << error;
        song->ViewState.ViewKind = 3;
        window_->ShowSong(*song);
        return *song;
    }
    TSongForm &Window() { return *qobject_cast<TSongForm *>(window_->SongWindow()); }
    TScoreEditorForm &EditorForm() { return *ScoreFormOf(Window().View())->EditorForm(); }
    // A message played on the input keyboard, taken in by the window.
    void Play(std::vector<uint8_t> bytes)
    {
        ASSERT_TRUE(MidiEngine()->MemoryInPort()->Inject(clock_.Now(), bytes));
        clock_.Advance(std::chrono::milliseconds(1));
        window_->TakeEngineMessages();
    }

    TManualMidiClock clock_;
};

TEST_F(ScoreRemote, RemoteStepsMoveTheEngineAndStepNotesAreHeld)
{
    StartOnClock();
    ShowBachScore();
    ASSERT_NE(ScoreFormOf(Window().View()), nullptr);
    TScoreEditorForm &form = EditorForm();
    TScoreEditorBase &editor = *form.ActiveEditor();
    TMidiCmdInterpreter &remote = session_->RemoteCommands();
    // The lowest keys of the keyboard step back and forward.
    remote.SetEntry(0, 0x90, 21, 255);
    remote.SetEntry(2, 0x90, 23, 255);
    form.ToolBoxes().SetNoteValue(11);   // eighths
    const int32_t length = editor.NoteLength();
    ASSERT_GT(length, 0);
    Window().SetStepRecording(1);
    ASSERT_EQ(SeqGetPosition(), 0);
    // Forward twice, back once, back past the start: the engine is there at once.
    const struct {
        std::vector<uint8_t> Bytes;
        int32_t Position;
    } steps[] = {{{0x90, 23, 90}, 1}, {{0x90, 23, 90}, 2}, {{0x90, 21, 90}, 1},
                 {{0x90, 21, 90}, 0}, {{0x90, 21, 90}, 0}, {{0x91, 23, 90}, 1}};
    for (const auto &step : steps) {
        Play(step.Bytes);
        EXPECT_EQ(SeqGetPosition(), step.Position * length) << int(step.Bytes[1]);
    }
    // A key pressed on the target staff is held until it is released; the
    // step in between lengthens it, the release enters it as one undo step.
    TTapeSong &song = *editor.Song();
    int target = 0;
    for (int t = 1; t <= TTapeSong::TrackCount && !target; ++t) {
        TPart *part = nullptr;
        int index = -1;
        if (song.Track(t)->PartAtTick(SeqGetPosition(), part, index))
            target = t;
    }
    ASSERT_GT(target, 0);
    SetStepTarget(editor, target, 0);
    const int records = song.UndoStore.UndoList().Count();
    Play({0x90, 60, 100});
    EXPECT_EQ(StepNotesHeld(editor), 1);
    Play({0x90, 23, 90});
    EXPECT_EQ(SeqGetPosition(), 2 * length);
    Play({0x80, 60, 0});
    EXPECT_EQ(StepNotesHeld(editor), 0);
    EXPECT_EQ(song.UndoStore.UndoList().Count(), records + 1);
    // Without step recording the remote keys do nothing.
    Window().SetStepRecording(0);
    const int32_t position = SeqGetPosition();
    Play({0x90, 23, 90});
    EXPECT_EQ(SeqGetPosition(), position);
}

TEST_F(ScoreRemote, TheWindowsKeysReachTheScoreForm)
{
    StartOnClock();
    ShowBachScore();
    ASSERT_NE(ScoreFormOf(Window().View()), nullptr);
    TScoreEditorForm &form = EditorForm();
    TScoreEditorBase &editor = *form.ActiveEditor();
    editor.SetWorkMode(swm_SelectMode);
    // Insert (code 7) toggles insert and select.
    QTest::keyClick(window_.get(), Qt::Key_Insert);
    EXPECT_EQ(editor.ScreenWorkMode(), swm_InsertMode);
    QTest::keyClick(window_.get(), Qt::Key_Insert);
    EXPECT_EQ(editor.ScreenWorkMode(), swm_SelectMode);
    // A note-value key without step input chooses the value.
    QTest::keyClick(window_.get(), Qt::Key_6);
    const int chosen = form.ToolBoxes().Bttns_Noten->GetCheckedBttn();
    EXPECT_NE(chosen, -1);
    EXPECT_EQ(editor.NoteTool(), chosen);
    // With step input the value steps the position on by its length.
    Window().SetStepRecording(1);
    const int32_t before = SeqGetPosition();
    QTest::keyClick(window_.get(), Qt::Key_6);
    EXPECT_EQ(SeqGetPosition(), before + editor.NoteLength());
}
