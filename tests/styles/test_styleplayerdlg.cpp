// The style player dialog as the user meets it: opened from the Tools menu
// on a style opened through the program's open path, played with the mouse
// and keys on the engine's memory port under a clock the test moves, and its
// recording taken into the song as one undo step.
#include "shell/song/enginestylesound.h"
#include "stylemodel/stylefixture.h"

#include "desktoppalettes.h"
#include "platform/canvas/recordingcanvas.h"
#include "support/golden.h"

#include "controls/sliders/scrollcomponent.h"
#include "controls/buttons/speedbttn.h"
#include "document/files/songfile.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "platform/midi/memoryport.h"
#include "platform/midi/midiapi.h"
#include "platform/midishared/midiclock.h"
#include "platform/midi/midiengine.h"
#include "shell/main/mainwindow.h"
#include "shell/main/programsession.h"
#include "song/document/part.h"
#include "song/document/track.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "styles/windows/styleplayerdlg.h"
#include "support/songtext.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>

using namespace std::chrono_literals;

namespace {

// Runs the style player against a memory port and a clock that moves only when told, so a test
// decides exactly which beats have passed and reads back the MIDI that was sent. SetUp builds the
// session and main window in a temporary home, OpenStyle puts a song into that window, and
// RunFromToolsMenu hands the open dialog to the test's lambda. Inside the lambda, Advance moves
// time, and Sent and Sounding read the port's log.
class StylePlayerDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        const QString home = dir_.path();
        // Each old value is saved before it is overwritten. A variable that was not set is saved
        // as a null QByteArray, which TearDown tells apart from an empty one, so it is unset again
        // rather than left empty.
        for (const auto &[name, value] : std::map<std::string, QString>{
                 {"HOME", home}, {"XDG_CONFIG_HOME", home + "/.config"}, {"XDG_DATA_HOME", home + "/.local/share"},
                 {"XDG_RUNTIME_DIR", home + "/run"}, {"XDG_DOCUMENTS_DIR", home + "/Documents"}}) {
            saved_[name] = qgetenv(name.c_str());
            qputenv(name.c_str(), value.toUtf8());
        }
        QDir().mkpath(home + "/run");
        // The runtime directory is made private to its owner, as the XDG rules ask of
        // XDG_RUNTIME_DIR.
        QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TSessionOptions options;
        options.Engine.UseAlsa = false;
        options.Engine.SynthAudio = false;
        options.Engine.SoundFontPath.clear();
        options.Engine.MemoryPort = true;
        // The engine gets only a pointer to the clock, so clock_ has to outlive the session.
        options.Engine.Clock = &clock_;
        session_ = std::make_unique<TProgramSession>(options);
        window_ = std::make_unique<TVanto>(*session_);
        // The current output device is pointed at the memory port, so what the dialog plays
        // through that device ends up in the log that Sent reads.
        session_->Library()->CurrentOutDevice()->DevPort = MidiEngine()->MemoryPortNumber();
        TMidiPortSet out{};
        MidiPortSetInclude(out, MidiEngine()->MemoryPortNumber());
        ASSERT_TRUE(MidiOpenPorts(out, {}, -1));
    }
    void TearDown() override
    {
        // The window was built on a reference to the session, so it goes first. Both go before the
        // environment is put back, so their shutdown still sees the temporary home.
        window_.reset();
        session_.reset();
        for (const auto &[name, value] : saved_)
            value.isNull() ? qunsetenv(name.c_str()) : qputenv(name.c_str(), value);
    }

    // The fixture style: source channel 8 on a melody voice (output channel
    // 9), opened as the user opens a file.
    TTapeSong *OpenStyle(uint8_t voiceChannel = 8)
    {
        StyleSpec spec;
        // Channels count from 0 here: source channel 8 is the ninth. voiceChannel is the output
        // channel, so the default 8 gives a melodic voice and 9 gives the drum channel.
        spec.Casm = CasmBuilder().Segment("Main A", {CtabChunk(8, voiceChannel, 0, {0, 1, 6, 40, 70, 1})}).Chunk();
        const Bytes bytes = KeyboardStyleBytes(spec);
        const std::string path = FromQString(dir_.path() + "/fixture.sty");
        // The stream is a temporary that closes at the end of this statement, so the whole file is
        // on disk before OpenFile reads it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        // A failed open is reported here with its error text and returned as null. The function
        // returns a value, so it cannot use ASSERT itself; callers assert on the result before
        // using it.
        const TOpenResult opening = session_->OpenFile(path);
        EXPECT_TRUE(opening.Song) << opening.Error;
        if (opening.Song)
            window_->ShowSong(*opening.Song);
        return opening.Song;
    }

    // Tools > style player, the dialog driven by drive while it is open.
    void RunFromToolsMenu(const std::function<void(TSTYPlayerDialog &)> &drive)
    {
        // The menu action does not return while the dialog is open, so the test cannot simply
        // continue after trigger(). The timer keeps firing in the dialog's own event loop and
        // calls drive from there once the dialog is the visible modal widget.
        bool driven = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<TSTYPlayerDialog *>(QApplication::activeModalWidget());
            if (driven || !dialog || !dialog->isVisible())
                return;
            // Set before drive runs, because drive may process events and let the timer fire
            // again; a second tick then returns at once instead of driving the dialog twice.
            driven = true;
            drive(*dialog);
            // An ASSERT that fails inside drive leaves only the lambda. Rejecting a dialog that is
            // still open lets trigger() return, so the test fails instead of hanging.
            if (dialog->isVisible())
                dialog->reject();
        });
        poll.start(5);
        QAction *action = window_->Action("CASMPlayer");
        ASSERT_TRUE(action);
        EXPECT_TRUE(action->isVisible());
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
        EXPECT_TRUE(driven);
    }

    // Moves the clock; the player thread has dealt with the time when it
    // returns, and what it posted has reached the dialog.
    void Advance(std::chrono::milliseconds by, TSTYPlayerDialog &dialog)
    {
        // Advance(0ms) is useful too: no time passes, but a start, stop or tempo change just asked
        // for has been dealt with before the test looks at the result.
        clock_.Advance(by);
        // Delivers just this dialog's posted events, without running a full event loop.
        QCoreApplication::sendPostedEvents(&dialog);
    }
    // The log runs from the start of the session and is not cleared between steps, so tests that
    // expect silence compare its size before and after.
    std::vector<TMidiLogEntry> Sent() const { return MidiEngine()->MemoryPort()->Entries(); }
    // Per channel and key: how many notes the port still holds sounding.
    std::map<std::pair<int, int>, int> Sounding() const
    {
        // Replays the whole log. For example 0x98 41 100 raises {8, 41} to 1, and a later 0x88 41
        // 0 brings it back to 0. A note-on with velocity 0 counts as a note-off. Controller
        // messages are ignored, so a key leaves the map only through a note-off of its own.
        std::map<std::pair<int, int>, int> held;
        for (const TMidiLogEntry &entry : Sent()) {
            if (entry.Bytes.size() != 3)
                continue;
            const int kind = entry.Bytes[0] & 0xF0, channel = entry.Bytes[0] & 0x0F;
            if (kind == 0x90 && entry.Bytes[2] > 0)
                ++held[{channel, entry.Bytes[1]}];
            else if ((kind == 0x80 || kind == 0x90) && held[{channel, entry.Bytes[1]}] > 0)
                --held[{channel, entry.Bytes[1]}];
        }
        // Ended notes, and stray note-offs whose lookup created an entry, stay in the map with
        // count 0. They are removed so that an empty map means silence.
        std::erase_if(held, [](const auto &entry) { return entry.second == 0; });
        return held;
    }
    static void Click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
    template <class T> static T *Find(TSTYPlayerDialog &dialog, const char *name)
    {
        T *found = dialog.findChild<T *>(QString::fromLatin1(name));
        // A missing or renamed control is reported by name here, before the null pointer reaches
        // the caller.
        EXPECT_TRUE(found) << name;
        return found;
    }

    TManualMidiClock clock_;
    QTemporaryDir dir_;
    std::map<std::string, QByteArray> saved_;
    std::unique_ptr<TProgramSession> session_;
    std::unique_ptr<TVanto> window_;
};

TEST_F(StylePlayerDialog, PlaysChordsAndSectionsToTheEndAndCloseTakesTheRecordingOverAsOneUndoStep)
{
    TTapeSong *song = OpenStyle();
    ASSERT_TRUE(song);
    const std::string before = SongTextOf(*song);
    // The list's lines are copied out while the dialog is open, because the checks on them run
    // after it has closed.
    std::vector<std::string> listed;
    RunFromToolsMenu([&](TSTYPlayerDialog &d) {
        auto *play = Find<TC2_SpeedBttn>(d, "PlayBttn");
        auto *stop = Find<TC2_SpeedBttn>(d, "StopBttn");
        auto *grid = Find<TStyleChordGrid>(d, "ChordGrid");
        EXPECT_EQ(play->Caption(), "Play");
        EXPECT_TRUE(play->isEnabled());
        EXPECT_FALSE(stop->isEnabled());
        // Recording is switched on before Play, so it covers the style from its first tick.
        Click(Find<TC2_SpeedBttn>(d, "RecordBttn"));
        EXPECT_TRUE(d.Recording());
        Click(play);
        Advance(0ms, d);
        EXPECT_TRUE(d.IsPlaying());
        EXPECT_TRUE(stop->isEnabled());
        EXPECT_FALSE(play->isEnabled());
        // No chord yet: the melody voice stays silent.
        Advance(100ms, d);
        EXPECT_TRUE(Sounding().empty());
        // C major by the mouse, then C minor by the keys.
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(0, 0).center());
        Advance(500ms, d);   // the second beat's key 41 (Main A) sounds on channel 9
        // Comparing the whole map also proves that nothing else is sounding. Its channels count
        // from 0, so 8 is channel 9.
        EXPECT_EQ(Sounding(), (std::map<std::pair<int, int>, int>{{{8, 41}, 1}}));
        QTest::keyClick(grid, Qt::Key_Right);
        QTest::keyClick(grid, Qt::Key_Space);
        // Cells are numbered row by row: the mouse pressed cell 0, and Right then Space press cell
        // 1, the next column of the same row.
        EXPECT_EQ(grid->DownCell(), 1);
        Advance(500ms, d);
        Click(Find<TC2_SpeedBttn>(d, "MainBBttn"));
        Advance(100ms, d);
        // The request is read shortly after the click; the two seconds that follow let the style
        // play on before the next section is asked for.
        EXPECT_EQ(d.Player()->RequestCode(), scMainB);
        Advance(2000ms, d);
        Click(Find<TC2_SpeedBttn>(d, "BreakBttn"));
        Advance(100ms, d);
        EXPECT_EQ(d.Player()->RequestCode(), scBreak);
        Advance(2000ms, d);
        Click(Find<TC2_SpeedBttn>(d, "IntroEndBttn"));
        // At most 40 steps of 500 ms, 20 seconds of clock time, so an ending that never stops
        // fails the checks below instead of looping forever.
        for (int i = 0; i < 40 && d.IsPlaying(); ++i)
            Advance(500ms, d);
        // The ending played out: the player stopped by itself and every note ended.
        EXPECT_FALSE(d.IsPlaying());
        EXPECT_FALSE(stop->isEnabled());
        EXPECT_TRUE(play->isEnabled());
        EXPECT_TRUE(Sounding().empty());
        // Source channel 8 on voice 0: Shape9 and OutShape9 in the first lamp colour.
        for (int c = 1; c <= 16; ++c)
            EXPECT_EQ(Find<TStyleLamp>(d, QStringLiteral("Shape%1").arg(c).toLatin1().constData())->Colour(),
                      c == 9 ? TSTYPlayerDialog::LampPalette()[0] : 0xFFFFFFu)
                << c;
        // Lamp names count from 1 and MIDI channels from 0, so output channel 8 lights OutShape9.
        EXPECT_EQ(Find<TStyleLamp>(d, "OutShape9")->Colour(), TSTYPlayerDialog::LampPalette()[0]);
        const auto *list = Find<QListWidget>(d, "ShowListBox");
        for (int i = 0; i < list->count(); ++i)
            listed.push_back(list->item(i)->text().toStdString());
        // This button closes the dialog and takes the recording into the song; the close box,
        // tested further down, leaves the song as it was.
        Click(Find<TC2_SpeedBttn>(d, "C2_SpeedBttn1"));
    });
    // The recorded lines were shown: notes as tick-status-data1-data2, the
    // sections they went through.
    ASSERT_FALSE(listed.empty());
    // 152 is 0x98, a note-on for channel 8 counted from 0, with key 41 and velocity 100. That the
    // first line is at tick 96, the second beat, confirms that nothing was recorded while no chord
    // was held.
    EXPECT_EQ(listed.front(), "96-152-41-100");
    EXPECT_NE(std::find(listed.begin(), listed.end(), "V_A - V_ending"), listed.end());
    // Channel 9's notes are in track 26, channel 0's track 18 is set up empty.
    const TTrackHeader *track = song->Track(26);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->TrackName, "Instr 9");
    EXPECT_EQ(track->MidiChannel, 8);
    ASSERT_EQ(track->Parts->Count(), 1);
    const TPart &part = *track->Parts->Part(0);
    EXPECT_EQ(part.PartName, "new");
    EXPECT_EQ(part.TaktNum, 64);
    EXPECT_GT(part.Notes->Count(), 4);
    EXPECT_EQ(song->Track(18)->TrackName, "Instr 1");
    EXPECT_EQ(song->Track(18)->Parts->Part(0)->Notes->Count(), 0);
    const std::string after = SongTextOf(*song);
    EXPECT_NE(after, before);
    // A single undo has to restore the exact earlier text; if the import were split into several
    // steps, some of the new tracks would remain.
    window_->Action("UndoMenu")->trigger();
    EXPECT_EQ(SongTextOf(*song), before);
    window_->Action("RedoMenu")->trigger();
    EXPECT_EQ(SongTextOf(*song), after);
}

TEST_F(StylePlayerDialog, TheDrumChannelTakenOverIsADrumTrackWithADrumSetThatBothSongFormsKeep)
{
    // The style's voice plays on the drum channel.
    TTapeSong *song = OpenStyle(9);
    ASSERT_TRUE(song);
    RunFromToolsMenu([&](TSTYPlayerDialog &d) {
        Click(Find<TC2_SpeedBttn>(d, "RecordBttn"));
        Click(Find<TC2_SpeedBttn>(d, "PlayBttn"));
        Advance(0ms, d);
        auto *grid = Find<TStyleChordGrid>(d, "ChordGrid");
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(0, 0).center());
        Advance(2000ms, d);
        Click(Find<TC2_SpeedBttn>(d, "StopBttn"));
        Click(Find<TC2_SpeedBttn>(d, "C2_SpeedBttn1"));
    });
    // Channel 10 in track 27: a drum track on the drum staff with the
    // output device's drum set; channel 1 in track 18 a melodic track.
    const auto shape = [](const TTrackHeader &track) {
        // Puts what identifies a track into one string, so a single comparison covers name,
        // channel, type, staff, instrument and note count. A track without parts gives -1, which
        // keeps it distinct from a part with 0 notes.
        return track.TrackName + " channel " + std::to_string(track.MidiChannel) + " type " +
               std::to_string(track.TrackType) + " staff " + std::to_string(track.KeyTyp) + " " +
               track.InstrDef->DeviceName + "/" + track.InstrDef->FamilyName + " notes " +
               std::to_string(track.Parts->Count() > 0 ? track.Parts->Part(0)->Notes->Count() : -1);
    };
    const std::string device = session_->Library()->CurrentOutDevice()->DevName;
    ASSERT_GT(song->Track(27)->Parts->Part(0)->Notes->Count(), 0) << "the drums were recorded";
    const std::string drums = shape(*song->Track(27));
    const std::string melodic = shape(*song->Track(18));
    // The drum note count is cut off because it depends on how much was played; the melodic track
    // has to be empty, so its count is part of the comparison.
    EXPECT_EQ(drums.substr(0, drums.find(" notes")), "Instr 10 channel 9 type 1 staff 8 " + device + "/GM Drumset");
    EXPECT_EQ(melodic, "Instr 1 channel 0 type 2 staff 0 " + device + "/Piano notes 0");
    // The text and the binary song form keep both as they are.
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const std::string path = FromQString(dir_.path() + (binary ? "/drums-binary.tsn" : "/drums.tsn"));
        if (binary)
            SaveSongBinary(path, *song);   // what it leaves out is no track's kind or sound
        else
            SaveSongText(path, *song, 0);
        std::unique_ptr<TTapeSong> read;
        ASSERT_TRUE(OpenSongFile(path, read, false));
        // Here the full string is compared, note count included, so notes lost in saving or
        // reading show up as well.
        EXPECT_EQ(shape(*read->Track(27)), drums);
        EXPECT_EQ(shape(*read->Track(18)), melodic);
    }
}

TEST_F(StylePlayerDialog, TheCloseBoxWhilePlayingImportsNothingAndNothingIsSentAfterIt)
{
    TTapeSong *song = OpenStyle();
    ASSERT_TRUE(song);
    const std::string before = SongTextOf(*song);
    RunFromToolsMenu([&](TSTYPlayerDialog &d) {
        Click(Find<TC2_SpeedBttn>(d, "RecordBttn"));
        Click(Find<TC2_SpeedBttn>(d, "PlayBttn"));
        d.SetChord(2, 0);
        Advance(600ms, d);
        // Makes sure a note is held at the moment of closing; otherwise the silence checked
        // afterwards would prove nothing.
        EXPECT_FALSE(Sounding().empty());
        d.close();
    });
    // Counted after the dialog has closed, so the note-offs sent on closing are included and
    // anything later is an addition.
    const size_t sent = Sent().size();
    // The clock is moved directly, since there is no dialog left to deliver events to.
    clock_.Advance(5s);
    EXPECT_EQ(Sent().size(), sent);
    EXPECT_TRUE(Sounding().empty());
    EXPECT_EQ(SongTextOf(*song), before);
}

TEST_F(StylePlayerDialog, StopEndsTheNotesAndShowsTheRecordedLines)
{
    ASSERT_TRUE(OpenStyle());
    RunFromToolsMenu([&](TSTYPlayerDialog &d) {
        Click(Find<TC2_SpeedBttn>(d, "RecordBttn"));
        Click(Find<TC2_SpeedBttn>(d, "PlayBttn"));
        d.SetChord(0, 0);
        Advance(600ms, d);   // the first beat passed without a chord, the second sounds
        Click(Find<TC2_SpeedBttn>(d, "StopBttn"));
        Advance(0ms, d);
        EXPECT_FALSE(d.IsPlaying());
        EXPECT_TRUE(Sounding().empty());
        // Every channel of the port was told to end its notes.
        int notesOff = 0;
        // Looks for controller 123, all notes off: status 0xB0 plus the channel. Each match adds
        // 1, and 16 channels need at least 16.
        for (const TMidiLogEntry &entry : Sent())
            notesOff += entry.Bytes.size() == 3 && (entry.Bytes[0] & 0xF0) == 0xB0 && entry.Bytes[1] == 123;
        EXPECT_GE(notesOff, 16);
        const auto *list = Find<QListWidget>(d, "ShowListBox");
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text().toStdString(), "96-152-41-100");
        // 136 is 0x88, the note-off for the same channel and key. Stop ends the note in the
        // recording too, and its line carries the same tick 96 as the start.
        EXPECT_EQ(list->item(1)->text().toStdString(), "96-136-41-0");
        const size_t sent = Sent().size();
        Advance(3000ms, d);
        EXPECT_EQ(Sent().size(), sent);
    });
}

TEST_F(StylePlayerDialog, NothingPlaysBeforeAStyleIsLoadedAndTheStartTempoIsClamped)
{
    // Built without LoadSong, so its play, section and chord controls must all be disabled.
    TSTYPlayerDialog empty(ProgramStyleSound(), MidiEngine()->MemoryPortNumber());
    EXPECT_FALSE(empty.findChild<TC2_SpeedBttn *>(QStringLiteral("PlayBttn"))->isEnabled());
    EXPECT_FALSE(empty.findChild<TC2_SpeedBttn *>(QStringLiteral("MainBBttn"))->isEnabled());
    EXPECT_FALSE(empty.findChild<TStyleChordGrid *>()->isEnabled());
    TTapeSong *song = OpenStyle();
    ASSERT_TRUE(song);
    // Pairs of song tempo and expected start tempo: 300 is lowered to 240, 20 is raised to 30, and
    // 101 lies within the range and stays.
    for (const auto &[tempo, start] : std::vector<std::pair<int, int>>{{300, 240}, {20, 30}, {101, 101}}) {
        song->UpdateTempo = true;
        song->SetTempo(0, tempo);
        TSTYPlayerDialog dialog(ProgramStyleSound(), MidiEngine()->MemoryPortNumber());
        std::string why;
        ASSERT_TRUE(dialog.LoadSong(*song, session_->Library(), why)) << why;
        EXPECT_EQ(dialog.StartTempo(), start) << tempo;
        EXPECT_EQ(dialog.findChild<TScrollComponent *>()->GetValue(), start) << tempo;
        EXPECT_TRUE(dialog.findChild<TC2_SpeedBttn *>(QStringLiteral("PlayBttn"))->isEnabled());
        // The keys move the tempo slider as the mouse does, and the player follows.
        auto *scroll = dialog.findChild<TScrollComponent *>();
        // At 240 the slider is already at its top, so the key goes left to 239; the other cases go
        // right, 30 to 31 and 101 to 102.
        QTest::keyClick(scroll, start == 240 ? Qt::Key_Left : Qt::Key_Right);
        // Gives the player thread the chance to take the new tempo before CurrentTempo is read.
        Advance(0ms, dialog);
        const int moved = start == 240 ? 239 : start + 1;
        EXPECT_EQ(scroll->GetValue(), moved);
        EXPECT_DOUBLE_EQ(dialog.Player()->CurrentTempo(), moved);
    }
}

} // namespace

namespace {

// Largest absolute sample value, 0 for an empty buffer; used as a simple measure of whether
// anything sounds.
float PeakOf(const std::vector<float> &samples)
{
    float peak = 0;
    for (float sample : samples)
        peak = std::max(peak, std::abs(sample));
    return peak;
}

// On the built-in synthesizer, the current output device of a fresh home:
// the style sounds while it plays and falls silent after Stop.
TEST_F(StylePlayerDialog, TheBuiltInSynthesizerSoundsWhilePlayingAndIsSilentAfterStop)
{
    // The old pair is destroyed first, window before session. Assigning the new session directly
    // would construct it while the old one was still alive.
    window_.reset();
    session_.reset();
    TSessionOptions options;
    options.Engine.UseAlsa = false;
    // With audio output off, the test draws the samples itself through RenderFloat, so the result
    // does not depend on a sound card.
    options.Engine.SynthAudio = false;
    options.Engine.Clock = &clock_;
    session_ = std::make_unique<TProgramSession>(options);
    window_ = std::make_unique<TVanto>(*session_);
    session_->OpenMidiPorts();
    // The ports have to be ready before StylePlayerPort is asked which one to use.
    session_->WaitForPorts();
    TTapeSong *song = OpenStyle();
    ASSERT_TRUE(song);
    const int32_t port = StylePlayerPort(session_->Library());
    EXPECT_EQ(port, MidiEngine()->SynthPortNumber());
    TSTYPlayerDialog dialog(ProgramStyleSound(), port);
    std::string why;
    ASSERT_TRUE(dialog.LoadSong(*song, session_->Library(), why)) << why;
    dialog.PlayBttnClick();
    dialog.SetChord(0, 0);
    Advance(600ms, dialog);   // the second beat's note sounds
    std::vector<float> left(12000), right(12000);
    ASSERT_TRUE(MidiEngine()->SynthPort().RenderFloat(left, right));
    EXPECT_GT(PeakOf(left), 0.001f);
    dialog.StopBttnClick();
    Advance(0ms, dialog);
    EXPECT_FALSE(dialog.IsPlaying());
    // The release and the reverb die away; then nothing sounds.
    std::vector<float> tail(96000), tailRight(96000);
    ASSERT_TRUE(MidiEngine()->SynthPort().RenderFloat(tail, tailRight));
    std::vector<float> after(4800), afterRight(4800);
    ASSERT_TRUE(MidiEngine()->SynthPort().RenderFloat(after, afterRight));
    EXPECT_LT(PeakOf(after), 1e-4f);
    // Moves the clock on after Stop, to show that the stopped player starts no new notes on the
    // synthesizer.
    Advance(3000ms, dialog);
    ASSERT_TRUE(MidiEngine()->SynthPort().RenderFloat(after, afterRight));
    EXPECT_LT(PeakOf(after), 1e-4f);
}

} // namespace

namespace {

// The dialog loaded, the chord grid and the channel lamps showing, in the
// light palette (recorded) and for the eye in both palettes at ratio 1 and 2.
TEST_F(StylePlayerDialog, TheLoadedDialogMatchesItsGoldenRecording)
{
    // Palette and font belong to the whole application, so they are saved here and put back after
    // the loop for the tests that follow. The font is fixed because text widths and control sizes
    // can depend on it.
    const QPalette saved = QApplication::palette();
    const QFont savedFont = QApplication::font();
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(9);
    QApplication::setFont(font);
    TTapeSong *song = OpenStyle();
    ASSERT_TRUE(song);
    TRecording_Canvas canvas;
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? DarkDesktopPalette() : LightDesktopPalette());
        TSTYPlayerDialog dialog(ProgramStyleSound(), MidiEngine()->MemoryPortNumber());
        std::string why;
        ASSERT_TRUE(dialog.LoadSong(*song, session_->Library(), why)) << why;
        // Refreshes the display by hand, so the recorded state does not depend on when a timer
        // fires.
        dialog.DisplayTimerTimer();
        auto *grid = dialog.findChild<TStyleChordGrid *>();
        // Row 2, column 1, both counted from 0, so the recording includes a pressed cell.
        grid->SetDownCell(2 * TStyleChordGrid::Columns + 1);
        dialog.show();
        (void)QTest::qWaitForWindowExposed(&dialog);
        if (!dark) {
            canvas.Note("size " + std::to_string(dialog.width()) + "x" + std::to_string(dialog.height()));
            // Direct children come in the order Qt holds them, normally that of their creation, so
            // reordering the controls changes the golden text even when the dialog looks the same.
            for (QWidget *control : dialog.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                const auto *label = qobject_cast<QLabel *>(control);
                const auto *button = dynamic_cast<TC2_SpeedBttn *>(control);
                canvas.Note(FromQString(control->objectName()) + " at " + std::to_string(control->x()) + "," +
                            std::to_string(control->y()) + " size " + std::to_string(control->width()) + "x" +
                            std::to_string(control->height()) +
                            (label ? " '" + FromQString(label->text()) + "'" : "") +
                            (button ? " '" + button->Caption() + "'" : "") + (control->isEnabled() ? "" : " disabled"));
            }
            grid->Paint(canvas);
            for (TStyleLamp *lamp : dialog.findChildren<TStyleLamp *>())
                lamp->Paint(canvas);
            dialog.findChild<TC2_SpeedBttn *>(QStringLiteral("MainABttn"))->Paint(canvas);
        }
        // The images are for viewing only: they are written when the variable names a folder, and
        // no check reads them.
        if (const QString folder = qEnvironmentVariable("SONAVIA_PNG_DIR"); !folder.isEmpty())
            for (int ratio : {1, 2}) {
                QImage image(dialog.size() * ratio, QImage::Format_ARGB32);
                // The image has ratio times the pixels in each direction; with the device pixel
                // ratio set, the dialog still draws at its logical size and fills it in finer
                // detail.
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                dialog.render(&painter);
                // The painter has to let go of the image before it is saved.
                painter.end();
                image.save(folder + QStringLiteral("/style_player_%1_x%2.png")
                                        .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                        .arg(ratio));
            }
    }
    QApplication::setPalette(saved);
    QApplication::setFont(savedFont);
    EXPECT_TRUE(MatchesGoldenText(canvas.Text(), SONAVIA_TEST_DATA "/style_player_dialog.txt"));
}

} // namespace
