// songtool dump FILE
//     Prints the song of FILE (the text form or a binary form of any
//     version) as its text form on standard output.
// songtool convert IN OUT [--binary]
//     Writes the song of IN to OUT by its extension: .tsn in the text form,
//     or with --binary in the binary form of header type 4.
//
// Exit status: 0 done, 1 IN cannot be read as a song, 2 wrong arguments,
// 3 OUT cannot be written.
#include "document/files/songfile.h"
#include "document/song.h"
#include "foundation/errors.h"
#include "foundation/filetypes.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

enum ExitCode { Done = 0, CannotRead = 1, WrongArguments = 2, CannotWrite = 3 };

int Usage()
{
    std::fputs("usage: songtool dump FILE\n"
               "       songtool convert IN OUT [--binary]   (OUT: .tsn)\n",
               stderr);
    return WrongArguments;
}

// The song of the file, or nullptr after a message.
std::unique_ptr<TTapeSong> Open(const std::string &path)
{
    std::unique_ptr<TTapeSong> song;
    try {
        if (OpenSongFile(path, song, false))
            return song;
        std::fprintf(stderr, "songtool: %s: not a song file\n", path.c_str());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "songtool: %s\n", e.what());
    }
    return nullptr;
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
    if (FileTypeOfName(out) != ftSong) {
        std::fprintf(stderr, "songtool: %s: the output must be a .tsn file\n", out.c_str());
        return WrongArguments;
    }
    std::unique_ptr<TTapeSong> song = Open(in);
    if (!song)
        return CannotRead;
    try {
        if (binary)
            SaveSongBinary(out, *song);
        else
            SaveSongText(out, *song, 0);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "songtool: %s\n", e.what());
        return CannotWrite;
    }
    return Done;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "dump")
        return Dump(args[1]);
    if ((args.size() == 3 || (args.size() == 4 && args[3] == "--binary")) && args[0] == "convert")
        return Convert(args[1], args[2], args.size() == 4);
    return Usage();
}
