/*
 * Turns text files into lists of lines and back, leaving the bytes of the text unconverted.
 * Reading accepts LF or CRLF, while writing ends each line with CRLF, so a round trip can change
 * line ends.
 */
#include "foundation/textfile.h"

#include "foundation/codepage.h"
#include "foundation/stream.h"

#include <sys/stat.h>

#include <algorithm>

bool TextFileExists(const std::string &path)
{
    struct stat info {};
    return !path.empty() && ::stat(CodePageToUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::string> ReadTextLines(const std::string &path, int64_t maxBytes)
{
    TFileStream stream(path, TFileStream::OpenRead, maxBytes);
    std::string bytes(size_t(std::max<int64_t>(stream.Size(), 0)), '\0');
    // Cuts the string to what was really read, should the file have shrunk since its size was
    // taken.
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    return SplitTextLines(bytes);
}

std::vector<std::string> SplitTextLines(std::string_view bytes)
{
    // Room for every line at once: a song's text has lines by the hundred
    // thousand, and a growing list copies them at every step.
    std::vector<std::string> lines;
    lines.reserve(size_t(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    size_t start = 0;
    // "a\r\n\nb" gives "a", "" and "b"; a final newline adds no empty line.
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        size_t length = end - start;
        // The length test keeps an empty line from looking at the byte before its start.
        if (length > 0 && bytes[end - 1] == '\r')
            --length;
        lines.emplace_back(bytes.substr(start, length));
        start = end + 1;
    }
    return lines;
}

void WriteTextLines(const std::string &path, const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines) {
        text += line;
        text += "\r\n";
    }
    TFileStream stream(path, TFileStream::Create);
    stream.Write(text.data(), text.size());
    // Without this the old file would stay in place.
    stream.Commit();
}
