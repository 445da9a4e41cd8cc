// songtool dump FILE
//     Prints the song of FILE (the text form or a binary form of any
//     version, or a standard MIDI file: .mid, .kar, also in a RIFF
//     container .rmi, with a style-section chunk, or a timewise MusicXML
//     score) as its text form on standard output; what the readers skipped
//     or refused goes to standard error.
// songtool convert IN OUT [--binary]
//     Writes the song of IN to OUT by its extension: .tsn in the text form,
//     or with --binary in the binary form of header type 4; .mid a standard
//     MIDI file of format 1.
// songtool render IN OUT [--arrangement N] [--pages A-B] [--dpi D]
//     Lays the score of IN out on pages and writes them by the extension of
//     OUT: .pdf one document, .png or .svg one file per page. Painting needs
//     the windowing system's libraries, whose loading would be most of the
//     time of a dump or a conversion: songtool-render beside this program
//     does it (render.cpp), started in this program's place.
//
// Exit status: 0 done, 1 IN cannot be read as a song, 2 wrong arguments,
// 3 OUT cannot be written, 127 songtool-render cannot be started.
//
// The readers' messages come in German when the locale asks for it (LC_ALL,
// LC_MESSAGES or LANG, the first one set, starting with "de"), else in
// English, the C locale too.
#include "document/files/songfile.h"
#include "document/midifiles/smfwriter.h"
#include "document/song.h"
#include "foundation/filetypes.h"
#include "songtool.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fputs("usage: songtool dump FILE\n"
               "       songtool convert IN OUT [--binary]   (OUT: .tsn or .mid)\n"
               "       songtool render IN OUT [--arrangement N] [--pages A-B] [--dpi D]   (OUT: .pdf, .png or .svg)\n",
               stderr);
    return WrongArguments;
}

int Dump(const std::string &path)
{
    std::unique_ptr<TTapeSong> song = Open(path);
    if (!song)
        return CannotRead;
    std::vector<std::string> lines;
    try {
        WriteText(*song, lines);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "songtool: %s: %s\n", path.c_str(), e.what());
        return CannotRead;
    }
    for (const std::string &line : lines) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
    return std::fflush(stdout) == 0 ? Done : CannotWrite;
}

int Convert(const std::string &in, const std::string &out, bool binary)
{
    const int32_t outType = FileTypeOfName(out);
    if (outType != ftSong && !(outType == ftMidi && !binary)) {
        std::fprintf(stderr, "songtool: %s: the output must be a .tsn or (without --binary) a .mid file\n",
                     out.c_str());
        return WrongArguments;
    }
    std::unique_ptr<TTapeSong> song = Open(in);
    if (!song)
        return CannotRead;
    try {
        if (outType == ftMidi) {
            TSaveSMFObject(*song).WriteFile(out, 1, false);
        } else if (binary) {
            const std::string lost = SaveSongBinary(out, *song);
            if (!lost.empty())
                std::fprintf(stderr, "songtool: %s: %s\n", out.c_str(), lost.c_str());
        } else {
            SaveSongText(out, *song, 0);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "songtool: %s\n", e.what());
        return CannotWrite;
    }
    return Done;
}

// Runs songtool-render from this program's folder in this process's place,
// with the arguments after "render"; returns only when it cannot.
int StartRenderer(char **argv)
{
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || size_t(length) >= path.size()) {
        std::fprintf(stderr, "songtool: cannot find its own folder: %s\n", std::strerror(errno));
        return CannotStart;
    }
    path.resize(size_t(length));
    path = path.substr(0, path.rfind('/') + 1) + "songtool-render";
    argv[1] = path.data();
    execv(path.c_str(), argv + 1);
    std::fprintf(stderr, "songtool: %s cannot be started: %s\n", path.c_str(), std::strerror(errno));
    return CannotStart;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "render")
        return StartRenderer(argv);
    // No application object: reading and writing files needs none, and
    // making one (with the C library's locale from the environment) was an
    // eighth of a small file's dump.
    LoadLocaleLanguage();
    if (args.size() == 2 && args[0] == "dump")
        return Dump(args[1]);
    if ((args.size() == 3 || (args.size() == 4 && args[3] == "--binary")) && args[0] == "convert")
        return Convert(args[1], args[2], args.size() == 4);
    return Usage();
}
