// The text form of a fuzzed song and the check that it reads back as written.
#pragma once

#include "document/files/songfile.h"
#include "document/song.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline std::vector<std::string> TextForm(TTapeSong &song)
{
    std::vector<std::string> lines;
    WriteText(song, lines);
    return lines;
}

// Aborts, naming the first line where the text read back differs.
inline void SameText(const std::vector<std::string> &text, const std::vector<std::string> &again)
{
    if (text == again)
        return;
    size_t line = 0;
    while (line < text.size() && line < again.size() && text[line] == again[line])
        ++line;
    std::fprintf(stderr, "the text form does not read back: line %zu\n  written: %s\n  read back: %s\n", line + 1,
                 line < text.size() ? text[line].c_str() : "(end)", line < again.size() ? again[line].c_str() : "(end)");
    abort();
}
