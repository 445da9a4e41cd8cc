#pragma once
// Tick-sorted lists of texts (lyric syllables, karaoke texts, chord names,
// free texts), meta events and system exclusive messages. Unlike the MIDI
// collections these may hold several entries at one tick; each operation
// below says where among them a new entry goes.
#include "song/events/counters.h"
#include "song/events/ticklist.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TMacroObject;

// Compiled once, in textcolls.cpp.
extern template class TCounterSeq<TStrCounter>;
extern template class TTickList<TStrCounter>;
extern template class TCounterSeq<TMetaStrCounter>;
extern template class TTickList<TMetaStrCounter>;
extern template class TCounterSeq<TSysexCounter>;
extern template class TTickList<TSysexCounter>;

class TStrCounterColl : public TTickList<TStrCounter> {
public:
    TStrCounterColl() = default;

    static std::unique_ptr<TStrCounterColl> CreateCopy(const TStrCounterColl &source);
    // The list header and, with entries, as many text entries; on a read
    // error the entries read so far stay.
    void ReadFrom(ValueReader &reader, bool withEntries);
    void WriteTo(ValueWriter &writer, bool withEntries) const;
    // The index first moves to the next line; entries are read up to the line
    // holding endTag, where the index is left.
    void ReadText(const std::vector<std::string> &lines, int &index, bool replaceByData, std::string_view endTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent, bool splitAllCodes) const;

    const TStrCounter *Entry(int index) const { return Item(index); }
    TStrCounter *Entry(int index) { return Item(index); }
    // A new entry after the entries at or before its tick.
    TStrCounter *AddText(int32_t tick, int32_t suffixCode, const std::string &text, bool pressChg);
    TStrCounter *AddTextEx(int32_t tick, const std::string &text, int32_t pos, int32_t xDelta, int32_t yDelta,
                           int32_t suffixCode, const TMacroObject *macro);
    // Takes the entry; it goes before the entries of its tick.
    void InsertSorted(std::unique_ptr<TStrCounter> entry);

    int FindFirstAtOrAfter(int32_t tick, const TStrCounter *&entry, int &index) const;
    // 2 with the last entry at or before the tick; 1 with nil and index 0 when
    // every entry lies after it; -1 for an empty list.
    int FindLastAtOrBefore(int32_t tick, const TStrCounter *&entry, int &index) const;
    int FindLastTextAtOrBefore(int32_t tick, const TStrCounter *&entry, int &index, bool includeBreaks) const;
    bool NextTextEntry(const TStrCounter *&entry, int &index, bool includeBreaks) const;
    int FindEntry(int32_t tick, const std::string &text, int32_t xDelta, const TStrCounter *&entry, int &index) const;
    int FindEntryWithCode(int32_t tick, const std::string &text, int32_t xDelta, int32_t suffixCode,
                          const TStrCounter *&entry, int &index) const;
    const TStrCounter *FindLastWithCode(int32_t tick, int32_t suffixCode) const;
    const TStrCounter *FindFirstWithCode(int32_t tick, int32_t suffixCode) const;
    const TStrCounter *FindLastByPos(int32_t value) const;
    std::string TextAt(int32_t tick) const;
    std::string TextAtTick(int32_t tick) const;
    int CountSuffixCodes() const;

    // Copies of the entries with from <= tick < to, moved by -from, added to
    // the destination; a filter f other than 0 takes only SuffixCode f - 2.
    void CopyRange(int32_t from, int32_t to, int32_t codeFilter, TStrCounterColl &destination) const;
    void RepeatInto(int32_t start, int32_t period, const TStrCounterColl &source, uint16_t count);
    void ScaleTicks(double factor) { ScaleAllTicks(factor); }

    void CopyPartAttrs(int32_t fromPart, int32_t toPart);
    void RemovePartAttrs(int32_t part);
    void RenumberPartAttrs(int32_t fromPart, int32_t toPart);
    void ShiftPartAttrs(int32_t delta);
};

class TMetaStrCounterColl : public TTickList<TMetaStrCounter> {
public:
    TMetaStrCounterColl() = default;

    static std::unique_ptr<TMetaStrCounterColl> CreateCopy(const TMetaStrCounterColl &source);
    void ReadFrom(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    void ReadText(const std::vector<std::string> &lines, int &index, std::string_view endTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    const TMetaStrCounter *Entry(int index) const { return Item(index); }
    TMetaStrCounter *Entry(int index) { return Item(index); }
    // Takes the entry. With index -1 or beyond the list it goes after the
    // entries of its tick (entries at one tick keep the order they came in)
    // and index becomes its position; otherwise it is inserted at the index.
    void InsertEntry(std::unique_ptr<TMetaStrCounter> entry, int &index);
    int FindText(const std::string &text, const TMetaStrCounter *&entry, int &index) const;
    std::string MarkerTextIn(int32_t from, int32_t to) const;
    int32_t PrevMarkerTick(int32_t tick) const;
    bool NearestMarker(int32_t tick, const TMetaStrCounter *&entry) const;
    bool HasTrackNameUpTo(int32_t tick, const std::string &text) const;

    void CopyRange(int32_t from, int32_t to, TMetaStrCounterColl &destination) const;
    void RepeatInto(int32_t start, int32_t period, const TMetaStrCounterColl &source, uint16_t count);
    void ScaleTicks(double factor) { ScaleAllTicks(factor); }

    // The control texts of the binary song file.
    int32_t GetTickResolution() const;
    void SetTickResolution(int32_t ticksPerQuarter);
    void RemoveControlTexts();

    static constexpr uint8_t MarkerType = 6;
    static constexpr uint8_t TrackNameType = 3;
    static constexpr uint8_t TextType = 1;
    static constexpr uint8_t SequencerType = 127;
};

// The first entry equal to the given one (data, tick and meta type): with an
// index other than -1 only the entry at that index is compared.
int FindMetaCounter(const TMetaStrCounterColl &list, const TMetaStrCounter &entry, const TMetaStrCounter *&found,
                    int &index);

class TSysexCounterColl : public TTickList<TSysexCounter> {
public:
    TSysexCounterColl() = default;

    static std::unique_ptr<TSysexCounterColl> CreateCopy(const TSysexCounterColl &source);
    void ReadFrom(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    void ReadText(const std::vector<std::string> &lines, int &index, std::string_view endTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    const TSysexCounter *Entry(int index) const { return Item(index); }
    TSysexCounter *Entry(int index) { return Item(index); }
    int FindFirstAtOrAfter(int32_t tick, const TSysexCounter *&entry, int &index) const;
    int FindFirstFrom(int32_t &tick, int &index) const;
    int FindEntry(int32_t tick, const TSysexMsg *msg, const TSysexCounter *&entry) const;
    // Takes the message; the new entry goes before the entries of its tick
    // with atFront, after them otherwise.
    TSysexCounter *AddSysex(int32_t tick, std::unique_ptr<TSysexMsg> msg, bool atFront);
    void DeleteEntry(int32_t tick, const TSysexMsg &msg);
    int32_t FirstTick() const;
    int32_t LastTick() const;

    void CopyRange(int32_t from, int32_t to, TSysexCounterColl &destination) const;
    void RepeatInto(int32_t start, int32_t period, const TSysexCounterColl &source, uint16_t count);
    void ScaleTicks(double factor) { ScaleAllTicks(factor); }
    void ShiftEarlier(int32_t delta);
    void ShiftEarlierByMs(int32_t milliseconds, int32_t tempo);
};
