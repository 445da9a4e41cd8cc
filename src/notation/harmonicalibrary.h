#pragma once
// The program's library of push/pull accordion layouts, read from
// HarmonicaMap.ini in the data folder: an old format of "[name]" sections
// with upper-case keys, or version 2 made of "<HarmonicaLayout>" blocks.
// The program never writes the file back.
#include "notation/harmonicalayout.h"

#include <memory>
#include <string>

class THarmonicaLibrary : public TWoxList {
public:
    // Reads the file; a missing file is created first (from the shipped
    // default map when there is one, else holding "NoMap"). An empty library
    // gets the layout "NewLayout". Layouts that cannot be read are skipped and
    // described in problem when given.
    explicit THarmonicaLibrary(const std::string &fileName, std::string *problem = nullptr);

    // nullptr for -1 or an index at or past the end; another negative index
    // throws ERangeError.
    THarmonicaLayout *GetLayout(int index) const;
    // 2 when the first line holds "// Version 2 //"; 1 otherwise, also for a
    // missing or empty file.
    static int FileVersion(const std::string &fileName);
    void LoadVersion2(const std::string &fileName);

private:
    void LoadOldFormat(const std::string &fileName);
    std::string problems_;
};

// The program's library: created on first use from DataFolder + "HarmonicaMap.ini".
THarmonicaLibrary &HarmonicaLibrary();
// Frees it (at exit, and in tests).
void FreeHarmonicaLibrary();
