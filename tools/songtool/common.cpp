/*
 * Carries out the dump and convert commands for both main programs and turns the outcome into an
 * exit status. DumpOrConvert picks the command, Open reads the song, and the command writes it
 * out; messages go to standard error, so standard output holds nothing but the dump. Both mains
 * call LoadLocaleLanguage first, so the code page and message language are chosen before a file is
 * read.
 */
#include "songtool.h"

#include "document/files/openanyfile.h"
#include "document/files/songfile.h"
#include "document/midifiles/smfwriter.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/filetypes.h"
#include "foundation/globals.h"
#include "foundation/translate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The language letter of the locale: 'd' for German, 'e' for any other.
char LocaleLetter()
{
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(name);
        // An empty variable counts as unset, and the first one with a value decides alone:
        // LC_ALL=C gives 'e' even when LANG is de_DE.
        if (value && *value)
            return std::strncmp(value, "de", 2) == 0 ? 'd' : 'e';
    }
    return 'e';
}

} // namespace

// From SONAVIA_PROGRAM_DIR, else the build tree's program folder. Without
// the file the readers' own German texts stand.
void LoadLocaleLanguage()
{
    const char *program = std::getenv("SONAVIA_PROGRAM_DIR");
    const std::string folder = program && *program ? std::string(program) : std::string(SONGTOOL_PROGRAM_DIR);
    const char letter = LocaleLetter();
    // Set before the check for the language file, so the code page follows the locale even when
    // that file is missing.
    SetCodePage(CodePageOfLetter(letter));
    const std::string path = folder + "/" + LanguageFileOfLetter(letter);
    if (PathKind(path) != TPathKind::File)
        return;
    // Read when a message needs a text: a dump without one is done sooner.
    OpenLanguageFileWhenNeeded(path, [](const char *message) { std::fprintf(stderr, "songtool: %s\n", message); });
}

std::unique_ptr<TTapeSong> Open(const std::string &path)
{
    TOpenedFile opened = OpenAnyFile(path);
    for (const std::string &message : opened.Messages)
        std::fprintf(stderr, "songtool: %s: %s\n", path.c_str(), message.c_str());
    // The reason is printed here, so a caller that gets null just returns its status. Messages
    // above can also come with a song that was read.
    if (!opened.Song)
        std::fprintf(stderr, "songtool: %s\n", opened.Error.c_str());
    return std::move(opened.Song);
}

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
    // The whole text is collected before any is printed: an exception, or a switch to
    // songtool-render during WriteText, leaves no partial dump on standard output.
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
    // Pushes out what is still buffered, so that a failure of this last write reaches the exit
    // status.
    return std::fflush(stdout) == 0 ? Done : CannotWrite;
}

int Convert(const std::string &in, const std::string &out, bool binary)
{
    const int32_t outType = FileTypeOfName(out);
    // Checked before IN is read. A .tsn passes with or without --binary, a .mid only without it.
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
            // A text returned by the binary writer is passed on as a message; the conversion still
            // ends as Done.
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

int DumpOrConvert(const std::vector<std::string> &args)
{
    if (args.size() == 2 && args[0] == "dump")
        return Dump(args[1]);
    // The size is tested before any element is read, so an empty list falls through to Usage. A
    // fourth argument can only be --binary here, which is why the count serves as the flag.
    if ((args.size() == 3 || (args.size() == 4 && args[3] == "--binary")) && args[0] == "convert")
        return Convert(args[1], args[2], args.size() == 4);
    return Usage();
}
