// A band song opened as the user opens a file, its accompaniment generated
// with the session's current style as the band panel runs it, shown in the
// song window's tape view (drums in the drum grid), then undone to the state
// it was opened in and redone.
#include "drumrows.h"
#include "stylemodel/bandfixture.h"
#include "editing/bandgeneration.h"
#include "foundation/codepage.h"
#include "foundation/stream.h"
#include "foundation/woxlist.h"
#include "editing/songedit.h"
#include "sequencer/noteeditor/drumgrid.h"
#include "sequencer/noteeditor/editorform.h"
#include "sequencer/noteeditor/multigridform.h"
#include "sequencer/tapepanel.h"
#include "shell/main/mainwindow.h"
#include "shell/main/programsession.h"
#include "shell/song/songform.h"
#include "shell/song/tapeview.h"
#include "platform/midi/memoryport.h"
#include "platform/midi/midiapi.h"
#include "platform/midishared/midiclock.h"
#include "platform/midi/midiengine.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrlib.h"
#include "support/songtext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <chrono>
#include <map>
#include <optional>

using namespace bandfixture;

namespace {

// A band-song file of the model's bars (the program reads these files and
// writes none): header of type 4, the meter, the bars with their slots.
std::vector<uint8_t> BandSongFileBytes(const TBandSong &band)
{
    // Writes the fields in the order the program reads them, so a change to the order or width of
    // one shifts all that follow. The writer lives in an inner block and is flushed there before
    // the bytes are taken from the stream.
    TMemoryStream stream;
    {
        ValueWriter writer(stream, TFileFormat::Of(4));
        TFileHeader header(1, 4);
        header.WriteTo(writer);
        writer.WriteWord(0);
        writer.WriteByte(band.Meter);
        writer.WriteWord(uint16_t(band.BarCount()));
        writer.WriteWord(uint16_t(band.BarCount()));
        writer.WriteWord(8);
        // Writes a text field of fixed size: a length byte, the characters, then zeros. "G7" in a
        // field of 6 becomes 2, 'G', '7', 0, 0, 0. Longer text is cut to size - 1 characters,
        // which leaves room for the length byte.
        auto text = [&writer](const std::string &value, size_t size) {
            std::vector<uint8_t> field(size, 0);
            const size_t length = std::min(value.size(), size - 1);
            field[0] = uint8_t(length);
            std::copy_n(value.begin(), length, field.begin() + 1);
            writer.Write(field.data(), field.size());
        };
        for (int i = 0; i < band.BarCount(); ++i) {
            const TBandBar &bar = *band.Bar(i);
            writer.WriteWord(0);
            writer.WriteWord(bar.BarNr);
            writer.WriteByte(bar.StartMarks);
            writer.WriteByte(bar.EndMarks);
            writer.WriteByte(bar.Reserved);
            // Each slot of the bar is written, the empty ones too, since the records have a fixed
            // layout and no count of chords.
            for (const TChordData &slot : bar.Chords) {
                writer.WriteByte(slot.Kind);
                text(slot.ChordText, 21);
                text(slot.ShortText, 6);
                writer.WriteWord(slot.Flags);
                const uint8_t reserved[8] = {};
                writer.Write(reserved, sizeof reserved);
            }
        }
        writer.Flush();
    }
    return stream.Bytes();
}

// Runs a whole program session with its main window in a temporary home. MIDI goes to a port in
// memory and time comes from a clock the test moves by hand, so playback needs neither sound
// hardware nor real waiting.
class BandSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        const QString home = dir_.path();
        // The variables must point to the temporary home before the session is made, or it could
        // read and write the settings of the user who runs the tests.
        for (const auto &[name, value] : std::map<std::string, QString>{
                 {"HOME", home}, {"XDG_CONFIG_HOME", home + "/.config"}, {"XDG_DATA_HOME", home + "/.local/share"},
                 {"XDG_RUNTIME_DIR", home + "/run"}, {"XDG_DOCUMENTS_DIR", home + "/Documents"}}) {
            // A variable that was not set is kept as a null byte array, which TearDown tells apart
            // from one that was set to an empty value.
            saved_[name] = qgetenv(name.c_str());
            qputenv(name.c_str(), value.toUtf8());
        }
        QDir().mkpath(home + "/run");
        // The XDG rules ask for a runtime directory that only its owner can access.
        QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TSessionOptions options;
        options.Engine.UseAlsa = false;
        options.Engine.SynthAudio = false;
        options.Engine.SoundFontPath.clear();
        options.Engine.MemoryPort = true;
        options.Engine.Clock = &clock_;
        session_ = std::make_unique<TProgramSession>(options);
        TVanto::OfferFirstStartPage = false;   // a fresh home, no first-start page
        window_ = std::make_unique<TVanto>(*session_);
        // Sends the library's current output device to the memory port, so that what the song
        // plays ends up in the log read later. Only that port is opened below.
        session_->Library()->CurrentOutDevice()->DevPort = MidiEngine()->MemoryPortNumber();
        TMidiPortSet out{};
        MidiPortSetInclude(out, MidiEngine()->MemoryPortNumber());
        ASSERT_TRUE(MidiOpenPorts(out, {}, -1));
    }
    // Moves the clock on by ms, stopping at each time the engine has something to do.
    void Run(int64_t ms)
    {
        // Each turn advances to the engine's next due time if it lies between now and the end, and
        // otherwise straight to the end. With 100 ms to run and something due at 30, the clock
        // moves by 30 and then asks again, so events are not all handled late in one jump.
        const auto end = clock_.Now() + std::chrono::milliseconds(ms);
        while (clock_.Now() < end) {
            const std::optional<TMidiClock::TTimePoint> due = MidiEngine()->NextDue();
            const auto now = clock_.Now();
            clock_.Advance((due && *due > now && *due < end ? *due : end) - now);
        }
    }
    void TearDown() override
    {
        // The window was built on the session and goes first. The session holds a pointer to the
        // fixture's clock, so it has to go before the fixture's members are destroyed.
        window_.reset();
        session_.reset();
        for (const auto &[name, value] : saved_)
            value.isNull() ? qunsetenv(name.c_str()) : qputenv(name.c_str(), value);
    }
    std::string Path(const QString &relative) const { return FromQString(dir_.path() + "/" + relative); }

    QTemporaryDir dir_;
    std::map<std::string, QByteArray> saved_;
    std::unique_ptr<TProgramSession> session_;
    std::unique_ptr<TVanto> window_;
    TManualMidiClock clock_;
};

// Taken after opening and after generating, then compared with the song after undo and redo.
std::string State(TTapeSong &song)
{
    return SongTextOf(song) + BandSongDump(song) + GenerationDump(song, 5);
}

} // namespace

TEST_F(BandSession, AnOpenedBandSongIsGeneratedShownAndUndoneAsOneStep)
{
    TTapeSong made("made");
    MakeBandSong(made, {{"I", {"C"}}, {"S", {"C", "", "Am"}}, {"", {"F", "", "G7"}}, {"S", {"Dm7"}},
                        {"F", {"G7", "", "C"}}});
    const std::vector<uint8_t> bytes = BandSongFileBytes(*made.BandSong);
    const std::string path = Path("chords.bsn");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before it is opened.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                 std::streamsize(bytes.size()));
    const TOpenResult opening = session_->OpenFile(path);
    TTapeSong *song = opening.Song;
    ASSERT_TRUE(song) << opening.Error;
    // Shows that the bytes written by hand were read back as the band song they came from. If not,
    // the later checks would run on some other song.
    ASSERT_EQ(BandSongDump(*song), BandSongDump(made));
    // Set before the song is shown, because the cast to the tape view below depends on which view
    // the window creates.
    song->ViewState.ViewKind = 2;
    window_->resize(1400, 900);
    window_->show();
    window_->ShowSong(*song);
    auto *form = qobject_cast<TSongForm *>(window_->SongWindow());
    ASSERT_NE(form, nullptr);
    auto *tape = dynamic_cast<TTapeView *>(form->View()->Widget());
    ASSERT_NE(tape, nullptr);

    // The band panel's Generate: the session's current style, one step.
    session_->CurrentStyle() = FixtureStyle();
    const std::string opened = State(*song);
    // Counted here so that the check below measures only what the generation adds, whatever
    // opening the file left in the list.
    const int steps = song->UndoStore.UndoList().Count();
    TGenRandom random(42);
    TBandGeneration generation = BuildBand(*song, *session_->CurrentStyle(), bandABA, random, session_->Library());
    ASSERT_EQ(generation.Fault, bfNone);
    ASSERT_TRUE(generation.Edit->Commit());
    EXPECT_EQ(song->UndoStore.UndoList().Count(), steps + 1);
    const std::string generated = State(*song);
    // The intro has one bar and both sections have two, so each of the three passes takes four
    // bars and the song 1 + 3 * 4 = 13. The last part starts at bar 11 and is two bars long.
    EXPECT_EQ(PartLayout(*song, FirstAccompanimentTrack),
              (std::vector<std::string>{"Intro 0+1 1", "A First 1+2 6", "B First 3+2 6", "A Repeat 5+2 8",
                                        "B Repeat 7+2 8", "A Last 9+2 6", "B Last 11+2 23"}));

    // The drum part opens in the drum grid, a chord part in the key grid.
    for (const auto &[track, drums] :
         {std::pair{FirstAccompanimentTrack, true}, std::pair{FirstAccompanimentTrack + 2, false}}) {
        SCOPED_TRACE(track);
        // Part 0 is the intro, so index 1 is the first pass of section A, on the drum track as
        // well as on the chord track.
        TPart *part = song->Track(track)->Parts->Part(1);
        // Selected as a click selects it, then opened as a double click opens it.
        song->SelectedParts.ClearItems();
        song->SelectedParts.Add(std::make_unique<TSelListObject>(track, part));
        part->Selected = true;
        tape->OpenPartInEditor(track, part);
        QCoreApplication::processEvents();
        ASSERT_NE(tape->LowerPanel(), nullptr);
        auto *editor = dynamic_cast<TEditorForm *>(tape->LowerPanel()->Widget());
        ASSERT_TRUE(editor && editor->GridForm());
        // Compares the outcome of the cast with the expected flag, so the test fails both when
        // drums open in another grid and when the chord part opens in the drum grid.
        EXPECT_EQ(dynamic_cast<TDrumGrid *>(&editor->GridForm()->VisibleGrid()) != nullptr, drums);
        EXPECT_FALSE(editor->GridForm()->VisibleGrid().Spans().All().empty());
    }

    // Played through to its end on the memory port: every data byte within
    // 0..127 and every note ended.
    window_->Transport().PlayWaitTimerTimer();
    window_->PlayBttnClick();
    // The timer's handler is called directly, so starting playback does not wait for a real timer
    // to fire.
    window_->Transport().TimerTimer();
    clock_.Advance(std::chrono::milliseconds(0));
    // Allows two seconds for each bar, the length of a 4/4 bar at 120 beats a minute; 13 bars give
    // 26000 ms. Too short a time would stop in the middle and leave notes sounding.
    const int32_t songMs = 2000 * (song->TaktArtList.BarAtTick(song->LastTick()) + 1);
    Run(songMs);
    // Counts open notes by channel and key, because the same key may sound on several channels at
    // once.
    std::map<std::pair<int, int>, int> sounding;
    size_t notes = 0;
    for (const TMidiLogEntry &entry : MidiEngine()->MemoryPort()->Entries()) {
        const std::vector<uint8_t> &b = entry.Bytes;
        // System exclusive messages are passed over: they end with the byte 0xF7, which would fail
        // the check of data bytes below.
        if (b.empty() || b[0] == 0xF0)
            continue;
        for (size_t i = 1; i < b.size(); ++i)
            EXPECT_LE(b[i], 127) << "status " << int(b[0]);
        const int kind = b[0] & 0xF0;
        if (b.size() == 3 && kind == 0x90 && b[2] > 0) {
            ++sounding[{b[0] & 0x0F, b[1]}];
            ++notes;
        } else if (b.size() == 3 && (kind == 0x80 || kind == 0x90)) {
            // A note-on with velocity 0 reaches this branch too, as MIDI treats it as a note-off.
            --sounding[{b[0] & 0x0F, b[1]}];
        }
    }
    // Makes sure that something was played. With an empty log the checks for ended notes would
    // pass without testing anything.
    EXPECT_GT(notes, 100u);
    for (const auto &[key, count] : sounding)
        EXPECT_EQ(count, 0) << "channel " << key.first << " key " << key.second;
    window_->Transport().StopBttnClick();
    clock_.Advance(std::chrono::milliseconds(0));

    // Undo and redo run through the real song window here, so its handling of captions, selections
    // and position takes part as well.
    ASSERT_TRUE(UndoRedo(*form, true));
    EXPECT_EQ(State(*song), opened);
    ASSERT_TRUE(UndoRedo(*form, false));
    EXPECT_EQ(State(*song), generated);
}

TEST_F(BandSession, TheNoteEditorsDrumGridWritesAndDrawsTheKeyItsLabelNames)
{
    TTapeSong made("made");
    MakeBandSong(made, {{"S", {"C"}}, {"", {"F"}}, {"F", {"G7"}}});
    const std::vector<uint8_t> bytes = BandSongFileBytes(*made.BandSong);
    const std::string path = Path("drums.bsn");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                 std::streamsize(bytes.size()));
    const TOpenResult opening = session_->OpenFile(path);
    TTapeSong *song = opening.Song;
    ASSERT_TRUE(song) << opening.Error;
    song->ViewState.ViewKind = 2;
    window_->resize(1400, 900);
    window_->show();
    window_->ShowSong(*song);
    auto *form = qobject_cast<TSongForm *>(window_->SongWindow());
    ASSERT_NE(form, nullptr);
    auto *tape = dynamic_cast<TTapeView *>(form->View()->Widget());
    ASSERT_NE(tape, nullptr);
    // Drums of a kit the library has, generated into their track.
    std::unique_ptr<TStyleObject> style = FixtureStyle();
    // Set before generating, because the generator gets the style and the library together and
    // works from the name the instrument has at that time.
    style->Instruments[0]->Instrument->InstrName = "Bass Drum 1";
    TGenRandom random(7);
    ASSERT_EQ(GenerateBand(*song, *style, bandA, random, session_->Library()), bfNone);
    const int track = FirstAccompanimentTrack;
    // The three bars hold a single section start and no intro, so mode A lays out one part, at
    // index 0.
    TPart *part = song->Track(track)->Parts->Part(0);
    ASSERT_NE(part, nullptr);
    song->SelectedParts.ClearItems();
    song->SelectedParts.Add(std::make_unique<TSelListObject>(track, part));
    part->Selected = true;
    tape->OpenPartInEditor(track, part);
    QCoreApplication::processEvents();
    ASSERT_NE(tape->LowerPanel(), nullptr);
    auto *editor = dynamic_cast<TEditorForm *>(tape->LowerPanel()->Widget());
    ASSERT_TRUE(editor && editor->GridForm());
    // The part is looked up anew each time the helper asks for it. A pointer kept from above would
    // dangle if an edit put another object in its place.
    CheckDrumRowsAgree(*editor->GridForm(), [&]() -> TPart & { return *song->Track(track)->Parts->Part(0); });
}
