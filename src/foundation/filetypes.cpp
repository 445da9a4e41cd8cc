/*
 * Sorts files by the extensions in their names and looks into the header of MIDI files. A type
 * code is an index into the extension table, and the type tests search for the dotted extension
 * anywhere in the upper-cased name. Only the existence test and the MIDI probe touch the disk,
 * converting the name to UTF-8 first. The probe's helpers share one file position, so wrapper,
 * chunk head and header fields must be read in that order.
 */
#include "foundation/filetypes.h"

#include "foundation/codepage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// The position is the type code, so entries must not be moved or removed. "sty" stands at 11 and
// 19: a name alone cannot tell these two codes apart.
const std::array<const char *, 24> FileTypeExtensions = {
    "xxx", "bsn", "ust", "stp", "tsn", "trk", "prt", "pat", "lbr", "dev", "mid", "sty",
    "glb", "kar", "wav", "avi", "mdi", "pdf", "svg", "sty", "tsnv", "lot", "xml", "xxx",
};

namespace {

// Changes a to z only; bytes above 127 stay as they are, whatever the locale.
std::string UpperAscii(std::string_view text)
{
    std::string result(text);
    for (char &c : result)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return result;
}

// Guards the table index; DottedUpperExt does not check its code itself.
bool ValidCode(int32_t code)
{
    return code >= 0 && code < int32_t(FileTypeExtensions.size());
}

// "." + the extension of the code, upper-cased.
std::string DottedUpperExt(int32_t code)
{
    return "." + UpperAscii(FileTypeExtensions[size_t(code)]);
}

// Position of the last point of the last path component, or npos.
size_t ExtensionPoint(std::string_view fileName)
{
    const size_t point = fileName.rfind('.');
    const size_t slash = fileName.rfind('/');
    // A point before the last slash belongs to a folder: "/a.b/song" has no extension.
    if (point == std::string_view::npos || (slash != std::string_view::npos && slash > point))
        return std::string_view::npos;
    return point;
}

uint16_t BigEndian16(const uint8_t *p)
{
    return uint16_t((p[0] << 8) | p[1]);
}

// A single read may deliver less than asked, so it loops until n bytes are there. End of file
// counts as failure, and the position is then wherever reading stopped.
bool ReadExactly(int file, uint8_t *buffer, size_t n)
{
    while (n > 0) {
        const ssize_t got = ::read(file, buffer, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        buffer += got;
        n -= size_t(got);
    }
    return true;
}

// Seeking past the end succeeds too, so SkipRmidWrapper compares with the file size itself.
bool SeekTo(int file, int64_t position)
{
    return ::lseek(file, off_t(position), SEEK_SET) == off_t(position);
}

// Moves the file to the start of the MIDI data: into the "data" chunk of a
// RIFF "RMID" form (the chunks before it, such as "LIST" or "DISP", passed
// over by their lengths, each padded to an even length), or back to offset 0
// for anything else. False for a form without a data chunk.
bool SkipRmidWrapper(int file, int64_t size)
{
    uint8_t head[12];
    if (!ReadExactly(file, head, 12) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "RMID", 4) != 0)
        return SeekTo(file, 0);
    // Counts from the start of the file, just behind the 12 bytes already read.
    int64_t position = 12;
    uint8_t chunk[8];
    while (ReadExactly(file, chunk, 8)) {
        position += 8;
        if (std::memcmp(chunk, "data", 4) == 0)
            return true;
        // RIFF lengths are little-endian, unlike the MIDI header's numbers. Widening each byte
        // first keeps a high top byte from turning the length negative.
        const int64_t length = int64_t(chunk[4]) | int64_t(chunk[5]) << 8 | int64_t(chunk[6]) << 16 |
                               int64_t(chunk[7]) << 24;
        // A chunk at 12 with length 5 has its data at 20, and the next chunk starts at 20 + 5 + 1
        // = 26.
        const int64_t next = position + length + (length & 1);
        if (next > size || !SeekTo(file, next))
            return false;
        position = next;
    }
    return false;
}

} // namespace

int32_t FileTypeOfName(std::string_view fileName)
{
    // The order decides when a name holds several of these extensions: the first one found wins.
    static constexpr int32_t order[] = {ftTemplate, ftSong, ftBandSong, ftMidi, ftUst,
                                        ftKaraoke,  ftLibrary, ftStyle, ftLayout, ftMusicXml};
    const std::string upper = UpperAscii(fileName);
    for (int32_t code : order)
        if (upper.find(DottedUpperExt(code)) != std::string::npos)
            return code;
    return ftNone;
}

bool HasFileType(std::string_view fileName, int32_t code)
{
    return ValidCode(code) && UpperAscii(fileName).find(DottedUpperExt(code)) != std::string::npos;
}

std::string RemoveShortExt(std::string_view fileName)
{
    const size_t point = ExtensionPoint(fileName);
    if (point == std::string_view::npos)
        return std::string(fileName);
    // Counted without the point: "song.mid" loses its 3 characters, while "song.backup" stays
    // whole.
    const size_t extLength = fileName.size() - point - 1;
    if (extLength == 3 || extLength == 4)
        return std::string(fileName.substr(0, point));
    return std::string(fileName);
}

std::string ForceFileTypeExt(std::string_view fileName, int32_t code)
{
    if (!ValidCode(code))
        return std::string(fileName);
    const std::string newExt = std::string(".") + FileTypeExtensions[size_t(code)];
    const size_t point = ExtensionPoint(fileName);
    // Both lengths include the point. For "mid", "a.kar" becomes "a.mid", but "song.v2" becomes
    // "song.v2.mid" because its ending has another length.
    if (point != std::string_view::npos && fileName.size() - point == newExt.size())
        return std::string(fileName.substr(0, point)) + newExt;
    return std::string(fileName) + newExt;
}

bool FileExistsB(std::string_view fileName)
{
    struct stat info {};
    return !fileName.empty() && ::stat(CodePageToUtf8(fileName).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool MatchWildcard(std::string_view name, std::string_view mask)
{
    // Greedy match with one backtrack point: the last "*" seen.
    size_t n = 0, m = 0;
    size_t starMask = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string_view::npos) {
            // Gives the last star one more character and tries the rest of the mask again. With
            // "*ab" on "abab" the star first takes nothing, then "a", then "ab", and the mask ends
            // together with the name.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left over match nothing; any other rest fails, so "ab" does not match "ab?".
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

std::string ReplaceAllText(std::string_view text, std::string_view oldText, std::string_view newText)
{
    // An empty search text would be found at the same place forever.
    if (oldText.empty())
        return std::string(text);
    std::string result;
    size_t from = 0;
    for (size_t at = text.find(oldText); at != std::string_view::npos; at = text.find(oldText, from)) {
        result.append(text.substr(from, at - from));
        result.append(newText);
        // Continues behind the match in the source, so inserted text is not searched again: "aa"
        // to "x" turns "aaa" into "xa".
        from = at + oldText.size();
    }
    result.append(text.substr(from));
    return result;
}

// After false the first three results are 0, but division is set only on success and otherwise
// keeps the caller's value.
bool ProbeMidiFile(std::string_view fileName, uint8_t &format, int64_t &fileLength, uint16_t &trackCount,
                   uint16_t &division)
{
    format = 0;
    fileLength = 0;
    trackCount = 0;
    // Only regular files: opening a pipe or a device could block.
    if (!FileExistsB(fileName))
        return false;
    const int file = ::open(CodePageToUtf8(fileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    // Closes the file on each return below.
    struct Closer {
        int File;
        ~Closer() { ::close(File); }
    } closer{file};
    struct stat info {};
    if (::fstat(file, &info) != 0 || !SkipRmidWrapper(file, int64_t(info.st_size)))
        return false;
    uint8_t chunk[8];
    if (!ReadExactly(file, chunk, 8) || std::memcmp(chunk, "MThd", 4) != 0)
        return false;
    // Only the first six bytes of the header chunk are meaningful here,
    // whatever length the chunk claims.
    uint8_t header[6];
    if (!ReadExactly(file, header, 6))
        return false;
    const uint16_t fileFormat = BigEndian16(header);
    // The result has one byte; without this test a format of 256 would pass as 0.
    if (fileFormat > 255)
        return false;
    format = uint8_t(fileFormat);
    trackCount = BigEndian16(header + 2);
    division = BigEndian16(header + 4);
    // The size of the whole file, an RMID wrapper included.
    fileLength = int64_t(info.st_size);
    return true;
}
