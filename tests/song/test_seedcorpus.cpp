// The committed seeds of the fuzz targets that the program's writers made
// ("w-" files) are real input: each reads without an error through the
// reader its target drives, down to the last byte.
#include "song/events/collections.h"
#include "song/events/counters.h"
#include "song/events/textcolls.h"

#include "foundation/configfile.h"
#include "instrtestutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// The test data folder need not exist: the path is resolved as text.
const QString CorpusFolder = QDir::cleanPath(QStringLiteral(SONAVIA_TEST_DATA "/../../../fuzz/corpus")) + "/";

// The names and contents of one target's "w-" files. A folder that does not exist gives an empty
// list and no error, so a test that relies on seeds has to check how many came.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Seeds(const char *target)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    const QDir dir(CorpusFolder + target);
    for (const QString &name : dir.entryList({"w-*"}, QDir::Files)) {
        QFile file(dir.filePath(name));
        // A function that returns a value cannot use ASSERT_TRUE, so a file that fails to open is
        // reported by name and the loop goes on.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray data = file.readAll();
        seeds.emplace_back(name.toStdString(), std::vector<uint8_t>(data.begin(), data.end()));
    }
    return seeds;
}

// Splits at '\n' and drops every '\r'. The list starts with one empty line so that back() is valid
// from the first byte on. "a\r\nb\n" gives "a", "b" and a last empty line; no bytes give one empty
// line.
std::vector<std::string> LinesOf(const std::vector<uint8_t> &bytes)
{
    std::vector<std::string> lines(1);
    for (uint8_t b : bytes) {
        if (b == '\n')
            lines.emplace_back();
        else if (b != '\r')
            lines.back() += char(b);
    }
    return lines;
}

TEST(SeedCorpus, LibraryAndDeviceSeedsReadWhole)
{
    InstrStateGuard guard;
    const auto seeds = Seeds("fuzz_instrlib");
    ASSERT_GE(seeds.size(), 20u);
    int wholeBinaryLibraries = 0;
    for (const auto &[name, bytes] : seeds) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(bytes.empty());
        // The first byte steers the target and is not part of the file. Bit 0 chooses library over
        // device, bit 1 text over binary: 0 is a binary device, 1 a binary library, 2 a text
        // device, 3 a text library.
        const uint8_t selector = bytes[0];
        const std::vector<uint8_t> file(bytes.begin() + 1, bytes.end());
        const bool library = selector & 1;
        if (selector & 2) {
            const auto lines = LinesOf(file);
            if (library) {
                EXPECT_GE(TInstrLib::CreateFromLines("seed.lbr", lines)->DeviceCount(), 1);
            } else {
                // Reading starts behind the opening line. The reader moves the index on, and an
                // index still inside the list shows that it stopped before the lines ran out.
                int index = 1;
                TOutDevice::CreateFromText(lines, index, "</OutDevice>");
                EXPECT_LT(index, int(lines.size())) << "read up to the closing tag";
            }
            continue;
        }
        TMemoryStream stream(file);
        ValueReader reader(stream);
        // The header stands before the content in the stream, so it has to be read first by the
        // same reader.
        ASSERT_NO_THROW({
            const TFileHeader header(reader, LibraryFileKind);
            if (library)
                EXPECT_GE(TInstrLib::CreateFromReader(reader)->DeviceCount(), 1);
            else
                TOutDevice::CreateFromReader(reader, true);
        });
        EXPECT_TRUE(reader.AtEnd());
        // Adds 1 for a library and 0 for a device. Text seeds have left the loop by now, so the
        // check at the end proves that binary libraries were really read.
        wholeBinaryLibraries += library;
    }
    EXPECT_GE(wholeBinaryLibraries, 4);
}

TEST(SeedCorpus, SettingsStoreSeedsReadWhole)
{
    const auto seeds = Seeds("fuzz_configfile");
    ASSERT_GE(seeds.size(), 3u);
    for (const auto &[name, bytes] : seeds) {
        SCOPED_TRACE(name);
        TMemoryStream stream(bytes);
        // The store's version is not taken from the seed but chosen by its name: 1212 if the name
        // contains "language", otherwise 998. A new language seed needs that word in its name.
        const int32_t version = name.find("language") != std::string::npos ? 1212 : 998;
        TConfigFile store("seed.cfd", version);
        ASSERT_NO_THROW(store.LoadFrom(stream));
        EXPECT_EQ(stream.Position(), stream.Size());
    }
}

// The binary seeds of the event targets are written in the current layout,
// which their layout bytes select; they read to the last byte in it.
TEST(SeedCorpus, CollectionAndEventSeedsReadWhole)
{
    int binary = 0;
    for (const auto &[name, bytes] : Seeds("fuzz_collections")) {
        SCOPED_TRACE(name);
        ASSERT_GE(bytes.size(), 2u);
        const uint8_t mode = bytes[0];
        // Modes 0 to 3 each choose a binary collection reader; seeds of higher modes are passed
        // over and not counted.
        if (mode >= 4)
            continue;
        // Two leading bytes belong to the target, the collection starts at the third.
        TMemoryStream stream(std::vector<uint8_t>(bytes.begin() + 2, bytes.end()));
        ValueReader reader(stream);
        ASSERT_NO_THROW({
            if (mode == 0)
                TMidiCounterColl().ReadFrom(reader);
            else if (mode == 1)
                TStrCounterColl().ReadFrom(reader, true);
            else if (mode == 2)
                TMetaStrCounterColl().ReadFrom(reader);
            else
                TSysexCounterColl().ReadFrom(reader);
        });
        EXPECT_TRUE(reader.AtEnd());
        ++binary;
    }
    // An exact count: a binary seed added to or taken from the folder changes this number too.
    EXPECT_EQ(binary, 4);
    for (const auto &[name, bytes] : Seeds("fuzz_songevents")) {
        SCOPED_TRACE(name);
        ASSERT_GE(bytes.size(), 3u);
        // Here three bytes stand before the event. Only the first chooses the reader, by its
        // remainder: 3 and 13 both lead to TStrCounter.
        TMemoryStream stream(std::vector<uint8_t>(bytes.begin() + 3, bytes.end()));
        ValueReader reader(stream);
        ASSERT_NO_THROW({
            switch (bytes[0] % 10) {
            case 2: TMidiCounter::CreateFromReader(reader); break;
            case 3: TStrCounter::CreateFromReader(reader); break;
            case 4: TMetaStrCounter::CreateFromReader(reader); break;
            case 5: TSysexCounter::CreateFromReader(reader); break;
            default: ADD_FAILURE() << "no seed of this selector is written"; break;
            }
        });
        EXPECT_TRUE(reader.AtEnd());
    }
}

} // namespace
