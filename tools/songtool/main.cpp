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
//     OUT: .pdf one document, .png or .svg one file per page.
//
// This program links no Qt library: loading Qt Core alone would take several
// times as long as a small file's dump. What needs Qt (painting, the MusicXML
// reader, code pages other than Windows-1252, the normalisation of UTF-8
// MIDI texts that have combining characters, the locale's decimal point) is
// done by songtool-render beside it (render.cpp), which is started in this
// program's place with the same arguments: for "render" at once, for the
// rest when the file being read turns out to need it (nothing has been
// written then).
//
// Exit status: 0 done, 1 IN cannot be read as a song, 2 wrong arguments,
// 3 OUT cannot be written, 127 songtool-render cannot be started.
//
// The readers' messages come in German when the locale asks for it (LC_ALL,
// LC_MESSAGES or LANG, the first one set, starting with "de"), else in
// English, the C locale too.
#include "document/files/openanyfile.h"
#include "foundation/codepage.h"
#include "foundation/textservices.h"
#include "songtool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

char **arguments = nullptr;

// Runs songtool-render from this program's folder in this process's place,
// with this program's arguments; returns only when it cannot be started.
[[noreturn]] void StartFullTool()
{
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || size_t(length) >= path.size()) {
        std::fprintf(stderr, "songtool: cannot find its own folder: %s\n", std::strerror(errno));
        std::exit(CannotStart);
    }
    path.resize(size_t(length));
    path = path.substr(0, path.rfind('/') + 1) + "songtool-render";
    arguments[0] = path.data();
    execv(path.c_str(), arguments);
    std::fprintf(stderr, "songtool: %s cannot be started: %s\n", path.c_str(), std::strerror(errno));
    std::exit(CannotStart);
}

} // namespace

// What the readers would ask of Qt Core: songtool-render does the whole job.

std::u16string DecodeWithCodec(const char *, std::string_view, bool &)
{
    StartFullTool();
}

std::string EncodeWithCodec(const char *, std::u16string_view)
{
    StartFullTool();
}

std::string NormalizeNfc(std::string_view)
{
    StartFullTool();
}

char SystemDecimalPoint()
{
    StartFullTool();
}

// A file that starts as a MIDI file is no MusicXML score; anything else may
// be one.
bool IsMusicXmlContent(const std::string &path)
{
    char head[4] = {};
    const int file = ::open(CodePageToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const ssize_t got = file < 0 ? -1 : ::read(file, head, sizeof head);
    if (file >= 0)
        ::close(file);
    if (got == ssize_t(sizeof head) && (std::memcmp(head, "MThd", 4) == 0 || std::memcmp(head, "RIFF", 4) == 0))
        return false;
    StartFullTool();
}

void OpenMusicXml(const std::string &, TOpenedFile &)
{
    StartFullTool();
}

int main(int argc, char **argv)
{
    arguments = argv;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "render")
        StartFullTool();
    // No application object: reading and writing files needs none.
    LoadLocaleLanguage();
    const int status = DumpOrConvert(args);
    // The output is flushed and closed: what is left to free goes with the
    // process at once, not object by object.
    std::fflush(nullptr);
    std::_Exit(status);
}
