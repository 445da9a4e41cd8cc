#pragma once
// The recent-file history: the song files the user opened, newest first,
// kept across runs in FileHistory.ini (blocks of "[Items]", "  LastOpenDate=",
// "  FileName=", "[/Items]"; code-page text, CR LF).
#include "foundation/woxlist.h"

#include <cstdint>
#include <string>
#include <string_view>

// Status of an entry.
enum : uint8_t {
    fhsNew = 0,           // made in this run
    fhsExists = 1,        // the file exists
    fhsMissing = 2,       // the file is missing
    fhsBeyondLimit = 3,   // read after the hundredth entry; the disk was not asked
};

class TFileItem : public TWoxObject {
public:
    std::string LastOpenDate = "..";   // the user's short date format
    std::string FileDate;              // modification date and time, or a status text; not stored
    std::string FileName;              // full path
    uint8_t Status = fhsNew;           // not stored
};

// The file history's file name.
inline constexpr std::string_view FileHistoryName = "FileHistory.ini";

class TFileList : public TWoxList {
public:
    TFileItem *Entry(int index) const { return SharedItemAs<TFileItem>(index); }

    // Appends the entries of AppDataFolder + FileHistory.ini, or of DataFolder
    // + FileHistory.ini (where older versions kept it) when the first does not
    // exist; nothing when neither does. A file name met again is dropped; entries after the hundredth are
    // kept unchecked with FileBeyondLimitText, missing files get FileMissingText.
    void LoadHistory();
    // Writes every entry to AppDataFolder + FileHistory.ini, replacing the file
    // only when the whole file was written; a failure throws EWriteError.
    void SaveHistory() const;
    // Moves or adds a file to the top with today's date (exact name comparison).
    void AddToTop(const std::string &fileName);
    // Checks every entry against the disk again.
    void RefreshStatus();
    // The file name at an index; empty beyond the end.
    std::string FileNameAt(int index) const;
    std::string LastFileName() const { return FileNameAt(0); }
};

// Kind of a line of FileHistory.ini: 1 "[Items]", 2 "[/Items]", 3 "  LastOpenDate="
// and 4 "  FileName=" (value: the text after the first "="), 0 anything else.
int FileHistoryLineKind(std::string_view line, std::string &value);
