#pragma once
// Reading a Standard MIDI File (formats 0, 1 and 2, also wrapped in a RIFF
// "RMID" container, with the karaoke conventions, XF chord events and the
// style-section chunk of keyboard styles) into a new, empty song. The music
// goes to tracks 2 to 46, one part per track: in format 1 a track per chunk,
// and one per further channel of a chunk's notes; otherwise a track per
// channel. Song-wide events go to the song's maps and lists, a chunk's name
// events to its part (its first name is its track's name). Texts are read
// as MidiTextToCodePage says, tempi to the microsecond.
//
// The file is outside input: every length is checked against the bytes left,
// unknown chunks are skipped by their length, a division, tempo or
// denominator of 0 is refused, and a damaged or truncated file imports what
// it holds. What was skipped or refused is listed in the result's messages.
// GUI thread only.
#include "document/midifiles/smfbytes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TStrCounter;
class TTapeSong;
class TPart;
class TMetaStrCounter;

// The largest MIDI file read: a full orchestral movement takes a quarter of a
// megabyte. A larger file is refused before it is read.
inline constexpr int64_t MaxMidiFileBytes = int64_t(32) << 20;

// What to take from the file (the import filter).
struct TSmfReadOptions {
    bool LoadNotes = true;
    bool LoadLyrics = true;
    bool LoadChords = true;
    bool LoadPrgChange = true;
    bool LoadPitchWheel = true;
    bool LoadCtrl = true;
    bool LoadSysex = true;
    bool LyricTabs = true;
    bool LoadMetaEvents = true;
    // Set by the caller for a ".kar" file; a text event "@KMIDI" sets it too.
    bool KaraokeFile = false;
};

enum class TSmfIssue {
    NotFound,            // the file is missing or cannot be read
    NoMidiData,          // neither a header nor a track chunk
    NoHeader,            // track chunks without a header chunk: read at the song's resolution, as format 0
    UnknownFormat,       // a format other than 0, 1 and 2: read one track per channel, as format 0
    TrackCount,          // fewer (or more) track chunks than the header declares
    NotReadable,         // the file's content does not fit a song: reading refused
    HeaderTooShort,      // header data shorter than 6 bytes: reading refused
    HeaderLength,        // a header length other than 6 with a track chunk after 6 bytes: read from those 6
    ZeroDivision,        // division 0 (or a time code without ticks per frame): reading refused
    TimeCodeDivision,    // time in frames: read at 120 beats per minute
    SkippedChunk,        // a chunk of another kind, skipped by its length
    ChunkBeyondFile,     // a chunk's length reaches past the end of the file
    TrackLonger,         // events run on past the length the header gives
    TrackShorter,        // the track ends before the length the header gives
    Truncated,           // the file ends inside an event
    EventBeyondChunk,    // an event reaches past its chunk's end: the rest of the chunk skipped
    ZeroTempo,           // tempo event of 0 microseconds (or too short), ignored
    TempoOutOfRange,     // tempo outside 1..65535 beats per minute, ignored
    BadTimeSignature,    // denominator 0 or beyond sixteenths, ignored
    BadEventData,        // a meta event too short for its kind, ignored
    DataWithoutStatus,   // data bytes that no status byte explains, skipped to the next status byte
    RunningStatusAfterSysex, // running status that continues after a system exclusive message, kept
    IllegalByte,         // a system byte that cannot start an event (F1-F6, F8-FE), skipped with its data
    NotesAdjusted,       // notes the song cannot hold as the file has them (same key overlapping)
    TickOutOfRange,      // events beyond the song's last bar: the rest of the track chunk left out
    TooManyTracks,       // format 1 track chunks from the 45th on share track 46
    StyleSectionSkipped, // a style-section sub-chunk unknown, cut or short
    ChannelsSplit,       // a format 1 track chunk of several channels: a track per channel
    ChannelsJoined,      // no track left for a channel of a chunk: played on the chunk's channel
};

struct TSmfMessage {
    TSmfIssue Issue;
    std::string Text;   // English, with the details (chunk, offset, value)
};

struct TSmfReadResult {
    bool HeaderRead = false;
    uint16_t Format = 0;
    uint16_t DeclaredTracks = 0;
    uint16_t Division = 0;
    int32_t Resolution = 96;  // ticks per quarter of the song built (the program's is left alone)
    int TrackChunks = 0;      // track chunks read
    bool Truncated = false;   // the file ends inside a chunk or an event
    bool Refused = false;     // nothing could be read into the song
    bool Cancelled = false;   // the progress callback asked to stop
    std::vector<TSmfMessage> Messages;
    bool Ok() const { return !Refused && !Cancelled; }
};

// A karaoke file's information text ("@KMIDI KARAOKE FILE", "@T" title,
// "%-" notes): a text event of the song's own, never a chord or a lyric.
bool IsKaraokeInfoText(std::string_view text);

class TSmfReader {
public:
    static constexpr int FirstTrack = 2;
    static constexpr int LastTrack = 46;
    static constexpr uint8_t Unset = 255;

    TSmfReader(TTapeSong &song, const TSmfReadOptions &options);
    virtual ~TSmfReader();
    TSmfReader(const TSmfReader &) = delete;
    TSmfReader &operator=(const TSmfReader &) = delete;

    // Reads the file into the song, which must be new and empty. A missing
    // or unreadable file gives a result with Refused and the message
    // NotFound; nothing is thrown for what the file holds.
    //
    // When the result is not Ok() (Refused or Cancelled) the song holds a
    // partial import: the caller discards it and keeps no part of it. The
    // header sets the song's resolution (ppQTickerRes and its time map),
    // never the program's.
    TSmfReadResult ReadFile(const std::string &path);
    // The same on bytes in memory.
    TSmfReadResult ReadMemory(std::span<const uint8_t> bytes);

    // Progress: called with the fraction of the file read (0 to 1, never
    // falling), at most about 200 times per file and once with 1 at the end
    // of a complete read. Returning false cancels: the reading stops at once
    // and the result is Cancelled; the song is then half built and the
    // caller discards it. Optional.
    std::function<bool(double fraction)> OnProgress;
    // The import log: one line per track given out for a channel and the
    // lines of the style-section chunk. Optional.
    std::function<void(const std::string &line)> OnLog;

    // What the reading met, for the import's finishing steps.
    uint8_t TrackChannel(int track) const { return trackChannel_[size_t(track)]; }
    uint8_t TrackProgram(int track) const { return trackProgram_[size_t(track)]; }
    uint8_t TrackVolume(int track) const { return trackVolume_[size_t(track)]; }
    const std::string &TrackNameText(int track) const { return trackName_[size_t(track)]; }
    // The track of the track chunk read last (format 1: the first of the
    // tracks its channels went to).
    int ChunkTrack() const { return chunkTrack_; }
    int NextTrack() const { return nextTrack_; }
    bool KaraokeFile() const { return options_.KaraokeFile; }
    bool LimexSetup() const { return limexSetup_; }
    // Whether the file holds a key signature event.
    bool KeySignatureRead() const { return keySignatureRead_; }
    // Format 1: each lyric event read into the song's karaoke list with the
    // track of its chunk, in file order.
    struct TLyricSource {
        const TStrCounter *Entry;   // in the song's karaoke list
        int Track;
    };
    const std::vector<TLyricSource> &LyricSources() const { return lyricSources_; }
    // Format 1: each text event read into the song's chord list with the
    // track of its chunk, in file order.
    const std::vector<TLyricSource> &TextSources() const { return textSources_; }

protected:
    // The style-section chunk "CASM": its data, whole. Its channel tables
    // fill the song's style-section list (emptied first).
    virtual void ReadStyleSectionChunk(std::span<const uint8_t> data);
    // The last step of every track chunk: in format 1 the track is set up
    // with the channel, volume and program met.
    virtual void FinishTrackChunk();
    // After the last chunk: every part gets its notes (NoteRules below) and
    // spans whole bars from the bar before its first event to the bar of its
    // last event, its ticks made part-relative.
    //
    // NoteRules. The notes of a track are paired as the file plays them: a
    // note-off (or a note-on of velocity 0) ends the oldest sounding note of
    // its key and channel; a note-on starts a note, also at the tick where a
    // note of its key ends. No note is made from a note-off, and no event
    // moves, except where the song cannot hold a track's notes of one key as
    // the file has them; then, and reported per track:
    //  - a note struck again while the key still sounds (on any channel of
    //    the track) ends at the new note-on, which starts the next note; the
    //    note-off that ended the first note in the file is left out;
    //  - two note-ons of a key at one tick make one note, to the later of
    //    their ends;
    //  - a note that ends at the tick it starts gets one tick of length;
    //  - a note-off while no note of its key and channel sounds is left out;
    //  - a note still sounding at the end of the track ends a quarter less
    //    6 ticks after it started, or at the part's end when that is sooner.
    virtual void FinishSong();

    void Message(TSmfIssue issue, std::string text);
    void Log(const std::string &line);

    TTapeSong &song_;
    TSmfReadOptions options_;
    TSmfReadResult result_;

private:
    using TrackBytes = std::array<uint8_t, LastTrack + 1>;
    using TrackTicks = std::array<int32_t, LastTrack + 1>;

    void Reset();
    void Run(std::span<const uint8_t> bytes);
    std::span<const uint8_t> SkipRiffHeader(std::span<const uint8_t> bytes);
    // false ends the chunk loop.
    bool ReadChunk(TSmfByteReader &file);
    void ReadHeader(std::span<const uint8_t> data);
    // chunkCut: the chunk claims more bytes than the file holds.
    void ReadTrackChunk(TSmfByteReader &file, size_t declaredEnd, bool chunkCut);
    bool LooksLikeChunkStart(const TSmfByteReader &file) const;
    // false when the file ended inside the event.
    bool ReadChannelEvent(TSmfByteReader &in, uint8_t status, uint8_t first, bool statusPresent);
    bool ReadMetaEvent(TSmfByteReader &in, bool &endOfTrack);
    bool ReadSysexEvent(TSmfByteReader &in);
    void ApplyMeta(uint8_t type, const uint8_t *data, uint32_t length);
    void ApplyText(uint8_t type, std::string text);
    void TimeSignature(const uint8_t *data, uint32_t length);
    void KeySignature(const uint8_t *data, uint32_t length);
    void Tempo(const uint8_t *data, uint32_t length);
    void SequencerEvent(uint8_t type, const uint8_t *data, uint32_t length);
    // Into the song's meta list, after the entries of its tick.
    TMetaStrCounter *AddMeta(uint8_t type, const uint8_t *data, uint32_t length);

    void SelectTrackForChannel(uint8_t channel);
    // Format 1: the chunk's track of the channel. A further channel of the
    // chunk's notes gets a track of its own while a track is left that no
    // later chunk needs; the events of any other channel go to the chunk's
    // track.
    void SelectChunkTrack(uint8_t channel);
    void SelectTrack(int track);
    // Format 1, at the end of a chunk: its name events move from the song's
    // meta list to its part, unless the chunk has none (the conductor);
    // what the chunk's channels became is reported.
    void PlaceChunkNames();
    void ReportChunkChannels();
    void CreatePart();
    void AddNote(int32_t tick, uint8_t status, uint8_t key, uint8_t velocity, uint8_t channel);
    // The notes of the track's raw note events into the part (NoteRules),
    // at song ticks; returns the last tick of a note-off written.
    int32_t BuildNotes(int track, TPart &part, int32_t partEnd);
    // A system byte that cannot start an event was read: skips the data
    // bytes its kind carries (not past end); returns their count.
    size_t SkipIllegalByte(TSmfByteReader &in, uint8_t status, size_t end);
    void SkipToStatusByte(TSmfByteReader &in, size_t end);
    // The first few skips of a chunk are messages; the rest are counted.
    void ReportSkip(TSmfIssue issue, std::string text);
    int32_t PartEndFor(int32_t lastTick);
    void AddCtrl(int32_t tick, uint8_t status, uint8_t data1, uint8_t data2);
    int GiveProgramToTracks(uint8_t program, uint8_t channel);
    void SetPartSpan(TPart &part, int32_t lastTick);
    // Leaves out the part's events from tick limit on (a note with its end);
    // returns how many events went.
    static int LeaveOutFrom(TPart &part, int32_t limit);
    bool ReportProgress(size_t position);

    bool ConvertTick();
    // The first tick after the song's last bar, by the time map as it stands.
    void UpdateTickLimit();

    // Reading state shared by the track chunks of one file.
    TrackBytes trackChannel_{};
    TrackBytes trackProgram_{};
    TrackBytes trackVolume_{};
    TrackTicks bankSelectTick_{};
    TrackTicks lastEventTick_{};
    std::array<std::string, LastTrack + 1> trackName_;
    // The note events of each track, paired into notes as they come.
    struct RawNote {
        int32_t Tick;
        uint8_t Status;   // 0x90 or 0x80 (a note-on of velocity 0 too)
        uint8_t Key;
        uint8_t Velocity;
        uint8_t Channel;
    };
    class TrackNotes;
    std::array<std::unique_ptr<TrackNotes>, LastTrack + 1> trackNotes_;
    int nextTrack_ = FirstTrack;
    int targetTrack_ = 1;
    int chunkTrack_ = 1;     // the track of the chunk being read
    int highestTrack_ = 1;   // format 1: the last track given to a chunk or channel
    // Format 1: the channels of the chunk's notes (in the order their first
    // notes come), the chunk's tracks (its own first), and the channels that
    // play on the chunk's track's channel: without notes, or without a track
    // left for them.
    std::vector<uint8_t> chunkNoteChannels_;
    std::vector<int> chunkTracks_;
    std::vector<uint8_t> joinedNoteChannels_, joinedOtherChannels_;
    struct NameEvent {
        TMetaStrCounter *Entry;   // in the song's meta list
        bool IsTrackName;         // the name the chunk's track takes
    };
    std::vector<NameEvent> chunkNames_;
    std::vector<TLyricSource> lyricSources_;
    std::vector<TLyricSource> textSources_;
    std::string partName_;
    double tickFactor_ = 1.0;
    int smfFormat_ = 0;
    bool firstTimeSig_ = true;
    bool limexSetup_ = false;
    bool keySignatureRead_ = false;
    bool timeCode_ = false;   // the division counts frames: tempo events do not apply
    bool tooManyReported_ = false;

    // Per track chunk.
    bool partCreated_ = false;
    TPart *currentPart_ = nullptr;
    int64_t fileTick_ = 0;
    int32_t tick_ = 0;   // fileTick_ in song ticks
    int64_t tickLimit_ = 0;   // events from this song tick on lie beyond the song's last bar
    int chunkNumber_ = 0;
    int skipsReported_ = 0;
    int skipsLeft_ = 0;

    size_t fileSize_ = 0;
    size_t fileBase_ = 0;   // offset of the MIDI data within the file
    size_t nextProgressAt_ = 0;
    size_t progressStep_ = 1;
};
