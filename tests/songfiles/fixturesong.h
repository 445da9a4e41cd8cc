#pragma once
// The fixture songs of the song-file tests, built in memory, and helpers
// that write, read and dump them.

#include "support/filesizelimit.h"

#include <memory>
#include <string>
#include <vector>

class TTapeSong;

// A song holding every kind of list, attribute, arrangement and map.
std::unique_ptr<TTapeSong> BuildFixtureSong(const std::string &name);
// The text form as one text, one line each ending in "\n".
std::string TextDump(const TTapeSong &song);
std::string JoinLines(const std::vector<std::string> &lines);
// A fresh folder for the files of one test, removed with the object.
class TTestFolder {
public:
    TTestFolder();
    ~TTestFolder();
    std::string Path(const std::string &name) const { return path_ + "/" + name; }
private:
    std::string path_;
};
std::string FileBytes(const std::string &path);
void PutFileBytes(const std::string &path, const std::string &bytes);
