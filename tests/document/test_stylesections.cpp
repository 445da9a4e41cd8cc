// The style-section channel tables and the CASM section written from them.
#include "document/stylesections.h"
#include "foundation/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The branch fills the block of one layout and leaves the other at its defaults. Two calls with
// the same channel and layout differ at most in section and name, so the merge tests can use them
// as equal tables.
std::unique_ptr<TCtab_Data> Entry(uint8_t section, uint8_t channel, bool ctb2, const char *name = "Bass    ")
{
    auto entry = std::make_unique<TCtab_Data>();
    entry->SectionIndex = section;
    entry->SourceChn = channel;
    entry->OutChn = uint8_t(channel + 1);
    // Eight bytes are copied whatever the name's length, so names are padded with spaces. A bare
    // "Drums", six bytes with its terminator, would be read past its end.
    std::memcpy(entry->Name.data(), name, 8);
    entry->NoteMute = {0x0F, 0xFF};
    entry->ChordMute = {3, 0xFF, 0xFF, 0xFF, 0xFF};
    entry->ChordRoot = 2;
    entry->ChordType = 19;
    entry->IsCtb2 = ctb2 ? 1 : 0;
    if (ctb2) {
        entry->LoMidNote = 40;
        entry->HiMidNote = 80;
        entry->Ranges = {TCtabRange{0, 1, 2, 3, 4, 5}, TCtabRange{1, 130, 7, 8, 9, 3}, TCtabRange{2, 2, 1, 0, 127, 4}};
        entry->Extension = {1, 2, 3, 4, 5, 6, 7};
    } else {
        entry->Ctab = TCtabRange{1, 3, 11, 24, 96, 2};
    }
    return entry;
}

std::vector<uint8_t> Written(const TCASM_CtabList &list)
{
    TMemoryStream stream;
    WriteCasmSection(list, stream);
    return stream.Bytes();
}

uint32_t BigEndianAt(const std::vector<uint8_t> &bytes, size_t at)
{
    // at() throws past the end, so a cut-off length fails the test instead of reading foreign
    // memory.
    return uint32_t(bytes.at(at)) << 24 | uint32_t(bytes.at(at + 1)) << 16 | uint32_t(bytes.at(at + 2)) << 8 |
           bytes.at(at + 3);
}

std::string IdAt(const std::vector<uint8_t> &bytes, size_t at)
{
    // There is no bounds check here; Chunks calls this only while eight bytes remain.
    return std::string(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + 4));
}

// The chunk ids and lengths in file order, descending into CASM and CSEG.
std::vector<std::pair<std::string, uint32_t>> Chunks(const std::vector<uint8_t> &bytes)
{
    std::vector<std::pair<std::string, uint32_t>> chunks;
    size_t at = 0;
    while (at + 8 <= bytes.size()) {
        const std::string id = IdAt(bytes, at);
        const uint32_t length = BigEndianAt(bytes, at + 4);
        chunks.emplace_back(id, length);
        // Stepping over the header alone lands on a container's first child, while a leaf's body
        // is skipped too. For one Ctab entry the position goes 0, 8, 16, 30, 65.
        at += 8;
        if (id != "CASM" && id != "CSEG")
            at += length;
    }
    // The walk ends on the last byte only if the leaf lengths add up. Container lengths play no
    // part in the stepping, so a test has to check them itself.
    EXPECT_EQ(at, bytes.size());
    return chunks;
}

TEST(StyleSections, OneCtabEntryGivesTheseBytes)
{
    TCASM_CtabList list;
    list.AddEntry(Entry(0, 9, false, "Drums   "));
    // The 27 bytes of the Ctab body are 11 up to the editable byte, 9 for mutes, root and type,
    // and 7 for the range with its closing 0. With its header the chunk takes the 35 bytes counted
    // in CSEG.
    const std::vector<uint8_t> expected = {
        'C', 'A', 'S', 'M', 0, 0, 0, 57,                     // 8 + 49
        'C', 'S', 'E', 'G', 0, 0, 0, 49,                     // 8 + 6 + 35
        'S', 'd', 'e', 'c', 0, 0, 0, 6, 'M', 'a', 'i', 'n', ' ', 'A',
        'C', 't', 'a', 'b', 0, 0, 0, 27,
        9, 'D', 'r', 'u', 'm', 's', ' ', ' ', ' ', 10, 0,    // channel, name, destination, editable
        0x0F, 0xFF, 3, 0xFF, 0xFF, 0xFF, 0xFF, 2, 19,        // mutes, root, type
        1, 3, 11, 24, 96, 2, 0,                              // NTR, NTT, highest key, limits, RTR, 0
    };
    EXPECT_EQ(Written(list), expected);
}

TEST(StyleSections, Ctb2EntriesCount55BytesAndEndInZero)
{
    TCASM_CtabList list;
    list.AddEntry(Entry(4, 0, true));
    list.AddEntry(Entry(4, 1, true));
    const std::vector<uint8_t> bytes = Written(list);
    const auto chunks = Chunks(bytes);
    // Both entries belong to section 4 and share one CSEG, so CASM, CSEG, Sdec and two Ctb2 chunks
    // make five. A mismatch must stop the test, because the next lines index into the list.
    ASSERT_EQ(chunks.size(), 5u);
    EXPECT_EQ(chunks[0], (std::pair<std::string, uint32_t>{"CASM", uint32_t(bytes.size() - 8)}));
    EXPECT_EQ(chunks[1], (std::pair<std::string, uint32_t>{"CSEG", 8 + 6 + 2 * 55}));
    EXPECT_EQ(chunks[3], (std::pair<std::string, uint32_t>{"Ctb2", 47}));
    EXPECT_EQ(bytes.back(), 0);
    // Bytes 20..46 of the first Ctb2 chunk: middle limits, the three ranges, six extension bytes, 0.
    const size_t body = 8 + 8 + 8 + 6 + 8;
    // The body starts at byte 38, behind four headers and the six bytes of "Main B". The 27 bytes
    // are 2 limits, 18 range bytes, 6 extension bytes and the closing 0; the entry's seventh
    // extension byte is not written.
    const std::vector<uint8_t> tail(bytes.begin() + std::ptrdiff_t(body + 20), bytes.begin() + std::ptrdiff_t(body + 47));
    const std::vector<uint8_t> expectedTail = {40, 80, 0, 1, 2, 3, 4, 5, 1, 130, 7, 8, 9, 3,
                                               2, 2, 1, 0, 127, 4, 1, 2, 3, 4, 5, 6, 0};
    EXPECT_EQ(tail, expectedTail);
}

TEST(StyleSections, SegmentsFollowTheFirstOccurrenceOfTheirSection)
{
    struct Case {
        const char *what;
        std::vector<std::pair<uint8_t, uint8_t>> entries;   // section, channel
        std::vector<std::string> sdecs;
    };
    // Only the channels make tables differ here. In the fourth case sections 3, 7 and 11 share
    // channel 5, and 11 joins 3 before 7 does, which gives "Ending A,Ending C,Ending B".
    const Case cases[] = {
        {"no section has an empty Sdec", {{15, 0}}, {""}},
        {"sections in order of first use", {{4, 0}, {0, 1}, {4, 2}}, {"Main B", "Main A"}},
        {"equal tables are written once", {{0, 0}, {0, 1}, {4, 0}, {4, 1}}, {"Main A,Main B"}},
        {"later sections merge first", {{3, 5}, {7, 5}, {1, 2}, {11, 5}}, {"Ending A,Ending C,Ending B", "Intro A"}},
        {"a different count is not equal", {{0, 0}, {0, 1}, {4, 0}}, {"Main A", "Main B"}},
    };
    for (const Case &c : cases) {
        TCASM_CtabList list;
        for (const auto &[section, channel] : c.entries)
            list.AddEntry(Entry(section, channel, false));
        TCASM_CSEGList segments;
        for (int i = 0; i < list.Count(); ++i)
            segments.AddCtab(*list.Entry(i));
        // Merging waits until all entries are in, since a segment can be compared only when
        // complete: in the third case section 4 has one of its two tables after its first entry.
        segments.MergeEqualSegments();
        std::vector<std::string> sdecs;
        for (int i = 0; i < segments.Count(); ++i)
            sdecs.push_back(segments.Segment(i).Sdec);
        EXPECT_EQ(sdecs, c.sdecs) << c.what;
        // The entries stay the list's.
        EXPECT_EQ(list.Count(), int(c.entries.size())) << c.what;
    }
}

TEST(StyleSections, SegmentsMergeOnlyWhenTheirTablesMatchOneToOneInOrderAndLayout)
{
    struct Table { uint8_t section, channel; bool ctb2; };
    struct Case {
        const char *what;
        std::vector<Table> tables;
        std::vector<std::string> sdecs;
    };
    // In the first case both segments hold two tables and each table of Main B has an equal in
    // Main A, yet channel 2 is left without a partner. Looking for a match in one direction would
    // miss that.
    const Case cases[] = {
        {"a repeated table is no match for two different ones",
         {{0, 1, false}, {0, 2, false}, {4, 1, false}, {4, 1, false}}, {"Main A", "Main B"}},
        {"the same tables in another order", {{0, 1, false}, {0, 2, false}, {4, 2, false}, {4, 1, false}},
         {"Main A", "Main B"}},
        {"a Ctb2 table is no Ctab table", {{0, 1, false}, {4, 1, true}}, {"Main A", "Main B"}},
        {"equal Ctb2 tables", {{0, 1, true}, {0, 2, true}, {4, 1, true}, {4, 2, true}}, {"Main A,Main B"}},
    };
    for (const Case &c : cases) {
        TCASM_CtabList list;
        for (const Table &t : c.tables)
            list.AddEntry(Entry(t.section, t.channel, t.ctb2));
        TCASM_CSEGList segments;
        for (int i = 0; i < list.Count(); ++i)
            segments.AddCtab(*list.Entry(i));
        segments.MergeEqualSegments();
        std::vector<std::string> sdecs;
        for (int i = 0; i < segments.Count(); ++i)
            sdecs.push_back(segments.Segment(i).Sdec);
        EXPECT_EQ(sdecs, c.sdecs) << c.what;
    }
}

TEST(StyleSections, AnEmptyListWritesAnEmptyCasmChunk)
{
    const std::vector<uint8_t> expected = {'C', 'A', 'S', 'M', 0, 0, 0, 0};
    EXPECT_EQ(Written(TCASM_CtabList()), expected);
}

TEST(StyleSections, ACopyKeepsOnlyTheBlockOfItsLayout)
{
    // The source entry is a temporary that ends with this statement, so the checks below need a
    // copy that stands on its own.
    auto ctab = TCtab_Data::CreateCopy(*Entry(2, 3, false));
    EXPECT_EQ(ctab->Ctab, (TCtabRange{1, 3, 11, 24, 96, 2}));
    EXPECT_EQ(ctab->Ranges, (std::array<TCtabRange, 3>{}));
    EXPECT_EQ(ctab->LoMidNote + ctab->HiMidNote, 0);
    EXPECT_EQ(ctab->Extension, (std::array<uint8_t, 7>{}));
    EXPECT_EQ(ctab->SectionIndex, 2);
    auto ctb2 = TCtab_Data::CreateCopy(*Entry(2, 3, true));
    EXPECT_EQ(ctb2->Ctab, TCtabRange{});
    EXPECT_EQ(ctb2->Extension, (std::array<uint8_t, 7>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(TCtab_Data::SameAs(*ctb2, *Entry(9, 3, true)));
}

TEST(StyleSections, SameAsComparesTheBlockOfTheFirstEntrysLayout)
{
    auto a = Entry(0, 1, false);
    auto b = Entry(5, 1, false);
    EXPECT_TRUE(TCtab_Data::SameAs(*a, *b));   // the section does not count
    b->Cntt = 1;
    EXPECT_FALSE(TCtab_Data::SameAs(*a, *b));
    b->Cntt = 0;
    b->Ranges[0].NTT = 9;   // outside a Ctab entry's block
    EXPECT_TRUE(TCtab_Data::SameAs(*a, *b));
    b->Ctab.RTR = 0;
    EXPECT_FALSE(TCtab_Data::SameAs(*a, *b));
    // The layout itself counts, whichever entry comes first.
    auto c = Entry(0, 1, true);
    // With the Ctab blocks made equal, that block can no longer be the reason for a false result.
    c->Ctab = a->Ctab;
    EXPECT_FALSE(TCtab_Data::SameAs(*a, *c));
    EXPECT_FALSE(TCtab_Data::SameAs(*c, *a));
}

TEST(StyleSections, TheListKeepsTheKindOfItsEntries)
{
    struct Case { std::vector<bool> ctb2; uint8_t kind; };
    // An empty list has kind 127; otherwise the kind is 0 for Ctab entries alone, 1 for Ctb2
    // entries alone and 255 for a mixture.
    const Case cases[] = {{{}, 127}, {{false, false}, 0}, {{true}, 1}, {{true, false, true}, 255}};
    for (const Case &c : cases) {
        TCASM_CtabList list;
        for (bool ctb2 : c.ctb2)
            list.AddEntry(Entry(0, 0, ctb2));
        EXPECT_EQ(list.CtabType, c.kind) << c.ctb2.size();
        auto copy = TCASM_CtabList::CreateCopy(&list);
        EXPECT_EQ(copy->CtabType, c.kind);
        EXPECT_EQ(Written(*copy), Written(list));
    }
    // A null source gives an empty list, not a null pointer.
    EXPECT_EQ(TCASM_CtabList::CreateCopy(nullptr)->Count(), 0);
}

TEST(StyleSections, SectionNamesMatchExactly)
{
    struct Case { const char *name; uint8_t index; };
    // Case counts, and a name without a match gives 15, the section that is written with an empty
    // Sdec.
    const Case cases[] = {{"Main A", 0}, {"Fill In DD", 14}, {"main a", 15}, {"", 15}, {"Main E", 15}};
    for (const Case &c : cases)
        EXPECT_EQ(SectionIndexOfName(c.name), c.index) << c.name;
}

} // namespace
