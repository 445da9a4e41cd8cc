#pragma once
// Writing a song as a Standard MIDI File, format 0 (one track chunk holding
// everything) or format 1 (a conductor chunk and one chunk per exported
// track). The conductor holds the song's own data: its system exclusive
// messages, texts, meta events and maps; every message is written whole. The messages of parts are stored without channel; each track adds
// its own. Texts are written in the code page (CodePageToMidiText), tempi
// with the exact value an entry holds. The file is built in memory and
// written atomically: a failed write leaves the old file and raises
// EWriteError.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TTapeSong;
class TInstrLib;
class TSysexMsg;
class TMetaStrCounter;

struct TSmfWriteOptions {
    bool WriteNotes = true;
    bool WriteKaraoke = true;
    bool WriteChords = true;
    bool WriteProgram = true;
    bool WriteBankSelect = true;
    bool WritePitchBend = true;
    bool WriteControllers = true;
    bool WriteSysex = true;
    bool WriteMetas = true;
    bool WriteTrackName = true;
    bool KaraokeLineBreaks = true;
    bool WriteResetCtrls = false;
    bool KeepHyphens = true;
    bool ChordFlag = false;
    // 1: chord texts as sequencer-specific chord events; otherwise text events.
    int32_t ChordMode = 0;
};

class TSaveSMFObject {
public:
    // The library resolves the tracks' instruments for their start-up
    // program and names the bank-select mode; without one, bank and program
    // 0 and no bank-select LSB.
    explicit TSaveSMFObject(const TTapeSong &song, const TInstrLib *library = nullptr);
    virtual ~TSaveSMFObject();

    // The whole file as bytes.
    std::vector<uint8_t> BuildFile(int format, bool withStyleSections);
    // Builds the file and writes it atomically; EWriteError when it cannot be
    // written or when the MIDI reader would not read it back whole (nothing
    // is written then). Returns the number of bytes written.
    int64_t WriteFile(const std::string &fileName, int format, bool withStyleSections);
    // The check of WriteFile: EWriteError naming fileName and what the reader
    // would skip of the bytes.
    static void CheckReadsBack(const std::vector<uint8_t> &bytes, const std::string &fileName);

    // Exported tracks of the last file built.
    int TrackCount() const;

    TSmfWriteOptions Options;

protected:
    // The style-section chunk after the track chunks: appends "CASM", its
    // length and the song's channel tables, and returns true; false when the
    // song has no style-section list.
    virtual bool AppendStyleSectionChunk(std::vector<uint8_t> &out);

private:
    struct TrackCursor;
    struct Conductor;

    void WriteChunk(std::vector<uint8_t> &out, int chunk);
    void WriteStartUp(const TrackCursor &cursor, bool withName);
    void WriteTrackEvents(TrackCursor &cursor);
    void WriteConductorAt(Conductor &c, int32_t tick);
    void WriteChannelMsg(uint8_t status, uint8_t data1, uint8_t data2, uint8_t channel);
    void WriteText(uint8_t type, const std::string &text);
    void WriteMeta(uint8_t type, const uint8_t *data, size_t length);
    void WriteSysex(const TSysexMsg &msg);
    // A text meta event: its code-page bytes (CodePageToMidiText).
    void WriteTextMeta(uint8_t type, std::string_view text);
    // A meta event of the song or a part, its text converted as above.
    void WriteSongMeta(const TMetaStrCounter &meta);
    // Microseconds per quarter; 0 writes nothing.
    void WriteTempo(uint32_t micros);
    // The tick of the event to be written next. Its delta time is written
    // with the event (WriteDelta); an event left out writes nothing, and
    // its time passes to the next event written.
    void Delta(int32_t tick);
    void WriteDelta();
    void PrepareCursor(TrackCursor &cursor, int32_t tick) const;
    void AdvanceCursor(TrackCursor &cursor) const;

    const TTapeSong &song_;
    const TInstrLib *library_;
    int format_ = 0;
    std::vector<TrackCursor> tracks_;
    std::vector<uint8_t> *out_ = nullptr;
    int32_t lastTick_ = 0;
    int32_t eventTick_ = 0;
    int32_t checkLimit_ = 0;
    uint8_t bankSelectMode_ = 0;
    int karaokeChars_ = 0;
};

// The style player's entry: format 0 with the current options, every
// switch on but the reset of the controllers.
void SaveSongAsSMF(const TTapeSong &song, const std::string &fileName, bool chordFlag, bool withStyleSections,
                   const TInstrLib *library);
