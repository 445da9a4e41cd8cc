#pragma once
// The rows of the event list: every event of the song's selected parts with
// the song's chords, lyrics, tempo changes, meta events, key changes and
// system exclusive messages, as one tick-ordered list filtered by kind. Rows
// point into the song (read only: a change goes through an edit, which finds
// the part in its own song) and hold a copy of what identifies their event; they
// are valid until the song changes, and the list rebuilds them from every
// change report (a change of notes alone, the changed parts' note rows).
// GUI thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TMarkedMidiObj;
class TMetaStrCounter;
class TMidiMsg;
class TPart;
class TStrCounter;
class TSysexCounter;
class TTapeSong;
class TTonartObj;

enum TEventRowKind : uint8_t {
    erNote = 0,          // a note-on with its note-off
    erChord = 1,
    erLyric = 2,
    erChannel = 4,       // a channel message, or a tempo change (status 16) of the song
    erPartSysex = 5,
    erKey = 6,           // a key change (never the song's first key)
    erLoneOff = 7,       // a note-off that ends no note
    erMeta = 8,          // a meta event of a part or of the song
    erLoneOn = 9,        // a note-on that no note-off ends
    erSongSysex = 10,
};

struct TEditObj {
    uint8_t Kind = erChannel;
    int32_t Tick = 0;          // song tick
    int32_t Track = -1;        // 1..64; -1 for the song's own events
    const TPart *Part = nullptr;
    // The event, by kind: a message (0, 4, 7, 9), a text (1, 2), a system
    // exclusive entry (5, 10), a key change (6) or a meta event (8).
    const TMidiMsg *Msg = nullptr;
    const TStrCounter *Text = nullptr;
    const TSysexCounter *Sysex = nullptr;
    const TTonartObj *Key = nullptr;
    const TMetaStrCounter *Meta = nullptr;
    // The message's bytes and, for a note, its note-off (song tick, -1 none).
    uint8_t Status = 0;
    uint8_t Data1 = 0;
    uint8_t Data2 = 0;
    int32_t OffTick = -1;
    uint8_t OffVelocity = 0;
    bool FromNoteList = false;   // a kind-4 row of a part's note list
    // Where the pass that made the row places it among the rows of its tick
    // (ascending); each part's note rows come from a pass of their own.
    int32_t Rank = 0;
    // What the row shows, copied when it is built: drawing reads no entry an
    // edit under way may have freed. A tempo's value; a key change's key; a
    // text's, meta event's or short message's text; a meta event's type and
    // data length, a system exclusive message's length.
    uint16_t Flags = 0;
    uint8_t MetaType = 0;
    int32_t Length = 0;
    std::string Shown;

    bool operator==(const TEditObj &) const = default;
    bool IsTempo() const { return Kind == erChannel && !Part && Status == 16; }
    bool IsNoteKind() const { return Kind == erNote || Kind == erLoneOff || Kind == erLoneOn; }
    // A row its part's note list made.
    bool FromNotes() const { return IsNoteKind() || FromNoteList; }
    // The same event as the row, whatever its values: kind, place and key or number.
    bool SameEvent(const TEditObj &other) const
    {
        return Kind == other.Kind && Tick == other.Tick && Track == other.Track && Part == other.Part &&
               Status == other.Status && Data1 == other.Data1;
    }
};

// The eight type filters, in the order of their settings.
enum TEventFilter : uint8_t {
    efNotes, efPrograms, efLyrics, efChords, efControllers, efPitchBend, efSysex, efGlobal, EventFilterCount
};
using TEventFilters = std::array<bool, EventFilterCount>;
inline constexpr TEventFilters AllEventFilters{true, true, true, true, true, true, true, true};

struct TEventRows {
    std::vector<TEditObj> Rows;
    int PartCount = 0;     // selected parts listed
    int FirstTrack = -1;   // the track of the first of them
};

// The rows of the song's selected parts (in the order the song hands them
// out) and of the song's own lists within the parts' range (everything with
// no part selected). Each pass places its rows at their tick before or after
// the rows placed earlier there; within one pass the stored order stays.
TEventRows BuildEventRows(const TTapeSong &song, const TEventFilters &filters);

// Where a splice changed the rows: [First, OldEnd) of the rows before became
// [First, NewEnd); the rows before First and from OldEnd (NewEnd) on are the
// same.
struct TRowSplice {
    size_t First = 0;
    size_t OldEnd = 0;
    size_t NewEnd = 0;
};

// The rows the part's note list makes, built afresh and put in place of its
// note rows in rows that BuildEventRows built with the notes listed, as a
// fresh build would place them: after a change of the part's notes alone.
// False, the rows untouched, when the rows hold none of the part's note
// rows or the part has no note list (a fresh build places them).
bool SpliceNoteRows(std::vector<TEditObj> &rows, int track, const TPart &part, TRowSplice &splice);

// From start on, the first row at or after the tick of the kind (kind 4: of
// the status class, any for 255); the row count when none.
int FindRowFrom(const std::vector<TEditObj> &rows, int32_t tick, int start, uint8_t kind, uint8_t status);
// The row of the same event as the row given (TEditObj::SameEvent); -1 none.
int RowOfEvent(const std::vector<TEditObj> &rows, const TEditObj &row);
// The row the play position shows: the last row at or before the tick; -1
// before the first row.
int RowAtPosition(const std::vector<TEditObj> &rows, int32_t tick);
// The row of a mark: kind 0 or 4 of its track and part (by the part's index
// in its track, -1 for the song) at its tick with its status and data bytes.
int FindRowOfMark(const TTapeSong &song, const std::vector<TEditObj> &rows, const TMarkedMidiObj &mark);
// The index of the part in its track's part list; -1 when not found.
int PartIndexOf(const TTapeSong &song, int track, const TPart *part);
