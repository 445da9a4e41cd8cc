#pragma once
// Helpers shared by the readers of the definition files in the data folder
// (MidiMap.ini, Ventil.ini, Macros.ini, GuitarPicks.ini, FreeTrackText.ini,
// GuitarTAB.ini, helplines.ini). A damaged file never stops the program: a
// line that cannot be read is skipped with one warning that names the file
// and the line, and the rest of the file loads.
#include <string>
#include <string_view>
#include <vector>

struct TDefinitionWarning {
    std::string FileName;
    int Line = 0;   // 1-based; 0 for the file as a whole
    std::string Reason;
};

// Warns (qWarning) and keeps the warning in the list below; a second warning
// for the line just warned about is dropped.
void WarnDefinitionLine(const std::string &fileName, int line, const std::string &reason);
// "line skipped: <reason>" in the program's language.
std::string SkippedLineText(const std::string &reason);
// A warning as the user reads it: "<file>, line <n>: <reason>" (the file
// name converted to UTF-8), "<file>: <reason>" for the file as a whole.
std::string DefinitionWarningText(const TDefinitionWarning &warning);
// The warnings since the last ClearDefinitionWarnings (tests, a later report).
const std::vector<TDefinitionWarning> &DefinitionWarnings();
void ClearDefinitionWarnings();

// The lines of the file; a file that cannot be read gives no lines and a warning.
std::vector<std::string> ReadDefinitionLines(const std::string &fileName);
// Writes the lines in place of the file; false, with a warning, when that fails.
bool WriteDefinitionLines(const std::string &fileName, const std::vector<std::string> &lines);

// A section line "[name]" without its first and its last character.
std::string SectionName(std::string_view line);
// A section line without its "[" and a closing "]" only: "[Rock" is "Rock"
// (Ventil.ini, FreeTrackText.ini, GuitarPicks.ini).
std::string ClosedSectionName(std::string_view line);
// The text between the first and the second double quote of the line; all
// after the first one when there is no second; the whole line without quotes.
std::string QuotedValue(std::string_view line);
bool StartsWith(std::string_view text, std::string_view prefix);
// The text without its leading blanks.
std::string_view TrimLeft(std::string_view text);
std::string UpperText(std::string_view text);
// True when the text holds the key in any case.
bool ContainsNoCase(std::string_view text, std::string_view key);
