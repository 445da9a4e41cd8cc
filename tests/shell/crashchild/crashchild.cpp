// A program run that changes songs, lets the song list back them up to their
// work files and is then killed, as a crash would end it. Arguments: the song
// files to open; "--new" adds a new song that was never saved.
#include "document/files/songlist.h"
#include "document/song.h"
#include "foundation/globals.h"
#include "shell/main/programsession.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TSessionOptions options;
    options.StartEngine = false;
    TProgramSession session(options);
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        TTapeSong *song = nullptr;
        if (argument == "--new") {
            song = &session.Songs().AddSong(std::make_unique<TTapeSong>(DataFolder + "Noname"));
        } else {
            std::string error;
            song = session.OpenFile(argument, error);
            if (!song) {
                std::fprintf(stderr, "%s\n", error.c_str());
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
