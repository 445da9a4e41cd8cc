#pragma once
// The list text files of the device editor ("EntryText"): instruments,
// drum sounds or controllers one line per entry under a "// family" header,
// system exclusive definitions as "<Sysex name>" blocks. Lines are code-page
// text; the files end lines with CR LF (WriteTextLines).
//
// Readers check the whole text before anything is used: a line that is no
// entry, or a value outside the field it fills, throws an error that names
// the file and the line (from 1), so that a caller replaces a list only with
// a text that read completely.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TInstrFamily;
class TInstrItem;
class TSysex;

enum class TEntryTextKind : uint8_t { Instruments, DrumSounds, Controllers };

// The largest list file read.
constexpr int64_t EntryTextMaxBytes = 4 * 1024 * 1024;

// The names of the family that would not read back from its text: an entry
// name holding "=" or starting with a blank or "/" (such a line reads as a
// comment), a definition name holding ">", an element name holding ";".
// Each name once, in list order.
std::vector<std::string> UnreadableEntryNames(const TInstrFamily &family);
std::vector<std::string> UnreadableSysexNames(const TInstrFamily &family);

// The header line and one line per entry of the kind the family holds.
std::vector<std::string> EntryTextLines(const TInstrFamily &family, TEntryTextKind kind);
// One block per definition, each followed by an empty line.
std::vector<std::string> SysexTextLines(const TInstrFamily &family);

// Instruments and drum sounds as TInstrument, controllers as TController.
// path only names the file in errors.
std::vector<std::unique_ptr<TInstrItem>> ReadEntryText(const std::vector<std::string> &lines, TEntryTextKind kind,
                                                       const std::string &path);
std::vector<std::unique_ptr<TSysex>> ReadSysexText(const std::vector<std::string> &lines, const std::string &path);
