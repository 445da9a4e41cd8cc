#pragma once
// File types by extension, name and mask helpers, and the check whether a
// file is a standard MIDI file. File names are code-page texts.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// File-type codes: the index into FileTypeExtensions.
enum TFileType : int32_t {
    ftNone = 0,
    ftBandSong = 1,       // bsn
    ftUst = 2,
    ftStp = 3,
    ftSong = 4,           // tsn
    ftTrack = 5,          // trk
    ftPrt = 6,
    ftPat = 7,
    ftLibrary = 8,        // lbr
    ftDevice = 9,         // dev
    ftMidi = 10,          // mid
    ftStyle = 11,         // sty
    ftGuitarLibrary = 12, // glb
    ftKaraoke = 13,       // kar
    ftWave = 14,
    ftAvi = 15,
    ftMdi = 16,
    ftPdf = 17,
    ftSvg = 18,
    ftMidiStyle = 19,     // sty holding a standard MIDI file
    ftTemplate = 20,      // tsnv
    ftLayout = 21,        // lot
    ftMusicXml = 22,      // xml
    ftLast = 23,
};

// Lower-case extensions without the point, by file-type code.
extern const std::array<const char *, 24> FileTypeExtensions;

// The code of the first of tsnv, tsn, bsn, mid, ust, kar, lbr, sty, lot, xml
// whose "." + extension occurs anywhere in the name (any case); 0 for none.
int32_t FileTypeOfName(std::string_view fileName);
// True when "." + the extension of the code occurs anywhere in the name (any case).
bool HasFileType(std::string_view fileName, int32_t code);
// Extensions are looked for in the last path component only, so a point in
// a folder name is never taken for one.
// The name without an extension of 3 or 4 characters; otherwise unchanged.
std::string RemoveShortExt(std::string_view fileName);
// The name with the extension of the code: an extension of the same length
// as the new one is replaced, otherwise the new one is appended.
std::string ForceFileTypeExt(std::string_view fileName, int32_t code);
bool FileExistsB(std::string_view fileName);

// True when the whole name matches the mask: "*" any run of characters,
// "?" exactly one character, everything else itself (case-sensitive).
bool MatchWildcard(std::string_view name, std::string_view mask);
// Every occurrence of oldText replaced by newText (an empty oldText changes nothing).
std::string ReplaceAllText(std::string_view text, std::string_view oldText, std::string_view newText);

// True when the file is a standard MIDI file, directly or inside a RIFF
// "RMID" wrapper; the header values are filled then. Format, length and
// track count are 0 on failure.
bool ProbeMidiFile(std::string_view fileName, uint8_t &format, int64_t &fileLength, uint16_t &trackCount,
                   uint16_t &division);
