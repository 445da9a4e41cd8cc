// The keyboard style reader: section positions from the markers, the
// channel tables of the style section, bar lengths and tempi, and the
// damaged streams it refuses.
#include "stylefixture.h"

#include "foundation/errors.h"

#include <gtest/gtest.h>

namespace {

// The position just after the marker with the text.
size_t AfterMarker(const Bytes &bytes, const std::string &text)
{
    // The whole marker event is searched for, not the text alone. The length in the pattern keeps
    // a short text from matching the start of a longer one, and the leading FF 06 keeps it from
    // matching the same name in the style section's Sdec.
    const Bytes pattern = [&] {
        Bytes p = {0xFF, 0x06};
        AppendVarLen(p, uint32_t(text.size()));
        p.insert(p.end(), text.begin(), text.end());
        return p;
    }();
    const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    // The position counts from the start of the file, as SectionPos does. 0 can only mean that the
    // marker is absent, since a found one ends at least three bytes in.
    return at == bytes.end() ? 0 : size_t(at - bytes.begin()) + pattern.size();
}

std::shared_ptr<const TKeyboardStyle> Read(const StyleSpec &spec)
{
    // Tests that compare byte positions build the bytes themselves and call ReadStyleFile
    // directly, because the bytes made here are gone after the call.
    return ReadStyleFile(KeyboardStyleBytes(spec));
}

TEST(StyleReader, MarkersGiveTheirSectionsPositions)
{
    StyleSpec spec;
    const std::string longText(128, 'x');   // a length of two bytes
    // "Main A", the 128 x's and "Main X" compete for one slot, so the position found shows which
    // of them won. The first 10 bytes of "Fill In BBxyz" are exactly "Fill In BB".
    spec.Markers = {"Main A", longText, "Main B", "Fill In BBxyz", "SETUP", "Main X"};
    const Bytes bytes = KeyboardStyleBytes(spec);
    const auto file = ReadStyleFile(bytes);
    // A text that names no section is Main A: the last such marker wins.
    EXPECT_EQ(file->SectionPos[scMainA], AfterMarker(bytes, "Main X"));
    EXPECT_EQ(file->SectionPos[scMainB], AfterMarker(bytes, "Main B"));
    // Compared on its first 10 bytes.
    EXPECT_EQ(file->SectionPos[scFillInBB], AfterMarker(bytes, "Fill In BBxyz"));
    EXPECT_EQ(file->SectionPos[SetupSlot], AfterMarker(bytes, "SETUP"));
    // A section without a marker starts at the track.
    EXPECT_EQ(file->SectionPos[scEndingC], file->TrackStart);
    // The spec has no style section, so the track is the last chunk and must end with the file.
    EXPECT_EQ(file->TrackEnd, bytes.size());
    EXPECT_TRUE(file->HasNotes);
    EXPECT_FALSE(file->HasCasm);
}

TEST(StyleReader, SectionsGetTheChannelTablesTheirSdecNames)
{
    struct Case {
        const char *what;
        Bytes casm;
        // Only the sections that tell something are listed, among them some that no Sdec names, to
        // show which tables they fall back to.
        std::vector<std::pair<uint8_t, uint16_t>> counts;   // section code, tables
        size_t notices = 0;
    };
    // The fallback goes to Main A first, then to Main B. With segments for Main C (1 table) and
    // Main B (3), both Main A and Intro A get 3 while Main C keeps its 1. In the Ctb2 case Main B
    // has a valid table, but it lies behind the chunk that stops the walk, so its count is 0 as
    // well.
    const Case cases[] = {
        {"one segment for two sections",
         CasmBuilder().Segment("Main A,Main B", {CtabChunk(8, 8), CtabChunk(9, 9)}).Chunk(),
         {{scMainA, 2}, {scMainB, 2}, {scEndingA, 2}}},
        {"a section named in no Sdec has Main A's tables",
         CasmBuilder().Segment("Main A", {CtabChunk(8, 8)}).Segment("Fill In AA", {CtabChunk(8, 8), CtabChunk(9, 9)}).Chunk(),
         {{scMainA, 1}, {scFillInAA, 2}, {scIntroB, 1}, {scMainD, 1}}},
        {"without Main A, those of Main B",
         CasmBuilder().Segment("Main C", {CtabChunk(8, 8)}).Segment("Main B", {CtabChunk(8, 8), CtabChunk(9, 9), CtabChunk(10, 10)}).Chunk(),
         {{scMainA, 3}, {scMainC, 1}, {scIntroA, 3}}},
        {"Ctb2 tables end the walk",
         CasmBuilder().Segment("Main A", {StyleChunk("Ctb2", Bytes(47))}).Segment("Main B", {CtabChunk(8, 8)}).Chunk(),
         {{scMainA, 0}, {scMainB, 0}}},
        {"a source channel above 15 is left out, named once",
         CasmBuilder().Segment("Main A", {CtabChunk(16, 8), CtabChunk(8, 8), CtabChunk(200, 9)}).Chunk(),
         {{scMainA, 1}}, 1},
        {"an unknown name in an Sdec is passed over",
         CasmBuilder().Segment("Main Z,Main B", {CtabChunk(8, 8)}).Chunk(),
         {{scMainB, 1}, {scMainA, 1}}},
        {"no style section: no tables", {}, {{scMainA, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StyleSpec spec;
        spec.Casm = c.casm;
        const auto file = Read(spec);
        for (const auto &[code, count] : c.counts) {
            // The count and the list are stored separately and have to agree.
            EXPECT_EQ(file->TableCount[code], count) << int(code);
            EXPECT_EQ(file->Tables[code].size(), count) << int(code);
        }
        // Source channels 16 and 200 drop two tables in the same segment, yet one notice is
        // expected.
        EXPECT_EQ(file->Notices.size(), c.notices);
    }
}

TEST(StyleReader, TablePositionsPointAtTheFirstTableAfterTheSdec)
{
    StyleSpec spec;
    spec.Casm = CasmBuilder().Segment("Main B", {CtabChunk(9, 10, 2, {0, 3, 3, 28, 54, 4})}).Chunk();
    const Bytes bytes = KeyboardStyleBytes(spec);
    const auto file = ReadStyleFile(bytes);
    // The three headers take 24 bytes and the name 6, so the table lies 30 bytes past the track's
    // end. The position is that of the chunk's four-letter id, not of the data behind its header.
    const size_t expected = file->TrackEnd + 8 + 8 + 8 + 6;   // CASM, CSEG, Sdec headers, "Main B"
    EXPECT_EQ(file->TablePos[scMainB], expected);
    EXPECT_EQ(std::string(bytes.begin() + std::ptrdiff_t(expected), bytes.begin() + std::ptrdiff_t(expected + 4)), "Ctab");
    // An assertion that stops the test, because the next line takes element 0.
    ASSERT_EQ(file->Tables[scMainB].size(), 1u);
    const TStyleTable &table = file->Tables[scMainB][0];
    EXPECT_EQ(table.SourceChn, 9);
    EXPECT_EQ(table.OutChn, 10);
    EXPECT_EQ(table.ChordType, 2);
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(table.Rules, (TCtabRange{0, 3, 3, 28, 54, 4}));
}

TEST(StyleReader, BarLengthsAndTempi)
{
    struct Bar { uint16_t division; uint8_t numerator, power; int32_t ticks; };
    // A bar is division * 4 * numerator / 2^power: 480 * 4 * 3 / 8 = 720. The result is never
    // below 1 tick in these cases: 1/32 at division 1 would round down to 0, and a numerator of 0
    // or a power of 200 gives 1 as well.
    const Bar bars[] = {{96, 4, 2, 384}, {96, 2, 2, 192}, {480, 3, 3, 720}, {96, 2, 1, 384},
                        {96, 4, 0, 1536}, {96, 4, 5, 48}, {1, 1, 5, 1}, {96, 0, 2, 1}, {96, 4, 200, 1}};
    for (const Bar &b : bars)
        EXPECT_EQ(StyleBarLength(b.division, b.numerator, b.power), b.ticks)
            << b.division << " " << int(b.numerator) << "/" << int(b.power);
    struct Tempo { uint32_t micros; double bpm; };
    // The tempo is 60,000,000 / micros. 20 and 240 are still accepted, while 15, 300 and a value
    // of 0 give 120 instead of being clamped to the nearer limit.
    const Tempo tempi[] = {{500000, 120}, {200000, 120} /* 300 */, {300000, 200}, {250000, 240},
                           {3000000, 20}, {4000000, 120} /* 15 */, {0, 120}};
    for (const Tempo &t : tempi)
        EXPECT_DOUBLE_EQ(StyleTempoOf(t.micros), t.bpm) << t.micros;
    // The scan leaves the last time signature and tempo of the track.
    StyleSpec spec;
    // 300000 microseconds make 200 bpm, which cannot be confused with the fallback of 120.
    spec.TempoMicros = 300000;
    const auto file = Read(spec);
    EXPECT_EQ(file->BarLength, 384);
    EXPECT_DOUBLE_EQ(file->Tempo, 200);
}

TEST(StyleReader, DamagedStreamsAreRefusedNamingWhatIsWrong)
{
    const Bytes good = KeyboardStyleBytes();
    // Wraps damaged events in a valid header and track chunk, so that the reader gets as far as
    // the events.
    auto track = [](TrackBuilder t) {
        return SmfBuilder().Header(0, 1, 96).Track(t).bytes;
    };
    struct Case {
        const char *what;
        Bytes bytes;
        std::string says;
    };
    // Each case breaks one thing. The header chunk is 14 bytes long, so cutting it leaves a file
    // that begins with its track. 0xE728 has the top bit set, which marks a time-code division. In
    // the five-byte quantity the fourth byte still has its continuation bit set. The overlong
    // marker claims 0x81 0x00, that is 128 bytes, and has one. The data byte 60 comes first in its
    // track, so there is no running status it could use.
    const Case cases[] = {
        {"no header", Bytes(good.begin() + 14, good.end()), "no MThd"},
        {"empty", {}, "no MThd"},
        {"a division of 0", SmfBuilder().Header(0, 1, 0).Track(TrackBuilder().End()).bytes, "division of 0"},
        {"a time-code division", SmfBuilder().Header(0, 1, 0xE728).Track(TrackBuilder().End()).bytes, "division"},
        {"no track", SmfBuilder().Header(0, 1, 96).bytes, "no track"},
        {"a track longer than the file", SmfBuilder().Header(0, 1, 96).Track(TrackBuilder().End(), 500).bytes,
         "claims 500 bytes"},
        {"a quantity of five bytes", track(TrackBuilder().Raw({0x81, 0x81, 0x81, 0x81, 0x01, 0x98, 60, 1})),
         "longer than 4 bytes"},
        {"a data byte without status", track(TrackBuilder().Raw({0x00, 60, 100})), "without a status"},
        {"an event cut by the track end", track(TrackBuilder().Raw({0x00, 0x98, 60})), "past the end"},
        {"a status where data belongs", track(TrackBuilder().Raw({0x00, 0x98, 60, 0x90})), "where a data byte"},
        {"a marker longer than the track", track(TrackBuilder().Raw({0x00, 0xFF, 0x06, 0x81, 0x00, 'x'})),
         "runs past the end"},
        {"a tempo of five bytes", track(TrackBuilder().Meta(0, 0x51, {0, 7, 0xA1, 0x20, 0})), "tempo event of 5"},
        {"a time signature of one byte", track(TrackBuilder().Meta(0, 0x58, {4})), "time signature of 1"},
        {"an unknown status", track(TrackBuilder().Raw({0x00, 0xF1, 0x00})), "not known"},
        {"a short channel table",
         SmfBuilder().Header(0, 1, 96).Track(TrackBuilder().End()).Raw(CasmBuilder().Segment("Main A", {CtabChunk(8, 8, 0, {}, 10)}).Chunk()).bytes,
         "channel table of 10"},
        {"a style section longer than the file",
         SmfBuilder().Header(0, 1, 96).Track(TrackBuilder().End()).Raw(StyleChunk("CASM", {}, 40)).bytes,
         "claims 40 bytes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Only EReadError counts as a refusal. Another exception leaves the loop and fails the
        // test.
        try {
            ReadStyleFile(c.bytes);
            ADD_FAILURE() << "read";
        } catch (const EReadError &error) {
            // A part of the message is compared, so the case must fail for its own reason while
            // the wording around it stays free.
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
    // The control: the same bytes that the first case cuts are read when whole.
    EXPECT_NO_THROW(ReadStyleFile(good));
}

} // namespace
