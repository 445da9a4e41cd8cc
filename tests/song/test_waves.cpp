/*
 * Checks wave entries by themselves and inside an instrument family. Records are built byte by
 * byte in memory and read back under two layouts, one with the format bytes kept and one with them
 * passed over. A family accepts new waves and numbers their keys, but writes and copies itself
 * without them, so its header must announce an empty list.
 */
#include "foundation/errors.h"
#include "instrtestutil.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/waves.h"

#include <gtest/gtest.h>

namespace {

// A wave record as the older library files hold it.
std::vector<uint8_t> WaveRecord(bool withFormat)
{
    return WriteBytes([&](ValueWriter &w) {
        w.WriteWord(0);   // record tag
        w.WriteString("Kick");
        w.WriteString("kick.wav");
        // Newer records hold 18 format bytes and older ones 16. They count up from 1, so the first
        // one kept is recognisable as 1.
        for (int i = 0; i < (withFormat ? 18 : 16); ++i)
            w.WriteByte(uint8_t(i + 1));
        w.WriteInt32Raw(4096);   // data size
        w.WriteByte(36);         // key
        for (int32_t v : {1, 2, 3, 4})
            w.WriteInt32Raw(v);
        w.WriteInt32Raw(0);   // reserved
    });
}

} // namespace

TEST(Wave, NewEntryHasTheDefaults)
{
    TWave wave("Snare", 38);
    EXPECT_EQ(wave.Name, "Snare");
    EXPECT_EQ(wave.KeyNr, 38);
    EXPECT_EQ(wave.FileName, "???.wav");
    EXPECT_EQ(wave.Format, (std::array<uint8_t, 18>{}));
    EXPECT_EQ(wave.Positions, (std::array<int32_t, 4>{0, 0, 65536, 65536}));
    EXPECT_EQ(wave.BufferSize, 2048);
}

TEST(Wave, ReaderTakesTheFormatOnlyFromNewerFiles)
{
    InstrStateGuard guard;
    for (bool withFormat : {false, true}) {
        TFileFormat layout;
        // This level must agree with the record built below, or the reader would start the data
        // size two bytes off. At level 0 the bytes are passed over and Format stays zero.
        layout.Versions[19] = withFormat ? 1 : 0;
        auto wave = ReadBytes<std::unique_ptr<TWave>>(WaveRecord(withFormat),
                                                      [](ValueReader &r) { return TWave::CreateFromReader(r); }, layout);
        EXPECT_EQ(wave->Name, "Kick");
        EXPECT_EQ(wave->FileName, "kick.wav");
        EXPECT_EQ(wave->Format[0], withFormat ? 1 : 0);
        EXPECT_EQ(wave->DataSize, 4096);
        EXPECT_EQ(wave->KeyNr, 36);
        EXPECT_EQ(wave->Positions, (std::array<int32_t, 4>{1, 2, 3, 4}));
        EXPECT_EQ(wave->BufferSize, 0);
    }
}

TEST(Wave, TruncatedRecordIsAReadError)
{
    InstrStateGuard guard;
    auto bytes = WaveRecord(true);
    // The cut leaves one byte of the closing reserved number. Even a value that is not kept must
    // be complete, or the read fails.
    bytes.resize(bytes.size() - 3);
    EXPECT_THROW(ReadBytes<std::unique_ptr<TWave>>(bytes, [](ValueReader &r) { return TWave::CreateFromReader(r); }),
                 EReadError);
}

TEST(Wave, WaveFamilyAddsEntriesOnTheNextKeyAndIsWrittenEmpty)
{
    InstrStateGuard guard;
    TInstrFamily family("Waves", 0, ftWaves);
    TInstrItem *added = nullptr;
    EXPECT_EQ(family.AddNew("One", &added), 0);
    static_cast<TWave *>(added)->KeyNr = 60;
    // A new wave takes the key after the previous one, 60 + 1 = 61. A name that is already in the
    // list is refused with -1.
    EXPECT_EQ(family.AddNew("Two", &added), 1);
    EXPECT_EQ(static_cast<TWave *>(added)->KeyNr, 61);
    EXPECT_EQ(family.AddNew("Two"), -1);

    EXPECT_EQ(TInstrFamily::CreateCopy(family)->Count(), 0);

    // Wave entries have no written form: the list header must say so.
    const auto bytes = WriteBytes([&](ValueWriter &w) { family.WriteTo(w); });
    auto read = ReadBytes<std::unique_ptr<TInstrFamily>>(
        bytes, [](ValueReader &r) { return TInstrFamily::CreateFromReader(r); });
    EXPECT_EQ(read->FamType, ftWaves);
    EXPECT_EQ(read->Count(), 0);
}
