// langcompiler LETTER SOURCE OUTPUT
//
// Reads a language text source and writes the language file of that letter:
// a settings store of the language-file version holding one string item per
// text id, in the letter's code page.
//
// Source format (UTF-8): one text per line, "id<TAB>text"; the text runs to
// the end of the line and may be empty. Empty lines and lines starting with
// "#" are skipped. Every id is a decimal number and appears once; every
// character must exist in the letter's code page. A source that is no file,
// cannot be read or holds no text ends the run with status 1 and a message.
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/translate.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <set>
#include <vector>

namespace {

struct Text {
    int32_t id;
    std::string text;   // code page
};

class SourceError : public std::runtime_error {
public:
    SourceError(const std::string &file, int line, const std::string &what)
        : std::runtime_error(file + ":" + std::to_string(line) + ": " + what) {}
};

bool IsValidUtf8(const std::string &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !decoder.hasError();
}

std::vector<Text> ReadSource(const std::string &file)
{
    // A folder opens as a stream that reads nothing; refuse it by name.
    if (!QFileInfo(QString::fromLocal8Bit(file)).isFile())
        throw std::runtime_error(file + ": not a file");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error(file + ": cannot be read");
    std::vector<Text> texts;
    std::set<int32_t> seen;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (!IsValidUtf8(line))
            throw SourceError(file, number, "not UTF-8");
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            throw SourceError(file, number, "no tab between id and text");
        int32_t id = 0;
        const auto [end, ec] = std::from_chars(line.data(), line.data() + tab, id);
        if (tab == 0 || ec != std::errc() || end != line.data() + tab || id < 0)
            throw SourceError(file, number, "the id is not a number: " + line.substr(0, tab));
        if (!seen.insert(id).second)
            throw SourceError(file, number, "id " + std::to_string(id) + " appears twice");
        const std::string utf8 = line.substr(tab + 1);
        std::string text = Utf8ToCodePage(utf8);
        if (CodePageToUtf8(text) != utf8)
            throw SourceError(file, number, std::string("a character is not in the code page ") + CurrentCodePage());
        texts.push_back({id, std::move(text)});
    }
    if (in.bad())
        throw std::runtime_error(file + ": read error");
    if (texts.empty())
        throw std::runtime_error(file + ": no text in the source");
    return texts;
}

void WriteLanguageFile(const std::string &output, const std::vector<Text> &texts)
{
    // A fresh store: loading a missing file gives the header item alone.
    if (QFile::exists(ToQString(output)) && !QFile::remove(ToQString(output)))
        throw std::runtime_error(CodePageToUtf8(output) + ": cannot replace the old file");
    TConfigFile store(output, LanguageFileVersion);
    store.Load();
    for (const Text &t : texts)
        store.AddString(t.id, t.text);
    store.Save();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 || std::string_view(argv[1]).size() != 1) {
        std::fprintf(stderr, "usage: langcompiler LETTER SOURCE OUTPUT\n");
        return 2;
    }
    try {
        SetCodePage(CodePageOfLetter(argv[1][0]));
        // The store takes its path as code-page text.
        WriteLanguageFile(Utf8ToCodePage(argv[3]), ReadSource(argv[2]));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "langcompiler: %s\n", e.what());
        return 1;
    }
    return 0;
}
