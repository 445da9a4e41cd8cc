// A program run that changes songs and is then killed, as a crash would end
// it. Two ways:
//   crashchild SONG... [--new]: the song list backs up the songs, their tempo
//     raised, and the run kills itself. "--new" adds a song never saved.
//   crashchild --edit SONG LOG DELAY: the main window opens the song and
//     raises its tempo by one every 30 ms through the tempo panel's path,
//     backing up as the program does with a backup delay of DELAY ms; after
//     each change it appends "tempo milliseconds" (steady clock) to LOG.
//     It runs until the test kills it.
//   crashchild --cut-save SONG / --cut-backup SONG: the song's tempo raised,
//     it is saved (or backed up), and the run is killed once the new file is
//     written, before it takes the old one's name.
//   crashchild --save-as FILE FIRST SECOND [--edit-after]: the session opens
//     FILE, saves it as FIRST, deletes a note, backs it up, saves it as
//     SECOND and is killed; with --edit-after a second note is deleted and
//     backed up before the kill.
#include "document/files/songlist.h"
#include "document/song.h"
#include "editing/noteoperations.h"
#include "editing/songedit.h"
#include "foundation/globals.h"
#include "foundation/stream.h"
#include "shell/main/mainwindow.h"
#include "shell/main/programsession.h"

#include <QApplication>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int BackUpAndDie(TProgramSession &session, int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        TTapeSong *song = nullptr;
        if (argument == "--new") {
            song = &session.Songs().AddSong(std::make_unique<TTapeSong>(SongsFolder + "Noname"));
        } else {
            const TOpenResult opening = session.OpenFile(argument);
            song = opening.Song;
            if (!song) {
                std::fprintf(stderr, "%s\n", opening.Error.c_str());
                return 1;
            }
        }
        // The tempo raised where the song keeps it: its tempo map and master tempo.
        song->UpdateTempo = true;
        song->SetTempo(0, song->TempoAt(0) + i);
        song->MasterTempo = song->TempoAt(0);
        song->Modified = true;
    }
    session.Songs().BackupModified();
    std::fflush(nullptr);
    std::raise(SIGKILL);
    return 0;
}

int EditUntilKilled(TProgramSession &session, const char *songPath, const char *logPath, int delay)
{
    session.Songs().BackupDelayMs = delay;
    TVanto::OfferFirstStartPage = false;   // a fresh home: no page to hold up the backups
    TVanto window(session);
    window.show();
    if (!window.OpenFile(songPath) || !window.SongWindow()) {
        std::fprintf(stderr, "cannot open %s\n", songPath);
        return 1;
    }
    const int log = ::open(logPath, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0)
        return 1;
    int32_t tempo = window.SongWindow()->Song().TempoAt(0);
    QTimer edits;
    edits.setInterval(30);
    QObject::connect(&edits, &QTimer::timeout, [&] {
        window.ShowTempo(++tempo, true);
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        const std::string line = std::to_string(tempo) + " " +
                                 std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) +
                                 "\n";
        // One write a line: a kill leaves whole lines.
        if (::write(log, line.data(), line.size()) != ssize_t(line.size()))
            std::abort();
    });
    edits.start();
    return QApplication::exec();
}

void KillBeforeRename(const std::string &, const std::string &)
{
    std::fflush(nullptr);
    std::raise(SIGKILL);
}

int CutOffWhileWriting(TProgramSession &session, const std::string &mode, const char *songPath)
{
    const TOpenResult opening = session.OpenFile(songPath);
    if (!opening.Song) {
        std::fprintf(stderr, "%s\n", opening.Error.c_str());
        return 1;
    }
    TTapeSong &song = *opening.Song;
    song.UpdateTempo = true;
    song.SetTempo(0, song.TempoAt(0) + 1);
    song.MasterTempo = song.TempoAt(0);
    song.Modified = true;
    TFileStream::SetCommitHookForTests(KillBeforeRename);
    if (mode == "--cut-save")
        session.SaveSong(song);
    else
        session.Songs().BackupModified();
    std::fprintf(stderr, "nothing was written\n");
    return 1;
}

// Deletes the first note of the first track that has notes, as one edit.
bool DeleteFirstNote(TTapeSong &song)
{
    for (int t = 1; t <= TTapeSong::TrackCount; ++t) {
        const TTrackHeader &track = *song.Track(t);
        for (int p = 0; p < track.Parts->Count(); ++p) {
            const TPart &part = *track.Parts->Part(p);
            for (const TMidiCounter *counter : *part.Notes)
                for (int m = 0; m < counter->Msgs.Count(); ++m) {
                    const TMidiMsg &msg = *counter->Msgs.Msg(m);
                    if (msg.EffectiveStatus() != 0x90)
                        continue;
                    TSongEdit edit(song, DoDeleteNoteAt(song, t, msg.Data1, part.PartStart + counter->Tick, p));
                    return edit.Commit();
                }
        }
    }
    return false;
}

int SaveAsTwiceAndDie(TProgramSession &session, char **argv, bool editAfter)
{
    const TOpenResult opening = session.OpenFile(argv[2]);
    if (!opening.Song) {
        std::fprintf(stderr, "%s\n", opening.Error.c_str());
        return 1;
    }
    TTapeSong &song = *opening.Song;
    std::vector<std::string> names{argv[3], argv[4]};
    session.AskSongFileName = [&](TTapeSong &, int) {
        const std::string name = names.front();
        names.erase(names.begin());
        return name;
    };
    if (!session.SaveSongAs(song, 1) || !DeleteFirstNote(song))
        return 1;
    session.Songs().BackupModified();
    if (!session.SaveSongAs(song, 1))
        return 1;
    if (editAfter) {
        if (!DeleteFirstNote(song))
            return 1;
        session.Songs().BackupModified();
    }
    std::fflush(nullptr);
    std::raise(SIGKILL);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TSessionOptions options;
    const bool edit = argc == 5 && std::string(argv[1]) == "--edit";
    options.StartEngine = edit;
    options.Engine.UseAlsa = false;
    options.Engine.SynthAudio = false;
    options.Engine.SoundFontPath.clear();
    TProgramSession session(options);
    if (edit)
        return EditUntilKilled(session, argv[2], argv[3], std::atoi(argv[4]));
    if ((argc == 5 || argc == 6) && std::string(argv[1]) == "--save-as")
        return SaveAsTwiceAndDie(session, argv, argc == 6 && std::string(argv[5]) == "--edit-after");
    if (argc == 3 && (std::string(argv[1]) == "--cut-save" || std::string(argv[1]) == "--cut-backup"))
        return CutOffWhileWriting(session, argv[1], argv[2]);
    return BackUpAndDie(session, argc, argv);
}
