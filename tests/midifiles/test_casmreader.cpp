// The style-section chunk reader: channel tables with their sections, the
// sub-chunks it skips, damaged chunks, and the round trip through the
// chunk writer and a MIDI file.
#include "document/midifiles/casmreader.h"
#include "document/midifiles/smfreader.h"
#include "document/midifiles/smfwriter.h"
#include "document/song.h"
#include "document/stylesections.h"
#include "foundation/stream.h"
#include "midifiles/smfbuilder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A declared length other than -1 goes into the header in place of the real one, which is how the
// damaged chunks below are made.
Bytes Sub(const std::string &id, const Bytes &data, int64_t declared = -1)
{
    return SmfBuilder().Chunk(id, data, declared).bytes;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes CasmText(const std::string &text) { return Bytes(text.begin(), text.end()); }

// Channel-table data whose bytes are their index plus first (n bytes).
Bytes TableData(size_t n, uint8_t first)
{
    Bytes data(n);
    for (size_t i = 0; i < n; ++i)
        data[i] = uint8_t(first + i);
    return data;
}

// Byte 0 carries the source channel that Entries() prints; the others keep their index pattern. A
// length below 27 makes a short table.
Bytes Ctab(uint8_t channel, size_t n = 27)
{
    Bytes data = TableData(n, 0x20);
    data[0] = channel;
    return Sub("Ctab", data);
}

// A segment: CSEG with its length, Sdec, then the tables.
Bytes Segment(const std::string &sections, const Bytes &tables)
{
    // The Sdec has to come before the tables, because the reader gives a table the sections named
    // by the Sdec before it.
    const Bytes body = Join({Sub("Sdec", CasmText(sections)), tables});
    return Sub("CSEG", body);
}

// Reads the chunk in its constructor and keeps the outcome for the checks. It expects the contents
// of the "CASM" chunk without the eight-byte header. The callbacks append to this object's own
// vectors, and the reader that holds them lasts only as long as the constructor.
struct CasmRead {
    TCASM_CtabList list;
    std::vector<std::string> log, problems;
    explicit CasmRead(const Bytes &chunkData)
    {
        TCasmChunkReader reader(
            list, [&](const std::string &l) { log.push_back(l); },
            [&](const std::string &p) { problems.push_back(p); });
        reader.Read(chunkData);
    }
    // "channel:section" per entry.
    std::string Entries() const
    {
        std::string out;
        for (int i = 0; i < list.Count(); ++i)
            out += (i ? " " : "") + std::to_string(list.Entry(i)->SourceChn) + ":" +
                   std::to_string(list.Entry(i)->SectionIndex);
        return out;
    }
};

TEST(CasmReader, EachTableIsHeldOncePerSectionItsSegmentNames)
{
    const Bytes chunk = Join({Segment("Main A,Main B", Join({Ctab(8), Ctab(9)})), Segment("Intro A", Ctab(10))});
    CasmRead r(chunk);
    EXPECT_TRUE(r.problems.empty());
    // Main A is 0, Main B 4, Intro A 1: the copies for Main B come when the
    // second Sdec arrives, before the third table.
    EXPECT_EQ(r.Entries(), "8:0 9:0 8:4 9:4 10:1");
    EXPECT_EQ(r.list.CtabType, 0);
    // The logged sizes leave out each chunk's own header but include those of the chunks inside
    // it: 8 + 13 for the Sdec and twice 8 + 27 for the tables make 91, and 15 + 35 make 50.
    EXPECT_EQ(r.log, (std::vector<std::string>{
                         "-------------------", "CASM (Size=" + std::to_string(chunk.size()) + ")",
                         "  -------------------", "  CSEG (Size=91)", "    -Cdec(Size=13)",
                         "      StyleParts: Main A,Main B", "     -Ctab(Size=27)", "     -Ctab(Size=27)",
                         "  -------------------", "  CSEG (Size=50)", "    -Cdec(Size=7)", "      StyleParts: Intro A",
                         "     -Ctab(Size=27)"}));
}

TEST(CasmReader, SectionNamesAndLayouts)
{
    // In the expected entries, 15 stands for a table without a section. A table that comes before
    // the first Sdec stays that way and does not take the sections of a later segment. After the
    // unknown "Main X", "Main D" is not reached, so only section 8 for Main C remains. The layout
    // is 0 for Ctab alone, 1 for Ctb2 alone and 255 for both.
    struct Case {
        const char *name;
        Bytes chunk;
        std::string entries;
        uint8_t layout;
    } cases[] = {
        {"a name not in the table ends the assignment",
         Segment("Main C,Main X,Main D", Ctab(1)), "1:8", 0},
        {"a table before any Sdec keeps no section", Join({Ctab(2), Segment("Ending B", Ctab(3))}), "2:15 3:7", 0},
        {"an empty Sdec gives no section", Segment("", Ctab(4)), "4:15", 0},
        {"both layouts", Segment("Main A", Join({Ctab(5), Sub("Ctb2", TableData(47, 1))})), "5:0 1:0", 255},
        {"only the extended layout", Segment("Fill In BA", Sub("Ctb2", TableData(47, 6))), "6:13", 1},
        {"no tables", Segment("Main A", {}), "", TCASM_CtabList::NoKindYet},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CasmRead r(c.chunk);
        EXPECT_EQ(r.Entries(), c.entries);
        EXPECT_EQ(r.list.CtabType, c.layout);
    }
}

TEST(CasmReader, TheTableBytesGoToTheirFields)
{
    // Each byte is its offset plus a base, so an expected value tells where it was read: OutChn
    // 0x29 is byte 9 and ChordType 0x33 is byte 19. In the second table, based on 0x40, LoMidNote
    // 0x54 is byte 20.
    Bytes ctab = TableData(27, 0x20);
    Bytes ctb2 = TableData(50, 0x40);   // three bytes more than are kept
    CasmRead r(Segment("Main A", Join({Sub("Ctab", ctab), Sub("Ctb2", ctb2)})));
    ASSERT_EQ(r.list.Count(), 2);
    const TCtab_Data &a = *r.list.Entry(0);
    EXPECT_FALSE(a.IsCtb2);
    EXPECT_EQ(a.SourceChn, 0x20);
    EXPECT_EQ(std::string(a.Name.begin(), a.Name.end()), "!\"#$%&'(");
    EXPECT_EQ(a.OutChn, 0x29);
    EXPECT_EQ(a.Editable, 0x2A);
    EXPECT_EQ(a.ChordType, 0x33);
    EXPECT_EQ(a.Ctab, (TCtabRange{0x34, 0x35, 0x36, 0x37, 0x38, 0x39}));   // byte 26 is not kept
    EXPECT_EQ(a.Cntt, 0);
    const TCtab_Data &b = *r.list.Entry(1);
    EXPECT_TRUE(b.IsCtb2);
    EXPECT_EQ(b.LoMidNote, 0x54);
    EXPECT_EQ(b.HiMidNote, 0x55);
    // The ranges take six bytes each from byte 22, so the third one starts at byte 34, which holds
    // 0x62.
    EXPECT_EQ(b.Ranges[2], (TCtabRange{0x62, 0x63, 0x64, 0x65, 0x66, 0x67}));
    EXPECT_EQ(b.Extension[6], 0x6E);   // byte 46, the last kept
    // The extended layout fills Ranges and leaves the single range of the short layout at its
    // default.
    EXPECT_EQ(b.Ctab, TCtabRange{});
}

TEST(CasmReader, DamagedAndUnknownSubChunksAreSkippedByTheirLength)
{
    // A damaged table still yields an entry; the fault is only reported. The table that declares
    // 1000 bytes but has three counts twice, once for being cut at the chunk's end and once for
    // being too short. It still gets section 0, since the last Sdec stays in force after its
    // segment ends. Known sub-chunks without tables pass without a report, while an unknown one
    // adds a problem.
    struct Case {
        const char *name;
        Bytes chunk;
        std::string entries;
        size_t problems;
    } cases[] = {
        {"an unknown sub-chunk", Segment("Main A", Join({Sub("Xyz!", {1, 2, 3}), Ctab(1)})), "1:0", 1},
        {"known sub-chunks without tables",
         Segment("Main A", Join({Sub("Cntt", {0, 1}), Sub("MTrk", {0, 0xFF}), Sub("MDBc", {9}), Ctab(2)})), "2:0", 0},
        {"a nested chunk is read as a container", Sub("CASM", Segment("Main B", Ctab(3))), "3:4", 0},
        {"a short table", Segment("Main A", Ctab(4, 10)), "4:0", 1},
        {"a length beyond the chunk: cut, then short",
         Join({Segment("Main A", Ctab(5)), Sub("Ctab", {6, 0, 0}, 1000)}), "5:0 6:0", 2},
        {"a giant Sdec", Join({Sub("Sdec", CasmText("Main A"), 0xFFFFFFFF)}), "", 1},
        {"the chunk ends inside a header", Join({Segment("Main A", Ctab(7)), Bytes{'C', 't'}}), "7:0", 1},
        {"empty", {}, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CasmRead r(c.chunk);
        EXPECT_EQ(r.Entries(), c.entries);
        EXPECT_EQ(r.problems.size(), c.problems);
    }
    CasmRead unknown(Sub("Xyz!", {1, 2, 3}));
    EXPECT_EQ(unknown.log.back(), "Error NoCASMType !!");
}

// Builds six entries, three in each layout, on channels 8 to 10. Each call returns a new list with
// the same contents, so one can be moved into a song and another kept for comparison.
std::unique_ptr<TCASM_CtabList> SampleList()
{
    auto list = std::make_unique<TCASM_CtabList>();
    for (uint8_t i = 0; i < 6; ++i) {
        auto entry = std::make_unique<TCtab_Data>();
        entry->IsCtb2 = i >= 3;
        entry->SourceChn = uint8_t(8 + i % 3);
        entry->Name = {'P', 'a', 'r', 't', char('0' + i), ' ', ' ', ' '};
        entry->OutChn = uint8_t(i);
        entry->NoteMute = {0x7F, uint8_t(i)};
        entry->ChordMute = {1, 2, 3, 4, uint8_t(i)};
        entry->ChordRoot = 4;
        entry->ChordType = 19;
        // Each layout gets values in its own fields only: the extended one its middle notes,
        // ranges and extension, the short one its single range.
        if (entry->IsCtb2) {
            entry->LoMidNote = 48;
            entry->HiMidNote = 72;
            entry->Ranges[1] = TCtabRange{1, 2, 60, 40, 90, 3};
            entry->Extension = {1, 2, 3, 4, 5, 6, 0};
        } else {
            entry->Ctab = TCtabRange{0, 2, 70, 30, 100, 1};
        }
        // Sections: Main A twice, Intro A, Ending B; the last is left without.
        const uint8_t sections[] = {0, 0, 1, 7, 7, NoSection};
        // The last entry checks that a table without a section survives the round trip too.
        entry->SectionIndex = sections[i];
        list->AddEntry(std::move(entry));
    }
    return list;
}

// Every entry with its section, in a stable order.
std::vector<std::string> Described(const TCASM_CtabList &list)
{
    // An entry becomes its section followed by its written bytes, so two lists match when they
    // would be stored alike. Sorting makes the comparison independent of the order in which tables
    // are grouped by section; duplicates still count.
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) {
        const TCtab_Data &e = *list.Entry(i);
        TMemoryStream bytes;
        e.WriteTo(bytes);
        std::string line = std::to_string(e.SectionIndex) + ":";
        for (uint8_t b : bytes.Bytes())
            line += std::to_string(b) + ",";
        out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CasmReader, WhatTheChunkWriterWritesReadsBack)
{
    const std::unique_ptr<TCASM_CtabList> list = SampleList();
    TMemoryStream written;
    WriteCasmSection(*list, written);
    const Bytes bytes = written.Bytes();
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "CASM");
    // Skips the four id bytes and the four length bytes, since the reader takes only the contents.
    CasmRead r(Bytes(bytes.begin() + 8, bytes.end()));
    EXPECT_TRUE(r.problems.empty());
    EXPECT_EQ(Described(r.list), Described(*list));
    EXPECT_EQ(r.list.CtabType, 255);
}

TEST(CasmReader, AMidiFileWithAStyleSectionChunkFillsTheSongsList)
{
    TTapeSong song("style.sng");
    TTrackHeader &track = *song.Track(2);
    track.Setup("Rhythm", 2, 9, 0, 100, 0, nullptr, true);
    int index = -1;
    TPart &part = *track.CreatePart("Part", 0, 383, 2, 0, 0, index);
    part.Notes->AddMsg(0, 0x90, 36, 100, 0, nullptr);
    part.Notes->AddMsg(48, 0x80, 36, 0, 0, nullptr);
    song.HasStyleSections = true;
    // The song takes ownership of its list, so the next line builds an equal one to compare with.
    song.StyleSections = SampleList();
    const std::unique_ptr<TCASM_CtabList> sample = SampleList();

    const Bytes file = TSaveSMFObject(song).BuildFile(0, true);
    TTapeSong back("style.mid");
    TSmfReader reader(back, {});
    std::vector<std::string> log;
    // Has to be set before ReadMemory, because the lines arrive during the reading.
    reader.OnLog = [&](const std::string &line) { log.push_back(line); };
    const TSmfReadResult result = reader.ReadMemory(file);
    EXPECT_TRUE(result.Ok());
    EXPECT_TRUE(result.Messages.empty());
    EXPECT_TRUE(back.HasStyleSections);
    ASSERT_NE(back.StyleSections, nullptr);
    EXPECT_EQ(Described(*back.StyleSections), Described(*sample));
    // The style section's log lines come through the file reader's own callback; Ending B is
    // section 7 in the sample.
    EXPECT_NE(std::find(log.begin(), log.end(), "      StyleParts: Ending B"), log.end());
    // The two notes events lie at ticks 0 and 48, so they form two entries.
    EXPECT_EQ(back.Track(2)->Parts->Part(0)->Notes->Count(), 2);

    // Without style sections asked for, the file ends with the track chunk;
    // a song read from such a file has no list.
    const Bytes plain = TSaveSMFObject(song).BuildFile(0, false);
    // Also keeps the iterator ranges below inside the longer file.
    ASSERT_LT(plain.size(), file.size());
    // The style section is purely an addition at the end: the bytes before it are the same as in
    // the file written without it.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + long(plain.size())), plain);
    EXPECT_EQ(std::string(file.begin() + long(plain.size()), file.begin() + long(plain.size()) + 4), "CASM");
    TTapeSong none("plain.mid");
    TSmfReader(none, {}).ReadMemory(plain);
    EXPECT_FALSE(none.HasStyleSections);
    EXPECT_EQ(none.StyleSections, nullptr);
}

}   // namespace
