/*
 * Turns the text of the note-map library into TNotenMap objects and back. Both loaders feed their
 * lines, from disk or from the built-in default, through one reader, which gathers key lines,
 * creates a map at the first row of a section and ends by building the key tables. Key settings
 * carry over into the next section, so the result depends on line order, and the writer repeats
 * the full set of keys for each map. Errors are caught line by line, so a bad row does not cost
 * the rest.
 */
#include "notation/midimapini.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/textfile.h"
#include "foundation/textfuncs.h"
#include "notation/deffile.h"

#include <cctype>

std::unique_ptr<TNotenMapList> NoteMapLibrary;

namespace {

// The section keys kept from section to section while a file is read.
struct TSectionKeys {
    // A type text unknown to KindOfTypeText, such as this one, gives a plain map, whose rows keep
    // just their key and the section's name.
    std::string Type = "noType";
    int32_t nLines = 5;
    int Sign = 1;
    int Steam = 1;
    int Text = 0;
    int Poly = 0;
    int DrumSound = 0;
    int ShortNeck = 0;
};

// Applies a key line; false when the line holds no key. A value that is no
// number throws EConvertError.
bool ReadKeyLine(const std::string &line, TSectionKeys &keys)
{
    // Takes a single character, so "Steam=12" gives 1. An empty value becomes '\0', which is no
    // digit and throws like a letter.
    auto digitAfter = [&line](size_t keyLength) -> int {
        const char c = line.size() > keyLength ? line[keyLength] : '\0';
        if (!std::isdigit(uint8_t(c)))
            throw EConvertError(NoIntegerText(CodePageToUtf8(std::string(1, c))));
        return c - '0';
    };
    if (StartsWith(line, "type=")) {
        keys.Type = line.substr(5);
    } else if (StartsWith(line, "nLines=")) {
        keys.nLines = StrToInt32(CleanNumberText(line.substr(7)));
    } else if (StartsWith(line, "Sign=")) {
        // Unlike the digit keys this one does not throw: an empty value, or one that does not
        // start with 0, counts as 1.
        keys.Sign = line.size() > 5 && line[5] == '0' ? 0 : 1;
    } else {
        static constexpr std::pair<const char *, int TSectionKeys::*> digitKeys[] = {
            {"Steam=", &TSectionKeys::Steam}, {"Text=", &TSectionKeys::Text},
            {"Poly=", &TSectionKeys::Poly},   {"DrumSound=", &TSectionKeys::DrumSound},
            {"ShortNeck=", &TSectionKeys::ShortNeck}};
        for (const auto &[key, field] : digitKeys) {
            if (StartsWith(line, key)) {
                keys.*field = digitAfter(std::string_view(key).size());
                return true;
            }
        }
        return false;
    }
    return true;
}

// The field before the next ","; "0" when no "," is left.
std::string NextCommaField(std::string &rest)
{
    // When no comma is left, rest stays whole, so the caller can still take it as the name. From
    // "5,Crash" the first call returns "5" and leaves "Crash"; the second returns "0" and leaves
    // "Crash" again.
    const size_t comma = rest.find(',');
    if (comma == std::string::npos)
        return "0";
    std::string field = rest.substr(0, comma);
    rest.erase(0, comma + 1);
    return field;
}

// The field before the next ","; a row without it is malformed.
std::string RequiredField(std::string &rest)
{
    const size_t comma = rest.find(',');
    if (comma == std::string::npos)
        throw EConvertError(ErrorText(14249, "Zeile ohne genügend Kommas", {}));
    std::string field = rest.substr(0, comma);
    rest.erase(0, comma + 1);
    return field;
}

int32_t FieldInRange(const std::string &text, int32_t low, int32_t high)
{
    const int32_t value = StrToInt32(text);
    if (value < low || value > high)
        throw ERangeError(ErrorText(14250, "Wert %1 außerhalb von %2", CodePageToUtf8(text),
                                    std::to_string(low) + ".." + std::to_string(high)));
    return value;
}

// A row of the map; name holds the section's (or the last row's) name.
std::unique_ptr<TMapValue> ReadRow(const std::string &line, uint8_t kind, std::string &name)
{
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
        throw EConvertError(ErrorText(14251, "Zeile ohne \"=\"", {}));
    // The key table has 128 pairs of bytes, hence 0..127 here and 0..255 for the next two numbers.
    // BuildKeyTable throws on a row outside these ranges, and it runs after the loop, where no
    // per-line catch would save the load.
    const int32_t key = FieldInRange(line.substr(0, equals), 0, 127);
    std::string rest = line.substr(equals + 1);
    // A row of a plain map keeps these values and the name passed in; the text after its "=" is
    // not read.
    int32_t mapKey = 0, value = 0, color = 0, nColor = 0xFFFFFF;
    uint8_t voice = 0;
    if (kind == nmkColorNote || kind == nmkColorDrum) {
        mapKey = FieldInRange(RequiredField(rest), 0, 255);
        value = FieldInRange(RequiredField(rest), 0, 255);
        // Short and long rows share this path. "62,0,Bass Drum 1" has no comma after its two
        // numbers, so both colours become 0, not the 0xFFFFFF above, and the remainder is the
        // name. "62,0,5,9,Bass Drum 1,2" gives the colours 5 and 9, the name and voice 2.
        color = StrToInt32(NextCommaField(rest));
        nColor = StrToInt32(NextCommaField(rest));
        const size_t comma = rest.find(',');
        if (comma != std::string::npos) {
            name = rest.substr(0, comma);
            voice = uint8_t(FieldInRange(rest.substr(comma + 1), 0, 255));
        } else {
            name = rest;
        }
    }
    return std::make_unique<TMapValue>(key, mapKey, value, name, color, nColor, voice);
}

}  // namespace

namespace {

// The maps of the lines of a file (path names it in warnings).
void ReadMidiMapLines(const std::string &path, const std::vector<std::string> &lines,
                      std::unique_ptr<TNotenMapList> &list)
{
    list = std::make_unique<TNotenMapList>();
    TSectionKeys keys;
    std::string currentName;
    TNotenMap *current = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (line.empty())
            continue;
        try {
            if (line[0] == '[') {
                currentName = SectionName(line);
                // Makes the next row start a new map. The keys are left alone, so settings from
                // earlier sections still hold.
                current = nullptr;
                continue;
            }
            if (ReadKeyLine(line, keys) || !std::isdigit(uint8_t(line[0])))
                continue;
            if (!current) {
                // This type is inherited too: after a DIATONIC section, the rows of a section
                // without its own type line are dropped as well.
                if (UpperText(keys.Type) == "DIATONIC" || currentName.empty())
                    continue;
                // The map takes the keys as they stand at its first row. A key line further down
                // affects later maps, and a section without rows yields no map.
                auto map = std::make_unique<TNotenMap>(currentName, keys.Type, keys.nLines, keys.Sign, keys.Steam,
                                                       keys.Text, keys.Poly, keys.DrumSound, keys.ShortNeck);
                current = map.get();
                // Added before the row is read, so the map stays in the list even if its first row
                // turns out to be malformed.
                list->Add(std::move(map));
            }
            // ReadRow can change the name and then throw on the voice, so it works on a copy.
            std::string name = currentName;
            auto row = ReadRow(line, current->Kind, name);
            if (current->Kind != nmkPlain)
                currentName = name;
            current->Values->Add(std::move(row));
        } catch (const SonaviaError &error) {
            WarnDefinitionLine(path, int(i) + 1, SkippedLineText(error.what()));
        }
    }
    list->BuildKeyTables();
}

std::vector<std::string> DefaultMidiMapLines()
{
    // Row: notation key, head shape (0 plain, 1 circled, 2 cross, 3 circled
    // cross, 4 slashed, 5 and 6 triangles), name. Hi-hats closed or played
    // by the pedal take a cross, the open one a circled head.
    static constexpr const char *drumRows[48] = {
        "62,0,acoustic Bass Drum", "62,0,Bass Drum 1",    "72,4,Side Stick",      "72,0,acoustic Snare",
        "65,6,Hand Clap",          "72,0,electric Snare", "65,0,low Floor Tom",   "77,2,closed Hi-Hat",
        "69,0,high Floor Tom",     "64,2,Pedal Hi-Hat",   "74,0,low Tom",         "77,1,open Hi-Hat",
        "77,0,low mid Tom",        "76,0,high mid Tom",   "79,3,crash Cymbal 1",  "79,0,high Tom",
        "79,1,ride Cymbal 1",      "71,1,chinese Cymbal", "79,2,ride Bell",       "80,4,Tambourine",
        "67,1,splash Cymbal",      "79,5,Cowbell",        "74,3,crash Cymbal",    "80,4,Vibraslap",
        "74,1,ride Cymbal 2",      "79,0,high Bongo",     "77,0,low Bongo",       "69,4,muted high Conga",
        "69,0,open high Conga",    "65,0,low Conga",      "76,0,high Timbale",    "74,0,low Timbale",
        "67,0,high Agogo",         "64,0,low Agogo",      "69,3,Cabasa",          "69,1,Maracas",
        "71,3,short Whistle",      "71,1,long Whistle",   "67,3,short Cuiro",     "67,1,long Cuiro",
        "64,1,Claves",             "76,5,high Woodblock", "72,5,low Woodblock",   "79,3,muted Cuica",
        "79,1,open Cuica",         "74,3,muted Triangle", "74,1,open Triangle",   "67,1,Shake"};
    // The type line makes the rows a drum map's rows; without it every
    // mapping would be dropped on loading.
    std::vector<std::string> lines = {"[GMDrumset]", "type=Drum"};
    // Keys 35..82 match the 48 rows above: 36 takes drumRows[1] and gives "36=62,0,Bass Drum 1",
    // while 20 gives "20=80,0,Key 20". With a row for each of the 128 keys, none stays Unmapped.
    for (int key = 0; key < 128; ++key) {
        const std::string row = key >= 35 && key <= 82 ? drumRows[key - 35] : "80,0,Key " + std::to_string(key);
        lines.push_back(std::to_string(key) + "=" + row);
    }
    return lines;
}

}  // namespace

void LoadMidiMapIni(const std::string &path, std::unique_ptr<TNotenMapList> &list)
{
    // Set before any file access, so the caller holds an empty list, not a null or stale one, if
    // the file cannot be created.
    list = std::make_unique<TNotenMapList>();
    if (!TextFileExists(path))
        WriteDefaultMidiMapIni(path);
    if (!TextFileExists(path))
        return;
    ReadMidiMapLines(path, ReadDefinitionLines(path), list);
}

void LoadDefaultMidiMaps(std::unique_ptr<TNotenMapList> &list)
{
    ReadMidiMapLines(MidiMapFileName, DefaultMidiMapLines(), list);
}

void SaveMidiMapIni(const std::string &path, const TNotenMapList *list)
{
    if (!list || !TextFileExists(path))
        return;
    std::vector<std::string> lines;
    for (int i = 0; i < list->Count(); ++i) {
        const TNotenMap &map = *list->GetMap(i);
        lines.push_back("[" + map.MapName + "]");
        // Every map keeps its kind: a plain map gets a type line of its own,
        // or it would take the type of the section before it.
        const char *type = map.Kind == nmkDrum || map.Kind == nmkColorDrum ? "ColorDrum"
                           : map.Kind == nmkColorNote                       ? "ColorNote"
                                                                            : "Plain";
        // A map of kind nmkDrum is written as ColorDrum and comes back as nmkColorDrum. "Plain"
        // works because an unknown type text reads as plain.
        lines.push_back(std::string("type=") + type);
        lines.push_back("nLines=" + std::to_string(map.nLines));
        auto digit = [](bool flag) { return flag ? "1" : "0"; };
        // These digits mirror the TNotenMap constructor: "Sign=1" sets NoSign, and DrumSound is
        // inverted, so true is written as 0.
        lines.push_back(std::string("Sign=") + digit(map.NoSign));
        lines.push_back(std::string("Steam=") + digit(map.SteamHoriz));
        lines.push_back(std::string("Text=") + digit(map.NoteText));
        lines.push_back(std::string("Poly=") + digit(map.PolyOn));
        lines.push_back(std::string("DrumSound=") + digit(!map.DrumSound));
        lines.push_back(std::string("ShortNeck=") + digit(map.ShortNeck));
        for (int r = 0; r < map.Values->Count(); ++r) {
            const TMapValue &row = *map.Values->Row(r);
            // Colours and voice are written even when 0, so the reader finds each comma it looks
            // for: "36=62,0,0,0,Bass Drum 1,0".
            lines.push_back(std::to_string(row.Key) + "=" + std::to_string(row.MapKey) + "," +
                            std::to_string(row.Value) + "," + std::to_string(row.Color) + "," +
                            std::to_string(row.NColor) + "," + row.Name + "," + std::to_string(row.Voice));
        }
        lines.push_back("");
    }
    WriteDefinitionLines(path, lines);
}

void WriteDefaultMidiMapIni(const std::string &path)
{
    WriteDefinitionLines(path, DefaultMidiMapLines());
}
