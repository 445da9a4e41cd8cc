#pragma once
// Text files of lines that people write and read: lyrics, song texts.
// Read as UTF-8 or in the program's code page, written in the code page
// with CR LF, beside the target and renamed into place.
#include <QStringList>

#include <cstdint>
#include <string>

// A lyrics file read: UTF-8 when the bytes are valid UTF-8, else the
// program's code page; CR, LF and CR LF end lines. Refused (false, the
// reason in error) above 1 MB, with a NUL byte or unreadable.
bool ReadLyricsFile(const std::string &path, QStringList &lines, std::string &error);
constexpr int64_t LyricsFileLimit = 1 << 20;
// The lines in the code page, each ended by CR LF, written beside the file
// and renamed into place. False with the reason in error: a character the
// code page lacks (named, nothing written) or a failed write.
bool WriteLyricsFile(const std::string &path, const QStringList &lines, std::string &error);
