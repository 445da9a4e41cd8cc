/*
 * Turns the style list and its tables into style objects, and those into the lines of the shipped
 * list. BuildShippedStyles takes the folders from ReadStyleList and hands each stem's table to
 * ReadStyleTable, which cuts it into words and feeds them line by line to a TTableReader. The
 * reader carries state from line to line: the time must come before the instruments, an instrument
 * before its patterns, and a pattern line opens the patterns that the indented rows below it fill.
 * Errors are thrown as exceptions, so the first one ends the whole build.
 */
#include "stylebuilder.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <stdexcept>

const TChordRhythmTexts ShippedRhythmTexts = {"1-", "1,3-", "1,2,3,4-", "1L-", "1,3L-"};

namespace {

// A 4/4 bar is 384 ticks, a 3/4 bar 288 and a 2/4 bar 192; the step lengths in Row are cut from
// these.
constexpr int32_t TicksPerQuarter = 96;
// A harmony note ends this much before its last step does.
constexpr int32_t ReleaseTicks = TicksPerQuarter / 16;
// These three bits mirror the row words "chord", "next" and "fixed". Row combines them and puts
// them on the note's start message, not on its end.
constexpr uint16_t ChordNoteFlag = 1u << 10;
constexpr uint16_t NextChordFlag = 1u << 11;
constexpr uint16_t FixedKeyFlag = 1u << 13;
// Has to agree with Instrument, where "drum" is the first type and so gets the number 1.
constexpr uint8_t DrumType = 1;

// Being noreturn, it lets callers use a value right after its check without a return of their own.
[[noreturn]] void Fail(const std::string &file, int line, const std::string &what)
{
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + what);
}

// The words of a line: blanks separate them, "..." keeps blanks, "#" ends the line.
std::vector<std::string> Words(const std::string &line, const std::string &file, int number)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '#')
            break;
        // The cast matters: isspace is undefined for negative values, which the bytes of non-ASCII
        // text are where char is signed.
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '"') {
            // The text between the quotes is taken as it stands, with no escapes, so a quoted word
            // cannot hold a quote itself. An empty pair yields an empty word, which still counts
            // as a word for the callers.
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos)
                Fail(file, number, "a quote that does not end");
            words.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t end = i;
        while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])) && line[end] != '#')
            ++end;
        words.push_back(line.substr(i, end - i));
        i = end;
    }
    return words;
}

// Empty parts are kept: "main," gives "main" and "", and the lookup in Pattern then rejects the
// empty name instead of passing over a stray comma.
std::vector<std::string> Split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        // For the last part end is npos, and the huge count that results is clipped by substr to
        // the rest of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Accepts the text only if the whole of it is a number within lo and hi, both included; otherwise
// Fail reports it under the name given in what.
int Number(const std::string &text, int lo, int hi, const std::string &file, int line, const std::string &what)
{
    size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception &) {
        // stoi throws when there are no digits or the value does not fit an int; zero marks both
        // cases for the check below.
        used = 0;
    }
    // Comparing used with the length turns down trailing characters: "12x" converts to 12 but uses
    // two of its three characters.
    if (used == 0 || used != text.size() || value < lo || value > hi)
        Fail(file, line, what + " must be a number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                             ": \"" + text + "\"");
    return value;
}

// Built once, at the first call. A drum key that has no name here, such as 58 or 71, can still be
// written as a number, since Row falls back to KeyOf.
const std::map<std::string, int> &DrumNames()
{
    static const std::map<std::string, int> names{
        {"kick2", 35},      {"kick", 36},       {"rim", 37},          {"snare", 38},       {"clap", 39},
        {"esnare", 40},     {"floortom2", 41},  {"hat", 42},          {"floortom", 43},    {"pedal", 44},
        {"tomlow", 45},     {"open", 46},       {"tommid", 47},       {"tomhimid", 48},    {"crash", 49},
        {"tomhigh", 50},    {"ride", 51},       {"china", 52},        {"bell", 53},        {"tambourine", 54},
        {"splash", 55},     {"cowbell", 56},    {"crash2", 57},       {"ride2", 59},       {"bongohigh", 60},
        {"bongolow", 61},   {"congamute", 62},  {"congahigh", 63},    {"congalow", 64},    {"timbalehigh", 65},
        {"timbalelow", 66}, {"agogohigh", 67},  {"agogolow", 68},     {"cabasa", 69},      {"maracas", 70},
        {"guiroshort", 73}, {"guirolong", 74},  {"claves", 75},       {"blockhigh", 76},   {"blocklow", 77},
        {"trianglemute", 80}, {"triangle", 81}, {"shaker", 82},
    };
    return names;
}

// A note name (C4 = 60, with # or b) or a MIDI number; -1 for neither.
int KeyOf(const std::string &text)
{
    if (text.empty())
        return -1;
    if (std::isdigit(static_cast<unsigned char>(text[0]))) {
        for (char c : text)
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return -1;
        const int key = std::stoi(text);
        return key <= 127 ? key : -1;
    }
    static const std::string letters = "CDEFGAB";
    static const int classes[] = {0, 2, 4, 5, 7, 9, 11};
    const size_t letter = letters.find(text[0]);
    if (letter == std::string::npos)
        return -1;
    // The accidental is applied to the pitch before the octave is added, so Cb4 comes out as 59,
    // the same key as B3.
    int pitch = classes[letter];
    size_t i = 1;
    if (i < text.size() && (text[i] == '#' || text[i] == 'b')) {
        pitch += text[i] == '#' ? 1 : -1;
        ++i;
    }
    // Exactly one octave digit must be left, so octaves run from 0 to 9 and negative ones cannot
    // be written. The keys below 11 are reached as plain numbers.
    if (i + 1 != text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return -1;
    // Octave 4 starts at 12 * 5 = 60; Bb3 is 12 * 4 + 10 = 58. G9 is the top at 127, and A9 would
    // be 129 and gives -1.
    const int key = 12 * (text[i] - '0' + 1) + pitch;
    return key >= 0 && key <= 127 ? key : -1;
}

// Zero stands for an unknown step, which Row reports; the digit 0 falls under this too. The digits
// stay in the MIDI range, as 9 gives 126.
int VelocityOf(char step)
{
    switch (step) {
    case 'X': return 120;
    case 'x': return 100;
    case 'o': return 76;
    case 'g': return 48;
    default: return step >= '1' && step <= '9' ? 14 * (step - '0') : 0;
    }
}

// The position found here is what Pattern stores as section, place or rhythm, and Instrument as
// type, so the order of the name lists is part of the result and not just of the messages.
int Index(const std::vector<std::string> &names, const std::string &name)
{
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : int(found - names.begin());
}

// The positions in these four lists end up as numbers in the patterns. Moving or inserting a name
// changes the meaning of the ones behind it in the built files.
const std::vector<std::string> SectionNames = {"intro", "main", "repeat"};
const std::vector<std::string> DrumPlaces = {"every", "odd",      "even",      "fourth",  "fifth",   "prepart",
                                             "fill",  "start",    "codastart", "codaend", "prefine", "fine"};
// Must stay at 20 names or fewer, because Pattern packs the place together with the section as 20
// * section + place.
const std::vector<std::string> HarmonyPlaces = {"every", "odd",  "even",    "fourth",  "fifth",
                                                "slash", "fill", "codaend", "prefine", "fine"};
const std::vector<std::string> Rhythms = {"whole", "half", "beat", "whole-held", "half-held", "beat-held"};

// Holds one table while it is being read. Style owns the instruments and they own their patterns;
// Instruments and Open only point at them. The pointers stay good when the owning vectors grow,
// since the objects themselves live on the heap and do not move.
struct TTableReader {
    std::string File;
    std::unique_ptr<TStyleObject> Style;
    std::map<std::string, TStyleInstr *> Instruments;
    // The patterns of the block being read: their rows go into each.
    std::vector<TPattern *> Open;
    // Set by the time line. Instrument refuses to run without it, so the bar length is known
    // before a row can be read.
    bool HasTime = false;

    // The product is formed before the division, so no ticks are lost: in 3/4 it is 384 * 3 / 4 =
    // 288.
    int32_t BarTicks() const { return TicksPerQuarter * 4 * Style->Numerator / Style->Denominator; }
    void Line(const std::vector<std::string> &words, bool indented, int number);
    void Instrument(const std::vector<std::string> &words, int number);
    void Pattern(const std::vector<std::string> &words, int number);
    void Row(const std::vector<std::string> &words, int number);
};

// Handles one line that has at least one word; ReadStyleTable skips the empty ones. A known key
// with the wrong number of words, such as a tempo without its value, falls through to the "unknown
// line" error.
void TTableReader::Line(const std::vector<std::string> &words, bool indented, int number)
{
    if (indented) {
        if (Open.empty())
            Fail(File, number, "a row outside a pattern");
        Row(words, number);
        return;
    }
    // A line at the margin ends the open block, whatever it holds, so rows cannot follow a tempo
    // or instrument line.
    Open.clear();
    const std::string &key = words[0];
    if (key == "style" && words.size() == 2) {
        if (words[1].empty() || words[1].size() > 30)
            Fail(File, number, "a style name has 1 to 30 characters");
        Style->Name = words[1];
    } else if (key == "time" && words.size() == 2) {
        static const std::map<std::string, uint8_t> codes{{"2/4", 2}, {"3/4", 3}, {"4/4", 4}};
        const auto code = codes.find(words[1]);
        if (code == codes.end())
            Fail(File, number, "the time is 2/4, 3/4 or 4/4");
        // Rows are cut by the bar length, so the time must not change once an instrument, and with
        // it a pattern, can exist.
        if (!Instruments.empty())
            Fail(File, number, "the time comes before the instruments");
        Style->TimeCode = code->second;
        StyleTimeSignature(Style->TimeCode, Style->Numerator, Style->Denominator);
        HasTime = true;
    } else if (key == "tempo" && words.size() == 2) {
        Style->Tempo = Number(words[1], 30, 300, File, number, "the tempo");
    } else if (key == "instrument") {
        Instrument(words, number);
    } else if (key == "pattern") {
        Pattern(words, number);
    } else {
        Fail(File, number, "unknown line \"" + key + "\"");
    }
}

// Reads the fields after the type in whatever order they come; a repeated field replaces the
// earlier value. Channel and sound are required, and the others keep the defaults set below.
void TTableReader::Instrument(const std::vector<std::string> &words, int number)
{
    if (!HasTime)
        Fail(File, number, "the time comes before the instruments");
    if (words.size() < 3)
        Fail(File, number, "an instrument needs a name and a type");
    const std::string &name = words[1];
    if (Instruments.count(name))
        Fail(File, number, "a second instrument \"" + name + "\"");
    static const std::vector<std::string> types = {"drum", "bass", "single", "chord"};
    const int type = Index(types, words[2]);
    if (type < 0)
        Fail(File, number, "the type is drum, bass, single or chord");
    int channel = -1, volume = 100, transpose = 0, split = 0;
    std::string family, sound;
    for (size_t i = 3; i < words.size(); ++i) {
        const std::string &field = words[i];
        // Makes sure that count words follow the field, then returns the first of them. It sees
        // the loop's current i, so it must be called before i is moved on.
        auto value = [&](size_t count) {
            if (i + count >= words.size())
                Fail(File, number, "\"" + field + "\" without its value");
            return words[i + 1];
        };
        if (field == "channel") {
            // The table counts channels from 1 to 16, the style from 0 to 15. That leaves -1 free
            // to mean that no channel was given.
            channel = Number(value(1), 1, 16, File, number, "the channel") - 1;
            ++i;
        } else if (field == "volume") {
            volume = Number(value(1), 0, 127, File, number, "the volume");
            ++i;
        } else if (field == "transpose") {
            transpose = Number(value(1), -24, 24, File, number, "the transposition");
            ++i;
        } else if (field == "split") {
            split = Number(value(1), 0, 255, File, number, "the split mode");
            ++i;
        } else if (field == "sound") {
            // Asking for two values here also covers the read of words[i + 2] on the next line.
            family = value(2);
            sound = words[i + 2];
            i += 2;
        } else {
            Fail(File, number, "unknown instrument field \"" + field + "\"");
        }
    }
    if (channel < 0 || sound.empty())
        Fail(File, number, "an instrument needs a channel and a sound");
    if (family.size() > 30 || sound.size() > 30)
        Fail(File, number, "a family or sound name has at most 30 characters");
    // A drum gets 1 for both numbers. The other three types share 2 as the first and have 2, 3 or
    // 4 as the second, in the order of the types list.
    auto instrument = std::make_unique<TStyleInstr>(
        uint8_t(type == 0 ? 1 : 2), name, uint8_t(type + 1), TInstrDef::Create("General Midi", family, sound), true,
        transpose, uint8_t(volume), uint8_t(channel), uint8_t(split), ShippedRhythmTexts);
    // The patterns come from the table alone.
    instrument->Patterns.clear();
    // The plain pointer is taken before the move below empties the unique_ptr.
    Instruments[name] = instrument.get();
    Style->Instruments.push_back(std::move(instrument));
}

// Makes one pattern for each combination of section, place and rhythm and leaves them all open for
// the rows that follow. The line "pattern bass intro,main every,odd whole,half" opens 2 * 2 * 2 =
// 8 patterns.
void TTableReader::Pattern(const std::vector<std::string> &words, int number)
{
    if (words.size() < 4)
        Fail(File, number, "a pattern needs its instrument, sections and places");
    const auto found = Instruments.find(words[1]);
    if (found == Instruments.end())
        Fail(File, number, "no instrument \"" + words[1] + "\"");
    TStyleInstr &instrument = *found->second;
    const bool drum = instrument.GeneratorType == DrumType;
    size_t next = 4;
    // A 2/4 bar's chord lasts two beats: the generator asks for "half".
    std::vector<std::string> rhythms = {Style->TimeCode == 2 ? "half" : "whole"};
    // Drum patterns take no rhythms, so a rhythm word in a drum line is left for the priority
    // check, which rejects it. For drums the single default above just makes the innermost loop
    // run once.
    if (!drum && next < words.size() && words[next] != "priority")
        rhythms = Split(words[next++], ',');
    int priority = 10;
    if (next < words.size()) {
        // The priority and its value have to be the last two words, so anything after them is an
        // error as well.
        if (words[next] != "priority" || next + 2 != words.size())
            Fail(File, number, drum ? "a drum pattern ends with its places or a priority"
                                    : "a pattern ends with its rhythms or a priority");
        priority = Number(words[next + 1], 0, 255, File, number, "the priority");
    }
    for (const std::string &sectionName : Split(words[2], ','))
        for (const std::string &placeName : Split(words[3], ','))
            for (const std::string &rhythmName : rhythms) {
                const int section = Index(SectionNames, sectionName);
                if (section < 0)
                    Fail(File, number, "the section is intro, main or repeat: \"" + sectionName + "\"");
                const int place = Index(drum ? DrumPlaces : HarmonyPlaces, placeName);
                if (place < 0)
                    Fail(File, number, "unknown place \"" + placeName + "\"");
                const int rhythm = Index(Rhythms, rhythmName);
                if (rhythm < 0)
                    Fail(File, number, "unknown rhythm \"" + rhythmName + "\"");
                // A drum pattern stores section and place as separate numbers. A harmony pattern
                // packs them into one and uses the next for the rhythm: "repeat" with "fill" is 20
                // * 2 + 6 = 46, and "half" is 1.
                auto pattern = drum ? std::make_unique<TPattern>(1, uint8_t(section), uint8_t(place), 0,
                                                                 uint8_t(priority), ShippedRhythmTexts)
                                    : std::make_unique<TPattern>(2, uint8_t(20 * section + place), uint8_t(rhythm),
                                                                 0, uint8_t(priority), ShippedRhythmTexts);
                Open.push_back(pattern.get());
                instrument.Patterns.push_back(std::move(pattern));
            }
}

// Turns one row into start and end messages and adds them to every open pattern. The first word is
// the key, the last one the steps, and those between are flags.
void TTableReader::Row(const std::vector<std::string> &words, int number)
{
    if (words.size() < 2)
        Fail(File, number, "a row is a key and its steps");
    // The open patterns come from one pattern line and so from one instrument, which is why the
    // kind of the first holds for all. Line has made sure that there is one.
    const TPattern &first = *Open.front();
    const bool drum = first.Kind == 1;
    uint16_t flags = 0;
    int key = -1;
    if (drum) {
        // Drum names are tried first; a note name or number is the fallback.
        const auto name = DrumNames().find(words[0]);
        key = name != DrumNames().end() ? name->second : KeyOf(words[0]);
        if (words.size() != 2)
            Fail(File, number, "a drum row is a key and its steps");
    } else if (words[0] == "chord") {
        // Here "chord" takes the place of the key, so it sets the flag itself and needs a key to
        // carry it.
        key = 60;
        flags |= ChordNoteFlag;
    } else {
        key = KeyOf(words[0]);
    }
    if (key < 0)
        Fail(File, number, "unknown key \"" + words[0] + "\"");
    // Stops before the last word, which is taken as the steps. The steps must therefore be written
    // without blanks, or their first part would be read as a row word and rejected.
    for (size_t i = 1; i + 1 < words.size(); ++i) {
        if (words[i] == "chord")
            flags |= ChordNoteFlag;
        else if (words[i] == "next")
            flags |= NextChordFlag;
        else if (words[i] == "fixed")
            flags |= FixedKeyFlag;
        else
            Fail(File, number, "unknown row word \"" + words[i] + "\"");
    }
    std::string steps;
    for (char c : words.back())
        if (c != '|')
            steps += c;
    const int32_t bar = BarTicks();
    // The test for no steps comes first because the other two divide by their number. In 4/4, 16
    // steps are 24 ticks each and 48 steps reach the limit of 8, while 5 do not divide 384. The
    // limit also keeps notes valid: 8 ticks is more than the 6 of ReleaseTicks, so a harmony note
    // of one step still ends after it starts.
    if (steps.empty() || bar % int32_t(steps.size()) != 0 || bar / int32_t(steps.size()) < 8)
        Fail(File, number, std::to_string(steps.size()) + " steps do not divide the bar of " + std::to_string(bar) +
                               " ticks into steps of 8 ticks or more");
    if (steps.find_first_not_of(".-") == std::string::npos)
        Fail(File, number, "a row without a note");
    const int32_t step = bar / int32_t(steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        const char c = steps[i];
        // A "-" met here is either already counted in the length of the note before it or has no
        // note to hold; in both cases it adds nothing.
        if (c == '.' || c == '-')
            continue;
        const int velocity = VelocityOf(c);
        if (velocity == 0)
            Fail(File, number, std::string("unknown step \"") + c + "\"");
        // Finds the first step after the note's holds.
        size_t end = i + 1;
        while (end < steps.size() && steps[end] == '-')
            ++end;
        const int32_t start = int32_t(i) * step;
        // In 4/4 the row "x--.x..." has steps of 48 ticks. Its first note has end = 3, so as
        // harmony it stops at 3 * 48 - 6 = 138, while as a drum it stops at 6.
        const int32_t stop = drum ? start + TicksPerQuarter / 16 : int32_t(end) * step - ReleaseTicks;
        for (TPattern *pattern : Open) {
            // 0x90 and 0x80 are the MIDI note-on and note-off codes with a channel part of zero;
            // the channel itself was given to the instrument.
            pattern->Notes.AddMsg(start, 0x90, uint8_t(key), uint8_t(velocity), flags, nullptr);
            pattern->Notes.AddMsg(stop, 0x80, uint8_t(key), 0, 0, nullptr);
        }
    }
}

// Blank lines are kept, so that index + 1 is the line number shown in error messages.
std::vector<std::string> TextLines(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(path + ": cannot be read");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // Removes what is left of a Windows line ending, so that such files read the same on
        // systems that end lines with a bare newline.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Keeps the closing slash so that a file name can be appended directly: "lists/stylelist.txt"
// gives "lists/". A bare file name gives an empty text, and the tables are then looked up in the
// current folder.
std::string FolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

std::unique_ptr<TStyleObject> ReadStyleTable(const std::string &path)
{
    TTableReader reader;
    reader.File = path;
    reader.Style = std::make_unique<TStyleObject>("", uint8_t(4), uint8_t(1), ShippedRhythmTexts);
    // Whatever instruments the constructor may have set up are dropped, so the style holds just
    // those of the table.
    reader.Style->Instruments.clear();
    const std::vector<std::string> lines = TextLines(path);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int number = int(i) + 1;
        const std::vector<std::string> words = Words(lines[i], path, number);
        // Line relies on there being a first word. Skipping here also means that a blank or
        // comment line inside a block does not close its patterns.
        if (words.empty())
            continue;
        // Whether a line is a row depends on the first character of the raw line, because Words
        // has already dropped the blanks.
        reader.Line(words, std::isspace(static_cast<unsigned char>(lines[i][0])) != 0, number);
    }
    TStyleObject &style = *reader.Style;
    // What is missing altogether has no line of its own, so these errors name the number of the
    // last line.
    if (style.Name.empty() || !reader.HasTime)
        Fail(path, int(lines.size()), "a style needs its name and time");
    if (style.Instruments.empty())
        Fail(path, int(lines.size()), "a style needs instruments");
    for (const auto &instrument : style.Instruments)
        if (instrument->Patterns.empty())
            Fail(path, int(lines.size()), "the instrument \"" + instrument->Name + "\" has no pattern");
    // The move is spelled out because Style is a member of a local, which return does not move by
    // itself, and a unique_ptr cannot be copied.
    return std::move(reader.Style);
}

std::vector<TShippedFolder> ReadStyleList(const std::string &path)
{
    std::vector<TShippedFolder> folders;
    const std::vector<std::string> lines = TextLines(path);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int number = int(i) + 1;
        const std::vector<std::string> words = Words(lines[i], path, number);
        if (words.empty())
            continue;
        if (words[0] == "folder") {
            if (words.size() != 3)
                Fail(path, number, "a folder is its directory and its name");
            // The stems start out empty and are filled by the lines that follow, up to the next
            // folder line.
            folders.push_back({words[1], words[2], {}});
            continue;
        }
        if (folders.empty())
            Fail(path, number, "a style before the first folder");
        // One line may name several stems, and a folder's stems may run over several lines; their
        // order is kept.
        folders.back().Stems.insert(folders.back().Stems.end(), words.begin(), words.end());
    }
    return folders;
}

// The tables are read from beside the list whatever folder they are listed under; the directory is
// only carried along for the output.
std::vector<TShippedStyle> BuildShippedStyles(const std::string &listPath)
{
    std::vector<TShippedStyle> styles;
    for (const TShippedFolder &folder : ReadStyleList(listPath))
        for (const std::string &stem : folder.Stems)
            styles.push_back({stem, folder.Directory, ReadStyleTable(FolderOf(listPath) + stem + ".txt")});
    return styles;
}

std::vector<std::string> ShippedStyleListLines(const std::vector<TShippedFolder> &folders,
                                               const std::vector<TShippedStyle> &styles)
{
    std::vector<std::string> lines;
    for (const TShippedFolder &folder : folders) {
        lines.push_back("[" + folder.Name + "]");
        // Styles are matched to their folder by directory, not by shown name, so each folder line
        // needs a directory of its own. Within a folder they keep the order of the list.
        for (const TShippedStyle &style : styles)
            if (style.Directory == folder.Directory)
                lines.push_back(style.Style->Name + "=" + folder.Directory + "/" + style.Stem + ".sty");
        // An empty line closes each section, the last one included.
        lines.emplace_back();
    }
    return lines;
}
