#pragma once
// The style-section channel tables a song keeps from a keyboard style (one
// entry per channel table and section), the tables that name their values,
// and the writer of the CASM section that follows a song's standard MIDI file.
#include "foundation/styletables.h"
#include "foundation/woxlist.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStream;

extern const std::array<const char *, 3> NTRNames;   // "Guitar" only in the Ctb2 layout

inline constexpr uint8_t NoSection = 15;

// The six rule bytes of one note range.
struct TCtabRange {
    uint8_t NTR = 0;
    uint8_t NTT = 0;   // Ctb2: bit 7 is the bass-on flag
    uint8_t HighestKey = 0;
    uint8_t LowLimit = 0;
    uint8_t HighLimit = 0;
    uint8_t RTR = 0;
    bool operator==(const TCtabRange &) const = default;
};

// One channel table of one section, in the Ctab or the Ctb2 layout.
class TCtab_Data : public TWoxObject {
public:
    static constexpr uint32_t CtabLength = 27;
    static constexpr uint32_t Ctb2Length = 47;

    TCtab_Data() = default;
    // The common fields, then only the block of the source's layout; the other block stays zero.
    static std::unique_ptr<TCtab_Data> CreateCopy(const TCtab_Data &source);
    // Same layout and everything but SectionIndex; the block compared is that of the layout.
    static bool SameAs(const TCtab_Data &a, const TCtab_Data &b);
    // The entry as one "Ctab" or "Ctb2" chunk.
    void WriteTo(TStream &stream) const;
    // Chunk header included: 35 or 55 bytes.
    uint32_t ChunkSize() const { return 8 + (IsCtb2 ? Ctb2Length : CtabLength); }

    uint8_t SourceChn = 0;
    std::array<char, 8> Name{};   // fixed width, not terminated
    uint8_t OutChn = 0;
    uint8_t Editable = 0;         // 0: the instrument may edit the table
    std::array<uint8_t, 2> NoteMute{};
    std::array<uint8_t, 5> ChordMute{};
    uint8_t ChordRoot = 0;
    uint8_t ChordType = 0;
    TCtabRange Ctab;              // the Ctab block
    uint8_t LoMidNote = 0;        // the Ctb2 block from here
    uint8_t HiMidNote = 0;
    std::array<TCtabRange, 3> Ranges{};   // low, middle, high
    std::array<uint8_t, 7> Extension{};
    uint8_t SectionIndex = NoSection;
    uint8_t Cntt = 0;             // the editor's; never written
    uint8_t IsCtb2 = 0;
};

// The song's owning list of channel tables.
class TCASM_CtabList : public TWoxList {
public:
    static constexpr uint8_t NoKindYet = 127;
    static constexpr uint8_t MixedKinds = 255;

    TCASM_CtabList() = default;
    // An empty list, or a copy of the source's kind and entries.
    static std::unique_ptr<TCASM_CtabList> CreateCopy(const TCASM_CtabList *source);
    const TCtab_Data *Entry(int index) const { return ItemAs<TCtab_Data>(index); }
    TCtab_Data *Entry(int index) { return ItemAs<TCtab_Data>(index); }
    // Appends the entry; CtabType takes its kind while every entry has the same one.
    void AddEntry(std::unique_ptr<TCtab_Data> entry);
    void WriteTo(TStream &stream) const;

    uint8_t CtabType = NoKindYet;   // 0 all Ctab, 1 all Ctb2, 255 both
};

// 0..14 for an exact match in CasmSectionNames, else NoSection.
uint8_t SectionIndexOfName(std::string_view name);

// One CSEG chunk while the section is written; the entries stay the song's.
struct TCSEG_Data {
    // The entry of the segment (as a) that is SameAs the given entry (as b).
    bool ContainsEqual(const TCtab_Data &entry) const;

    uint32_t Size = 0;
    uint8_t SectionIndex = NoSection;
    std::vector<const TCtab_Data *> Ctabs;
    std::string Sdec;   // section names joined by commas
};

class TCASM_CSEGList {
public:
    // Into the segment of the entry's section, made at the end when new.
    void AddCtab(const TCtab_Data &entry);
    // A later segment whose tables equal an earlier one's, one to one and in
    // order, is dropped and its section name added to the earlier one's Sdec.
    void MergeEqualSegments();
    // ERangeError when a size leaves 32 bits.
    void ComputeSizes();
    void WriteTo(TStream &stream) const;

    int Count() const { return int(Segments.size()); }
    const TCSEG_Data &Segment(int index) const { return *Segments.at(size_t(index)); }

    uint32_t TotalSize = 0;

    static bool SameTables(const TCSEG_Data &a, const TCSEG_Data &b);

private:
    std::vector<std::unique_ptr<TCSEG_Data>> Segments;
};

// The whole "CASM" chunk of the list (an empty list writes one of length 0).
void WriteCasmSection(const TCASM_CtabList &list, TStream &stream);
