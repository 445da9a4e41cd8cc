#pragma once
// Binary song files of the older layouts, written byte by byte as their
// readers expect them: header types 1 and 2 (character arrays, 16-bit
// integers) and 3, with level-3 tracks (level 0 in type 1) without parts.
#include <cstdint>
#include <string>

// Header type 2 whose version table gives the record layout v.
std::string OldSongType2(uint8_t v);
// Header type 1: no version table, so the record layout 0.
std::string OldSongType1();
// Header type 3 with the arrangement list [kind 1 "Old", "Tape", kind 7 "Chorus"].
std::string OldSongType3();
// Header type 2 of record layout 6 whose arrangement list holds a "Tape"
// marker and a score arrangement in the old score layout: 16-bit integers,
// character arrays and the note size as a 6-byte real.
std::string OldSongType2WithScore();
