/*
 * Turns chord names into records and back, transposes them and converts them to and from XF chord
 * event bytes. ParseChordSymbol normalises the text, reads the root, walks the rest token by token
 * into a TChordSymbolRec and hands the root name back in its text argument. TransposeChord
 * rewrites root and bass of such a record and puts the new root name into the text, to which
 * FormatChordSymbol can append the rest. The text functions at the end split at '@' and tell
 * chords from remarks by trying to parse them. Semitones count from C as 0.
 */
#include "notation/chords.h"

#include "foundation/configfile.h"
#include "foundation/errors.h"
#include "foundation/settingsids.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// ---- Key numbers (0 C, 1 C#, 2 Db, 3 D, 4 Eb, 5 E, 6 F, 7 F#, 8 Gb, 9 G,
// 10 Ab, 11 A, 12 Bb, 13 H, 14 B, 15 Cb) ---------------------------------------

bool KeyPrefersSharps(uint8_t key)
{
    // Numbers not listed, C and values above 15 included, count as sharp keys.
    switch (key) {
    case 2: case 4: case 6: case 8: case 10: case 12: case 15:
        return false;
    default:
        return true;
    }
}

// A zero shift returns the key as it is, so C# stays 1, while a shift by 12 goes through the
// tables and makes it 2 (Db). G (9) moved by -2: offset 22 % 12 = 10, then (10 + 7) % 12 = 5,
// which is key 6 (F).
uint8_t ShiftKey(uint8_t key, int32_t semitones)
{
    if (semitones == 0)
        return key;
    // Adding 24 keeps the dividend from going negative down to this limit; below it the remainder,
    // and with it the table index, could be negative.
    if (semitones < -24)
        throw ERangeError(ErrorText(17782, "Tonartverschiebung außerhalb des Bereichs: %1", std::to_string(semitones)));
    static constexpr int pitchClass[16] = {0, 1, 1, 2, 3, 4, 5, 6, 6, 7, 8, 9, 10, 11, 11, 11};
    static constexpr uint8_t keyOfClass[12] = {0, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13};
    // Widened to 64 bits so that adding 24 cannot overflow for a shift near the int32_t maximum.
    int offset = int((int64_t(semitones) + 24) % 12);
    int pc = key <= 15 ? pitchClass[key] : 0;
    return keyOfClass[(offset + pc) % 12];
}

// ---- Note letters ----------------------------------------------------------------

// Semitone and name of a root or bass letter; false for other characters.
bool RootOfLetter(char c, int32_t &semitone, std::string &name)
{
    // B and H both mean semitone 11 and come out as "H"; ParseChordSymbol changes the letter
    // afterwards for flats and for showH. The cast keeps toupper defined where char is signed and
    // the byte is above 127.
    switch (std::toupper(uint8_t(c))) {
    case 'A': semitone = 9; name = "A"; return true;
    case 'B': semitone = 11; name = "H"; return true;
    case 'C': semitone = 0; name = "C"; return true;
    case 'D': semitone = 2; name = "D"; return true;
    case 'E': semitone = 4; name = "E"; return true;
    case 'F': semitone = 5; name = "F"; return true;
    case 'G': semitone = 7; name = "G"; return true;
    case 'H': semitone = 11; name = "H"; return true;
    default: return false;
    }
}

// '$' and '%' are the signs Alteration writes with font coding, so they are accepted beside '#'
// and 'b'.
bool IsSharp(char c) { return c == '#' || c == '$'; }
bool IsFlat(char c) { return c == 'b' || c == '%'; }

void RemoveFirst(std::string &s, std::string_view what, std::string_view with = {})
{
    size_t at = s.find(what);
    if (at != std::string::npos)
        s.replace(at, what.size(), with);
}

// Removes the words the grammar reads in a short form.
std::string PrepareChordText(std::string_view text)
{
    std::string s;
    for (char c : text)
        if (c != ' ' && c != '.' && c != '_')
            s += c;
    // "add" must go before "ad", or add9 would be left as d9. Each call treats the first
    // occurrence and does nothing when the word is missing.
    RemoveFirst(s, "add");
    RemoveFirst(s, "ad");
    RemoveFirst(s, "min", "m");
    RemoveFirst(s, "moll", "m");
    RemoveFirst(s, "maj", "j");
    // The word moves to the end as a sign: Caug7 becomes C7+.
    if (s.find("aug") != std::string::npos) {
        RemoveFirst(s, "aug");
        s += "+";
    }
    if (s.find("dim") != std::string::npos) {
        RemoveFirst(s, "dim");
        s += "0";
    }
    // Drops the digit so that sus4 and sus reach the parser in the same form.
    if (s.find("sus4") != std::string::npos) {
        size_t sus = s.find("sus");
        if (sus + 3 < s.size() && s[sus + 3] == '4')
            s.erase(sus + 3, 1);
    }
    return s;
}

std::string Alteration(int32_t alteration, int number, bool fontCoding)
{
    // An alteration of 0 gives the bare number; -1 with 9 gives "b9", or "%9" with font coding.
    std::string n = std::to_string(number);
    if (alteration > 0)
        return (fontCoding ? "$" : "#") + n;
    if (alteration < 0)
        return (fontCoding ? "%" : "b") + n;
    return n;
}

std::string NinthText(const TChordSymbolRec &rec, bool fontCoding, const TChordFormatOptions &options)
{
    return (options.NinthForm != 0 ? "add" : "") + Alteration(rec.NinthAlteration, 9, fontCoding);
}

// ---- Transposition tables ------------------------------------------------------------

constexpr const char *SpellingNames[21] = {"C",  "C#", "Db", "D",  "D#", "Eb", "E",  "F",  "F#", "Gb", "G",
                                           "G#", "Ab", "A",  "A#", "Bb", "H",  "B",  "H#", "Cb", "E#"};
// The values index SpellingNames and SpellingSemitone, so the three lists must keep the same
// order. sB is B flat, semitone 10, while sBB is the letter B for semitone 11, used in place of
// sH.
enum Spelling : uint8_t {
    sC, sCis, sDes, sD, sDis, sEs, sE, sF, sFis, sGes, sG, sGis, sAs, sA, sAis, sB, sH, sBB, sHis, sCes, sEis
};
// A row is the chromatic scale from one starting note, a column the root's distance from the old
// starting note. Rows 6 and 7 hold the same pitches spelled from F# and from Gb, so from row 7 on
// the row number is one more than the semitone of its first note: row 8 starts at G, semitone 7.
constexpr uint8_t StepTable[13][12] = {
    {sC, sCis, sD, sDis, sE, sF, sFis, sG, sGis, sA, sAis, sH},
    {sDes, sD, sEs, sE, sF, sGes, sG, sAs, sA, sB, sH, sC},
    {sD, sDis, sE, sF, sFis, sG, sGis, sA, sAis, sH, sC, sCis},
    {sEs, sE, sF, sGes, sG, sAs, sA, sB, sH, sC, sDes, sD},
    {sE, sF, sFis, sG, sGis, sA, sAis, sH, sC, sCis, sD, sDis},
    {sF, sGes, sG, sAs, sA, sB, sH, sC, sDes, sD, sEs, sE},
    {sFis, sG, sGis, sA, sAis, sH, sC, sCis, sD, sDis, sE, sF},
    {sGes, sG, sAs, sA, sB, sH, sC, sDes, sD, sEs, sE, sF},
    {sG, sGis, sA, sAis, sH, sC, sCis, sD, sDis, sE, sF, sFis},
    {sAs, sA, sB, sH, sC, sDes, sD, sEs, sE, sF, sGes, sG},
    {sA, sAis, sH, sC, sCis, sD, sDis, sE, sF, sFis, sG, sGis},
    {sB, sH, sC, sDes, sD, sEs, sE, sF, sGes, sG, sAs, sA},
    {sH, sC, sCis, sD, sDis, sE, sF, sFis, sG, sGis, sA, sAis},
};
constexpr int32_t SpellingSemitone[21] = {0, 1, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 8, 9, 10, 10, 11, 11, 0, 11, 5};

// The spelling of an enharmonic pair by the sharp preference and the
// alternative-spelling flag.
uint8_t Respell(uint8_t name, bool sharps, bool alternative, uint8_t key)
{
    auto pick = [&](uint8_t sharp, uint8_t flat) {
        // The alternative flag inverts the preference: semitone 1 is C# with sharps, and Db with
        // sharps and the flag set.
        bool wantSharp = sharps != alternative;
        return wantSharp ? sharp : flat;
    };
    switch (name) {
    case sC:
        return alternative ? sHis : sC;
    case sCis: case sDes:
        return pick(sCis, sDes);
    case sDis: case sEs:
        return pick(sDis, sEs);
    case sF:
        // In F# (key 7) E# is the normal spelling and the alternative gives F; in the other sharp
        // keys it is the reverse. Cb in Gb (key 8) follows the same pattern on the flat side
        // below.
        if (sharps)
            return (key == 7) != alternative ? sEis : sF;
        return alternative ? sEis : sF;
    case sFis: case sGes:
        return pick(sFis, sGes);
    case sGis: case sAs:
        return pick(sGis, sAs);
    case sAis: case sB:
        return pick(sAis, sB);
    case sH:
        if (sharps)
            return alternative ? sCes : sH;
        return (key == 8) != alternative ? sCes : sH;
    default:
        // Names without a case, such as D or sBB, have no second spelling here.
        return name;
    }
}

// ---- XF chord events ---------------------------------------------------------------

uint8_t XFRootByte(std::string_view upperText)
{
    // The low four bits hold the letter, 1 for C up to 7 for H, and the high four the accidental:
    // 2 flat, 3 natural, 4 sharp. "F#" gives 4 + 16 * 4 = 68. A missing or unknown letter counts
    // as C.
    int note = 1;
    if (!upperText.empty()) {
        switch (upperText[0]) {
        case 'C': note = 1; break;
        case 'D': note = 2; break;
        case 'E': note = 3; break;
        case 'F': note = 4; break;
        case 'G': note = 5; break;
        case 'A': note = 6; break;
        case 'B': case 'H': note = 7; break;
        default: note = 1; break;
        }
    }
    int accidental = 3;
    if (upperText.size() > 1) {
        // The text must be in upper case already, so a 'B' in second place is a flat sign.
        if (upperText[1] == '#')
            accidental = 4;
        else if (upperText[1] == 'B')
            accidental = 2;
    }
    return uint8_t(note + 16 * accidental);
}

std::string Upper(std::string_view text)
{
    std::string result(text);
    for (char &c : result)
        c = char(std::toupper(uint8_t(c)));
    return result;
}

// The bass of a parsed record: its letter and accidental.
uint8_t XFBassByte(const TChordSymbolRec &rec)
{
    // The sign comes from BassAccidental, because the parser keeps the letter alone in BassName.
    std::string name = Upper(rec.BassName.substr(0, 1));
    name += rec.BassAccidental > 0 ? "#" : rec.BassAccidental < 0 ? "B" : "";
    return XFRootByte(name);
}

// A key must be spelled in the order in which XFChordTypeOfRecord joins its parts, or the
// comparison will not find it.
struct XFType {
    const char *key;
    uint8_t code;
};
constexpr XFType XFTypes[] = {
    {"6", 1},     {"j7", 2},    {"j7#11", 3}, {"9", 4},    {"j79", 5},   {"69", 6},    {"#5", 7},
    {"m", 8},     {"m6", 9},    {"m7", 10},   {"m7b5", 11}, {"m9", 12},  {"m79", 13},  {"m711", 14},
    {"mj7", 15},  {"mj79", 16}, {"0", 17},    {"07", 18},  {"7", 19},    {"7sus4", 20}, {"7b5", 21},
    {"79", 22},   {"7#11", 23}, {"713", 24},  {"7b9", 25}, {"7b13", 26}, {"7#9", 27},  {"j7#5", 28},
    {"7#5", 29},  {"sus4", 32},
};

std::string SignedNumber(int32_t alteration, int number)
{
    return (alteration > 0 ? "#" : alteration < 0 ? "b" : "") + std::to_string(number);
}

uint8_t XFChordTypeOfRecord(const TChordSymbolRec &rec)
{
    std::string key;
    if (rec.Minor)
        key += "m";
    if (rec.MajorSeventh)
        key += "j7";
    if (rec.Seventh)
        key += "7";
    if (rec.Sixth)
        key += "6";
    if (rec.Sus4)
        key += "sus4";
    if (rec.FifthAlteration < 0)
        key += "b5";
    else if (rec.FifthAlteration > 0)
        key += "#5";
    // Replaces what was collected so far, since a diminished record also carries the minor, sixth
    // and lowered-fifth flags.
    if (rec.Diminished)
        key = "0";
    // One extension enters the key, a ninth before an eleventh before a thirteenth. C7b9 gives
    // "7b9", code 25, and C7b9b13 gives the same code.
    if (rec.HasNinth)
        key += SignedNumber(rec.NinthAlteration, 9);
    else if (rec.HasEleventh)
        key += SignedNumber(rec.EleventhAlteration, 11);
    else if (rec.HasThirteenth)
        key += SignedNumber(rec.ThirteenthAlteration, 13);
    for (const XFType &t : XFTypes)
        if (key == t.key)
            return t.code;
    // Unmatched combinations share code 0 with the plain triad, and XFTypeSuffix turns it into no
    // suffix.
    return 0;
}

std::string XFNoteName(uint8_t byte)
{
    std::string name;
    // Reverses XFRootByte: 39 has letter 7 and accidental 2, which gives "Bb". Letter values from
    // 8 on are read as C.
    uint8_t low = byte & 0x0F;
    if (low & 0x08) {
        name = "C";
    } else {
        static constexpr const char *letters[8] = {"C", "C", "D", "E", "F", "G", "A", "B"};
        name = letters[low];
    }
    // Keeps the index within the seven accidentals, as 111 >> 4 is 6; higher bytes get the letter
    // alone.
    if (byte < 112) {
        static constexpr const char *accidentals[7] = {"bbb", "bb", "b", "", "#", "##", "###"};
        name += accidentals[byte >> 4];
    }
    return name;
}

std::string XFTypeSuffix(uint8_t type)
{
    static constexpr const char *suffixes[33] = {"",    "6",   "j7",   "j7#11", "9",   "j79",  "69",  "#5",   "m",
                                                 "m6",  "m7",  "m7b5", "m9",    "m79", "m711", "mj7", "mj79", "0",
                                                 "07",  "7",   "7sus", "7b5",   "79",  "7#11", "713", "7b9",  "7b13",
                                                 "7#9", "j7#5", "7#5", "",      "",    "sus"};
    // Types 0, 30 and 31 have an empty suffix, and numbers above 32 are treated the same way
    // instead of reading past the table.
    return type <= 32 ? suffixes[type] : "";
}

}  // namespace

// ---- Settings ------------------------------------------------------------------------

TChordFormatOptions TChordFormatOptions::FromSettings(TConfigFile &settings)
{
    // The numbers are copied as stored. FormatChordSymbol uses a default form for a number it has
    // no case for, so new forms need a case there.
    TChordFormatOptions o;
    o.MajorSeventhForm = GetIntegerSetting(settings, sidChordMajorSeventhForm);
    o.MinorForm = GetIntegerSetting(settings, sidChordMinorForm);
    o.SusForm = GetIntegerSetting(settings, sidChordSusForm);
    o.DiminishedForm = GetIntegerSetting(settings, sidChordDiminishedForm);
    o.AugmentedForm = GetIntegerSetting(settings, sidChordAugmentedForm);
    o.NinthForm = GetIntegerSetting(settings, sidChordNinthForm);
    o.PowerForm = GetIntegerSetting(settings, sidChordPowerForm);
    return o;
}

// ---- Parsing ---------------------------------------------------------------------------

bool ParseChordSymbol(TChordSymbolRec &rec, std::string &text, bool showH)
{
    // Starts from a fresh record so that no flag of an earlier chord survives. Text keeps up to 20
    // bytes of the input as written, before it is normalised.
    rec = TChordSymbolRec{};
    rec.Text = text.substr(0, 20);
    // Both are valid entries meaning no chord: the result is true with NoChord set, and text is
    // left as it was.
    if (text.empty() || text == "x") {
        rec.NoChord = true;
        return true;
    }
    const std::string s = PrepareChordText(text);
    std::string rootName;
    int count = 0;
    bool error = false;
    size_t pos = 0;
    const size_t n = s.size();
    // Reading past the end gives a zero character, so the lookahead below needs no length checks
    // of its own.
    auto at = [&](size_t i) { return i < n ? s[i] : '\0'; };

    if (n == 0 || !RootOfLetter(s[0], rec.Root, rootName)) {
        error = true;
    } else {
        pos = 1;
        if (IsSharp(at(pos))) {
            // A sign directly before a 5 belongs to the fifth and not to the root: C#5 is C with a
            // raised fifth. Just the sign is skipped; the loop then reads the 5 as a power chord
            // mark, which FormatChordSymbol ignores beside an altered fifth.
            if (at(pos + 1) == '5') {
                rec.FifthAlteration = 1;
            } else {
                rootName += "#";
                // The root is not wrapped: H# gives 12 and Cb gives -1, so code that indexes by it
                // must reduce it modulo 12 first.
                rec.Root += 1;
            }
            ++pos;
        } else if (IsFlat(at(pos))) {
            // A flat changes the letter H to B, so Hb is named Bb, semitone 11 - 1 = 10, whatever
            // showH says.
            if (rootName == "H")
                rootName = "B";
            if (at(pos + 1) == '5') {
                rec.FifthAlteration = -1;
            } else {
                rootName += "b";
                rec.Root -= 1;
            }
            ++pos;
        }
        if (!showH && rootName == "H")
            rootName = "B";
    }

    // Place of the next token, 2 being the first one after the root. m and 0 must stand in the
    // first place, while +, 6 and 7 may also stand in the second. A bass raises the counter to 10,
    // which shuts these tokens out behind it.
    int counter = 2;
    while (!error && pos < n) {
        const char c = s[pos];
        if (IsSharp(c) || IsFlat(c)) {
            const int sign = IsSharp(c) ? 1 : -1;
            const char next = at(pos + 1);
            const char after = at(pos + 2);
            // A sign at the very end has no number to alter and is dropped without an error.
            if (pos + 1 >= n) {
                pos += 1;
            } else if (next == '5') {
                // An altered fifth is refused after a 13 or a #11, and the branches for those
                // refuse it in the other order. A plain 11 may come before it: Cm11b5 is accepted.
                if (rec.FifthAlteration != 0 || rec.HasThirteenth || rec.EleventhAlteration == 1)
                    error = true;
                else
                    rec.FifthAlteration = sign;
                pos += 2;
            } else if (next == '9') {
                // A minor chord takes a raised ninth but not a lowered one, and a second ninth is
                // an error.
                if (rec.HasNinth || (sign < 0 && rec.Minor)) {
                    error = true;
                } else {
                    rec.HasNinth = true;
                    rec.NinthAlteration = sign;
                    ++count;
                }
                pos += 2;
            } else if (next == '1' && after == '1') {
                // An eleventh can be raised and not lowered; for the thirteenth below it is the
                // other way round.
                if (sign < 0 || rec.HasEleventh || rec.Sus4 || rec.FifthAlteration != 0 || rec.HasThirteenth) {
                    error = true;
                } else {
                    rec.HasEleventh = true;
                    rec.EleventhAlteration = 1;
                    ++count;
                }
                pos += 3;
            } else if (next == '1' && after == '3') {
                if (sign > 0 || rec.Minor || rec.HasThirteenth || rec.FifthAlteration != 0 || rec.HasEleventh) {
                    error = true;
                } else {
                    rec.HasThirteenth = true;
                    rec.ThirteenthAlteration = -1;
                    ++count;
                }
                pos += 3;
            } else {
                error = true;
            }
        } else if (c == '+') {
            if (rec.FifthAlteration != 0 || counter >= 4 || rec.Diminished)
                error = true;
            else
                rec.FifthAlteration = 1;
            pos += 1;
        } else if (c == '-' || c == 'm') {
            if (counter != 2 || rec.Minor || rec.Sus4 || rec.Diminished)
                error = true;
            else
                rec.Minor = true;
            pos += 1;
        } else if (c == 'j') {
            // Accepted directly behind the root or behind m: Cmj7 is valid, C7j7 is not.
            if (counter == 2 || (counter == 3 && rec.Minor && !rec.MajorSeventh && !rec.Diminished)) {
                rec.MajorSeventh = true;
                ++count;
            } else {
                error = true;
            }
            // Takes a following 7 along. Left in place it would reach the branch for '7' and fail
            // there, because MajorSeventh is set.
            pos += at(pos + 1) == '7' ? 2 : 1;
        } else if (c == '0') {
            if (counter != 2 || rec.Diminished) {
                error = true;
            } else {
                // A diminished chord is stored as minor with a sixth and a lowered fifth, so code
                // that reads those flags must look at Diminished as well. 0 and 07 give the same
                // record.
                rec.Diminished = rec.Minor = rec.Sixth = true;
                rec.FifthAlteration = -1;
            }
            pos += at(pos + 1) == '7' ? 2 : 1;
        } else if (c == '6') {
            if (rec.Seventh || rec.MajorSeventh || rec.Sixth || counter >= 4 || rec.Diminished) {
                error = true;
            } else {
                rec.Sixth = true;
                ++count;
            }
            pos += 1;
        } else if (c == '7') {
            if (rec.MajorSeventh || rec.Sixth || rec.Seventh || counter >= 4) {
                error = true;
            } else {
                rec.Seventh = true;
                ++count;
            }
            pos += 1;
        } else if (c == '9') {
            if (rec.HasNinth || rec.Diminished) {
                error = true;
            } else {
                rec.HasNinth = true;
                ++count;
            }
            pos += 1;
        } else if (c == '1' && at(pos + 1) == '1') {
            // A plain 11 needs a minor chord; a major one takes #11 instead.
            if (rec.FifthAlteration != 0 || rec.HasEleventh || rec.HasThirteenth || !rec.Minor || rec.Sus4) {
                error = true;
            } else {
                rec.HasEleventh = true;
                ++count;
            }
            pos += 2;
        } else if (c == '1' && at(pos + 1) == '3') {
            if (rec.FifthAlteration != 0 || rec.HasEleventh || rec.HasThirteenth) {
                error = true;
            } else {
                rec.HasThirteenth = true;
                ++count;
            }
            pos += 2;
        } else if (c == 's') {
            if (rec.Minor || rec.Sus4 || rec.HasEleventh || rec.Diminished || n - pos < 3 ||
                std::tolower(uint8_t(at(pos + 1))) != 'u' || std::tolower(uint8_t(at(pos + 2))) != 's') {
                error = true;
            } else {
                rec.Sus4 = true;
                pos += 3;
                if (at(pos) == '4')
                    ++pos;
            }
            if (error)
                pos += 1;
        } else if (c == '4') {
            if (rec.Minor || rec.Sus4 || rec.HasEleventh || rec.Diminished)
                error = true;
            else
                rec.Sus4 = true;
            pos += 3;
        } else if (c == '5' || c == 'p') {
            rec.PowerChord = true;
            pos += 1;
        } else if (c == '/') {
            int32_t bass = 0;
            std::string bassName;
            // A second bass, or a slash without a note letter behind it, makes the whole symbol
            // invalid.
            if (!rec.BassName.empty() || !RootOfLetter(at(pos + 1), bass, bassName) || pos + 1 >= n) {
                error = true;
                pos += 1;
            } else {
                if (!showH && bassName == "H")
                    bassName = "B";
                rec.Bass = bass;
                rec.BassAccidental = 0;
                pos += 2;
                if (pos < n) {
                    const char accidental = s[pos];
                    if (IsSharp(accidental)) {
                        rec.BassAccidental = 1;
                        rec.Bass += 1;
                    } else if (IsFlat(accidental)) {
                        rec.BassAccidental = -1;
                        rec.Bass -= 1;
                        if (bassName == "H")
                            bassName = "B";
                    }
                    pos += 1;
                }
                // Holds the letter without its sign; FormatChordSymbol adds the sign from
                // BassAccidental.
                rec.BassName = bassName;
                counter = 9;   // grows to 10 below
            }
        } else if (c == 'x') {
            pos += 1;
        } else {
            error = true;
        }
        ++counter;
    }

    // Flags read before the failure remain in the record, so NoChord or the result has to be
    // tested before using them.
    if (error) {
        rootName.clear();
        rec.NoChord = true;
    }
    // Sixths, sevenths, ninths, elevenths and thirteenths were counted; minor, sus, power and
    // altered fifths were not.
    rec.ExtensionCount = uint8_t(std::min(count, 4));
    // The argument now holds the root name: "Dm7" becomes "D", and a failed parse leaves it empty.
    text = rootName;
    return !error;
}

// ---- Formatting --------------------------------------------------------------------------

void FormatChordSymbol(const TChordSymbolRec &rec, std::string &text, bool fontCoding,
                       const TChordFormatOptions &options)
{
    // Appends without clearing the text or writing the root, so the root name must already be
    // there. The Diminished tests suppress the m, the 6 and the b5 that such a record also
    // carries.
    if (rec.Minor && !rec.Diminished) {
        switch (options.MinorForm) {
        case 1: text += "moll"; break;
        case 2: text += "min"; break;
        case 3: text += "-"; break;
        default: text += "m"; break;
        }
    }
    if (rec.Seventh && !rec.Diminished)
        text += "7";
    if (rec.Sixth && !rec.Diminished)
        text += "6";
    if (rec.MajorSeventh) {
        switch (options.MajorSeventhForm) {
        case 1: text += "maj7"; break;
        case 2: text += fontCoding ? ",7" : "?7"; break;
        default: text += "j7"; break;
        }
    }
    if (rec.Diminished) {
        switch (options.DiminishedForm) {
        case 1: text += "dim"; break;
        case 2: text += fontCoding ? "o7" : "07"; break;
        default: text += fontCoding ? "o" : "0"; break;
        }
    }
    // Decides where extensions go. Without a seventh or sixth the first one is written here, ahead
    // of sus and the fifth; otherwise they follow at the end. A ninth with sus gives "9sus", and
    // with a seventh "7sus9".
    const bool withSeventh = rec.Seventh || rec.MajorSeventh || rec.Sixth;
    if (!withSeventh && !rec.Diminished) {
        if (rec.HasNinth)
            text += NinthText(rec, fontCoding, options);
        else if (rec.HasEleventh)
            text += Alteration(rec.EleventhAlteration, 11, fontCoding);
        else if (rec.HasThirteenth)
            text += Alteration(rec.ThirteenthAlteration, 13, fontCoding);
    }
    if (rec.Sus4)
        text += options.SusForm == 1 ? "sus4" : "sus";
    if (rec.FifthAlteration > 0) {
        switch (options.AugmentedForm) {
        case 1: text += "+"; break;
        case 2: text += "aug"; break;
        default: text += fontCoding ? "$5" : "#5"; break;
        }
    } else if (rec.FifthAlteration < 0 && !rec.Diminished) {
        text += fontCoding ? "%5" : "b5";
    } else if (rec.FifthAlteration == 0 && rec.PowerChord && options.PowerForm != 1) {
        text += "5";
    }
    if (withSeventh && rec.HasNinth)
        text += NinthText(rec, fontCoding, options);
    // The bracket is false when the block before sus already wrote the eleventh, so it does not
    // appear twice. The thirteenth is guarded in the same way.
    if ((withSeventh || rec.HasNinth) && rec.HasEleventh)
        text += Alteration(rec.EleventhAlteration, 11, fontCoding);
    if ((withSeventh || rec.HasNinth || rec.HasEleventh) && rec.HasThirteenth)
        text += Alteration(rec.ThirteenthAlteration, 13, fontCoding);
    if (!rec.BassName.empty()) {
        text += "/" + rec.BassName;
        if (rec.BassAccidental > 0)
            text += "#";
        else if (rec.BassAccidental < 0)
            text += "b";
    }
}

// ---- Transposition -------------------------------------------------------------------------

std::string BassNoteName(uint8_t index, bool showH)
{
    // F# and Gb have a slot each, so from G on the index is one higher than the semitone. Indexes
    // from 14 on give an empty name.
    static constexpr const char *names[14] = {"C", "Db", "D", "Eb", "E", "F", "F#",
                                              "Gb", "G", "Ab", "A", "Bb", "H", "B"};
    if (index == 12 && !showH)
        index = 13;
    return index < 14 ? names[index] : "";
}

// Moves root and bass together. G/H with rootOffset 0 and step 2 reads row 2, column 7, which is
// A, semitone 9. The bass keeps its distance of 7 - 11 = -4, so it becomes (9 + 4) % 12 = 1,
// written as C#.
void TransposeChord(TChordSymbolRec &rec, std::string &text, int32_t rootOffset, int32_t step, bool showH,
                    bool preferSharps, uint8_t key, int32_t keyShift, bool alternative)
{
    int32_t row = step;
    for (int i = 0; i < 2 && row < 0; ++i)
        row += 12;
    // The step is a row of StepTable and not a semitone count; values from -24 to 12 are accepted.
    // This check and the one in ShiftKey throw before rec or text is changed.
    if (row < 0 || row > 12)
        throw ERangeError(ErrorText(17783, "Transpositionsschritt außerhalb des Bereichs: %1", std::to_string(step)));
    const uint8_t effectiveKey = ShiftKey(key, keyShift);
    // The caller's preference is replaced by that of the shifted key, which Respell then inverts
    // because the flag is set.
    if (alternative)
        preferSharps = KeyPrefersSharps(effectiveKey);

    const int32_t oldRoot = rec.Root;
    // The parsed root can be -1 or 12 and rootOffset has no limit here, hence the 64-bit
    // difference and the double remainder.
    const int column = int(((int64_t(oldRoot) - rootOffset) % 12 + 12) % 12);
    const uint8_t tableName = StepTable[row][column];
    // Taken from the table before the name is respelled. Respelling keeps the pitch, F and E# both
    // being 5, so Root stays correct.
    const int32_t newRoot = SpellingSemitone[tableName];

    uint8_t name = tableName;
    if (!showH && name == sH)
        name = sBB;
    name = Respell(name, preferSharps, alternative, effectiveKey);
    rec.Root = newRoot;
    text = SpellingNames[name];
    rec.Text = text;

    if (!rec.BassName.empty()) {
        // Uses the old root, which is why it was saved before rec.Root was overwritten.
        const int64_t distance = int64_t(oldRoot) - rec.Bass;
        const int32_t bass = int32_t(((newRoot - distance) % 12 + 12) % 12);
        static constexpr bool natural[12] = {true, false, true, false, true, true,
                                             false, true, false, true, false, true};
        if (natural[bass]) {
            rec.BassAccidental = 0;
            // Steps over the Gb slot of BassNoteName: G is semitone 7 but index 8.
            rec.BassName = BassNoteName(uint8_t(bass < 7 ? bass : bass + 1), showH);
        } else {
            // A bass that already has an accidental keeps its direction, so a flat one stays flat;
            // a natural one takes it from the step's row.
            if (rec.BassAccidental == 0) {
                static constexpr bool sharpRow[13] = {true, false, true, false, true, false, true,
                                                      false, true, true, false, true, false};
                rec.BassAccidental = sharpRow[row] ? 1 : -1;
            }
            static constexpr const char *sharpLetters[12] = {"", "C", "", "D", "", "", "F", "", "G", "", "A", ""};
            static constexpr const char *flatLetters[12] = {"", "D", "", "E", "", "", "G", "", "A", "", "B", ""};
            // Semitone 1 is C with a sharp or D with a flat. The letter is stored alone, as after
            // parsing, because the sign is kept in BassAccidental.
            rec.BassName = rec.BassAccidental > 0 ? sharpLetters[bass] : flatLetters[bass];
        }
        rec.Bass = bass;
    }
}

// ---- Texts ------------------------------------------------------------------------------------

std::string ChordTextNamePart(std::string_view text)
{
    // Without an '@' find returns npos, and substr then takes the whole text.
    return std::string(text.substr(0, text.find('@')));
}

bool IsChordSymbolText(std::string_view text)
{
    std::string name = ChordTextNamePart(text);
    const size_t first = name.find_first_not_of(" \t\r\n");
    // Blank text is turned down here, because ParseChordSymbol would accept an empty name as a
    // valid entry without a chord.
    if (first == std::string::npos)
        return false;
    name = name.substr(first, name.find_last_not_of(" \t\r\n") - first + 1);
    if (name[0] == '[')   // the underline mark of a chord text
        name.erase(0, 1);
    TChordSymbolRec rec;
    // The last argument affects the root name and not the result, so a fixed value is enough.
    return ParseChordSymbol(rec, name, true);
}

bool IsRemarkText(std::string_view text)
{
    const std::string name = ChordTextNamePart(text);
    const size_t first = name.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return false;
    const std::string inner = name.substr(first, name.find_last_not_of(" \t\r\n") - first + 1);
    // The chord test is needed because a chord may contain a space: "C 7" parses as C7. "Verse 2"
    // is a remark, while "Verse" is neither a chord nor a remark.
    return inner.find_first_of(" :") != std::string::npos && !IsChordSymbolText(text);
}

bool ChordTextGripPart(std::string_view text, std::string &grip)
{
    size_t at = text.find('@');
    if (at == std::string_view::npos) {
        grip.clear();
        return false;
    }
    grip = std::string(text.substr(at + 1));
    // True even with nothing behind the '@', so the result tells an empty grip from a missing one.
    return true;
}

std::string ChordToXFEvent(std::string_view chordText, bool showH)
{
    std::string name = ChordTextNamePart(chordText);
    TChordSymbolRec rec;
    if (!ParseChordSymbol(rec, name, showH) || rec.NoChord || name.empty())
        return {};
    // Root and bass come from what the parser understood, not from the raw
    // text: "C#5" is C with a raised fifth, "F$" is F sharp.
    std::string payload = "\x43\x7B\x01";
    // The parser has reduced name to the root by now. For C7/E the bytes added from here on are
    // 49, 19, 51 and 127.
    payload += char(XFRootByte(Upper(name)));
    payload += char(XFChordTypeOfRecord(rec));
    // A bass note is coded whenever the chord names one, C included.
    payload += char(rec.BassName.empty() ? 127 : XFBassByte(rec));
    // The bass gets no chord type of its own. A plain triad puts a zero byte into the payload, so
    // its length must travel with it instead of relying on a terminator.
    payload += char(127);
    return payload;
}

std::string XFEventToChord(std::string_view payload)
{
    // The root is expected first, so the three leading bytes that ChordToXFEvent writes must be
    // removed before the call. Fewer than four bytes come back unchanged.
    if (payload.size() < 4)
        return std::string(payload);
    const uint8_t root = uint8_t(payload[0]);
    const uint8_t type = uint8_t(payload[1]);
    const uint8_t bassRoot = uint8_t(payload[2]);
    const uint8_t bassType = uint8_t(payload[3]);
    std::string chord = XFNoteName(root) + XFTypeSuffix(type);
    if (bassRoot != 127) {
        std::string bass = XFNoteName(bassRoot);
        if (bassType != 127)
            bass += XFTypeSuffix(bassType);
        // A bass equal to the whole chord is left out: C over C gives "C", but C7 over C gives
        // "C7/C".
        if (!bass.empty() && bass != chord)
            chord += "/" + bass;
    }
    return chord;
}

std::string NormalizeSyllableDash(std::string_view text, bool keepDash)
{
    // Must come first, since back() is undefined on an empty view.
    if (text.empty())
        return " ";
    if (text.back() == '-') {
        // Removes one dash: "la-" becomes "la", and a lone dash becomes an empty text.
        if (!keepDash)
            return std::string(text.substr(0, text.size() - 1));
        // A lone dash that is kept gets a space behind it, while "la-" is returned as it is.
        if (text.size() == 1)
            return "- ";
    }
    return std::string(text);
}
