// Song windows on the orchestral song (36 tracks): a MIDI file opened to a
// shown song window, the same song opened from its song file, switching
// between two such songs, and undo then redo of an edit in the song window.
// Switching and undo with redo are to stay within a frame (16 ms).
//   build/bench/songs/sonavia_songs_bench
#include "document/files/songfile.h"
#include "document/files/songlist.h"
#include "document/song.h"
#include "editing/noteoperations.h"
#include "editing/songedit.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"
#include "shell/application.h"
#include "shell/main/mainwindow.h"
#include "shell/main/programsession.h"
#include "shell/song/songform.h"
#include "song/document/undostore.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

const std::string OrchestralFile = std::string(SONAVIA_BENCH_SCORES_DIR) + "/concerto_for_orchestra_1.mid";

void PointHomeAt(const QString &home)
{
    // HOME gets the folder itself, the others a folder below it.
    for (const auto &[name, folder] : {std::pair{"HOME", QString()}, {"XDG_CONFIG_HOME", QStringLiteral("/.config")},
                                        {"XDG_DATA_HOME", QStringLiteral("/.local/share")},
                                        {"XDG_RUNTIME_DIR", QStringLiteral("/run")}})
        qputenv(name, (home + folder).toUtf8());
    QDir().mkpath(home + "/run");
    // The runtime folder is to be open to its owner alone, as the XDG rules ask.
    QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A session and its main window in a home folder of their own.
struct TBenchProgram {
    // Declared first and so destroyed last: the folder is still there while the window and the
    // session end.
    QTemporaryDir home;
    std::unique_ptr<TProgramSession> session;
    std::unique_ptr<TVanto> window;

    TBenchProgram()
    {
        // The environment must point to the new home before the session is made, or folders looked
        // up from it could be the user's own.
        PointHomeAt(home.path());
        TSessionOptions options;
        options.Engine.UseAlsa = false;
        options.Engine.SynthAudio = false;
        session = std::make_unique<TProgramSession>(options);
        SettingsFile->SetInteger(UndoDepthSettingId, 100);
        // Songs open in the tape view, the view the song window has.
        SettingsFile->SetInteger(sidSongViewKind, 2);
        window = std::make_unique<TVanto>(*session);
        window->resize(1250, 760);
        window->show();
        Settle();
    }
    ~TBenchProgram()
    {
        // The window was built on the session, so it goes first.
        window.reset();
        session.reset();
    }
    // Until the window has painted what changed.
    static void Settle() { QCoreApplication::processEvents(); }
    // Loads a song into the session without showing it; a file that gives no song throws the
    // session's error text.
    TTapeSong &Open(const std::string &path)
    {
        const TOpenResult opening = session->OpenFile(path);
        TTapeSong *song = opening.Song;
        if (!song)
            throw std::runtime_error(opening.Error);
        return *song;
    }
    void CloseAll()
    {
        // The start form comes up first, then the song at index 0 is closed until none is left.
        // The loop relies on CloseSong taking the song out of the session.
        window->SongList().ShowStartForm();
        while (session->Songs().Count() > 0)
            window->SongList().CloseSong(session->Songs().Song(0));
    }
};

int NoteCount(const TTapeSong &song)
{
    int notes = 0;
    // Tracks count from 1; the parts of a track end at the first null.
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        for (int i = 0; song.GetPart(t, i); ++i)
            notes += song.GetPart(t, i)->Notes->Count();
    return notes;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void OpenMidiFileToShownSongWindow(benchmark::State &state)
{
    TBenchProgram program;
    int notes = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        TTapeSong &song = program.Open(OrchestralFile);
        program.window->ShowSong(song);
        TBenchProgram::Settle();
        // The time is taken once the pending events are handled, so painting is included, while
        // counting the notes and closing the song are not.
        state.SetIterationTime(Seconds(begin));
        notes = NoteCount(song);
        // Guards the measurement: without the tape view the time would be that of another window.
        if (!program.window->SongWindow()->findChild<QWidget *>("TapeForm"))
            state.SkipWithError("the song window shows no tape view");
        program.CloseAll();
    }
    state.counters["note counters"] = notes;
}
// With manual time only what SetIterationTime receives is reported, which lets each pass clean up
// untimed.
BENCHMARK(OpenMidiFileToShownSongWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void OpenSongFileToShownSongWindow(benchmark::State &state)
{
    TBenchProgram program;
    const std::string path = program.home.path().toStdString() + "/orchestra.tsn";
    // The song file is made once from the MIDI file, before the timed loop, and the song is closed
    // so that each pass opens it anew.
    SaveSongText(path, program.Open(OrchestralFile), 0);
    program.CloseAll();
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        // The window's own OpenFile is timed here, so loading and showing are one step.
        program.window->OpenFile(path);
        TBenchProgram::Settle();
        state.SetIterationTime(Seconds(begin));
        program.CloseAll();
    }
}
BENCHMARK(OpenSongFileToShownSongWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void SwitchBetweenTwoSongs(benchmark::State &state)
{
    TBenchProgram program;
    // The same file is opened twice, to have two songs of equal size at indexes 0 and 1.
    program.Open(OrchestralFile);
    program.Open(OrchestralFile);
    program.window->SongList().ChangeToSong(0);
    // Song 0 is current, so the first timed switch goes to 1, then to 0, and so on; no pass
    // switches to the song already shown.
    int next = 1;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        program.window->SongList().ChangeToSong(next);
        TBenchProgram::Settle();
        state.SetIterationTime(Seconds(begin));
        next = 1 - next;
    }
}
BENCHMARK(SwitchBetweenTwoSongs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// An edit of the busiest part: every note's velocity changed, as a note
// editor changes a selection; then undo and redo through the song window.
void UndoThenRedoOfAnEdit(benchmark::State &state)
{
    TBenchProgram program;
    TTapeSong &song = program.Open(OrchestralFile);
    program.window->ShowSong(song);
    auto *form = dynamic_cast<TSongForm *>(program.window->SongWindow());
    int track = 0;
    TPart *busiest = nullptr;
    for (int t = 1; t <= TTapeSong::TrackCount; ++t)
        for (int i = 0; song.GetPart(t, i); ++i)
            if (!busiest || song.GetPart(t, i)->Notes->Count() > busiest->Notes->Count())
                busiest = song.GetPart(t, i), track = t;
    TNoteList notes;
    // The range counts from the start of the part, hence the part's length as its end.
    busiest->NotesInRange(0, busiest->PartEnd - busiest->PartStart, notes);
    // The result lies in 1 to 100 and differs from the old value for every note: 64 becomes 65,
    // 100 becomes 1 and 127 becomes 28.
    for (auto &note : notes)
        note->Velocity = uint8_t(note->Velocity % 100 + 1);
    // Counted before the list is handed to the edit.
    const double changed = double(notes.size());
    // Committed once, outside the timed loop. Each pass undoes this edit and redoes it, so the
    // next one starts from the same edited song.
    TSongEdit(song, DoNoteListEdit(song, 3, notes, busiest, track)).Commit();
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        form->UndoRedo(true);
        form->UndoRedo(false);
        // Events are handled once after both steps, so the time covers undo, redo and the painting
        // that follows them, not a paint between the two.
        TBenchProgram::Settle();
        state.SetIterationTime(Seconds(begin));
    }
    state.counters["notes changed"] = changed;
}
BENCHMARK(UndoThenRedoOfAnEdit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    // A platform set by the caller is kept; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Made before any benchmark runs, since widgets need the application object, and alive until
    // main returns.
    TSonaviaApplication app(argc, argv);
    TVanto::OfferFirstStartPage = false;   // fresh homes: no first-start page in the way
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
