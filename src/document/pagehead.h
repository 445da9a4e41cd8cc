#pragma once
// The page head of a score made from a MIDI file: the layout's comment lines
// print only as labels with their values, and the song's initial tempo
// stands as a metronome mark just above the first system.
#include <cstdint>
#include <string>
#include <vector>

class TPrintSectionData;
class TTapeSong;

// A comment line that is a label waiting for its value ("Tempo:", "Words
// and Music by").
bool IsBareHeadLabel(const std::string &text);

// The quarter of the chord font, "=" and the beats per minute.
std::string MetronomeMarkText(int32_t tempo);

// Clears the comment lines that are bare labels and, when the file gives a
// tempo within its first quarter and no comment line holds it, writes the metronome
// mark into the lower left line (the upper one when that is taken).
void FinishFileHead(const TTapeSong &song, TPrintSectionData &section);

// A MIDI file's text with its HTML character references ("&copy;", "&lt;",
// "&#169;") as the characters they stand for, in UTF-8.
std::string WithHtmlEntitiesDecoded(const std::string &utf8);

// The lines of a MIDI file's head text (a title or copyright notice) that
// holds HTML: line-break tags ("<br/>", "<p>") break the line, every other
// tag ("<a href=...>", "</a>") goes, character references are decoded and
// blanks trimmed; empty lines are left out.
std::vector<std::string> HeadTextLines(const std::string &utf8);
