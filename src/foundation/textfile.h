#pragma once
// Whole text files as lines.
// Lines are code-page text; files are written with CR LF line ends.
#include <string>
#include <vector>

bool TextFileExists(const std::string &path);
// Every line without its line end (CR LF or LF). Throws EReadError when the
// file cannot be opened.
std::vector<std::string> ReadTextLines(const std::string &path);
// Writes the lines in place of the file: the old file stays until the new one
// is complete. Throws EWriteError.
void WriteTextLines(const std::string &path, const std::vector<std::string> &lines);
