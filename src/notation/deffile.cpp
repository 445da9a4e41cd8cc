/*
 * Reads and writes definition files as whole line lists and turns failures into warnings instead
 * of exceptions. The wrappers catch the text file error and pass it to one process-wide warning
 * list, which readers also fill for single bad lines. The remaining functions are stateless
 * helpers that cut names and values out of a line.
 */
#include "notation/deffile.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/textfile.h"

#include <QtGlobal>

#include <cctype>

namespace {

std::vector<TDefinitionWarning> &Warnings()
{
    static std::vector<TDefinitionWarning> warnings;
    return warnings;
}

}  // namespace

void WarnDefinitionLine(const std::string &fileName, int line, const std::string &reason)
{
    // One warning a line: blocks left open end together at the same line.
    if (line > 0 && !Warnings().empty() && Warnings().back().FileName == fileName && Warnings().back().Line == line)
        return;
    Warnings().push_back({fileName, line, reason});
    qWarning("%s", DefinitionWarningText(Warnings().back()).c_str());
}

std::string SkippedLineText(const std::string &reason)
{
    return ErrorText(17786, "Zeile übergangen: %1", reason);
}

std::string DefinitionWarningText(const TDefinitionWarning &warning)
{
    const std::string file = CodePageToUtf8(warning.FileName);
    if (warning.Line <= 0)
        return file + ": " + warning.Reason;
    return ErrorText(17812, "%1, Zeile %2: %3", file, std::to_string(warning.Line), warning.Reason);
}

// The reference is to the live list: later warnings and a clear change what the caller sees.
const std::vector<TDefinitionWarning> &DefinitionWarnings()
{
    return Warnings();
}

void ClearDefinitionWarnings()
{
    Warnings().clear();
}

std::vector<std::string> ReadDefinitionLines(const std::string &fileName)
{
    try {
        return ReadTextLines(fileName);
    } catch (const SonaviaError &error) {
        WarnDefinitionLine(fileName, 0, ErrorText(17784, "nicht gelesen: %1", error.what()));
        return {};
    }
}

bool WriteDefinitionLines(const std::string &fileName, const std::vector<std::string> &lines)
{
    try {
        WriteTextLines(fileName, lines);
        return true;
    } catch (const SonaviaError &error) {
        WarnDefinitionLine(fileName, 0, ErrorText(17785, "nicht geschrieben: %1", error.what()));
        return false;
    }
}

std::string SectionName(std::string_view line)
{
    // The last character goes whatever it is: "[Rock]" gives "Rock", but "[Rock" gives "Roc".
    // Under two characters there is nothing to cut.
    if (line.size() < 2)
        return {};
    return std::string(line.substr(1, line.size() - 2));
}

std::string ClosedSectionName(std::string_view line)
{
    if (line.empty())
        return {};
    line.remove_prefix(1);
    if (!line.empty() && line.back() == ']')
        line.remove_suffix(1);
    return std::string(line);
}

std::string QuotedValue(std::string_view line)
{
    const size_t first = line.find('"');
    if (first == std::string_view::npos)
        return std::string(line);
    const size_t second = line.find('"', first + 1);
    if (second == std::string_view::npos)
        return std::string(line.substr(first + 1));
    return std::string(line.substr(first + 1, second - first - 1));
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr shortens the count to the text, so a text shorter than the prefix compares unequal
    // without a length check.
    return text.substr(0, prefix.size()) == prefix;
}

std::string_view TrimLeft(std::string_view text)
{
    // Only spaces count, a tab stays. The result points into the caller's text and must not
    // outlive it.
    const size_t start = text.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string UpperText(std::string_view text)
{
    std::string result(text);
    for (char &c : result)
        c = char(std::toupper(uint8_t(c)));
    return result;
}

bool ContainsNoCase(std::string_view text, std::string_view key)
{
    return UpperText(text).find(UpperText(key)) != std::string::npos;
}
