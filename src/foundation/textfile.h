#pragma once
// Whole text files as lines.
// Lines are code-page text; files are written with CR LF line ends.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

bool TextFileExists(const std::string &path);
// Every line without its line end (CR LF or LF). Throws EReadError when the
// file cannot be opened, is no regular file or is larger than maxBytes.
std::vector<std::string> ReadTextLines(const std::string &path, int64_t maxBytes = INT64_MAX);
// The lines of text bytes, split as ReadTextLines splits them.
std::vector<std::string> SplitTextLines(std::string_view bytes);
// Writes the lines in place of the file: the old file stays until the new one
// is complete. Throws EWriteError.
void WriteTextLines(const std::string &path, const std::vector<std::string> &lines);
