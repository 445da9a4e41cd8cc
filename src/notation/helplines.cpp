/*
 * Reads, copies and writes the library of help-line layouts as a text file of nested blocks. The
 * library looks for layout headers, a layout reads its own keys up to "{}", and a help line reads
 * its keys up to "<>". The readers share one index, which stands on the last line used up; each
 * looks at the line after it and leaves a line that belongs to its caller untouched. Lines with
 * bad values become warnings, so one of them does not cost the rest of the file. Writing nests in
 * the same way and starts with the version line that loading demands.
 */
#include "notation/helplines.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/textfile.h"
#include "foundation/textfuncs.h"
#include "notation/colortext.h"
#include "notation/deffile.h"

std::unique_ptr<THelpLineLibrary> HelpLineLibrary;

namespace {

constexpr std::string_view HelpLineVersionKey = "<!helpline version=";
constexpr std::string_view LayoutKey = "{helpline-layout=";

std::string ValueOf(std::string line)
{
    return ValueText(line);
}

}  // namespace

std::string THelpLine::GetCaption() const
{
    std::string caption = "line ";
    // A value other than 1 shows as page, or as horz below. The two blanks before the number come
    // from the word's own trailing blank and the separator.
    caption += LineType == 1 ? "note/" : "page/";
    caption += Alignment == 1 ? "vert " : "horz ";
    caption += " " + std::to_string(Pos) + " ";
    return caption;
}

// Looks ahead at index + 1 and moves index only when it takes the line. At the end of the lines it
// returns without a warning.
void THelpLine::ReadText(const std::vector<std::string> &lines, int &index, const std::string &fileName)
{
    while (index + 1 < int(lines.size())) {
        const std::string line(TrimLeft(lines[size_t(index + 1)]));
        // Blank lines are taken here, which also makes the access to line[0] below valid.
        if (line.empty()) {
            ++index;
            continue;
        }
        if (StartsWith(line, "<>")) {
            ++index;
            return;
        }
        if (line[0] == '<' || line[0] == '{') {
            WarnDefinitionLine(fileName, index + 2, ErrorText(17788, "Hilfslinie nicht mit \"<>\" geschlossen", {}));
            return;   // the line belongs to the caller
        }
        // Advanced before reading, so a line that throws is passed over and not tried again. The
        // warning then needs index + 1 for the same line number.
        ++index;
        try {
            ReadKeyLine(line);
        } catch (const SonaviaError &error) {
            WarnDefinitionLine(fileName, index + 1, SkippedLineText(error.what()));
        }
    }
}

// Throws for a value that cannot be used; ReadText turns that into a warning and the field keeps
// its former value.
void THelpLine::ReadKeyLine(const std::string &line)
{
    if (ContainsNoCase(line, "type=")) {
        // "p" gives 0 and other values give 1. The alignment below treats "h" the same way.
        LineType = ValueOf(line) == "p" ? 0 : 1;
    } else if (ContainsNoCase(line, "alignment=")) {
        Alignment = ValueOf(line) == "h" ? 0 : 1;
    } else {
        if (ContainsNoCase(line, "pos="))
            Pos = ValueIntScaled(line, 1);
        if (ContainsNoCase(line, "color=")) {
            const auto colour = TextToColor(ValueOf(line));
            if (!colour)
                throw EConvertError(ErrorText(14252, "'%1' ist keine Farbe", CodePageToUtf8(ValueOf(line))));
            Color = *colour;
        }
    }
}

// Writes the letters ReadKeyLine understands and closes with "<>", without which reading would
// warn.
void THelpLine::WriteText(std::vector<std::string> &lines) const
{
    lines.push_back("  <line>");
    lines.push_back(LineType == 0 ? "    type=p" : "    type=n");
    lines.push_back(Alignment == 0 ? "    alignment=h" : "    alignment=v");
    lines.push_back("    pos=" + std::to_string(Pos));
    lines.push_back("    color=" + ColorToText(Color));
    lines.push_back("  <>");
}

// Copies each help line as well, so changes to the copy do not reach the source.
std::unique_ptr<THelpLineLayout> THelpLineLayout::CreateCopy(const THelpLineLayout &source)
{
    auto copy = std::make_unique<THelpLineLayout>(source.LayoutName);
    copy->Orientation = source.Orientation;
    copy->LayoutIdx = source.LayoutIdx;
    copy->Width = source.Width;
    copy->Height = source.Height;
    for (int i = 0; i < source.Count(); ++i)
        copy->Add(THelpLine::CreateCopy(*source.Line(i)));
    return copy;
}

// Works on index as THelpLine::ReadText does and hands it on for nested help lines, so both
// continue from the same place.
void THelpLineLayout::ReadText(const std::vector<std::string> &lines, int &index, const std::string &fileName)
{
    while (index + 1 < int(lines.size())) {
        const std::string line(TrimLeft(lines[size_t(index + 1)]));
        if (line.empty()) {
            ++index;
            continue;
        }
        if (StartsWith(line, "{}")) {
            ++index;
            return;
        }
        // Compares the untrimmed line, as LoadFromFile does, so both agree on where a layout
        // begins. index stays before the header, and the increment of the loop there lands on it.
        if (StartsWith(lines[size_t(index + 1)], LayoutKey)) {
            WarnDefinitionLine(fileName, index + 2, ErrorText(17789, "Layout nicht mit \"{}\" geschlossen", {}));
            return;   // the next layout
        }
        ++index;
        // A line beginning with "<" opens a help line whatever tag follows. The help line is added
        // even when its end is missing, with the values read so far.
        if (line[0] == '<') {
            auto helpLine = std::make_unique<THelpLine>();
            helpLine->ReadText(lines, index, fileName);
            Add(std::move(helpLine));
            continue;
        }
        const int lineNumber = index + 1;
        try {
            if (ContainsNoCase(line, "orientation="))
                Orientation = ValueBool(line);
            if (ContainsNoCase(line, "layoutidx="))
                LayoutIdx = ValueIntScaled(line, 1);
            if (ContainsNoCase(line, "width="))
                Width = ValueIntScaled(line, 1);
            if (ContainsNoCase(line, "height="))
                Height = ValueIntScaled(line, 1);
        } catch (const SonaviaError &error) {
            WarnDefinitionLine(fileName, lineNumber, SkippedLineText(error.what()));
        }
    }
}

void THelpLineLayout::WriteText(std::vector<std::string> &lines) const
{
    lines.push_back(std::string(LayoutKey) + LayoutName + "}");
    lines.push_back(std::string("  orientation=") + BoolText(Orientation));
    lines.push_back("  layoutidx=" + std::to_string(LayoutIdx));
    lines.push_back("  width=" + std::to_string(Width));
    lines.push_back("  height=" + std::to_string(Height));
    for (int i = 0; i < Count(); ++i)
        Line(i)->WriteText(lines);
    lines.push_back("{}");
}

// Copies the layouts in depth along with the file name. Modified is not taken over, so the copy
// starts as unchanged.
std::unique_ptr<THelpLineLibrary> THelpLineLibrary::CreateCopy(const THelpLineLibrary &source)
{
    auto copy = std::make_unique<THelpLineLibrary>(source.FileName);
    for (int i = 0; i < source.Count(); ++i)
        copy->Add(THelpLineLayout::CreateCopy(*source.Layout(i)));
    return copy;
}

void THelpLineLibrary::LoadFromFile(const std::string &fileName)
{
    // Emptied and renamed before the file is looked at, so a missing file or one without the
    // version line leaves an empty library that can still be saved under this name.
    Modified = false;
    ClearItems();
    FileName = fileName;
    if (!TextFileExists(fileName))
        return;
    const std::vector<std::string> lines = ReadDefinitionLines(fileName);
    if (lines.empty() || lines[0].find(HelpLineVersionKey) == std::string::npos)
        return;
    // Starts behind the version line. ReadText moves index to the last line of the layout, and the
    // loop goes on from there.
    for (int index = 1; index < int(lines.size()); ++index) {
        const std::string &line = lines[size_t(index)];
        if (!StartsWith(line, LayoutKey))
            continue;
        std::string name = line.substr(LayoutKey.size());
        // The key is cut off first, so "{helpline-layout=A4}" leaves "A4}" and then "A4".
        if (const size_t brace = name.find('}'); brace != std::string::npos)
            name.erase(brace, 1);
        auto layout = std::make_unique<THelpLineLayout>(name);
        layout->ReadText(lines, index, fileName);
        Add(std::move(layout));
    }
}

// Leaves Modified as it is; resetting the flag is up to the caller.
void THelpLineLibrary::SaveToFile() const
{
    std::vector<std::string> lines = {"<!helpline version=1!>"};
    for (int i = 0; i < Count(); ++i)
        Layout(i)->WriteText(lines);
    WriteTextLines(FileName, lines);
}

bool IsHelpLineFile(const std::string &fileName)
{
    if (!TextFileExists(fileName))
        return false;
    const std::vector<std::string> lines = ReadDefinitionLines(fileName);
    return !lines.empty() && lines[0].find(HelpLineVersionKey) != std::string::npos;
}

// An existing library object is kept and refilled, so pointers to it stay valid, but pointers to
// its old layouts do not.
void LoadHelpLineLibrary(const std::string &fileName, std::unique_ptr<THelpLineLibrary> &library)
{
    if (!library)
        library = std::make_unique<THelpLineLibrary>(fileName);
    if (IsHelpLineFile(fileName))
        library->LoadFromFile(fileName);
    else {
        library->ClearItems();
        library->FileName = fileName;
    }
}
