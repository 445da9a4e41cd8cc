#include "styles/stylefiles.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/textfile.h"
#include "foundation/woxlist.h"

#include <algorithm>

namespace {

enum : uint8_t { OwnStyleFileKind = 2 };
enum : uint16_t { OwnStyleHeaderType = 2 };

bool IsOwnStyleFileKind(uint8_t kind)
{
    return kind == 2 || kind == 3 || kind == 11;
}

std::unique_ptr<TStyleObject> DefaultOwnStyleFor(const std::string &path, const TChordRhythmTexts &rhythms)
{
    return std::make_unique<TStyleObject>(path, uint8_t(4), uint8_t(1), rhythms);
}

// The style of a file's bytes, or null when they are of another kind.
std::unique_ptr<TStyleObject> ReadOwnStyle(ValueReader &reader, const TChordRhythmTexts &rhythms)
{
    if (!PeekFileHeader(reader))
        return nullptr;
    const TFileHeader header(reader);
    if (!IsOwnStyleFileKind(header.FileKind))
        return nullptr;
    return TStyleObject::CreateFromReader(reader, rhythms);
}

} // namespace

TFileFormat StyleWriteFormat()
{
    TFileFormat format = TFileFormat::Of(2);
    format.HeaderType = OwnStyleHeaderType;
    format.Versions = DefaultVersionTable2;
    return format;
}

TFileFormat StyleReadFormat()
{
    TFileFormat format = TFileFormat::Of(2);
    format.Versions = {};
    return format;
}

bool LoadStyleFile(const std::string &path, std::unique_ptr<TStyleObject> &style, const TChordRhythmTexts &rhythms)
{
    if (PathKind(path) == TPathKind::Missing) {
        style = DefaultOwnStyleFor(path, rhythms);
        return false;
    }
    TFileStream stream(path, TFileStream::OpenRead);
    ValueReader reader(stream, StyleReadFormat());
    std::unique_ptr<TStyleObject> read;
    try {
        read = ReadOwnStyle(reader, rhythms);
    } catch (const SonaviaError &) {
        RethrowAtByte(path, reader.Position());
    }
    if (!read) {
        style = DefaultOwnStyleFor(path, rhythms);
        return false;
    }
    read->FileName = path;
    style = std::move(read);
    return true;
}

std::vector<uint8_t> StyleFileBytes(TStyleObject &style)
{
    TMemoryStream memory;
    {
        ValueWriter writer(memory, StyleWriteFormat());
        TFileHeader header(OwnStyleFileKind, OwnStyleHeaderType);
        header.WriteTo(writer);
        style.WriteTo(writer);
        writer.Flush();
    }
    return memory.Bytes();
}

void SaveStyleFile(const std::string &path, TStyleObject &style)
{
    const std::vector<uint8_t> bytes = StyleFileBytes(style);
    // What cannot be read back is never put in place of the old file.
    try {
        TMemoryStream written(bytes);
        ValueReader reader(written, StyleReadFormat());
        // The reader leaves the upper half of the 4-byte tempo.
        if (!ReadOwnStyle(reader, {}) || reader.Remaining() != 2)
            throw EInvalidValue();
    } catch (const SonaviaError &e) {
        throw EWriteError(ErrorText(1219, "Datei kann nicht gespeichert werden: %1: %2", CodePageToUtf8(path),
                                    e.what()));
    }
    TFileStream stream(path, TFileStream::Create);
    stream.Write(bytes.data(), bytes.size());
    stream.Commit();
    style.Modified = false;
}

void AddStyleToUserFolder(TStyleDirList *list, const std::string &name, const std::string &fileName)
{
    if (!list)
        return;
    auto user = std::find_if(list->begin(), list->end(),
                             [](const TStyleDir &dir) { return dir.Name == UserStyleFolderName; });
    if (user == list->end()) {
        list->push_back({UserStyleFolderName, UserStyleFolderName, false, {}});
        user = list->end() - 1;
    }
    user->Files.push_back({name, fileName});
}

std::vector<std::string> StyleDirListLines(const TStyleDirList &list)
{
    std::vector<std::string> lines;
    for (const TStyleDir &dir : list) {
        lines.push_back("[" + dir.Name + "]");
        for (const TStyleFile &file : dir.Files)
            lines.push_back(file.Name + "=" + file.FileName);
        lines.emplace_back();
    }
    return lines;
}

TStyleDirList ParseStyleDirList(const std::vector<std::string> &lines)
{
    TStyleDirList list;
    for (const std::string &line : lines) {
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::string name = line.substr(1, line.size() - 2);
            list.push_back({name, name, false, {}});
            continue;
        }
        const size_t equals = line.find('=');
        if (list.empty() || equals == std::string::npos)
            continue;
        std::string fileName = line.substr(equals + 1);
        std::replace(fileName.begin(), fileName.end(), '\\', '/');
        list.back().Files.push_back({line.substr(0, equals), fileName});
    }
    return list;
}

void SaveStyleDirList(const TStyleDirList *list, const std::string &dataFolder)
{
    if (list)
        WriteTextLines(dataFolder + StyleDirFileName, StyleDirListLines(*list));
}
