#pragma once
// A song as the text its file holds, for comparing states of a song byte for
// byte. Tests write a large song's text several times per edit: the list of
// lines is kept from call to call (its storage is not allocated again), and
// the text is written into a string whose storage a caller may keep: a
// large block allocated afresh for every state costs more than writing it.
#include "document/files/songfile.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// The text into out, reusing its storage.
inline void SongTextInto(TTapeSong &song, std::string &out, std::string_view lineEnd = "\n")
{
    thread_local std::vector<std::string> lines;
    lines.clear();
    WriteText(song, lines);
    size_t size = 0;
    for (const std::string &line : lines)
        size += line.size() + lineEnd.size();
    // Copied into the block through a pointer: an append per line costs
    // several calls each in a build without inlining. Every byte is
    // overwritten, so only the part beyond the old length is filled first
    // (the whole of a kept block cleared and filled again was a memset of
    // the whole text per state).
    out.resize(size);
    char *at = out.data();
    for (const std::string &line : lines) {
        std::memcpy(at, line.data(), line.size());
        at += line.size();
        if (lineEnd.size() == 1) {
            *at++ = lineEnd.front();
        } else {
            std::memcpy(at, lineEnd.data(), lineEnd.size());
            at += lineEnd.size();
        }
    }
}

inline std::string SongTextOf(TTapeSong &song, std::string_view lineEnd = "\n")
{
    std::string text;
    SongTextInto(song, text, lineEnd);
    return text;
}
