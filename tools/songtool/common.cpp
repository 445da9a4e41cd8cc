#include "songtool.h"

#include "document/files/openanyfile.h"
#include "document/song.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/filetypes.h"
#include "foundation/globals.h"
#include "foundation/translate.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

} // namespace

// From SONAVIA_PROGRAM_DIR, else the build tree's program folder. Without
// the file the readers' own German texts stand.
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

std::unique_ptr<TTapeSong> Open(const std::string &path)
{
    TOpenedFile opened = OpenAnyFile(path);
    for (const std::string &message : opened.Messages)
        std::fprintf(stderr, "songtool: %s: %s\n", path.c_str(), message.c_str());
    if (!opened.Song)
        std::fprintf(stderr, "songtool: %s\n", opened.Error.c_str());
    return std::move(opened.Song);
}
