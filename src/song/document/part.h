#pragma once
// A part: a region of a track's time with its own events, and the part list
// of one track. Event ticks inside a part count from PartStart, so moving a
// part changes PartStart alone. GUI thread only.
#include "foundation/woxlist.h"
#include "song/events/collections.h"
#include "song/events/graficcollection.h"
#include "song/events/textcolls.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int32_t DefaultPartColor = 0xC0C0C0;

class TPartClip;

// Event lists a part's text block leaves out as if they were empty: a
// comparison of two songs by their text skips the lists it found the same.
struct TPartTextOmit {
    bool Notes = false;
    bool Ctrls = false;
};

// What a range copy into a part clip takes; the edit commands fill it from
// the part-copy settings.
struct TPartCopyFilter {
    TPartCopyFilter();
    bool Notes = true;
    TByteTable Keys{};       // the key filter: keys 0..127 on
    TByteTable Statuses{};   // controller statuses taken: all on
    bool Sysex = true;
    bool Lyrics = true;
};

class TPart : public TWoxObject {
public:
    TPart(std::string name, int32_t partStart, int32_t partEnd, uint8_t condition, uint8_t beatStyle,
          int32_t taktNum, int32_t startTaktNr);
    // Everything the part holds, loop settings and symbol attributes included;
    // only the selection and the old texts of old files are not copied.
    static std::unique_ptr<TPart> CreateCopy(const TPart &source);
    // The layout by the part level (entry 5 of the version table).
    static std::unique_ptr<TPart> CreateFromReader(ValueReader &reader);
    // The template the text reader fills: whole-note length, beat style 2, one bar.
    static std::unique_ptr<TPart> CreateTemplate();
    void WriteTo(ValueWriter &writer) const;
    // From the line after index up to "</PartData>" (or the end), index left there.
    void ReadText(const std::vector<std::string> &lines, int &index);
    void WriteText(std::vector<std::string> &lines, const std::string &indent, TPartTextOmit omit = {}) const;

    // ---- Queries (song ticks unless said otherwise) ----
    int32_t LastEventTick() const;
    bool HasLyricVerse(int32_t verse) const;
    // The lowest and highest key of all note messages; false without notes.
    bool KeyRange(int &lowest, int &highest) const;
    // No counter holding messages at a song tick in [from, to) in Notes (and Ctrls).
    bool RangeIsEmpty(int32_t from, int32_t to, bool withControllers) const;
    // Mode 0 inserts (later events move by the span); offset is part-relative.
    bool CanPasteAt(int32_t offset, int32_t count, int32_t length, int mode) const;
    // One record per note-on at a part-relative tick >= from whose note-off lies at or before to.
    int NotesInRange(int32_t from, int32_t to, std::vector<std::unique_ptr<TNoteMsg>> &list) const;
    // Every Ctrls message at a part-relative tick in [from, to].
    int CtrlsInRange(int32_t from, int32_t to, std::vector<std::unique_ptr<TCtrlMsg>> &list) const;

    // The events of [from, from + length) (part-relative), made relative to from.
    void CopyRangeToClip(int32_t from, int32_t length, TPartClip &clip, bool withKeyFilter,
                         const TPartCopyFilter &filter) const;
    // The clip's events once at the part-relative tick with the period.
    void PasteClip(int32_t at, int32_t period, const TPartClip &clip);

    // Part-relative ticks below. Every note sounding at the tick: on before it, off at or after it.
    int SoundingNotesAt(int32_t tick, std::vector<std::unique_ptr<TNoteMsg>> &list) const;
    // The entries themselves with from <= tick < to (not owned by the list).
    int SysexInRange(int32_t from, int32_t to, std::vector<const TSysexCounter *> &list) const;
    int SymbolsInRange(int32_t from, int32_t to, std::vector<const TGraficCharCounter *> &list) const;
    // Verse 0 takes every verse.
    int LyricsInRange(int32_t from, int32_t to, int32_t verse, std::vector<const TStrCounter *> &list) const;
    // Song ticks: the statuses of the Ctrls messages in [from, to).
    void MarkStatusesInRange(std::array<bool, 256> &table, int32_t from, int32_t to) const;
    // Song ticks [from, to). Mode 1 marks the keys and counts the notes of
    // keys not yet marked; mode 2 the most note-ons at one tick.
    uint8_t NoteStats(int mode, std::array<bool, 128> &keys, int32_t from, int32_t to) const;
    // The note messages in [from, to) are all note-offs or all other messages.
    bool NoteOffsNotMixed(int32_t from, int32_t to) const;

    // Start, end (as the tick after it) and loop end round(x factor), then every collection.
    void ScaleTicks(double factor, int &lostNotes);

    static uint64_t NextSerial()
    {
        // Songs may be read on a worker thread while the GUI thread edits.
        static std::atomic<uint64_t> last{0};
        return ++last;
    }

    // Which part object this is, for the records that take parts out of the
    // song and put them back: every part made, a copy too, gets a number of
    // its own; never stored.
    const uint64_t Serial = NextSerial();

    std::string PartName;
    int32_t PartStart = 0;
    int32_t PartEnd = 0;   // last tick, inclusive
    int32_t TaktNum = 0;
    int32_t StartTaktNr = 0;
    int32_t LoopEnd = 0;
    uint8_t BeatStyle = 0;
    bool DoLoop = false;
    uint8_t Condition = 0;   // TPartKind
    std::unique_ptr<TNoteCounterColl> Notes;
    std::unique_ptr<TCtrlCounterColl> Ctrls;
    std::unique_ptr<TGraficCollection> Symbols;
    std::unique_ptr<TSysexCounterColl> Sysex;
    std::unique_ptr<TStrCounterColl> OldTexts;   // texts of old binary files only; never written
    std::unique_ptr<TMetaStrCounterColl> Metas;
    std::unique_ptr<TStrCounterColl> Lyrics;     // SuffixCode = verse
    bool Selected = false;                       // not stored
    std::array<int32_t, 2> GridValues = {-1, -1};   // the grid editors' own; not stored
    uint8_t GridByte = 0;                        // not stored
    int32_t MainTrackNr = -1;
    int32_t nChilds = -1;
    int32_t MainPartNr = -1;
    int32_t PartColor = DefaultPartColor;   // 0x00BBGGRR

private:
    TPart();
    static std::unique_ptr<TPart> ReadCurrent(ValueReader &reader);
    static std::unique_ptr<TPart> ReadOld(ValueReader &reader, int level);
};

class TPartList : public TWoxList {
public:
    TPartList() = default;
    static std::unique_ptr<TPartList> CreateCopy(const TPartList &source);
    static std::unique_ptr<TPartList> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // Reads "<PartData>" blocks from the line after index up to the closing text.
    void ReadText(const std::vector<std::string> &lines, int &index, std::string_view closingText);
    // omit, when not empty, holds an entry for each part.
    void WriteText(std::vector<std::string> &lines, const std::string &indent,
                   std::span<const TPartTextOmit> omit = {}) const;

    const TPart *Part(int index) const { return ItemAs<TPart>(index); }
    TPart *Part(int index) { return ItemAs<TPart>(index); }
    int IndexOf(const TPart *part) const;

    void ScaleTicks(double factor, int &lostNotes);
    // From the last part back: the first with PartStart <= tick <= PartEnd.
    bool FindPartAtTick(int32_t tick, TPart *&part);
    bool FindPartAtTick(int32_t tick, const TPart *&part) const;
    int IndexOfPartStart(int32_t tick) const;
    // In list order, the first part with tick < PartEnd holding at or after the
    // tick a counter with messages (an entry for system exclusive); the tick
    // becomes its song tick. False: tick and part index NoTick, entry index -1.
    bool FindNextNote(int32_t &tick, int &entryIndex, int &partIndex) const;
    bool FindNextCtrl(int32_t &tick, int &entryIndex, int &partIndex) const;
    bool FindNextSysex(int32_t &tick, int &entryIndex, int &partIndex) const;
    // From the last part back, among parts starting before the tick, the
    // first program change at or before it with its bank selects: 1, or -1.
    int FindProgramBefore(int32_t tick, const TMidiMsg *&program, int32_t &programTick, const TMidiMsg *&bankMsb,
                          const TMidiMsg *&bankLsb) const;
    // The first note-on of the key (-1 any) after the tick - 1, in list order
    // among parts with tick < PartEnd; the tick becomes its song tick.
    bool FindNextNoteOn(int32_t &tick, int key, TPart *&part);
    // From the last part back among parts starting before the tick: the last
    // note-on of the key before the tick - 1.
    bool FindPrevNoteOn(int32_t &tick, int key, TPart *&part);
    // The lyrics of the verse, one line per part, wrapped beyond 50 characters.
    std::vector<std::string> LyricLines(int32_t verse) const;
    // False when the part is not in the list; next is nil after the last part.
    bool NextPart(const TPart *part, const TPart *&next) const;
    bool NextPart(const TPart *part, TPart *&next);
    int32_t EndBar() const;
    bool BoundariesOnGrid(int32_t from, int32_t length, int32_t grid) const;
    bool HasLyricVerse(int32_t verse) const;

    void RemovePartAttrs(int32_t part);
    void RenumberPartAttrs(int32_t fromPart, int32_t toPart);
    void ShiftPartAttrs(int32_t delta);
    void CopyPartAttrs(int32_t fromPart, int32_t toPart);
};

// An entry of the song's selected-part list; the part is not owned.
class TSelListObject : public TWoxObject {
public:
    TSelListObject(int32_t trackNr, TPart *part) : TrackNr(trackNr), Part(part) {}
    int32_t TrackNr;
    TPart *Part;
};

class TSelectedPartList : public TWoxList {
public:
    const TSelListObject *Entry(int index) const { return ItemAs<TSelListObject>(index); }
    // The bars of the part (the last entry holding it wins): first and end bar.
    bool FindPartBars(const TPart *part, int32_t &firstBar, int32_t &endBar) const;
};
