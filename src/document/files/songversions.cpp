// The version of a song file as the user knows it, and the songs behind
// left-over work files.
#include "document/files/songfile.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/filetypes.h"
#include "foundation/stream.h"
#include "foundation/textfile.h"
#include "foundation/textfuncs.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

// Shorter files hold no song header and record.
constexpr int64_t MinBinarySongBytes = 101;
// The length limit handed to ReadFormatString when StoredSongName reads the name out of a binary
// song.
constexpr int VersionSongNameChars = 31;

// Turns a failed header read into an empty optional, so that callers can tell a damaged header
// from a file that can't be opened, which still throws to them.
std::optional<TFileHeader> ReadHeader(ValueReader &reader)
{
    try {
        return TFileHeader(reader);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The format every reader here starts with: all version entries are zero, so nothing depends on
// the defaults of TFileFormat.
TFileFormat ZeroTableFormat()
{
    TFileFormat format;
    format.Versions.fill(0);
    return format;
}

// The SongName a work file keeps: the record's name of a binary file, the
// data block's key of a text file; empty for anything else.
std::string StoredSongName(const std::string &path)
{
    // Opening or reading may throw; ListWorkFileSources catches that and skips the file.
    TFileStream stream(path, TFileStream::OpenRead);
    ValueReader reader(stream, ZeroTableFormat());
    if (PeekFileHeader(reader)) {
        // Checked before the header is read: 100 bytes give an empty name, 101 go on.
        if (stream.Size() < MinBinarySongBytes)
            return {};
        const TFileHeader header(reader);
        // The tag's value isn't used, but it must be read to bring the reader to the name that
        // follows.
        reader.ReadWord();   // record tag
        return ReadFormatString(reader, reader.Format().Versions[18], VersionSongNameChars);
    }
    // A negative size counts as 0, as the cast to size_t would otherwise ask for a huge buffer.
    std::string bytes(size_t(std::max<int64_t>(stream.Size(), 0)), '\0');
    stream.Seek(0);
    // Cuts the buffer to the bytes really read, so a short read leaves no zero bytes at the end of
    // the text.
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    if (!StartsAsSongText(bytes))
        return {};
    const std::vector<std::string> lines = SongTextLines(bytes);
    for (const std::string &line : lines) {
        // The search ends with the data block, so a SongName further down isn't taken. This test
        // comes first: a line holding both the end tag and the key yields no name.
        if (line.find("</Data>") != std::string::npos)
            break;
        if (line.find("SongName=") != std::string::npos)
            return KeyQuotedText(line, "SongName=");
    }
    return {};
}

} // namespace

// Header type 2 covers several versions, told apart by the version block: third byte 5 gives
// "Version 3" if the second is 2 and "Version 2.5" otherwise, 6 gives "Version 4", and the rest
// "Version 2".
std::string SongFileVersionLabel(const TFileHeader &header)
{
    switch (header.HeaderType) {
    case 1: return "Version 1";
    case 2:
        switch (header.VersionBlock[2]) {
        case 5: return header.VersionBlock[1] == 2 ? "Version 3" : "Version 2.5";
        case 6: return "Version 4";
        default: return "Version 2";
        }
    case 3: return "Version 5";
    case 4: return "Version 6";
    default: return "Version ???";
    }
}

std::string SongFileVersionText(const std::string &fileName)
{
    if (!HasFileType(fileName, ftSong))
        return {};
    try {
        TFileStream stream(fileName, TFileStream::OpenRead);
        // This limit comes before the kind of file is known, so a text song under 101 bytes gets
        // no label either.
        if (stream.Size() < MinBinarySongBytes)
            return {};
        ValueReader reader(stream, ZeroTableFormat());
        if (PeekFileHeader(reader)) {
            const std::optional<TFileHeader> header = ReadHeader(reader);
            // The start looked like a binary song but the header couldn't be read; the user sees
            // the same label as for an unknown header type.
            if (!header)
                return "Version ???";
            return SongFileVersionLabel(*header);
        }
        // Zero-filled, because the whole array is tested below even when the file has fewer bytes
        // left than it holds.
        char head[SongTextHeadBytes] = {};
        reader.Read(head, std::min<size_t>(sizeof head, size_t(reader.Remaining())));
        return StartsAsSongText(std::string_view(head, sizeof head)) ? "Version 7" : std::string();
    } catch (const std::exception &) {
        return {};
    }
}

std::string HeaderVersionText(const std::string &fileName)
{
    if (!HasFileType(fileName, ftBandSong))
        return {};
    try {
        TFileStream stream(fileName, TFileStream::OpenRead);
        ValueReader reader(stream, ZeroTableFormat());
        const std::optional<TFileHeader> header = ReadHeader(reader);
        return header ? SongFileVersionLabel(*header) : "Version ???";
    } catch (const std::exception &) {
        return {};
    }
}

std::vector<std::string> ListWorkFileSources(const std::vector<std::string> &fileNames)
{
    std::vector<std::string> result;
    const QLocale locale = QLocale::system();
    for (const std::string &name : fileNames) {
        std::string songName;
        try {
            // Inside the try block, so a failure here also drops just this entry and the loop goes
            // on.
            if (PathKind(name) != TPathKind::File)
                continue;
            songName = StoredSongName(name);
        } catch (const std::exception &) {
            continue;   // not a binary song file: nothing to recover from it
        }
        // A work file is listed only while the song it names still exists as a file. Two work
        // files of the same song give two entries.
        if (songName.empty() || PathKind(songName) != TPathKind::File)
            continue;
        const QDateTime modified = QFileInfo(ToQString(songName)).lastModified();
        const QString when = locale.toString(modified.date(), QLocale::ShortFormat) + " " +
                             locale.toString(modified.time(), QLocale::LongFormat);
        // Each entry is the song's own modification time, not the work file's, then "%" and the
        // song's path.
        result.push_back(FromQString(when) + "%" + songName);
    }
    return result;
}
