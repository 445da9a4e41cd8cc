#include "foundation/textfile.h"

#include "foundation/codepage.h"
#include "foundation/stream.h"

#include <QFileInfo>

bool TextFileExists(const std::string &path)
{
    return !path.empty() && QFileInfo(ToQString(path)).isFile();
}

std::vector<std::string> ReadTextLines(const std::string &path, int64_t maxBytes)
{
    TFileStream stream(path, TFileStream::OpenRead, maxBytes);
    std::string bytes(size_t(std::max<int64_t>(stream.Size(), 0)), '\0');
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    return SplitTextLines(bytes);
}

std::vector<std::string> SplitTextLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string line(bytes.substr(start, end - start));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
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
    stream.Commit();
}
