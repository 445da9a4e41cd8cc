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

// A metronome mark: a line in the music font whose "=" is followed by the
// number of beats alone ("[=60", "[ = 64").
bool IsMetronomeMark(const std::string &text, bool musicFont);

// The comment lines of a score layout: the two left ones with their
// music-font flags, the two right ones.
struct THeadLines {
    std::string TeL1, TeL2, TeR1, TeR2;
    bool TeL1WOXF = false, TeL2WOXF = false;
};

// The comment lines of a section that has them (a score's print section, a
// layout preset's section), and back.
template <class Section> THeadLines HeadLinesOf(const Section &s)
{
    return {s.TeL1, s.TeL2, s.TeR1, s.TeR2, s.TeL1WOXF, s.TeL2WOXF};
}
template <class Section> void PutHeadLines(Section &s, const THeadLines &head)
{
    s.TeL1 = head.TeL1;
    s.TeL2 = head.TeL2;
    s.TeR1 = head.TeR1;
    s.TeR2 = head.TeR2;
    s.TeL1WOXF = head.TeL1WOXF;
    s.TeL2WOXF = head.TeL2WOXF;
}

// The comment lines a stored layout brings (taken, over the score's current
// ones) made the song's own, as a score made from its file has them: a
// metronome mark gives the song's tempo at its start, a bare label keeps
// the score's own text of that line or else prints nothing, and the tempo
// stands once (the layout's mark wins over the score's).
void FinishTakenHead(const TTapeSong &song, const THeadLines &current, THeadLines &taken);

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
