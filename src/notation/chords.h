#pragma once
// Chord symbols: parsing a chord name into a chord record, formatting a record
// back into display text, transposition with sharp or flat spelling, the
// chord-name / grip-code split and the XF chord meta-event payloads.
//
// Spelling flags: ShowH names B natural "H"; FontCoding writes sharp "$",
// flat "%", major seventh ",7" and diminished "o" for the chord font (plain
// coding: "#", "b", "?7", "0"). The parser reads both codings.
#include <cstdint>
#include <string>
#include <string_view>

class TConfigFile;

struct TChordSymbolRec {
    std::string Text;       // the parsed text (at most 20 characters), then the root name
    std::string BassName;   // letter of the bass note, empty without bass
    bool NoChord = false;
    int32_t Root = 0;       // semitone, C = 0, accidental applied ("Cb" -1, "H#" 12)
    int32_t Bass = 0;
    int32_t BassAccidental = 0;
    int32_t FifthAlteration = 0;
    int32_t NinthAlteration = 0;
    int32_t EleventhAlteration = 0;
    int32_t ThirteenthAlteration = 0;
    bool Sus4 = false;
    bool MajorSeventh = false;
    bool Diminished = false;
    bool Minor = false;
    bool Sixth = false;
    bool Seventh = false;
    bool HasNinth = false;
    bool PowerChord = false;
    bool HasEleventh = false;
    bool HasThirteenth = false;
    uint8_t ExtensionCount = 0;   // at most 4
    uint8_t FunctionCode = 0;     // harmonic function; 0 after parsing
};

// The spelling choices of formatted chord symbols (settings 1720 to 1725 and 1729).
struct TChordFormatOptions {
    int MajorSeventhForm = 0;   // 1720: 0 "j7", 1 "maj7", 2 ",7" / "?7"
    int MinorForm = 0;          // 1721: 0 "m", 1 "moll", 2 "min", 3 "-"
    int SusForm = 0;            // 1722: 0 "sus", 1 "sus4"
    int DiminishedForm = 0;     // 1723: 0 "o" / "0", 1 "dim", 2 "o7" / "07"
    int AugmentedForm = 0;      // 1724: 0 "$5" / "#5", 1 "+", 2 "aug"
    int NinthForm = 0;          // 1725: nonzero writes "add" before a lone 9
    int PowerForm = 0;          // 1729: 0 a power chord "G5", 1 its root alone "G"
    static TChordFormatOptions FromSettings(TConfigFile &settings);
    bool operator==(const TChordFormatOptions &) const = default;
};

// Fills the record; text receives the normalised root name ("C", "F#", "Bb",
// "H" or "B"). True for a chord, for "x" and for the empty text.
bool ParseChordSymbol(TChordSymbolRec &rec, std::string &text, bool showH);
// Appends suffix, tensions and bass of the record to text (the root name).
void FormatChordSymbol(const TChordSymbolRec &rec, std::string &text, bool fontCoding,
                       const TChordFormatOptions &options = {});
// Moves root and bass by the step (row 0..12 of the step table; negative steps
// get +12, at most twice) and respells them; text and rec.Text receive the
// new root name. A step outside -24..12 throws ERangeError.
void TransposeChord(TChordSymbolRec &rec, std::string &text, int32_t rootOffset, int32_t step, bool showH,
                    bool preferSharps, uint8_t key, int32_t keyShift, bool alternative);
// Name of a 14-entry step index: "C", "Db", "D", "Eb", "E", "F", "F#", "Gb",
// "G", "Ab", "A", "Bb", "H", "B" (12 becomes 13 without ShowH).
std::string BassNoteName(uint8_t index, bool showH);

// The text before the first "@"; the whole text without one.
std::string ChordTextNamePart(std::string_view text);
// Whether a text names a chord: its name part, without blanks around it or
// an underline mark, parses as a chord symbol ("C", "F#m7b5", "G7@grip",
// "x" for no chord); an empty text, a title or a word ("Cymbal", "lame")
// does not.
bool IsChordSymbolText(std::string_view text);
// Whether a text of the chord list is a remark rather than a chord: it names
// no chord and has a blank or a colon inside it ("creator: ...", "Verse 2").
bool IsRemarkText(std::string_view text);
// False and an empty grip without "@"; else true and the text after it.
bool ChordTextGripPart(std::string_view text, std::string &grip);

// XF chord meta-event payload: 43 7B 01, root, type, bass root, bass type
// (127 for both without a bass); empty when the chord name does not parse.
std::string ChordToXFEvent(std::string_view chordText, bool showH);
// The four bytes root, type, bass root, bass type as chord text; a text of
// fewer than 4 characters is returned unchanged.
std::string XFEventToChord(std::string_view payload);
// An empty text becomes " "; with keepDash a lone "-" becomes "- ", without
// it a trailing "-" is removed.
std::string NormalizeSyllableDash(std::string_view text, bool keepDash);

// The names under which the song model calls the same functions.
inline std::string EncodeChordEvent(std::string_view chordText, bool showH) { return ChordToXFEvent(chordText, showH); }
inline std::string XfChordText(std::string_view payload) { return XFEventToChord(payload); }
inline std::string NormalizeChordSuffix(std::string_view text, bool keepDash)
{
    return NormalizeSyllableDash(text, keepDash);
}
