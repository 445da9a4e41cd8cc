#pragma once
// Builds the shipped accompaniment styles from their readable tables.
//
// The list (stylelist.txt) names the folders of the style list and their
// styles, in order:
//   folder <directory> "<name shown>"
//   <table stem> ...
// Each style is one table, <stem>.txt beside the list; a "#" starts a
// comment. A table holds:
//   style "<name>"                  (at most 30 characters)
//   time 2/4 | 3/4 | 4/4
//   tempo <beats a minute>
//   instrument <name> drum|bass|single|chord channel <1..16>
//              sound "<family>" "<instrument>"
//              [volume <0..127>] [transpose <n>] [split <n>]
//   pattern <instrument> <sections> <places> [<rhythms>] [priority <0..255>]
//     <key> [chord] [next] [fixed] <steps>
//     ...
// Sections: intro, main (first and last pass), repeat. Places of drum
// patterns: every, odd, even, fourth, fifth (the bar rules), prepart, fill
// (the last bar of a part), start (its first bar), codastart, codaend,
// prefine (the bar before the last), fine (the last bar). Places of harmony
// patterns: every, odd, even, fourth, fifth, slash (a bar with a bass note
// under the chord), fill, codaend, prefine, fine. Rhythms (harmony only, the
// length of the chord the pattern serves): whole, half, beat, and
// whole-held, half-held, beat-held for a chord that goes on from the slot
// before; without one, the rhythm of a chord lasting the bar (whole, or half
// in 2/4, whose two beats the generator takes for half a bar). An
// instrument without a pattern for the first or repeat pass plays its
// intro patterns there. A comma list of sections, places or rhythms makes one pattern
// for each combination.
//
// A row is one key: a MIDI number, a note name (C4 is 60; C#4, Db4) or a
// drum name (kick, snare, hat ...); "chord" alone is a chord note on C4.
// Harmony keys are written in C and follow the chord: C the root, E the
// third, G the fifth, A the sixth, B and Bb the seventh, D the ninth. "chord"
// plays a voicing of the whole chord, "next" the chord that follows, "fixed"
// the key as written. The steps cut the bar into equal parts, as many as
// the row has characters ("|" between beats is left out): "." is silence,
// "-" holds the note before, and X x o g or a digit 1..9 start a note, from
// loud to soft (X 120, x 100, o 76, g 48, digit d: 14 x d). A drum note
// lasts a sixty-fourth whatever its row says; a harmony note ends a
// sixty-fourth before its last step ends, so the next note starts anew.
#include "styles/model/ownstyle.h"

#include <memory>
#include <string>
#include <vector>

struct TShippedStyle {
    std::string Stem;          // table and file stem
    std::string Directory;     // the folder below Styles/
    std::unique_ptr<TStyleObject> Style;
};

struct TShippedFolder {
    std::string Directory;
    std::string Name;
    std::vector<std::string> Stems;
};

// The pattern names' chord-rhythm fragments, as the language files give them.
extern const TChordRhythmTexts ShippedRhythmTexts;

// The list's folders. Throws std::runtime_error naming file and line.
std::vector<TShippedFolder> ReadStyleList(const std::string &path);
// One table as a style. Throws std::runtime_error naming file and line.
std::unique_ptr<TStyleObject> ReadStyleTable(const std::string &path);
// Every style of the list, read from the tables beside it.
std::vector<TShippedStyle> BuildShippedStyles(const std::string &listPath);
// The lines of the shipped style list: one section per folder, each style
// as "name=<directory>/<stem>.sty", relative to the Styles folder.
std::vector<std::string> ShippedStyleListLines(const std::vector<TShippedFolder> &folders,
                                               const std::vector<TShippedStyle> &styles);
