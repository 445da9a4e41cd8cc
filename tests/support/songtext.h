#pragma once
// A song as the text its file holds, for comparing states of a song byte for
// byte. Tests write a large song's text several times per edit: the list of
// lines is kept from call to call (its storage is not allocated again), and
// the text is allocated once at its final size.
#include "document/files/songfile.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

inline std::string SongTextOf(TTapeSong &song, std::string_view lineEnd = "\n")
{
    thread_local std::vector<std::string> lines;
    lines.clear();
    WriteText(song, lines);
    size_t size = 0;
    for (const std::string &line : lines)
        size += line.size() + lineEnd.size();
    std::string text(size, '\0');
    char *out = text.data();
    for (const std::string &line : lines) {
        std::memcpy(out, line.data(), line.size());
        out += line.size();
        std::memcpy(out, lineEnd.data(), lineEnd.size());
        out += lineEnd.size();
    }
    return text;
}
