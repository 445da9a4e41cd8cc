#pragma once
// Importing a Standard MIDI File into a new song: the reading, then the
// finishing steps that make a song of it: every track set up from what the
// file held, instruments found for the programs on the output device,
// tracks named after their instruments, karaoke texts and system exclusive
// data put in place (the words of each voice of a choir under its own
// staff), information texts dropped from the lyrics and the
// working score built. The import writes a log of its steps.
//
// A cancelled or refused import leaves the song as empty as a new one, so
// that no half-read song is ever left behind. GUI thread only.
#include "document/midifiles/smfreader.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class TInstrLib;
class TStrCounterColl;
class TTapeSong;

struct TSmfImportOptions {
    TSmfReadOptions Read;
    // Lyrics at tick 0 carrying copyright or file information are dropped.
    bool DeleteInfoLyrics = true;
};

// The declared lengths of the track chunks in file order, and the format of
// the header; what the import log shows of each chunk.
struct TSmfChunkOutline {
    int Format = -1;   // -1: no header found
    std::vector<uint32_t> TrackLengths;
};
TSmfChunkOutline OutlineSmfChunks(std::span<const uint8_t> bytes);

// The texts the import log is written with.
std::string TrackLogLine(int chunkNumber);
std::string TrackDoneLogLine(int chunkNumber, const std::string &trackName, int64_t size);
std::string CheckTrackLogLine(int trackNr);

// True for a lyric of copyright or file information.
bool IsInfoLyric(const std::string &text);
// Whether the texts of a file's text events are the syllables of its lyrics
// (a karaoke file that does not say it is one); quarter: ticks per quarter.
bool TextEventsAreLyrics(const TStrCounterColl &texts, int32_t quarter);

class TSmfImport : public TSmfReader {
public:
    // The instruments come from the library's current output device; without
    // a library (or device) the tracks keep the default instrument.
    TSmfImport(TTapeSong &song, const TSmfImportOptions &options, const TInstrLib *library);

    // Reads and finishes the song, named after the file (without its
    // folder). A missing or unreadable file, one without MIDI data and a
    // cancelled reading leave the song empty; the result says which
    // (Refused, Cancelled) and its messages say why.
    TSmfReadResult ImportFile(const std::string &path);
    TSmfReadResult ImportMemory(std::span<const uint8_t> bytes);

    // The import log: the reader's lines (OnLog of the reader is taken over
    // for them) and the import's own. Called with each line set: a new line
    // when index is the length of the log, else the line of a track chunk
    // that has been read.
    std::function<void(size_t index, const std::string &line)> OnImportLog;
    // The log as it stands.
    const std::vector<std::string> &ImportLog() const { return log_; }

protected:
    void FinishTrackChunk() override;
    void FinishSong() override;

private:
    void PrepareTracks();
    void AddLog(const std::string &line);
    void AddReaderLog(const std::string &line);
    void SetLogLine(size_t index, const std::string &line);
    // The line of the track chunk just read, in place of its pending line.
    void SetTrackDoneLine(const std::string &line);
    void LogMessages(const TSmfReadResult &result);
    void AssignInstruments();
    void NameTrackAfterInstrument(int trackNr);
    void KaraokeFromTextEvents();
    void DropTextsDoublingLyrics();
    void TakeFileTextsFromLyrics();
    void GiveVoicesTheirLyrics();
    void TakeLyricMarks();
    void DeleteInfoLyrics();
    void LimexInstruments();
    void KeysFromNotes();
    void BuildWorkScore();

    TSmfImportOptions importOptions_;
    const TInstrLib *library_ = nullptr;
    TSmfChunkOutline outline_;
    int chunksDone_ = 0;
    size_t trackLine_ = 0;   // the log line of the track chunk being read
    bool trackLinePending_ = false;
    std::vector<std::string> log_;
};

// Empties everything an import puts into a song, so that it equals a new
// song of its name.
void ClearImportedSong(TTapeSong &song);
