/*
 * Reads texts by MIDI key from a sectioned file into a list of maps, and can write that file from
 * built-in tables. A header line starts a new map, and the key lines after it fill that map until
 * the next header. Errors are caught line by line, so one unreadable line costs a warning and the
 * rest is still read.
 */
#include "notation/valvemaps.h"

#include "foundation/errors.h"
#include "foundation/textfile.h"
#include "foundation/textfuncs.h"
#include "notation/deffile.h"

#include <vector>

std::unique_ptr<TVentilMapList> ValveMapList;

namespace {

constexpr const char *NoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "Bb", "H"};

// Values runs parallel to the keys from FirstKey to LastKey, one text for each. Width is the least
// length of the quoted text in the file and lines up what follows it.
struct TDefaultValveSection {
    const char *Header;
    int FirstKey;
    size_t Width;
    std::vector<std::string> Values;   // empty: the note names of the keys
    int LastKey;
};

std::vector<TDefaultValveSection> DefaultSections()
{
    return {
        {"[Trompet Bb]", 54, 6, {"123", "13", "23", "12", "1",  "2",  "0", "123", "13", "23", "12",
                                 "1",   "2",  "0",  "23", "12", "1",  "2", "0",   "12", "1",  "2",
                                 "0",   "1",  "2",  "0",  "23", "12", "1", "2",   "0"}, 84},
        {"[Trombone Violin] Bb-Notiert", 42, 5, {"7", "6", "5", "4", "3", "2", "1", "7", "6", "5", "4",
                                                  "3", "2", "1", "5", "4", "3", "2", "1", "4", "3", "2",
                                                  "1", "3", "2", "1", "3", "2", "-", "-", "-"}, 72},
        {"[Trombone Bass] C-Notiert", 41, 5, {"6", "5", "4", "3", "2", "1", "7", "6", "5", "4", "3",
                                               "2", "1", "5", "4", "3", "2", "1", "4", "3", "2", "1",
                                               "3", "2", "1", "3", "2", "-", "-", "-", "-", "-"}, 72},
        {"[Notation] C-Notiert", 41, 5, {}, 91},
        {"[C chrom. Mundharmonika] C-Notiert", 60, 6, {"1", "a", "!", "A", "2", "$34", "S", "3", "b", "*",
                                                         "D", "$", "5", "g", "%", "G", "6", "&", "H", "7",
                                                         "j", "/", "J", "(", "9", "l", ")", "L", "0", "=",
                                                         "B", "o", "n", "O", "N", "P", "p", "M"}, 97},
    };
}

// "$" followed by a number stands for the character of that code.
std::string DecodeValveText(const std::string &value)
{
    // A lone "$" is too short for a code and stands for itself. "$34" gives the character 34, the
    // double quote, which also encloses the values in the file.
    if (value.size() <= 1 || value[0] != '$')
        return value;
    const int32_t code = StrToInt32(value.substr(1));
    if (code < 0 || code > 255)
        throw ERangeError(ErrorText(17797, "Zeichencode %1 außerhalb des Bereichs", value));
    return std::string(1, char(uint8_t(code)));
}

}  // namespace

void LoadVentilIni(const std::string &path, std::unique_ptr<TVentilMapList> &list)
{
    // The former list goes before anything is read, so pointers to it must not be used afterwards,
    // and a file that is still missing leaves an empty list.
    list = std::make_unique<TVentilMapList>();
    if (!TextFileExists(path))
        WriteDefaultVentilIni(path);
    if (!TextFileExists(path))
        return;
    const std::vector<std::string> lines = ReadDefinitionLines(path);
    TVentilMap *current = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (line.empty())
            continue;
        if (line[0] == '[') {
            auto map = std::make_unique<TVentilMap>(ClosedSectionName(line));
            // Taken before the move, which empties map. The key lines that follow write through
            // this pointer and so rely on the list keeping the object alive.
            current = map.get();
            list->Add(std::move(map));
            continue;
        }
        const size_t equals = line.find('=');
        // Key lines before the first header have no map to go to and are dropped.
        if (!current || equals == std::string::npos)
            continue;
        try {
            const int32_t key = StrToInt32(CleanNumberText(line.substr(0, equals)));
            // A number outside the 128 entries is passed over without a warning, unlike the errors
            // thrown in this block.
            if (key < 0 || key > 127)
                continue;
            current->Entries[size_t(key)] = DecodeValveText(QuotedValue(line));
        } catch (const SonaviaError &error) {
            WarnDefinitionLine(path, int(i) + 1, SkippedLineText(error.what()));
        }
    }
}

void WriteDefaultVentilIni(const std::string &path)
{
    std::vector<std::string> lines;
    for (const TDefaultValveSection &section : DefaultSections()) {
        lines.push_back(section.Header);
        for (int key = section.FirstKey; key <= section.LastKey; ++key) {
            const size_t index = size_t(key - section.FirstKey);
            // A list shorter than its key range makes at() throw, so Values and LastKey must be
            // changed together. An empty list takes the note names instead.
            const std::string value = section.Values.empty() ? NoteNames[key % 12] : section.Values.at(index);
            std::string field = "\"" + value + "\"";
            // For key 54 of the first section the quoted "123" has 5 characters and gets one space
            // to reach width 6; the note name F# follows, as 54 % 12 is 6. Longer fields are not
            // cut.
            if (field.size() < section.Width)
                field.append(section.Width - field.size(), ' ');
            lines.push_back(std::to_string(key) + "=" + field + "// " + NoteNames[key % 12]);
        }
    }
    WriteDefinitionLines(path, lines);
}
