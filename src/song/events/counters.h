#pragma once
// Timed entries: everything that happens at a tick. The tick-sorted
// collections hold entries of these classes: the MIDI messages of one tick, a
// text (lyric syllable, karaoke text, chord name, free text), a meta event and
// a system exclusive message. Music-font symbols are in graficcounter.h.
#include "song/events/eventpool.h"
#include "song/events/midimsg.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TAttributeList;
class TMacroObject;

// Entries of every class take their memory from the event pool.
class TCounter : public TWoxObject {
public:
    SONAVIA_POOLED_ALLOCATION
    explicit TCounter(int32_t tick = 0) : Tick(tick) {}
    // Virtual constructor: an empty entry of the receiving class at the tick.
    virtual std::unique_ptr<TCounter> CreateAt(int32_t tick) const = 0;
    // The character code by which views classify and draw the entry.
    virtual uint8_t DisplayChar() const = 0;

    int32_t Tick = 0;
};

// A text at a tick. The text may carry one inline code after its first "@":
// a suffix code (kept apart in SuffixCode), a font code "@F" or a graphic
// macro "@[m;...]".
class TStrCounter : public TCounter {
public:
    static constexpr uint16_t RecordTag = rtStrCounter;

    explicit TStrCounter(int32_t tick = 0);
    ~TStrCounter() override;
    static std::unique_ptr<TStrCounter> CreateText(int32_t tick, std::string text, int32_t pos, int32_t xDelta,
                                                   bool pressChg);
    static std::unique_ptr<TStrCounter> CreateCopy(const TStrCounter &source);
    static std::unique_ptr<TStrCounter> CreateFromReader(ValueReader &reader);
    std::unique_ptr<TCounter> CreateAt(int32_t tick) const override;
    // 108 for a font code "@F", 241 for a macro "@[m", else 48.
    uint8_t DisplayChar() const override;

    void SetText(std::string text) { Text = std::move(text); }
    const std::string &GetText() const { return Text; }
    int TextLength() const { return int(Text.size()); }
    std::string TextBeforeCode() const;
    bool HasInlineCode() const;
    int32_t GetSuffixCode() const { return SuffixCode; }
    // The part after the first "@" in the hash encoding; empty without "@".
    std::string CodeDataText() const;
    // Sets SuffixCode from a suffix code at the end of the text (0 when there
    // is none) and returns it; the text is left unchanged.
    int32_t ReadSuffixCode();
    // Builds Macro from a macro code in the text, or drops it.
    void UpdateMacro();

    void WriteTo(ValueWriter &writer) const;
    // Single line: the "<StrMsg=" line at index, index stays (end tag "/>").
    // Block: from the line after index up to the end tag ("</StrMsg>"), index
    // left on it (or on the last line).
    void ReadText(const std::vector<std::string> &lines, int &index, std::string_view endTag, bool singleLine,
                  bool replaceByData);
    void WriteText(std::vector<std::string> &lines, const std::string &indent, bool splitAllCodes) const;

    std::string Text;
    int32_t Pos = 0;
    int32_t xDelta = 0;
    bool PressChg = false;
    std::unique_ptr<TAttributeList> Attributes;
    // Not part of the binary form: the drawn offset painting sets, which hit
    // tests read back.
    mutable int32_t yDelta = 0;
    int32_t SuffixCode = 0;   // 0 none, else the character (1..255) after a trailing "@"
    std::unique_ptr<TMacroObject> Macro;
};

// A MIDI meta event at a tick. The data is kept whole.
class TMetaStrCounter : public TCounter {
public:
    static constexpr uint16_t RecordTag = rtMetaStrCounter;

    explicit TMetaStrCounter(int32_t tick = 0) : TCounter(tick) {}
    TMetaStrCounter(int32_t tick, uint8_t metaType, const uint8_t *bytes, int32_t count);
    static std::unique_ptr<TMetaStrCounter> CreateCopy(const TMetaStrCounter &source);
    static std::unique_ptr<TMetaStrCounter> CreateFromReader(ValueReader &reader);
    std::unique_ptr<TCounter> CreateAt(int32_t tick) const override;
    uint8_t DisplayChar() const override { return 32; }

    int32_t DataLen() const { return int32_t(Data.size()); }
    void SetData(const uint8_t *bytes, int32_t count);
    static bool SameData(const TMetaStrCounter &a, const TMetaStrCounter &b);
    // The bytes as a text, one character per byte.
    std::string GetDataText() const;
    void SetDataText(std::string_view text);
    // The data text; when it holds "@", only the part after the first "@".
    std::string GetText() const;

    void WriteTo(ValueWriter &writer) const;
    // From the line after index up to the end tag; index left on it.
    void ReadText(const std::vector<std::string> &lines, int &index, std::string_view endTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    std::vector<uint8_t> Data;
    uint8_t MetaType = 0;   // 1 text, 3 name, 5 lyric, 6 marker, 127 sequencer-specific ...
};

// The MIDI messages at one tick.
class TMidiCounter final : public TCounter {
public:
    static constexpr uint16_t RecordTag = rtMidiCounter;

    explicit TMidiCounter(int32_t tick = 0) : TCounter(tick) {}
    static std::unique_ptr<TMidiCounter> CreateWithMsg(int32_t tick, uint8_t status, uint8_t data1, uint8_t data2,
                                                       uint16_t flags, const TAttributeList *attributes);
    static std::unique_ptr<TMidiCounter> CreateCopy(const TMidiCounter &source);
    static std::unique_ptr<TMidiCounter> CreateFromReader(ValueReader &reader);
    std::unique_ptr<TCounter> CreateAt(int32_t tick) const override;
    uint8_t DisplayChar() const override { return 32; }

    void WriteTo(ValueWriter &writer) const;
    // The "<Msg=" lines of the messages with the counter's tick.
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    TMidiList Msgs;
};

// One system exclusive message (no tick). Data begins with F0; Size is the
// number of bytes held, Length the number from F0 up to the first F7.
class TSysexMsg : public TWoxObject {
public:
    // An empty message: one byte held.
    TSysexMsg();
    static std::unique_ptr<TSysexMsg> CreateFromBytes(const uint8_t *bytes, int32_t count);
    // The bytes that follow F0 in a file: the message holds F0 and then them.
    static std::unique_ptr<TSysexMsg> CreateFromEventData(const uint8_t *bytes, int32_t count);
    static std::unique_ptr<TSysexMsg> CreateCopy(const TSysexMsg &source);
    // Length (16 bits) and that many bytes.
    static std::unique_ptr<TSysexMsg> CreateFromReader(ValueReader &reader);
    // Length (16 bits) and the bytes up to the first F7. A message longer than
    // the 16-bit field holds is refused with ERangeError, never cut.
    void WriteTo(ValueWriter &writer) const;

    int32_t Size() const { return int32_t(Data.size()); }
    // Bytes from the start up to and including the first F7; all held bytes
    // when there is no F7.
    int32_t MessageLength() const;
    // "F0 " then every byte after the first up to the first F7 as two
    // upper-case hex digits and a blank, then "F7".
    std::string GetHexText() const;
    // Replaces the bytes by the hex text (F0 and F7 added when missing);
    // returns the new Length.
    int32_t SetHexText(std::string_view text);
    // The " data=" value of the text form: byte i from the three characters
    // starting at 3i. An empty text changes nothing; a group that is no hex
    // number throws EConvertError.
    void ReadDataText(std::string_view text);
    static bool SameBytes(const TSysexMsg &a, const TSysexMsg &b);
    // The event form of a Standard MIDI File: F0, Length - 1 as a
    // variable-length quantity, the bytes after F0 up to and including F7.
    // The whole event is appended to out.
    void WriteEventBytes(std::vector<uint8_t> &out) const;

    std::vector<uint8_t> Data;
    int32_t Length = 1;
};

class TSysexCounter : public TCounter {
public:
    static constexpr uint16_t RecordTag = rtSysexCounter;

    // Takes ownership of the message.
    TSysexCounter(int32_t tick, std::unique_ptr<TSysexMsg> msg);
    // Tick 0, an empty message.
    static std::unique_ptr<TSysexCounter> CreateEmpty();
    static std::unique_ptr<TSysexCounter> CreateCopy(const TSysexCounter &source);
    static std::unique_ptr<TSysexCounter> CreateFromReader(ValueReader &reader);
    std::unique_ptr<TCounter> CreateAt(int32_t tick) const override;
    uint8_t DisplayChar() const override { return 32; }

    void WriteTo(ValueWriter &writer) const;
    // From the line after index up to "</SysexMsg>"; index left on it.
    void ReadText(const std::vector<std::string> &lines, int &index);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    std::unique_ptr<TSysexMsg> Msg;
};

// For a text or symbol entry: the DeltaX and DeltaY of the main attribute
// (kind 0) of the part, or of the general one; true when either is not 0.
bool GetCounterAttrDelta(const TCounter &entry, int32_t part, int32_t &dx, int32_t &dy);
