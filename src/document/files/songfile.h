#pragma once
// Reading and writing whole songs: the entry point that opens any song file
// (the text form or a binary form of any version) and the two writers.
#include "foundation/fileformat.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStream;
class TTapeSong;
class TTrackHeader;
class ValueReader;
class ValueWriter;
class TFileHeader;

// Reads the song file at path into a new song. False and no song for a file
// that is not a song file; a damaged file or one of an unknown version
// raises EReadError with a message naming the file. keepStoredName keeps the
// SongName stored in the file (binary or text) instead of the path. A file
// that is no regular file or is larger than MaxSongFileBytes raises
// EReadError. What the reader skipped goes to messages (English).
bool OpenSongFile(const std::string &path, std::unique_ptr<TTapeSong> &song, bool keepStoredName,
                  std::vector<std::string> *messages = nullptr);

// Track 1 as reading a song file leaves it: the record track, set up anew
// whatever the file stored for it, unless it holds parts (as an
// accompaniment generated into it by an earlier version, or an import's
// notes): such a track keeps its name, channel, sound and notes.
void SetUpRecordTrack(TTrackHeader &track);
// Track 1 as the writers store it: as reading will set it up, so that a
// song saved, read and saved again gives the same bytes (an imported song's
// record track is an unused one until then).
std::unique_ptr<TTrackHeader> RecordTrackAsStored(const TTrackHeader &track);

// The text form; mode 9 writes a template (template extension). Atomic: a
// failed write leaves the old file and raises EWriteError.
void SaveSongText(const std::string &fileName, const TTapeSong &song, int mode);
// The binary form of header type 4. Atomic as SaveSongText. The form does
// not hold every value of a song: the result is one message naming what the
// file was saved without (empty when it holds the song whole). The song is
// left as it is: marking it saved is the caller's.
std::string SaveSongBinary(const std::string &fileName, const TTapeSong &song);
// What a save in the binary form would lose: the keys of the text form
// (BinaryLossMessage) whose values the song read back from its record would
// not have; empty when the form keeps the song whole. Writes nothing;
// EWriteError when the record could not be written or would not read back.
// eightBit, when given, gets the characters the code page lacks that the
// form would hold in its texts of 8-bit bytes (UTF-8, each once), which a
// reader of the form other than this program cannot show.
std::vector<std::string> BinaryFormLosses(const TTapeSong &song, std::string *eightBit = nullptr);
// The message SaveSongBinary returns for these losses; empty for none.
std::string BinaryLossMessage(const std::vector<std::string> &losses);

// The binary branch of OpenSongFile on a stream at the file's first byte:
// the song by header type, its note links rebuilt, old score data
// converted. Any damage raises EReadError naming path.
std::unique_ptr<TTapeSong> ReadBinarySong(TStream &stream, const std::string &path);

// ---- The text form ----

inline constexpr uint8_t SongFileKind = 4;
// The largest song file read (either form), far beyond a song of 64 full
// tracks; a larger file is refused before it is read.
inline constexpr int64_t MaxSongFileBytes = int64_t(128) << 20;   // the file kind of a binary song file's header
inline constexpr int32_t SongDataVersion = 7;
inline constexpr int SongTemplateMode = 9;

// Appends the song's text form: the tracks with the working score's
// settings (the song keeps its own).
void WriteText(const TTapeSong &song, std::vector<std::string> &lines);
// The text form in pieces, in file order (the data block, each list block,
// each track, the arrangements): WriteText appends them all. A comparison
// writes two songs a piece at a time instead of holding either form whole.
int TextPieceCount();
void WriteTextPiece(const TTapeSong &song, int piece, std::vector<std::string> &lines);
// The keys of the text-form lines in which the two songs differ ("BeatStyle"
// of "  BeatStyle=BS_16tel", the name of a tag), each once, in the order of
// the text form; empty when their text forms are the same.
std::vector<std::string> TextFormDifferences(const TTapeSong &a, const TTapeSong &b);
// The messages of every part's notes and controllers, the bulk of either
// form: what a writer reserves room by.
size_t PartMessageCount(const TTapeSong &song);
// Reads the file named by the song's SongName into the song (created empty
// with that name); a missing file leaves the song as it is.
void ReadSongText(TTapeSong &song);
// The text form's lines from a file's bytes: after a UTF-8 byte order mark
// the lines are UTF-8 (a song holding characters the code page lacks is
// saved so), else code-page bytes.
std::vector<std::string> SongTextLines(std::string_view bytes);
// Whether a file's first bytes are those of a text song (the song tag, the
// byte order mark before it allowed).
bool StartsAsSongText(std::string_view head);
inline constexpr size_t SongTextHeadBytes = 13;
// The bytes of the text form's lines as SaveSongText writes them: code-page
// bytes, or UTF-8 after a byte order mark when a line holds a character the
// code page lacks. EWriteError naming target for a line that would not come
// back the same from UTF-8.
void PutSongTextLines(const std::vector<std::string> &lines, const std::string &target,
                      const std::function<void(std::string_view)> &put);
// The same from lines already loaded; path names the file in errors. Lines
// that break the shape of the text form (a tag misspelt, left open or closed
// by another one, a line of another kind, a carriage return alone, text
// after the song) and values out of their range raise EReadError naming the
// file and the line; the song is then half read and to be discarded.
// Sections a later version of the program wrote are skipped, each with a
// message (English) when messages is given.
void ReadSongTextLines(TTapeSong &song, const std::vector<std::string> &lines, const std::string &path,
                       std::vector<std::string> *messages = nullptr);
// Applies one line of the data block.
void ReadSongDataKey(TTapeSong &song, const std::string &line);
// True when the song was read from a text file of a later data version.
bool IsNewerVersion(const TTapeSong &song);
// The check of SaveSongText before anything is written: the lines read back
// into a song whose text form is the same lines. EWriteError naming target
// and the first line that would change.
void CheckTextReadsBack(const std::vector<std::string> &lines, const std::string &target);
// The name SaveSongText writes to: the extension replaced by the song's (or,
// in mode 9, the template's).
std::string SongTextFileName(const std::string &fileName, int mode);

// ---- The binary forms ----

// The record of header type 4 (the writer set up by its file header). The
// song is left as it is: marking it saved is the caller's.
void WriteBinary(const TTapeSong &song, ValueWriter &writer);
// The song read from a record of header type 1 or 2, 3 or 4 (the reader's
// layout set by the file header).
std::unique_ptr<TTapeSong> CreateFromReader12(ValueReader &reader);
std::unique_ptr<TTapeSong> CreateFromReader3(ValueReader &reader);
std::unique_ptr<TTapeSong> CreateFromReader4(ValueReader &reader);
// The conversions of files whose score data predates the current layout.
void ConvertOldRepeatSymbols(TTapeSong &song);
void ConvertOldVoices(TTapeSong &song);

// ---- Version texts and work files ----

std::string SongFileVersionLabel(const TFileHeader &header);
// "Version 1" .. "Version 7" for a song file; empty for anything else.
std::string SongFileVersionText(const std::string &fileName);
// The label of a band-song file's header; empty for other names.
std::string HeaderVersionText(const std::string &fileName);
// For every work file whose song file exists: the song file's date and
// time, "%" and its name. Empty when none qualifies.
std::vector<std::string> ListWorkFileSources(const std::vector<std::string> &fileNames);

// ---- Atomic writing ----

// Writes the file through a temporary file beside it, renamed into place
// once write returned and every byte reached the file; any error (also a
// short write of a full disk) leaves the old file and raises EWriteError
// naming the file.
// A save refused before anything was written: "FILE cannot be saved:
// REASON. Nothing was written.", in the language of the program (UTF-8).
std::string SaveRefusal(const std::string &path, const std::string &reason);

void WriteFileAtomically(const std::string &path, const std::function<void(TStream &)> &write);
// The same for bytes already whole in memory, written without another copy.
void WriteFileAtomically(const std::string &path, std::string_view bytes);
// Writes what write hands to put straight into the temporary file, for
// bytes made (and checked) before: no copy of the whole file is made. A
// write error, also one write raises, leaves the old file as above.
using TPutBytes = std::function<void(std::string_view)>;
void WriteChunksAtomically(const std::string &path, const std::function<void(const TPutBytes &put)> &write);
