// Each reader carries the layout of its own file: two files of different
// layouts read one after the other, interleaved or on two threads, never
// disturb each other.
#include "foundation/stream.h"
#include "foundation/woxlist.h"
#include "song/instruments/instrdef.h"
#include "song/maps/timesigmap.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr uint8_t TestFileKind = 4;

struct TestFile {
    std::unique_ptr<TTaktArtListe> Map;
    std::unique_ptr<TInstrDef> Def;
};

// A header of the layout's own type, a time-signature map (integers of the
// file's width) and an instrument reference (character arrays or tagged strings).
void WriteTestFile(const std::string &path, int16_t format, const TTaktArtListe &map, const TInstrDef &def)
{
    // The writer lives in a block of its own: it is flushed and gone before the stream is
    // committed, so what gets committed is the complete file. Committing inside the block, ahead
    // of Flush, could leave out values the writer still holds.
    TFileStream stream(path, TFileStream::Create);
    {
        ValueWriter writer(stream, TFileFormat::Of(format));
        // The header carries the same number that chose the writer's layout. A reader is given
        // nothing but the stream and takes its layout from this header, so a mismatch here would
        // make the map and the reference unreadable.
        TFileHeader header(TestFileKind, uint16_t(format));
        header.WriteTo(writer);
        map.WriteTo(writer);
        def.WriteTo(writer);
        writer.Flush();
    }
    stream.Commit();
}

// Renders the values as text, which makes objects read from different layouts comparable with a
// plain string comparison. A field that is not printed here is not checked by the tests below.
std::string Dump(const TTaktArtListe &map, const TInstrDef &def)
{
    std::ostringstream out;
    for (int i = 0; i < map.Count(); ++i) {
        const TTaktArtFeld *f = map.Field(i);
        out << f->beginC << '-' << f->endC << ':' << f->FieldStyle() << ':' << f->FirstNum << '-' << f->LastNum << ' ';
    }
    out << def.DeviceName << '/' << def.FamilyName << '/' << def.InstrName;
    return out.str();
}

std::string Dump(const TestFile &file)
{
    return Dump(*file.Map, *file.Def);
}

// Reads in the order WriteTestFile wrote: header, map, reference. The header has to come first
// because it settles the integer width and string form for the rest. The check for the end catches
// a layout that took too few bytes.
TestFile ReadTestFile(const std::string &path)
{
    TFileStream stream(path, TFileStream::OpenRead);
    ValueReader reader(stream);
    const TFileHeader header(reader);
    TestFile file;
    file.Map = TTaktArtListe::CreateFromReader(reader);
    file.Def = TInstrDef::CreateFromReader(reader);
    EXPECT_TRUE(reader.AtEnd());
    return file;
}

class TwoLayouts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TTaktArtListe map(MakeFieldStyle(3, 4));
        map.AddField(0, 5, 0, MakeFieldStyle(6, 8), 0);
        // Normalizing comes before both the writes and the Dump, so the expected text describes
        // the same map that went into the two files.
        map.Normalize();
        const TInstrDef def("Synth", "Strings", "Violin");
        WriteTestFile(oldPath, 2, map, def);
        WriteTestFile(newPath, 5, map, def);
        want = Dump(map, def);
    }

    QTemporaryDir dir;
    // The paths are initialized from dir, so they must stay declared after it; members are built
    // in order of declaration.
    const std::string oldPath = dir.filePath("old.bin").toStdString();
    const std::string newPath = dir.filePath("new.bin").toStdString();
    std::string want;
};

} // namespace

TEST_F(TwoLayouts, FilesOfBothLayoutsDifferInTheirBytes)
{
    TFileStream oldFile(oldPath, TFileStream::OpenRead), newFile(newPath, TFileStream::OpenRead);
    EXPECT_NE(oldFile.Size(), newFile.Size());
    EXPECT_EQ(Dump(ReadTestFile(oldPath)), want);
    EXPECT_EQ(Dump(ReadTestFile(newPath)), want);
}

TEST_F(TwoLayouts, InterleavedReadsKeepEachFilesLayout)
{
    TFileStream oldStream(oldPath, TFileStream::OpenRead), newStream(newPath, TFileStream::OpenRead);
    ValueReader oldReader(oldStream), newReader(newStream);
    const TFileHeader oldHeader(oldReader);
    const TFileHeader newHeader(newReader);   // read last: with globals it would set the layout of both
    EXPECT_EQ(oldReader.Format().IntWidth, 2);
    EXPECT_EQ(newReader.Format().IntWidth, 4);
    TestFile oldFile, newFile;
    // The turns go old, new, new, old, so the old reader has to resume its own layout after the
    // new one has read a map and a reference.
    oldFile.Map = TTaktArtListe::CreateFromReader(oldReader);
    newFile.Map = TTaktArtListe::CreateFromReader(newReader);
    newFile.Def = TInstrDef::CreateFromReader(newReader);
    oldFile.Def = TInstrDef::CreateFromReader(oldReader);
    EXPECT_TRUE(oldReader.AtEnd());
    EXPECT_TRUE(newReader.AtEnd());
    EXPECT_EQ(Dump(oldFile), want);
    EXPECT_EQ(Dump(newFile), want);
}

TEST_F(TwoLayouts, ReadsOnTwoThreadsKeepEachFilesLayout)
{
    constexpr int Rounds = 300;
    auto readRepeatedly = [this](const std::string &path, int &good) {
        for (int i = 0; i < Rounds; ++i)
            if (Dump(ReadTestFile(path)) == want)
                ++good;
    };
    // Each thread counts in its own variable, and the counters are read after both joins, so they
    // need no lock. The expected text is shared but only read.
    int oldGood = 0, newGood = 0;
    std::thread oldThread(readRepeatedly, std::cref(oldPath), std::ref(oldGood));
    std::thread newThread(readRepeatedly, std::cref(newPath), std::ref(newGood));
    oldThread.join();
    newThread.join();
    EXPECT_EQ(oldGood, Rounds);
    EXPECT_EQ(newGood, Rounds);
}

TEST_F(TwoLayouts, WritingOneLayoutLeavesAnotherWriterAlone)
{
    TMemoryStream oldBytes, newBytes;
    ValueWriter oldWriter(oldBytes, TFileFormat::Of(2)), newWriter(newBytes);
    // The header of format 5 is written second. If writers shared their layout, the old writer
    // would report an integer width of 4 afterwards instead of 2.
    TFileHeader(TestFileKind, 2).WriteTo(oldWriter);
    TFileHeader(TestFileKind, 5).WriteTo(newWriter);
    EXPECT_EQ(oldWriter.Format().IntWidth, 2);
    EXPECT_EQ(oldWriter.Format().Versions[10], 2);
    EXPECT_EQ(newWriter.Format().IntWidth, 4);
    EXPECT_EQ(newWriter.Format().Versions[10], 4);
    EXPECT_EQ(newWriter.Format().StringFormat, 5);
}
