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
//     Lays the score of IN out on pages (render.cpp) and writes them by the
//     extension of OUT: .pdf one document, .png or .svg one file per page.
//
// Exit status: 0 done, 1 IN cannot be read as a song, 2 wrong arguments,
// 3 OUT cannot be written.
//
// The readers' messages come in German when the locale asks for it (LC_ALL,
// LC_MESSAGES or LANG, the first one set, starting with "de"), else in
// English, the C locale too.
#include "document/files/openanyfile.h"
#include "document/files/songfile.h"
#include "document/midifiles/smfwriter.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/filetypes.h"
#include "foundation/globals.h"
#include "foundation/stream.h"
#include "foundation/translate.h"
#include "songtool.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The language letter of the locale: 'd' for German, 'e' for any other.
char LocaleLetter()
{
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return std::strncmp(value, "de", 2) == 0 ? 'd' : 'e';
    }
    return 'e';
}

// The language file of the locale's language from the program folder
// (SONAVIA_PROGRAM_DIR, else the build tree's). Without it the readers' own
// German texts stand.
void LoadLocaleLanguage()
{
    const QByteArray program = qgetenv("SONAVIA_PROGRAM_DIR");
    const std::string folder = program.isEmpty() ? std::string(SONGTOOL_PROGRAM_DIR) : program.toStdString();
    const char letter = LocaleLetter();
    SetCodePage(CodePageOfLetter(letter));
    const std::string path = folder + "/" + LanguageFileOfLetter(letter);
    if (PathKind(path) != TPathKind::File)
        return;
    try {
        OpenConfigFile(LanguageFile, LanguageFileVersion, path, "", "");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "songtool: %s\n", e.what());
    }
}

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

} // namespace

std::unique_ptr<TTapeSong> Open(const std::string &path)
{
    TOpenedFile opened = OpenAnyFile(path);
    for (const std::string &message : opened.Messages)
        std::fprintf(stderr, "songtool: %s: %s\n", path.c_str(), message.c_str());
    if (!opened.Song)
        std::fprintf(stderr, "songtool: %s\n", opened.Error.c_str());
    return std::move(opened.Song);
}

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    LoadLocaleLanguage();
    if (!args.empty() && args[0] == "render") {
        // Pages are painted with fonts, which need the windowing system's
        // font database; no screen is needed.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return Render(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    QCoreApplication app(argc, argv);
    if (args.size() == 2 && args[0] == "dump")
        return Dump(args[1]);
    if ((args.size() == 3 || (args.size() == 4 && args[3] == "--binary")) && args[0] == "convert")
        return Convert(args[1], args[2], args.size() == 4);
    return Usage();
}
