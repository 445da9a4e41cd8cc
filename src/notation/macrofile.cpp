// Macros.ini: the macro library file. Groups "{macrogroup=name}" ... "{}"
// hold macros "[name]" ... "[]", whose lines carry header keys and item
// blocks "<kind>" ... "<>" with one key per line.
#include "notation/macro.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/textfile.h"
#include "foundation/textfuncs.h"
#include "notation/colortext.h"
#include "notation/deffile.h"

std::unique_ptr<TGraficLibrary> GraficLibrary;

namespace {

// Only the presence of this text is tested; the version number behind it is not evaluated.
constexpr std::string_view MacroVersionKey = "<!macro version=";
constexpr std::string_view GroupKey = "{macrogroup=";

// Decides where a value ends in its line and how it is checked before use.
enum class TValueKind { Integer, Colour, Text };

struct TFileKey {
    std::string_view Key;
    TValueKind Kind;
};

// Longer keys first, so that "x=" is not taken from within another key.
constexpr TFileKey ItemKeys[] = {{"ca=", TValueKind::Text},    {"fn=", TValueKind::Text},
                                 {"fh=", TValueKind::Integer}, {"fc=", TValueKind::Colour},
                                 {"fs=", TValueKind::Text},    {"lw=", TValueKind::Integer},
                                 {"lc=", TValueKind::Colour},  {"le=", TValueKind::Text},
                                 {"ls=", TValueKind::Text},    {"bc=", TValueKind::Colour},
                                 {"bs=", TValueKind::Text},    {"x=", TValueKind::Integer},
                                 {"y=", TValueKind::Integer}};

// The flags "mr=" and "mt=" count as text here, so CheckValue lets them pass;
// TMacroObject::ReadText reduces them to TRUE or FALSE.
constexpr TFileKey HeaderKeys[] = {{"mw=", TValueKind::Integer}, {"mh=", TValueKind::Integer},
                                   {"mm=", TValueKind::Integer}, {"mf=", TValueKind::Integer},
                                   {"mr=", TValueKind::Text},    {"ml=", TValueKind::Integer},
                                   {"mc=", TValueKind::Colour},  {"mt=", TValueKind::Text}};

// Where the key stands in the line, in any case; npos when it does not.
size_t FindKey(std::string_view line, std::string_view key)
{
    // The key may stand anywhere in the line, so the order of the key table decides between
    // several hits: "ca=x=5" is the caption "x=5", because "ca=" is tried before "x=".
    return UpperText(line).find(UpperText(key));
}

// The value behind the key; numbers and colours end at a blank or ";".
std::string KeyValue(std::string_view line, size_t at, const TFileKey &key)
{
    // "x=12 ; left" gives "12", while a text keeps everything to the end of the line, blanks and
    // ";" included.
    std::string value(line.substr(at + key.Key.size()));
    if (key.Kind != TValueKind::Text)
        value = value.substr(0, value.find_first_of(" ;"));
    return value;
}

// Throws EConvertError when the value cannot be read as its kind.
void CheckValue(const std::string &value, TValueKind kind)
{
    // ApplyKey and ApplyHeaderKey take bad values without complaint, a number as 0 and a colour as
    // no change. Checking first is what lets the caller report the line and keep the old value.
    if (kind == TValueKind::Integer) {
        if (value.find_first_of("0123456789") == std::string::npos)
            throw EConvertError(NoIntegerText(CodePageToUtf8(value)));
        // Called only for the exception it throws on an unreadable number; the result is not
        // needed.
        ValueIntScaled("=" + value, 1);
    }
    else if (kind == TValueKind::Colour && !TextToColor(value))
        throw EConvertError(ErrorText(14252, "'%1' ist keine Farbe", CodePageToUtf8(value)));
}

uint8_t KindOfBlockLine(std::string_view line)
{
    static constexpr std::pair<std::string_view, uint8_t> kinds[] = {
        {"<text>", gikText}, {"<line>", gikLine},     {"<polyline>", gikPolyline}, {"<rect>", gikRect},
        {"<form>", gikForm}, {"<circle>", gikCircle}, {"<bow>", gikBow}};
    // The names include their brackets, so "<polyline>" is not mistaken for "<line>".
    for (const auto &[name, kind] : kinds)
        if (ContainsNoCase(line, name))
            return kind;
    return gikNone;
}

// The next line inside a block, without its leading blanks; false at the end.
bool NextLine(const std::vector<std::string> &lines, int &index, std::string_view &line)
{
    // The index stands on the line last read. A reader that steps it back by one therefore hands
    // that same line to its caller's next call. The returned view points into lines, which must
    // stay unchanged meanwhile.
    if (index + 1 >= int(lines.size()))
        return false;
    line = TrimLeft(lines[size_t(++index)]);
    return true;
}

}  // namespace

void TGraficItem::ReadText(const std::vector<std::string> &lines, int &index, const std::string &fileName)
{
    Kind = KindOfBlockLine(lines[size_t(index)]);
    // The block is still read up to its end, so that its lines are not taken for header keys of
    // the macro; ApplyKey ignores them for this kind. The warning gets index + 1 because lines are
    // counted from 1.
    if (Kind == gikNone)
        WarnDefinitionLine(fileName, index + 1, ErrorText(17790, "unbekannte Elementart; das Element zeichnet nichts", {}));
    std::string_view line;
    while (NextLine(lines, index, line)) {
        if (line.empty())
            continue;
        if (StartsWith(line, "<>"))
            return;
        // The start of another block shows that the closing "<>" is missing. What was read so far
        // stays in the item.
        if (line[0] == '<' || line[0] == '[' || line[0] == '{') {
            WarnDefinitionLine(fileName, index + 1, ErrorText(17791, "Element nicht mit \"<>\" geschlossen", {}));
            --index;   // the line belongs to the caller
            return;
        }
        for (const TFileKey &key : ItemKeys) {
            const size_t at = FindKey(line, key.Key);
            if (at == std::string::npos)
                continue;
            try {
                const std::string value = KeyValue(line, at, key);
                CheckValue(value, key.Kind);
                const bool point = key.Key == "x=" || key.Key == "y=";
                // ApplyKey would drop surplus points silently; the test here turns them into a
                // warning. A text is exempt because it overwrites its single point and does not
                // count.
                if (point && Kind != gikText && (key.Key == "x=" ? XCount : YCount) >= MaxPoints)
                    throw ERangeError(ErrorText(17792, "mehr als %1 Punkte", std::to_string(MaxPoints)));
                // The token is rebuilt from the table's key and the trimmed value, so text around
                // them in the line does not reach ApplyKey.
                ApplyKey(std::string(key.Key) + value, true);
            } catch (const SonaviaError &error) {
                WarnDefinitionLine(fileName, index + 1, SkippedLineText(error.what()));
            }
            // One key per line: the first match ends the search, even when its value was rejected.
            break;
        }
    }
}

void TMacroObject::ReadText(const std::vector<std::string> &lines, int &index, const std::string &fileName)
{
    std::string_view line;
    while (NextLine(lines, index, line)) {
        // A leftover "<>" has to be passed over here, or it would open an item of unknown kind
        // below.
        if (line.empty() || StartsWith(line, "<>"))
            continue;
        if (StartsWith(line, "[]"))
            return;
        if (line[0] == '[' || line[0] == '{') {
            WarnDefinitionLine(fileName, index + 1, ErrorText(17793, "Makro nicht mit \"[]\" geschlossen", {}));
            --index;   // the line belongs to the caller
            return;
        }
        if (line[0] == '<') {
            auto item = std::make_unique<TGraficItem>();
            // Moves index to the item's closing line, or to the line before the block that
            // interrupted it, so this loop continues at the right place in both cases.
            item->ReadText(lines, index, fileName);
            Append(std::move(item));
            continue;
        }
        // Unlike the item keys, the search goes on after a hit: "mw=30;mh=12" sets both width and
        // height. Header keys are also accepted after items, which the inline code does not allow.
        for (const TFileKey &key : HeaderKeys) {
            const size_t at = FindKey(line, key.Key);
            if (at == std::string::npos)
                continue;
            try {
                std::string value = KeyValue(line, at, key);
                CheckValue(value, key.Kind);
                // The file's flags are set by TRUE alone, the inline code's by "1" too.
                if (key.Key == "mr=" || key.Key == "mt=")
                    value = UpperText(value) == "TRUE" ? "TRUE" : "FALSE";
                // ApplyHeaderKey compares with upper-case keys, while the table holds them in
                // lower case.
                ApplyHeaderKey(UpperText(key.Key), value);
            } catch (const SonaviaError &error) {
                WarnDefinitionLine(fileName, index + 1, ErrorText(17787, "Eintrag übergangen: %1", error.what()));
            }
        }
    }
}

void TMacroGroup::ReadText(const std::vector<std::string> &lines, int &index, const std::string &fileName)
{
    std::string_view line;
    while (NextLine(lines, index, line)) {
        if (StartsWith(line, "{}"))
            return;
        // Tested on the untrimmed line, as LoadFromFile does; both must agree on what begins a
        // group, or the line handed back would be skipped there.
        if (StartsWith(lines[size_t(index)], GroupKey)) {
            WarnDefinitionLine(fileName, index + 1, ErrorText(17794, "Gruppe nicht mit \"{}\" geschlossen", {}));
            --index;   // the next group
            return;
        }
        // Lines outside a macro are ignored, including a stray "[]", which must not create a
        // macro.
        if (line.empty() || line[0] != '[' || StartsWith(line, "[]"))
            continue;
        std::string name(line.substr(1));
        // Only the first bracket is removed: "[Coda]" gives "Coda", and text behind the bracket
        // would stay in the name.
        if (const size_t bracket = name.find(']'); bracket != std::string::npos)
            name.erase(bracket, 1);
        auto macro = std::make_unique<TMacroObject>(name);
        macro->ReadText(lines, index, fileName);
        // Added even when its end was missing, so a damaged macro keeps the part that could be
        // read.
        Add(std::move(macro));
    }
}

void TGraficLibrary::LoadFromFile(const std::string &fileName)
{
    // The old content goes before the file is examined; callers who want to keep it must check the
    // file first, as LoadGraficLibrary does.
    ClearItems();
    FileName = fileName;
    if (!TextFileExists(fileName))
        return;
    const std::vector<std::string> lines = ReadDefinitionLines(fileName);
    if (lines.empty() || lines[0].find(MacroVersionKey) == std::string::npos)
        return;
    for (int index = 1; index < int(lines.size()); ++index) {
        const std::string &line = lines[size_t(index)];
        if (!StartsWith(line, GroupKey))
            continue;
        std::string name = line.substr(GroupKey.size());
        if (const size_t brace = name.find('}'); brace != std::string::npos)
            name.erase(brace, 1);
        auto group = std::make_unique<TMacroGroup>(name);
        group->ReadText(lines, index, fileName);
        Add(std::move(group));
    }
}

TMacroObject *TGraficLibrary::GetMacro(int groupIndex, int index) const
{
    if (groupIndex < 0 || groupIndex >= Count())
        return nullptr;
    // The group is fetched only after its index has passed, since its count is needed to test the
    // second index.
    const TMacroGroup *group = Group(groupIndex);
    return index < 0 || index >= group->Count() ? nullptr : group->Macro(index);
}

bool IsMacroFile(const std::string &fileName)
{
    if (!TextFileExists(fileName))
        return false;
    const std::vector<std::string> lines = ReadDefinitionLines(fileName);
    return !lines.empty() && lines[0].find(MacroVersionKey) != std::string::npos;
}

void LoadGraficLibrary(const std::string &fileName, std::unique_ptr<TGraficLibrary> &library)
{
    // This check protects a library already loaded, because LoadFromFile would empty it for a
    // missing or foreign file.
    if (!IsMacroFile(fileName))
        return;
    // An existing library object is reused, so pointers to it stay valid across a reload.
    if (!library)
        library = std::make_unique<TGraficLibrary>(fileName);
    library->LoadFromFile(fileName);
}
