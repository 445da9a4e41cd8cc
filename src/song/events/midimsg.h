#pragma once
// MIDI messages of a song: the message, the list of messages at one tick, and
// the joined-note and controller edit records of editors, clipboard and undo.
//
// Messages inside parts carry channel nibble 0 (0x90, 0x80, 0xB0 ...); the
// track adds its channel. The tempo map stores its entries with status 16 and
// the tempo in Flags.
#include "foundation/midibytes.h"
#include "foundation/recordtags.h"
#include "foundation/woxlist.h"
#include "song/events/eventpool.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TAttributeList;
class TBogenAttribut;

// Messages take their memory from the event pool.
class TMidiMsg final : public TWoxObject {
public:
    static constexpr uint16_t RecordTag = rtMidiMsg;
    SONAVIA_POOLED_ALLOCATION

    // The attribute list, when given, is deep-copied; the caller keeps its own.
    TMidiMsg(uint8_t status, uint8_t data1, uint8_t data2, uint16_t flags, const TAttributeList *attributes);
    ~TMidiMsg() override;

    // Status 0, both data bytes 255 (not set), flags 0, no attributes.
    static std::unique_ptr<TMidiMsg> CreateEmpty();
    static std::unique_ptr<TMidiMsg> CreateCopy(const TMidiMsg &source);
    static std::unique_ptr<TMidiMsg> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;

    // Status, Data1 and Data2 equal; flags and attributes are not compared.
    static bool SameEvent(const TMidiMsg &a, const TMidiMsg &b);
    bool IsValid() const;
    // The kind code by which searches, editors and filters classify the message.
    uint8_t EffectiveStatus() const
    {
        if (Status >= 0xF0)
            return Status;
        const uint8_t s = Status & 0xF0;
        if (s == 0x90)
            return Data2 > 0 ? 0x90 : 0x80;
        if (s == 0xB0)
            return ControllerGroup(Data1);
        return s;
    }
    bool FlagIs(int bit, bool state) const;
    uint16_t GetFlags() const { return Flags; }
    void SetFlags(uint16_t value) { Flags = value; }
    // 0..15 for channel messages, 16..31 for system messages, -1 below 0x80.
    int ChannelOf() const;

    TAttributeList &EnsureAttributes();
    int32_t GetVoice(int32_t part) const;
    void SetVoice(int32_t part, int32_t voice, bool exact);
    bool GetChgPress(int32_t part) const;
    void SetChgPress(int32_t part, bool value);
    void SetArtik(int32_t part, uint8_t value);
    void SetTab(int32_t part, int32_t value);   // absolute

    // Text form. Single line: the "<Msg=" line at index is parsed and index
    // stays. Block: the lines after index up to the end tag; index is left on
    // the end tag's line (or the last line). tick receives the line's tick.
    void ReadText(const std::vector<std::string> &lines, int &index, std::string_view endTag, bool singleLine,
                  int32_t &tick);
    void WriteText(std::vector<std::string> &lines, const std::string &indent, int32_t tick) const;

    uint8_t Status = 0;
    uint8_t Data1 = 255;
    uint8_t Data2 = 255;
    uint16_t Flags = 0;
    std::unique_ptr<TAttributeList> Attributes;
};

// Where a message stands among the messages of its tick: those of a higher
// key first. The key follows Data1, except that bank select MSB, bank select
// LSB and a program change keep that order, as they must be sent.
int TickOrderKey(uint8_t status, uint8_t data1);

// The messages at one tick, owned. AddUnique keeps them ordered by
// TickOrderKey descending without two messages of equal Status, Data1 and Data2; a
// message joins after those of its Data1, so that messages of one key keep
// the order in which they came (a note-off, then the note-on that strikes
// the key again). A single message, the common case, is held without a
// block of its own.
class TMidiList {
public:
    TMidiList() = default;
    // List header, then the records; on a read error the messages read so far
    // are freed (the delegation makes the list whole before reading).
    explicit TMidiList(ValueReader &reader) : TMidiList() { ReadFrom(reader); }
    ~TMidiList();   // frees the messages, last to first
    TMidiList(const TMidiList &) = delete;
    TMidiList &operator=(const TMidiList &) = delete;
    // Reads the binary form, appending the messages.
    void ReadFrom(ValueReader &reader);

    static std::unique_ptr<TMidiList> CreateCopy(const TMidiList &source);
    static std::unique_ptr<TMidiList> CreateFromReader(ValueReader &reader);
    // Appends copies of every message of the source, in its order.
    void AppendCopiesOf(const TMidiList &source);
    void WriteTo(ValueWriter &writer) const;
    // The message records without the list header.
    void WriteMsgs(ValueWriter &writer) const;

    int Count() const { return int(size_); }
    // The messages in their order, for walks that need no index.
    TMidiMsg *const *begin() const { return Slots(); }
    TMidiMsg *const *end() const { return Slots() + size_; }
    // ERangeError outside 0..Count-1.
    const TMidiMsg *Msg(int index) const { return Slots()[CheckIndex(index, size_)]; }
    TMidiMsg *Msg(int index) { return Slots()[CheckIndex(index, size_)]; }
    void Add(std::unique_ptr<TMidiMsg> msg) { Insert(Count(), std::move(msg)); }
    void Append(std::unique_ptr<TMidiMsg> msg) { Insert(Count(), std::move(msg)); }
    void Insert(int index, std::unique_ptr<TMidiMsg> msg);   // index 0..Count
    std::unique_ptr<TMidiMsg> Extract(int index);           // removes without freeing
    void DeleteItem(int index) { Extract(index).reset(); }
    void ClearItems();                                      // frees all, last to first
    // Replaces the message at index and hands the old one back to the caller.
    std::unique_ptr<TMidiMsg> ListPut(int index, std::unique_ptr<TMidiMsg> msg);

    // The index where AddUnique puts a message of the status and data 1.
    int OrderedIndex(uint8_t status, uint8_t data1) const;
    // Where an edit puts a new message: after the others, except that a bank
    // select goes before the bank selects and program changes it must precede.
    int SendingIndex(uint8_t status, uint8_t data1) const;
    // Returns the message inserted, or nullptr when an equal event is there.
    TMidiMsg *AddUnique(uint8_t status, uint8_t data1, uint8_t data2, uint16_t flags,
                        const TAttributeList *attributes);
    // -1 in an argument matches any value. 1 with msg and index of the first
    // match; -1 with msg nullptr and index 2147483647 when none matches.
    int FindMsg(int status, int data1, int data2, const TMidiMsg *&msg, int &index) const;
    int FindMsg(int status, int data1, int data2, TMidiMsg *&msg, int &index) {
        const TMidiMsg *found = nullptr;
        int r = static_cast<const TMidiList &>(*this).FindMsg(status, data1, data2, found, index);
        msg = const_cast<TMidiMsg *>(found);
        return r;
    }
    int IndexOfMsg(const TMidiMsg *msg) const;
    void WriteText(std::vector<std::string> &lines, const std::string &indent, int32_t tick) const;

    int32_t StoredCount = 0;

private:
    static uint32_t CheckIndex(int index, uint32_t limit)
    {
        if (index < 0 || uint32_t(index) >= limit) [[unlikely]]
            ThrowIndex(index);
        return uint32_t(index);
    }
    [[noreturn]] static void ThrowIndex(int index);
    TMidiMsg *const *Slots() const { return capacity_ > 1 ? many_ : &one_; }
    TMidiMsg **Slots() { return capacity_ > 1 ? many_ : &one_; }

    union {
        TMidiMsg *one_ = nullptr;   // capacity 1
        TMidiMsg **many_;           // a block of capacity_ slots
    };
    uint32_t size_ = 0;
    uint32_t capacity_ = 1;
};

// A note as one record (note-on and note-off joined).
class TNoteMsg : public TWoxObject {
public:
    SONAVIA_POOLED_ALLOCATION
    TNoteMsg(uint8_t key, uint8_t velocity, uint8_t offVelocity, int32_t startTick, int32_t length, uint16_t flags,
             const TAttributeList *attributes, int32_t tag);
    ~TNoteMsg() override;
    // Every field but Tag, which is 0 in the copy.
    static std::unique_ptr<TNoteMsg> CreateCopy(const TNoteMsg &source);

    int32_t GetVoice(int32_t part) const;
    // The bow entry of the part (general entry allowed): a slur (kind 2) when
    // isStart, a tie (kind 13) otherwise.
    const TBogenAttribut *FindBowAttr(int32_t part, bool isStart) const;
    TBogenAttribut *FindBowAttr(int32_t part, bool isStart);
    void RemoveBowAttr(int32_t part, bool isStart);

    uint8_t Key = 0;
    uint8_t Velocity = 0;
    uint8_t OffVelocity = 0;
    int32_t StartTick = 0;
    int32_t Length = 0;
    std::unique_ptr<TAttributeList> Attributes;
    uint16_t Flags = 0;
    int32_t Tag = -1;
};

// Edit record of a controller, program change, pressure or pitch-bend message.
class TCtrlMsg : public TWoxObject {
public:
    enum : uint8_t { ckCopy = 0, ckInserted = 1, ckDeleted = 2, ckChanged = 3 };
    TCtrlMsg(uint8_t status, uint8_t data1, uint8_t data2, uint8_t prevData1, uint8_t prevData2, int32_t tick,
             uint8_t kind)
        : Status(status), Data1(data1), Data2(data2), PrevData1(prevData1), PrevData2(prevData2), Tick(tick),
          Kind(kind) {}

    uint8_t Status;
    uint8_t Data1;
    uint8_t Data2;
    uint8_t PrevData1;
    uint8_t PrevData2;
    int32_t Tick;
    uint8_t Kind;
};
