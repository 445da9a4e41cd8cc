// The transport of the main window on the real engine: the main timer's
// states, the wait after a stop, the backup while idle, the tempo panel and the
// tempo window, the engine's notifications, playback through the memory port
// on a clock the test moves, a take recorded from the memory input port
// that lands in the song as one undo step, and the score view's step input
// and keys from the input keyboard and the window.
#include "shellfixture.h"
#include "modaldriver.h"

#include "controls/buttons/checkbox.h"
#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/speedbttn.h"
#include "controls/buttons/toolbttn.h"
#include "dialogs/songdialogs/tempodlg.h"
#include "document/files/openanyfile.h"
#include "document/files/songfile.h"
#include "document/files/songlist.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/midibytes.h"
#include "mididevices/songplaysnapshot.h"
#include "platform/midi/midiapi.h"
#include "scoreeditor/commands/scorecommands.h"
#include "scoreeditor/page/scoreeditor.h"
#include "scoreeditor/forms/scoreeditorform.h"
#include "scoreeditor/forms/scoreform.h"
#include "scoreeditor/tools/scoretoolboxes.h"
#include "shell/song/songform.h"
#include "shell/song/songscoreview.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/document/undostore.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "song/partkinds.h"

#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <chrono>

using namespace std::chrono_literals;

class Transport : public ShellTest {
protected:
    // The session's engine on the test's clock with the memory ports, the
    // library's output and input on them.
    void StartOnClock(const QString &argument = QString())
    {
        TSessionOptions options;
        options.Engine.UseAlsa = false;
        options.Engine.SynthAudio = false;
        options.Engine.MemoryPort = true;
        options.Engine.Clock = &clock_;
        session_ = std::make_unique<TProgramSession>(options);
        window_ = std::make_unique<TVanto>(*session_, argument);
        TInstrLib &library = *session_->Library();
        TMidiEngine &engine = *MidiEngine();
        library.CurrentOutDevice()->DevPort = engine.MemoryPortNumber();
        if (TInDevice *in = library.CurrentInDevice())
            in->DevPort = engine.MemoryInPortNumber();
        TMidiPortSet out{};
        MidiPortSetInclude(out, engine.MemoryPortNumber());
        ASSERT_TRUE(MidiOpenPorts(out, {}, engine.MemoryInPortNumber()));
    }
    TTapeSong &ShowBach()
    {
        const TOpenResult opening = session_->OpenFile(MakeSongFile("bach_846.mid", "bach.tsn"));
        TTapeSong *song = opening.Song;
        EXPECT_TRUE(song) << opening.Error;
        song->ViewState.ViewKind = 2;
        window_->ShowSong(*song);
        EXPECT_TRUE(Form().TapeView());
        return *song;
    }
    TSongForm &Form() { return *qobject_cast<TSongForm *>(window_->SongWindow()); }
    int Interval() const { return window_->Transport().MainTimer()->interval(); }
    // Lets the engine's thread deal with what was posted.
    void Settle() { clock_.Advance(0ms); }
    // Moves the clock on by ms, stopping at each time the engine has something to do.
    void Run(int64_t ms)
    {
        const auto end = clock_.Now() + std::chrono::milliseconds(ms);
        while (clock_.Now() < end) {
            const std::optional<TMidiClock::TTimePoint> due = MidiEngine()->NextDue();
            const auto now = clock_.Now();
            clock_.Advance((due && *due > now && *due < end ? *due : end) - now);
        }
    }
    TMemoryMidiPort &Log() { return *MidiEngine()->MemoryPort(); }
    TScoreEditorForm &ScoreEditorForm() { return *ScoreFormOf(Form().View())->EditorForm(); }
    // A message played on the input keyboard, taken in by the window.
    void Play(std::vector<uint8_t> bytes)
    {
        ASSERT_TRUE(MidiEngine()->MemoryInPort()->Inject(clock_.Now(), bytes));
        clock_.Advance(std::chrono::milliseconds(1));
        window_->TakeEngineMessages();
    }
    std::vector<std::string> SongText(TTapeSong &song)
    {
        std::vector<std::string> lines;
        WriteText(song, lines);
        return lines;
    }

    TManualMidiClock clock_;
};

TEST_F(Transport, TheMainTimerFollowsPlayStopAndTheWaitAfterAStop)
{
    StartOnClock();
    TTapeSong &song = ShowBach();
    EXPECT_EQ(Interval(), 720);
    window_->PlayBttnClick();
    EXPECT_EQ(Interval(), 540);
    EXPECT_EQ(window_->MainState(), 2);
    EXPECT_TRUE(Form().Playing());
    window_->Transport().TimerTimer();   // the pre-roll ends: the engine starts
    EXPECT_EQ(Interval(), 180);
    Settle();
    EXPECT_TRUE(MidiEngine()->Playing());
    Run(1000);
    window_->Transport().TimerTimer();
    EXPECT_NE(window_->findChild<QLabel *>(QStringLiteral("BarPosLabel"))->text(), QStringLiteral("01:01:000"));

    window_->Transport().StopBttnClick();
    EXPECT_EQ(Interval(), 360);
    EXPECT_FALSE(Form().Playing());
    EXPECT_TRUE(window_->Transport().PlayWaitTimer()->isActive());
    // Play within the wait does nothing.
    window_->PlayBttnClick();
    EXPECT_FALSE(Form().Playing());
    // The engine's end message returns the timer to idle.
    Settle();
    window_->Transport().TimerTimer();
    EXPECT_EQ(Interval(), 720);
    EXPECT_FALSE(MidiEngine()->Playing());
    window_->Transport().PlayWaitTimerTimer();
    EXPECT_EQ(window_->MainState(), 1);
    window_->PlayBttnClick();
    EXPECT_TRUE(Form().Playing());
    // A second Play stops.
    window_->PlayBttnClick();
    EXPECT_FALSE(Form().Playing());
    EXPECT_EQ(Interval(), 360);

    // Back to start while playing only stops; a press when idle moves to the start.
    window_->Transport().PlayWaitTimerTimer();
    window_->PlayBttnClick();
    window_->Transport().TimerTimer();
    Settle();
    Run(2000);
    window_->BackToStartBttnClick();
    EXPECT_FALSE(Form().Playing());
    EXPECT_GT(SeqGetPosition(), 0);
    window_->Transport().PlayWaitTimerTimer();
    window_->BackToStartBttnClick();
    Settle();
    EXPECT_EQ(window_->PlayStart(), 0);
    EXPECT_EQ(SeqGetPosition(), 0);
    (void)song;
}

TEST_F(Transport, AChangeIsBackedUpWhenIdleAfterTheDelayNeverDuringPlaybackADragOrADialogAndAStopBacksUpAtOnce)
{
    StartOnClock();
    window_->Backups().Timer()->stop();
    TTapeSongList &songs = session_->Songs();
    songs.BackupDelayMs = 300;
    TTapeSong &song = ShowBach();
    const std::string work = song.WorkFileName;
    auto backedUpTempo = [&] {
        std::unique_ptr<TTapeSong> copy;
        return QFileInfo::exists(ToQString(work)) && OpenSongFile(work, copy, true) ? copy->TempoAt(0) : -1;
    };
    auto waitPastDelay = [&] { QTest::qWait(songs.BackupDelayMs + 50); };

    // Seen, then written once the delay has passed; an unchanged song is not written again.
    window_->ShowTempo(131, true);
    ASSERT_TRUE(song.Modified);
    window_->Backups().BackupWhenIdle();
    EXPECT_TRUE(song.Modified) << "not before the delay";
    waitPastDelay();
    window_->Backups().BackupWhenIdle();
    EXPECT_FALSE(song.Modified);
    EXPECT_EQ(backedUpTempo(), 131);
    const QDateTime written = QFileInfo(ToQString(work)).lastModified();
    waitPastDelay();
    window_->Backups().BackupWhenIdle();
    EXPECT_EQ(QFileInfo(ToQString(work)).lastModified(), written);

    // A held mouse button is a drag under way.
    window_->ShowTempo(132, true);
    window_->Backups().BackupWhenIdle();
    QWidget *panel = window_->TempoPanel();
    QTest::mousePress(panel, Qt::LeftButton);
    waitPastDelay();
    window_->Backups().BackupWhenIdle();
    EXPECT_EQ(backedUpTempo(), 131) << "not in the middle of a drag";
    QTest::mouseRelease(panel, Qt::LeftButton);
    window_->Backups().BackupWhenIdle();
    EXPECT_EQ(backedUpTempo(), 132);

    // A command's dialog is open: nothing is written until it is closed.
    window_->ShowTempo(134, true);
    window_->Backups().BackupWhenIdle();
    waitPastDelay();
    int32_t whileOpen = 0;
    QDialog dialog(window_.get());
    QTimer::singleShot(0, &dialog, [&] {
        window_->Backups().BackupWhenIdle();
        whileOpen = backedUpTempo();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(whileOpen, 132) << "not while a dialog is open";
    window_->Backups().BackupWhenIdle();
    EXPECT_EQ(backedUpTempo(), 134);

    // Playback: nothing is written while it plays; Stop writes at once.
    window_->ShowTempo(133, true);
    window_->Backups().BackupWhenIdle();
    window_->PlayBttnClick();
    waitPastDelay();
    window_->Backups().BackupWhenIdle();
    EXPECT_EQ(backedUpTempo(), 134) << "not while playing";
    window_->Transport().StopBttnClick();
    EXPECT_FALSE(song.Modified);
    EXPECT_EQ(backedUpTempo(), 133);
}

TEST_F(Transport, TheBackupTimerWritesAChangeWithinTheDelayAndTwoChecks)
{
    StartOnClock();
    TTapeSongList &songs = session_->Songs();
    songs.BackupDelayMs = 200;
    TTapeSong &song = ShowBach();
    window_->ShowTempo(127, true);
    const auto changed = std::chrono::steady_clock::now();
    QTRY_VERIFY_WITH_TIMEOUT(!song.Modified, 5000);
    EXPECT_GE(std::chrono::steady_clock::now() - changed, 200ms);
    std::unique_ptr<TTapeSong> copy;
    ASSERT_TRUE(OpenSongFile(song.WorkFileName, copy, true));
    EXPECT_EQ(copy->TempoAt(0), 127);
}

TEST_F(Transport, TheTempoPanelDragsByTwoPixelsABeatAndSetsTheSongsTempoAsOneStep)
{
    StartOnClock();
    TTapeSong &song = ShowBach();
    const std::vector<std::string> before = SongText(song);
    window_->ShowTempo(120, false);
    QLabel &panel = *window_->TempoPanel();
    struct Case {
        int toX;
        QString shown;
    } cases[] = {{100, "70"}, {201, "120"}, {202, "121"}, {-500, "30"}, {5000, "240"}};
    for (const Case &c : cases) {
        window_->Tempo().PanelMouseDown(200, 5);
        window_->Tempo().PanelMouseMove(c.toX, 5, true);
        EXPECT_EQ(panel.text(), c.shown) << c.toX;
        // A move without the button ends the drag without setting anything.
        window_->Tempo().PanelMouseMove(c.toX, 5, false);
        window_->Tempo().PanelMouseUp();
        window_->ShowTempo(120, false);
        panel.setText(QStringLiteral("120"));
    }
    EXPECT_EQ(SongText(song), before);
    window_->Tempo().PanelMouseDown(200, 5);
    window_->Tempo().PanelMouseMove(300, 5, true);
    window_->Tempo().PanelMouseUp();
    EXPECT_EQ(song.TempoAt(0), 170);
    EXPECT_EQ(panel.text(), QStringLiteral("170"));
    Form().UndoRedo(true);
    EXPECT_EQ(SongText(song), before);

    // The tempo window shows the song's tempo at the position and sets what its slider is released at.
    window_->Tempo().OpenWindow();
    TTempoDlg *dialog = window_->Tempo().Window();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->GetTempo(), song.TempoAt(0));
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_WState_Visible) || dialog->isVisible());
    dialog->TempoScroller->setFocus();
    dialog->TempoScroller->SetValue(99);
    emit dialog->TempoScroller->OnMouseUp(Qt::LeftButton);
    EXPECT_EQ(song.TempoAt(0), 99);
    // In modal use (the style maker's) only the dialog's value changes.
    dialog->ModalUse = true;
    dialog->TempoScroller->SetValue(150);
    emit dialog->TempoScroller->OnMouseUp(Qt::LeftButton);
    EXPECT_EQ(song.TempoAt(0), 99);
    EXPECT_EQ(dialog->GetTempo(), 150);
    dialog->ModalUse = false;
    if (!qEnvironmentVariableIsEmpty("SONAVIA_LOOK_DIR"))
        dialog->grab().save(qEnvironmentVariable("SONAVIA_LOOK_DIR") + "/tempodlg.png");
    QTest::mouseClick(dialog->MetronomCheck, Qt::LeftButton);
    EXPECT_TRUE(MidiEngine()->MetronomeIsOn());
    emit dialog->OnCloseToolDlg();
    QTest::qWait(1);
    EXPECT_FALSE(window_->Tempo().Window());
}

TEST_F(Transport, EngineNotificationsReachTheTransportAndUnknownCodesChangeNothing)
{
    StartOnClock();
    ShowBach();
    const int state = window_->MainState();
    window_->WMEngineNotify(120, 5);
    EXPECT_EQ(window_->MainState(), state);
    EXPECT_EQ(Interval(), 720);
    SeqSetTempo(133);
    Settle();
    window_->WMEngineNotify(ecTempoChanged, 133);
    EXPECT_EQ(window_->TempoPanel()->text(), QStringLiteral("133"));
    // The song's end stops like the Stop button and returns to idle.
    window_->PlayBttnClick();
    window_->WMEngineNotify(ecSongEnd, 0);
    EXPECT_FALSE(Form().Playing());
    EXPECT_EQ(window_->MainState(), 1);
    EXPECT_EQ(Interval(), 720);
    // Remote keys with step input on: the play key plays, the record key records.
    window_->Transport().PlayWaitTimerTimer();
    Form().Playback().SetStepRecording(2);
    window_->WMStepKey(0x90 | (95 << 8) | (100 << 16));
    EXPECT_TRUE(Form().Playing());
}

namespace {

struct TLoggedNote {
    int64_t Ms;
    std::vector<uint8_t> Bytes;
    bool operator==(const TLoggedNote &) const = default;
};

[[maybe_unused]] std::ostream &operator<<(std::ostream &out, const TLoggedNote &note)
{
    out << note.Ms << "ms";
    for (uint8_t b : note.Bytes)
        out << ' ' << int(b);
    return out;
}

// The song text without its name and without the record track's block.
std::vector<std::string> WithoutRecordTrack(const std::vector<std::string> &lines)
{
    std::vector<std::string> kept;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("SongName=") != std::string::npos)
            continue;
        if (lines[i].find("<TrackData>") != std::string::npos && i + 1 < lines.size() &&
            lines[i + 1].find("TrackNr=1") != std::string::npos && lines[i + 1].find("TrackNr=1") + 9 == lines[i + 1].size()) {
            while (i < lines.size() && lines[i].find("</TrackData>") == std::string::npos)
                ++i;
            continue;
        }
        kept.push_back(lines[i]);
    }
    return kept;
}

bool IsNoteOn(const std::vector<uint8_t> &bytes)
{
    return bytes.size() == 3 && (bytes[0] & 0xF0) == 0x90 && bytes[2] > 0;
}

TPart *PartNamed(TTapeSong &song, const std::string &name, int &track)
{
    for (track = 1; track <= TTapeSong::TrackCount; ++track)
        for (int i = 0; i < song.Track(track)->Parts->Count(); ++i)
            if (song.Track(track)->Parts->Part(i)->PartName == name)
                return song.Track(track)->Parts->Part(i);
    return nullptr;
}

} // namespace

// The program started with a MIDI file: the import dialog confirmed, the song
// window opens, Play sends the notes in file order on time, Stop ends every
// note, and the song saved and read again is the same song.
TEST_F(Transport, AMidiFileArgumentOpensThroughTheImportAndPlaysInFileOrderOnTime)
{
    TModalDriver driver({ImportMidi()});
    StartOnClock(ToQString(ScoresData("bach_846.mid")));
    window_->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->SongWindow() != nullptr; }, 20000));
    TTapeSong &song = HeldSong();
    TPlayRange range;
    range.EndTick = song.LastTick();
    const TPlaySnapshotPtr snapshot = BuildPlaySnapshot(song, range, session_->Library());
    std::vector<TLoggedNote> expected;
    for (const TPlayEvent &event : snapshot->Events)
        if (event.Kind == TPlayEventKind::Channel && IsNoteOn({event.Status, event.Data1, event.Data2}))
            expected.push_back({std::llround(SnapshotTickToMs(*snapshot, event.Tick)),
                                {event.Status, event.Data1, event.Data2}});
    ASSERT_GT(expected.size(), 20u);

    window_->Transport().PlayWaitTimerTimer();
    window_->PlayBttnClick();
    window_->Transport().TimerTimer();
    Settle();
    Log().Clear();
    const auto start = clock_.Now();
    Run(6000);
    window_->Transport().StopBttnClick();
    Settle();
    std::vector<TLoggedNote> played;
    std::map<std::pair<uint8_t, uint8_t>, int> sounding;
    for (const TMidiLogEntry &entry : Log().Entries()) {
        const std::vector<uint8_t> &b = entry.Bytes;
        if (IsNoteOn(b)) {
            played.push_back(
                {std::chrono::duration_cast<std::chrono::milliseconds>(entry.Time - start).count(), b});
            ++sounding[{uint8_t(b[0] & 0x0F), b[1]}];
        } else if (b.size() == 3 && ((b[0] & 0xF0) == 0x80 || (b[0] & 0xF0) == 0x90)) {
            int &count = sounding[{uint8_t(b[0] & 0x0F), b[1]}];
            count = std::max(0, count - 1);
        }
    }
    expected.erase(std::remove_if(expected.begin(), expected.end(), [](const TLoggedNote &n) { return n.Ms >= 5990; }),
                   expected.end());
    ASSERT_GE(played.size(), expected.size());
    played.resize(expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(played[i].Bytes, expected[i].Bytes) << i;
        EXPECT_LE(std::abs(played[i].Ms - expected[i].Ms), 1) << i;
    }
    for (const auto &[key, count] : sounding)
        EXPECT_EQ(count, 0) << "channel " << int(key.first) << " key " << int(key.second);

    const std::string path = FromQString(Home("Songs/played.tsn"));
    session_->AskSongFileName = [&](TTapeSong &, int) { return path; };
    ASSERT_TRUE(window_->SaveSong(song));
    TOpenedFile reopened = OpenAnyFile(path);
    ASSERT_TRUE(reopened.Song) << reopened.Error;
    // Reading names the file and sets the record track up, whatever the file holds.
    EXPECT_EQ(WithoutRecordTrack(SongText(*reopened.Song)), WithoutRecordTrack(SongText(song)));
}

// A take played into the memory input port while recording from the second
// bar lands where it was played, as one undo step; undo gives the saved song
// byte for byte and redo the song with the take.
TEST_F(Transport, ATakeLandsWherePlayedAsOneUndoStepAndUndoGivesTheSavedSongBack)
{
    StartOnClock();
    TTapeSong &song = ShowBach();
    ASSERT_TRUE(window_->SaveSong(song));
    const std::string path = song.SongName;
    const std::string before = ReadFileBytes(path);
    const int steps = song.UndoStore.UndoList().Count();

    const int32_t bar2 = song.TaktArtList.BarToTick(2);
    const int32_t quarter = song.ppQTickerRes;
    SeqLocate(bar2, nullptr);
    Settle();
    window_->RecordBttnClick();
    ASSERT_EQ(window_->MainState(), 3);
    ASSERT_TRUE(Form().Playback().Recording());
    Settle();
    const auto start = clock_.Now();
    TPlayRange range;
    range.EndTick = song.LastTick();
    const TPlaySnapshotPtr timing = BuildPlaySnapshot(song, range, session_->Library());
    // A little after the tick's start, as a player's key would come.
    const auto at = [&](int32_t tick) {
        const double ms = SnapshotTickToMs(*timing, tick) - SnapshotTickToMs(*timing, bar2) + 0.3;
        return start + std::chrono::nanoseconds(std::llround(ms * 1e6));
    };
    TMemoryMidiInPort &input = *MidiEngine()->MemoryInPort();
    const struct {
        int32_t Tick;
        std::vector<uint8_t> Bytes;
    } played[] = {{bar2 + quarter, {0x90, 61, 100}},
                  {bar2 + 2 * quarter, {0x80, 61, 0}},
                  {bar2 + 2 * quarter, {0x90, 66, 90}},
                  {bar2 + 3 * quarter, {0x80, 66, 0}},
                  {bar2 + 3 * quarter, {0x91, 70, 80}},
                  {bar2 + 4 * quarter - 10, {0x81, 70, 0}}};
    for (const auto &p : played)
        ASSERT_TRUE(input.Inject(at(p.Tick), p.Bytes));
    Run(song.GlobalCtrlColl.TickToMs(song.MasterTempo, bar2 + 4 * quarter) -
        song.GlobalCtrlColl.TickToMs(song.MasterTempo, bar2) + 50);
    window_->Transport().StopBttnClick();
    Settle();
    window_->TakeEngineMessages();
    EXPECT_EQ(Interval(), 720);
    EXPECT_EQ(window_->MainState(), 1);

    ASSERT_EQ(song.UndoStore.UndoList().Count(), steps + 1);
    int track = 0;
    TPart *part = PartNamed(song, "Rec", track);
    ASSERT_TRUE(part);
    std::vector<std::pair<int32_t, uint8_t>> notes;
    for (const TMidiCounter *c : *part->Notes)
        for (int j = 0; j < c->Msgs.Count(); ++j)
            if (c->Msgs.Msg(j)->EffectiveStatus() == 0x90)
                notes.push_back({part->PartStart + c->Tick, c->Msgs.Msg(j)->Data1});
    EXPECT_EQ(notes, (std::vector<std::pair<int32_t, uint8_t>>{{bar2 + quarter, 61}, {bar2 + 2 * quarter, 66}}));
    // The second channel went into a part of the next unused track, which took its channel.
    int second = 0;
    for (int t = track + 1; t <= TTapeSong::TrackCount && !second; ++t)
        if (song.Track(t)->Parts->Count() == 1 && song.Track(t)->Parts->Part(0)->PartName == "Rec")
            second = t;
    ASSERT_GT(second, 0);
    EXPECT_EQ(song.Track(second)->MidiChannel, 1);
    EXPECT_EQ(song.Track(track)->MidiChannel, 0);

    ASSERT_TRUE(window_->SaveSong(song));
    const std::string after = ReadFileBytes(path);
    EXPECT_NE(after, before);
    Form().UndoRedo(true);
    ASSERT_TRUE(window_->SaveSong(song));
    EXPECT_EQ(ReadFileBytes(path), before);
    Form().UndoRedo(false);
    ASSERT_TRUE(window_->SaveSong(song));
    EXPECT_EQ(ReadFileBytes(path), after);
}

// Nothing played: no step, and the record track is as it was.
TEST_F(Transport, ARecordingWithoutInputLeavesTheSongAsItWas)
{
    StartOnClock();
    TTapeSong &song = ShowBach();
    // A part in the record track, which recording clears while it runs.
    int index = -1;
    song.Track(1)->CreatePart("Kept", 0, song.TaktArtList.BarToTick(3) - 1, song.BeatStyle, 2, 0, index);
    song.Modified = false;
    const std::vector<std::string> text = SongText(song);
    const int steps = song.UndoStore.UndoList().Count();
    window_->RecordBttnClick();
    ASSERT_TRUE(Form().Playback().Recording());
    EXPECT_EQ(song.Track(1)->Parts->Count(), 0);
    Settle();
    Run(500);
    window_->Transport().StopBttnClick();
    Settle();
    window_->TakeEngineMessages();
    EXPECT_EQ(song.UndoStore.UndoList().Count(), steps);
    EXPECT_EQ(SongText(song), text);
    EXPECT_FALSE(song.Modified);
}

// Without a MIDI input the engine refuses to record: the user hears why and
// the window is idle again, not stuck in the recording state.
TEST_F(Transport, ARefusedRecordingSaysWhyAndReturnsToIdle)
{
    StartOnClock();
    ShowBach();
    MidiClosePorts();
    TBoxAnswers boxes({1});
    window_->RecordBttnClick();
    EXPECT_EQ(window_->MainState(), 1);
    EXPECT_FALSE(Form().Playing());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].find("MIDI"), std::string::npos);
}

// A fresh home folder, no sequencer: Play reaches the built-in synthesizer,
// whose output is not silent.
TEST_F(Transport, OnAFreshHomePlayReachesTheBuiltInSynthesizer)
{
    TSessionOptions options;
    options.Engine.UseAlsa = false;
    options.Engine.SynthAudio = false;
    options.Engine.Clock = &clock_;
    session_ = std::make_unique<TProgramSession>(options);
    window_ = std::make_unique<TVanto>(*session_);
    ASSERT_TRUE(session_->FirstStartRan());
    session_->OpenMidiPorts();
    session_->WaitForPorts();
    ShowBach();
    window_->PlayBttnClick();
    window_->Transport().TimerTimer();
    Settle();
    Run(3000);
    std::vector<float> left(48000), right(48000);
    ASSERT_TRUE(MidiEngine()->SynthPort().RenderFloat(left, right));
    float peak = 0;
    for (float sample : left)
        peak = std::max(peak, std::abs(sample));
    EXPECT_GT(peak, 0.001f);
    window_->Transport().StopBttnClick();
}

// Edits while playing reach the engine once per turn of the event loop: an
// undoable edit through the song window, and tracks muted in the tape view
// (seen by the main timer).
TEST_F(Transport, ChangesWhilePlayingReachTheEngineOncePerTurn)
{
    StartOnClock();
    TTapeSong &song = ShowBach();
    window_->PlayBttnClick();
    window_->Transport().TimerTimer();
    Settle();
    Run(1000);
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        song.Track(t)->Condition |= NTC_Hide;
    window_->Transport().TimerTimer();
    QCoreApplication::processEvents();
    Settle();
    Log().Clear();
    Run(2000);
    for (const TMidiLogEntry &entry : Log().Entries())
        EXPECT_FALSE(IsNoteOn(entry.Bytes));
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        song.Track(t)->Condition &= uint8_t(~NTC_Hide);
    // The tempo set from the panel while playing: one undo step, played from the next turn on.
    window_->ShowTempo(200, true);
    EXPECT_EQ(song.TempoAt(SeqGetPosition()), 200);
    EXPECT_TRUE(Form().Playing());
    QCoreApplication::processEvents();
    Settle();
    EXPECT_EQ(SeqGetTempo(), 200);
    Run(500);
    bool noteOn = false;
    for (const TMidiLogEntry &entry : Log().Entries())
        noteOn = noteOn || IsNoteOn(entry.Bytes);
    EXPECT_TRUE(noteOn);
    window_->Transport().StopBttnClick();
}

// A port the library names that cannot be opened is named once, in one
// message; the others open and play.
TEST_F(Transport, PortsThatCannotBeOpenedAreNamedInOneMessage)
{
    StartOnClock();
    session_->Library()->CurrentOutDevice()->DevPort = 200;
    TBoxAnswers boxes({1});
    session_->OpenMidiPorts();
    session_->WaitForPorts();
    window_->TakeEngineMessages();
    window_->TakeEngineMessages();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.Shown().empty(); }, 5000));
    QTest::qWait(20);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].find("MIDI Out 200"), std::string::npos) << boxes.Shown()[0];
    EXPECT_TRUE(MidiEngine()->IsInPortOpen(MidiEngine()->MemoryInPortNumber()));
}

// ---- Step input and keys of the score view ----

namespace {

TTapeSong &ShowBachScore(TProgramSession &session, TVanto &window, const std::string &file)
{
    const TOpenResult opening = session.OpenFile(file);
    TTapeSong *song = opening.Song;
    EXPECT_TRUE(song) << opening.Error;
    song->ViewState.ViewKind = 3;
    window.ShowSong(*song);
    return *song;
}

}  // namespace

TEST_F(Transport, RemoteStepsMoveTheEngineAndStepNotesAreHeld)
{
    StartOnClock();
    ShowBachScore(*session_, *window_, MakeSongFile("bach_846.mid", "bach.tsn"));
    ASSERT_NE(ScoreFormOf(Form().View()), nullptr);
    TScoreEditorForm &form = ScoreEditorForm();
    TScoreEditorBase &editor = *form.ActiveEditor();
    TMidiCmdInterpreter &remote = session_->RemoteCommands();
    // The lowest keys of the keyboard step back and forward.
    remote.SetEntry(0, 0x90, 21, 255);
    remote.SetEntry(2, 0x90, 23, 255);
    form.ToolBoxes().SetNoteValue(11);   // eighths
    const int32_t length = editor.NoteLength();
    ASSERT_GT(length, 0);
    Form().Playback().SetStepRecording(1);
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
    const TTapeSong &song = *editor.Song();
    int target = 0;
    for (int t = 1; t <= TTapeSong::TrackCount && !target; ++t) {
        const TPart *part = nullptr;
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
    // Step recording off lets go of a key still held; then the remote keys do nothing.
    Play({0x90, 62, 100});
    EXPECT_EQ(StepNotesHeld(editor), 1);
    Form().Playback().SetStepRecording(0);
    EXPECT_EQ(StepNotesHeld(editor), 0);
    const int32_t position = SeqGetPosition();
    Play({0x90, 23, 90});
    EXPECT_EQ(SeqGetPosition(), position);
}

TEST_F(Transport, TheWindowsKeysReachTheScoreForm)
{
    StartOnClock();
    ShowBachScore(*session_, *window_, MakeSongFile("bach_846.mid", "bach.tsn"));
    ASSERT_NE(ScoreFormOf(Form().View()), nullptr);
    TScoreEditorForm &form = ScoreEditorForm();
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
    Form().Playback().SetStepRecording(1);
    const int32_t before = SeqGetPosition();
    QTest::keyClick(window_.get(), Qt::Key_6);
    EXPECT_EQ(SeqGetPosition(), before + editor.NoteLength());
}
