/*
 * Keeps a shared table of tunings in step with a text file of sections and key lines, and answers
 * lookups on it. Loading writes the factory sets when the file is missing, resets the table and
 * then fills it in the order of the sections, so a section's place in the file decides its index.
 * Saving leaves out entries with count 0, so the entries behind one get lower indexes at the next
 * load. Pitch names are worked out apart from the table.
 */
#include "notation/tabtunings.h"

#include "foundation/errors.h"
#include "foundation/textfile.h"
#include "foundation/textfuncs.h"
#include "notation/deffile.h"

#include <algorithm>

std::array<TTabSet, TabSetCount> TabSets;

namespace {

struct TFactorySet {
    const char *Name;
    TTabTuning Tuning;
};

// Where the pitches would contradict a set's name, they follow the name.
constexpr TFactorySet FactorySets[] = {
    {"Standard Guitar (E-A-D-G-B-E)", {6, 64, 59, 55, 50, 45, 40, 35, 31}},
    {"Bass (E-A-D-G)", {4, 43, 38, 33, 28, 23, 19, 13, 8}},
    {"Standard Ukulele (G-C-E-A)", {4, 69, 64, 60, 67, 45, 40, 35, 31}},
    {"Guitar Drop D (D-A-D-G-B-E)", {6, 64, 59, 55, 50, 45, 38, 35, 31}},
    {"Guitar Open C (C-E-G-C-E-G)", {6, 55, 52, 48, 43, 40, 36, 30, 29}},
    {"Guitar Open D (D-A-D-F#-A-D)", {6, 62, 57, 54, 50, 45, 38, 33, 31}},
    {"Guitar Open G (G-G-D-G-B-D)", {6, 62, 59, 55, 50, 43, 31, 35, 29}},
    {"Bariton Guitar (C#-F-H-E-G#-C#)", {6, 61, 56, 52, 47, 41, 37, 35, 29}},
    {"Bass 5 String (B-E-A-D-G)", {5, 43, 38, 33, 28, 23, 13, 8, 3}},
    {"Bass 5 String (E-A-D-G-C)", {5, 48, 43, 38, 33, 28, 18, 13, 8}},
    {"Bass 6 String (B-E-A-D-G-C)", {6, 48, 43, 38, 33, 28, 23, 13, 8}},
    {"Ukulele (A-D-F#-B)", {4, 71, 66, 62, 69, 47, 42, 37, 33}},
    {"Baritone Ukulele (D-G-B-E)", {4, 64, 59, 55, 50, 45, 40, 35, 31}},
};

// Key k belongs to element k of a tuning record, the count first and then the strings; writing and
// reading both rely on this order.
constexpr const char *TuningKeys[9] = {"nStrings=", "String_1=", "String_2=", "String_3=", "String_4=",
                                       "String_5=", "String_6=", "String_7=", "String_8="};

}  // namespace

int FindTabSetByTuning(const TTabTuning &tuning)
{
    for (int i = 0; i < TabSetCount; ++i) {
        const TTabTuning &entry = TabSets[size_t(i)].Tuning;
        // An entry with count 0 is passed over even when the record asked for has count 0 too, so
        // such a record gives NoTabSet.
        if (entry[0] == 0 || entry[0] != tuning[0])
            continue;
        // A record of 6 strings compares 7 bytes, the count and six pitches; what it holds for
        // strings 7 and 8 does not matter. The minimum keeps a count above 8 inside the array.
        const size_t compared = std::min<size_t>(size_t(tuning[0]) + 1, tuning.size());
        if (std::equal(entry.begin(), entry.begin() + compared, tuning.begin()))
            return i;
    }
    return NoTabSet;
}

void ResetTabSets()
{
    TabSets.fill(TTabSet{});
}

void WriteTabSetKeys(const TTabTuning &tuning, std::vector<std::string> &lines)
{
    // The pitches beyond the string count are written as well, so they survive a save and a load.
    for (size_t k = 0; k < tuning.size(); ++k)
        lines.push_back(TuningKeys[k] + std::to_string(tuning[k]));
}

void WriteDefaultTabSets(const std::string &path)
{
    std::vector<std::string> lines;
    for (const TFactorySet &set : FactorySets) {
        lines.push_back("[" + std::string(set.Name) + "]");
        WriteTabSetKeys(set.Tuning, lines);
    }
    WriteDefinitionLines(path, lines);
}

void LoadTabSets(const std::string &path)
{
    if (!TextFileExists(path))
        WriteDefaultTabSets(path);
    ResetTabSets();
    // Asked again because writing the defaults may have left no file; the table then stays empty.
    if (!TextFileExists(path))
        return;
    const std::vector<std::string> lines = ReadDefinitionLines(path);
    int entry = -1;   // the entry being read; -1 before the first section
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (line.empty())
            continue;
        if (line[0] == '[') {
            const std::string name = SectionName(line);
            if (name.empty())
                continue;
            // Counted on past the end of the table, so that the keys of a surplus section are
            // skipped below and do not land in the last entry.
            ++entry;
            if (entry < TabSetCount)
                TabSets[size_t(entry)].Name = name;
            else
                WarnDefinitionLine(path, int(i) + 1, ErrorText(17795, "kein Platz für eine weitere Stimmung", {}));
            continue;
        }
        if (entry < 0 || entry >= TabSetCount || line.find('=') == std::string::npos)
            continue;
        try {
            // The line is applied to a copy, so an error on the way leaves the entry as it was.
            TTabTuning read = TabSets[size_t(entry)].Tuning;
            for (size_t k = 0; k < read.size(); ++k) {
                if (line.find(TuningKeys[k]) == std::string::npos)
                    continue;
                const int32_t value = KeyInt(line, TuningKeys[k]);
                // Checked before the cast, which would turn 256 into 0 without notice.
                if (value < 0 || value > 255)
                    throw ERangeError(ErrorText(17796, "Wert %1 passt nicht in ein Byte", std::to_string(value)));
                read[k] = uint8_t(value);
            }
            TabSets[size_t(entry)].Tuning = read;
        } catch (const SonaviaError &error) {
            WarnDefinitionLine(path, int(i) + 1, SkippedLineText(error.what()));
        }
    }
}

void SaveTabSets(const std::string &path)
{
    std::vector<std::string> lines;
    for (const TTabSet &set : TabSets) {
        if (set.Empty())
            continue;
        lines.push_back("[" + set.Name + "]");
        WriteTabSetKeys(set.Tuning, lines);
    }
    WriteDefinitionLines(path, lines);
}

std::string PitchName(int pitch, bool noteH)
{
    static constexpr const char *lower[12] = {"c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "bb", "b"};
    static constexpr const char *upper[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
    // A negative pitch would give a negative remainder and index outside the name tables.
    if (pitch < 0)
        pitch = 0;
    const int octave = pitch / 12;
    const int pitchClass = pitch % 12;
    const bool h = noteH && pitchClass == 11;
    // Octave 4 is the first in lower case and without a mark: 48 is "c", while 71 has octave 5 and
    // class 11 and gives "b'", or "h'" with noteH. Below it the marks go in front: 28 has octave 2
    // and gives ",E".
    if (octave > 3)
        return (h ? "h" : lower[pitchClass]) + std::string(size_t(octave - 4), '\'');
    return std::string(size_t(3 - octave), ',') + (h ? "H" : upper[pitchClass]);
}
