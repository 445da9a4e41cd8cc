#pragma once
// Reading and writing whole songs: the entry point that opens any song file
// (the text form or a binary form of any version) and the two writers.
#include <memory>
#include <string>

class TTapeSong;

// Reads the song file at path into a new song. False and no song for a file
// that is not a song file; a damaged file or one of an unknown version
// raises EReadError with a message naming the file. keepStoredName keeps the
// SongName stored in the file instead of the path.
bool OpenSongFile(const std::string &path, std::unique_ptr<TTapeSong> &song, bool keepStoredName);

// The text form; mode 9 writes a template (template extension). Atomic: a
// failed write leaves the old file and raises EWriteError.
void SaveSongText(const std::string &fileName, TTapeSong &song, int mode);
// The binary form of header type 4. Atomic as SaveSongText.
void SaveSongBinary(const std::string &fileName, TTapeSong &song);
