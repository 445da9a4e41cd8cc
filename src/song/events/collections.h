#pragma once
// Tick-sorted collections of MIDI messages: the notes and the other channel
// messages of a part, the song's tempo map, clips, undo records and takes.
// Each entry is a TMidiCounter holding the messages of one tick; counters are
// kept in ascending tick order, one per tick after AddMsg and MergeCounter.
#include "song/events/counters.h"
#include "song/events/ticklist.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TUndoBogenAttribut;

// The 16-byte status set of an input device's record filter: status s
// (0x80..0xFF) passes when bit (s - 128) mod 8 of byte (s - 128) div 8 is set.
using TStatusFilter = std::array<uint8_t, 16>;
// A table of 256 bytes; a non-zero entry selects that status byte (or key).
using TByteTable = std::array<uint8_t, 256>;

// One message for the bulk fill of a collection.
struct TTimedMsg {
    int32_t Tick = 0;
    uint8_t Status = 0;
    uint8_t Data1 = 0;
    uint8_t Data2 = 0;
    uint16_t Flags = 0;
};

// Compiled once, in collections.cpp.
extern template class TCounterSeq<TMidiCounter>;
extern template class TTickList<TMidiCounter>;

class TMidiCounterColl : public TTickList<TMidiCounter> {
public:
    TMidiCounterColl() = default;
    // Binary form: the list header, then as many counter records.
    explicit TMidiCounterColl(ValueReader &reader) { ReadFrom(reader); }
    // Reads the binary form into this collection; on a read error the counters
    // read so far stay.
    void ReadFrom(ValueReader &reader);

    static std::unique_ptr<TMidiCounterColl> CreateCopy(const TMidiCounterColl &source);
    static std::unique_ptr<TMidiCounterColl> CreateFromEventBlock(std::span<const uint8_t> block, uint16_t count,
                                                                  const TStatusFilter *filter);

    // A recorded take as the engine returns it: count records of 8 bytes
    // (status, data1, data2, one unused byte, tick as 32-bit signed). With a
    // filter only statuses 0x80..0xFF set in it are taken. Records beyond the
    // block are not read.
    void AddEventBlock(std::span<const uint8_t> block, uint16_t count, const TStatusFilter *filter);
    void WriteTo(ValueWriter &writer) const;
    // Text form: the index first moves to the next line; message lines are
    // read up to the line holding endTag, where the index is left.
    void ReadMsgs(const std::vector<std::string> &lines, int &index, std::string_view endTag);
    void WriteMsgs(std::vector<std::string> &lines, const std::string &indent) const;
    // Adds a copy of every counter of the source, in order and without
    // merging, each after the counters at or before its tick.
    void AppendCopies(const TMidiCounterColl &source);

    // ---- Positions ----
    const TMidiCounter *Counter(int index) const { return Item(index); }
    TMidiCounter *Counter(int index) { return Item(index); }
    // FindTick; msgs is the list of the counter found (nil for -1).
    TTickSearchResult MsgsAt(int32_t tick, const TMidiList *&msgs) const;
    int32_t FirstTick() const;   // NoTick when empty
    int32_t LastTick() const;    // 0 when empty
    // The first counter at or after tick holding a message: 1 with its tick and
    // index; else -1, NoTick and -1.
    int FindFirstWithMsgs(int32_t &tick, int &index) const;

    // ---- Adding and removing ----
    // The message is added at its tick (an equal message there stays as it
    // is); the attributes are copied. Returns the counter of the tick.
    TMidiCounter *AddMsg(int32_t tick, uint8_t status, uint8_t data1, uint8_t data2, uint16_t flags,
                         const TAttributeList *attributes);
    // The bulk fill of the readers: the same as AddMsg for each message in
    // turn, without attributes. Messages in tick order at or after the last
    // counter cost O(1) each, without a search; any other takes AddMsg's way.
    void AddMsgsInTickOrder(std::span<const TTimedMsg> msgs);
    // Takes the counter; at an occupied tick its messages without an equal
    // there are moved to the end of the existing counter's list.
    void MergeCounter(std::unique_ptr<TMidiCounter> counter);
    void DeleteCounterAt(int32_t tick);
    // Frees the matching messages of the counter at the tick (-1 = any);
    // 0xF0 messages stay. An emptied counter is freed.
    void DeleteMsgsAt(int32_t tick, int status, int data1, int data2);
    void DeleteMsgsAtAll(int32_t tick, int status, int data1, int data2);
    void RemoveEmptyCounters();
    void MergeEqualTicks();
    // Time taken out as TTickList::DeleteTime does; counters that come to
    // share a tick (those after the span moved onto those at its start, or
    // onto tick 0) become one, as reading the song would make them.
    void DeleteTime(int32_t tick, int32_t delta);

    // ---- Message searches: 1 found, -1 not (msg nil, tick NoTick) ----
    int FindNext(int status, int data1, int data2, int32_t startTick, const TMidiMsg *&msg, int32_t &tick) const;
    int FindPrev(int status, int data1, int data2, int32_t startTick, const TMidiMsg *&msg, int32_t &tick) const;
    // By EffectiveStatus (0 = any) and Data1 (-1 = any), forwards.
    int FindNextMsg(int statusCode, int key, int32_t startTick, const TMidiMsg *&msg, int32_t &tick) const;
    // By the stored status (0 = any) and Data1 (-1 = any), backwards.
    int FindPrevMsg(int status, int key, int32_t startTick, const TMidiMsg *&msg, int32_t &tick) const;
    int FindMsgAtTick(int32_t tick, int status, int data1, int data2, const TMidiMsg *&msg) const;
    // The first note-off (stored 0x80) with flag bit 12 after the tick; when
    // none is found msg holds the last message examined.
    int FindFlaggedNoteOff(int32_t tick, const TMidiMsg *&msg, int32_t &foundTick) const;
    // The last control change of the controller at or before the tick.
    int FindLastController(uint8_t controller, int32_t tick, const TMidiMsg *&msg, int32_t &foundTick) const;
    void FindProgramAt(int32_t tick, const TMidiMsg *&program, int32_t &programTick, const TMidiMsg *&bankMsb,
                       int32_t &msbTick, const TMidiMsg *&bankLsb, int32_t &lsbTick) const;
    void ScanChannelSetup(int32_t tick, uint8_t controller, bool &hasProgram, bool &hasController,
                          bool &hasReset) const;
    int FindMsgTicks(const TMidiMsg *msg, int32_t &onTick, int32_t &offTick) const;
    bool HasEventBefore(int32_t tick, int32_t limit) const;

    // ---- Ranges and time (InsertTime, DeleteTime: see TTickList) ----
    void RepeatInto(int32_t start, int32_t period, const TMidiCounterColl &source, uint16_t count);
    void ScaleTicksMerge(double factor);

    // ---- Whole collection ----
    int CountNoteChannels() const;
    int CountChannels() const;
    bool HasVelocityCoding() const;
    void NormalizeNoteStatus();
    void Transpose(int interval);
    void CopyPartAttrs(int32_t fromPart, int32_t toPart);
    void RemovePartAttrs(int32_t part);
    void RenumberPartAttrs(int32_t fromPart, int32_t toPart);
    void ShiftPartAttrs(int32_t delta);

    // ---- Note operations (noteops.cpp) ----
    int FindNoteOnAndOff(int key, int velocity, int32_t tick, const TMidiMsg *&onMsg, const TMidiMsg *&offMsg,
                         int32_t &offTick) const;
    int FindNoteAtTick(int32_t tick, int key, const TMidiMsg *&onMsg, const TMidiMsg *&offMsg, int32_t &onTick,
                       int32_t &offTick) const;
    int FindNoteStartingAt(int32_t tick, int key, const TMidiMsg *&onMsg, const TMidiMsg *&offMsg, int32_t &onTick,
                           int32_t &offTick) const;
    int FindNextNote(int32_t tick, int key, const TMidiMsg *&onMsg, const TMidiMsg *&offMsg, int32_t &onTick,
                     int32_t &offTick) const;
    // Note-ons of the key in (from, to].
    int CountNoteOnsOfKey(int32_t from, int32_t to, int key) const;
    // No message of the note's key where the note would sound.
    bool IsRangeFreeForKey(const TNoteMsg &note) const;
    // One record per note sounding at the tick (on tick < tick < off tick);
    // Length holds the note-off's tick.
    void NotesSoundingAt(int32_t tick, std::vector<std::unique_ptr<TNoteMsg>> &list) const;
    void CopyNotesInRange(int32_t from, int32_t to, TMidiCounterColl &destination) const;
    void CopyNotesInRangeByKey(int32_t from, int32_t to, const TByteTable &keys,
                               TMidiCounterColl &destination) const;

    void PlaceNote(int32_t start, int32_t end, uint8_t onStatus, uint8_t key, uint8_t onVelocity,
                   uint8_t offVelocity, uint16_t onFlags, uint16_t offFlags, TMidiMsg *&onMsg, TMidiMsg *&offMsg,
                   bool replaceOverlapped, const TAttributeList *onAttributes, const TAttributeList *offAttributes);
    void InsertNote(int32_t tick, uint8_t key, int32_t length, uint8_t velocity, int32_t voice, int32_t chgPress,
                    int32_t tab, TMidiCounter *&onCounter, int &onIndex, bool &added, TMidiCounter *&offCounter,
                    int &offIndex);
    void DeleteNoteAt(int32_t tick, uint8_t key);
    void CollectNoteMerge(int32_t &from, int32_t &to, uint8_t key, uint8_t velocity, uint8_t offVelocity,
                          std::vector<std::unique_ptr<TNoteMsg>> &oldNotes,
                          std::vector<std::unique_ptr<TNoteMsg>> &merged, const TAttributeList *attributes) const;
    // Exchanges velocity, flags and attributes of the note-on starting at the
    // record's tick with the record's (undo and redo of note properties).
    void SwapNoteData(TNoteMsg &note);
    // Exchanges the first bow of the record's part and kind on the note-on
    // starting at the record's tick with the record's copy.
    void SwapBowAttr(TUndoBogenAttribut &record);
    void AssignVoicesBySplit(int32_t part, int splitKey);
    bool AcceptNoteAtCounter(int index, int32_t tick, uint8_t status, uint8_t key);
    // Snaps a drawn note to the grid; nothing changes without a grid (0).
    void QuantizeNote(int32_t &start, int32_t &end, int key, int32_t origin, int32_t grid, int32_t lengthGrid,
                      bool halfUp, bool endFromStart) const;
    // The note edge a click at a song tick snaps to; note ticks count from
    // offset (the part's start), and noteStart and snapped are song ticks.
    bool SnapToNoteEdge(int32_t tick, int32_t offset, int32_t part, int32_t voice, const TMidiMsg *&msg,
                        int32_t &noteStart, int32_t &noteLength, int32_t &snapped) const;

    void ScaleTicks(int &lost, double factor);
    void RepairNotes(int channel, int32_t startTick, int32_t endTick);
    void RebuildNotesFromOffs();
    void RemoveShortNotes(bool sixtyFourth);
    // Turns the packed note properties of old songs into attributes.
    void ConvertLegacyNoteFlags();
    // Matches every slur to its end note again after notes have changed.
    void RelinkBowEnds();

    // ---- The finders above on a collection that may change: the same
    // searches, handing out entries that may change ----
    TTickSearchResult MsgsAt(int32_t tick, TMidiList *&msgs) {
        return std::as_const(*this).MsgsAt(tick, Out(msgs));
    }
    int FindNext(int status, int data1, int data2, int32_t startTick, TMidiMsg *&msg, int32_t &tick) {
        return std::as_const(*this).FindNext(status, data1, data2, startTick, Out(msg), tick);
    }
    int FindPrev(int status, int data1, int data2, int32_t startTick, TMidiMsg *&msg, int32_t &tick) {
        return std::as_const(*this).FindPrev(status, data1, data2, startTick, Out(msg), tick);
    }
    int FindNextMsg(int statusCode, int key, int32_t startTick, TMidiMsg *&msg, int32_t &tick) {
        return std::as_const(*this).FindNextMsg(statusCode, key, startTick, Out(msg), tick);
    }
    int FindPrevMsg(int status, int key, int32_t startTick, TMidiMsg *&msg, int32_t &tick) {
        return std::as_const(*this).FindPrevMsg(status, key, startTick, Out(msg), tick);
    }
    int FindMsgAtTick(int32_t tick, int status, int data1, int data2, TMidiMsg *&msg) {
        return std::as_const(*this).FindMsgAtTick(tick, status, data1, data2, Out(msg));
    }
    int FindFlaggedNoteOff(int32_t tick, TMidiMsg *&msg, int32_t &foundTick) {
        return std::as_const(*this).FindFlaggedNoteOff(tick, Out(msg), foundTick);
    }
    int FindLastController(uint8_t controller, int32_t tick, TMidiMsg *&msg, int32_t &foundTick) {
        return std::as_const(*this).FindLastController(controller, tick, Out(msg), foundTick);
    }
    int FindNoteOnAndOff(int key, int velocity, int32_t tick, TMidiMsg *&onMsg, TMidiMsg *&offMsg,
                         int32_t &offTick) {
        return std::as_const(*this).FindNoteOnAndOff(key, velocity, tick, Out(onMsg), Out(offMsg), offTick);
    }
    int FindNoteAtTick(int32_t tick, int key, TMidiMsg *&onMsg, TMidiMsg *&offMsg, int32_t &onTick,
                       int32_t &offTick) {
        return std::as_const(*this).FindNoteAtTick(tick, key, Out(onMsg), Out(offMsg), onTick, offTick);
    }
    int FindNoteStartingAt(int32_t tick, int key, TMidiMsg *&onMsg, TMidiMsg *&offMsg, int32_t &onTick,
                           int32_t &offTick) {
        return std::as_const(*this).FindNoteStartingAt(tick, key, Out(onMsg), Out(offMsg), onTick, offTick);
    }
    int FindNextNote(int32_t tick, int key, TMidiMsg *&onMsg, TMidiMsg *&offMsg, int32_t &onTick,
                     int32_t &offTick) {
        return std::as_const(*this).FindNextNote(tick, key, Out(onMsg), Out(offMsg), onTick, offTick);
    }

protected:
    TMidiCounter *CounterAtTick(int32_t tick, bool create);
private:
    // Lends a const finder a pointer to fill; the result reaches the caller's
    // pointer when the call's full expression ends.
    template <class E>
    struct OutRef {
        E *&target;
        const E *value;
        operator const E *&() { return value; }
        ~OutRef() { target = const_cast<E *>(value); }
    };
    template <class E>
    static OutRef<E> Out(E *&p) { return OutRef<E>{p, p}; }
    // The first message of counter i that matches, and the counter's tick.
    bool FindMsgAt(int i, int status, int data1, int data2, const TMidiMsg *&msg, int32_t &tick) const;
};

// The notes of a part (note-on 0x90 and note-off 0x80, channel nibble 0).
class TNoteCounterColl : public TMidiCounterColl {
public:
    using TMidiCounterColl::TMidiCounterColl;
    static std::unique_ptr<TNoteCounterColl> CreateCopy(const TMidiCounterColl &source);
};

// The other channel messages of a part (channel nibble 0).
class TCtrlCounterColl : public TMidiCounterColl {
public:
    using TMidiCounterColl::TMidiCounterColl;
    static std::unique_ptr<TCtrlCounterColl> CreateCopy(const TMidiCounterColl &source);
};

// Whether a note of one voice is drawn in the layer of another voice.
bool VoiceMatches(int32_t noteVoice, int32_t askedVoice, bool loose);

// Free form of TMidiCounterColl::AppendCopies.
void AppendMidiCounterCopies(TMidiCounterColl &destination, const TMidiCounterColl &source);
// Copies, for every counter with from <= tick < to, the messages whose stored
// status is selected by the table into a new counter at tick - from, appended
// to the destination.
void CopyCountersInRange(const TMidiCounterColl &source, int32_t from, int32_t to, const TByteTable &statuses,
                         TMidiCounterColl &destination);
