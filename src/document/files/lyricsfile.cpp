/*
 * Reads text files into lines and writes lines back, converting between Unicode in memory and the
 * bytes on disk. Reading refuses unsuitable files first, then decodes, unifies the line ends and
 * splits. Writing converts and checks all lines in memory before the file is touched, so a
 * character that cannot be stored costs nothing on disk. Both functions report failure through
 * false and a translated message, and the lines handed in for reading change only on success.
 */
#include "document/files/lyricsfile.h"

#include "document/files/songfile.h"
#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/translate.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// The text of a message with "xxx" replaced by what it names.
std::string LinesFileMessage(int32_t id, const std::string &fallback, const std::string &named)
{
    // Only the first "xxx" is replaced. A translation without it gets the name appended after a
    // blank, so the message still says what it is about.
    std::string text = Translate(id, fallback);
    const size_t at = text.find("xxx");
    return at == std::string::npos ? text + " " + named : text.replace(at, 3, named);
}

// The path is in the system's local encoding, while messages use the program's code page, hence
// the way through QString.
std::string LinesFileName(const std::string &path)
{
    return FromQString(QString::fromLocal8Bit(path.c_str()));
}

}  // namespace

bool ReadLyricsFile(const std::string &path, QStringList &lines, std::string &error)
{
    QFile file(QString::fromLocal8Bit(path.c_str()));
    if (file.size() > LyricsFileLimit) {
        error = LinesFileMessage(5935, "The file xxx is larger than 1 MB and was not loaded.", LinesFileName(path));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = LinesFileMessage(5937, "The file xxx could not be read.", LinesFileName(path));
        return false;
    }
    // One byte more than the limit is asked for, because the size seen before opening may be out
    // of date or unknown. Exactly 1048576 bytes pass, 1048577 are refused.
    const QByteArray bytes = file.read(LyricsFileLimit + 1);
    if (bytes.size() > LyricsFileLimit) {
        error = LinesFileMessage(5935, "The file xxx is larger than 1 MB and was not loaded.", LinesFileName(path));
        return false;
    }
    // NUL is valid in UTF-8, so the decoder below would not object to it.
    if (bytes.contains('\0')) {
        error = LinesFileMessage(5936, "The file xxx is not a text file and was not loaded.", LinesFileName(path));
        return false;
    }
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call, so a final lone byte E4 leads to the code page.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = ToQString(std::string_view(bytes.constData(), size_t(bytes.size())));
    // CR LF must go first: replacing single CRs before it would turn each pair into two line ends
    // and add blank lines.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Just one final line end is dropped: "a", LF, LF gives "a" and an empty line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // Splitting an empty text would give one empty line instead of none.
    lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    return true;
}

bool WriteLyricsFile(const std::string &path, const QStringList &lines, std::string &error)
{
    std::string bytes;
    for (const QString &line : lines) {
        // Each line is converted and read back; any difference means the code page cannot hold it.
        const std::string coded = FromQString(line);
        // What the code page lacks (kept marked in memory) a file of its bytes cannot hold.
        const QString back = ToQString(WithoutForeignCharacters(coded));
        if (back != line) {
            // The first character the code page gives back otherwise.
            int k = 0;
            // Both lengths are checked because the text read back can be shorter than the line.
            while (k < line.size() && k < back.size() && line[k] == back[k])
                ++k;
            // Named by its code point: the code page cannot show it.
            const char32_t c = line.mid(k, 2).toUcs4().value(0);
            // Two UTF-16 units were taken above so that a surrogate pair gives one code point. The
            // hex number has at least four digits, as in U+20AC.
            error = LinesFileMessage(5938, "The character xxx cannot be written in the program's character set. "
                                        "Nothing was saved.",
                                  QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper().toStdString());
            return false;
        }
        bytes += coded;
        bytes += "\r\n";
    }
    try {
        // An empty list writes an empty file.
        WriteFileAtomically(path, bytes);
    } catch (const SonaviaError &e) {
        error = LinesFileMessage(5939, "The file xxx could not be written.", LinesFileName(path)) + "\n" + e.what();
        return false;
    }
    return true;
}
