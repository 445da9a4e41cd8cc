// The committed seeds of the fuzz targets that the program's writers made
// ("w-" files) are real files: each reads without an error through the
// reader its target drives, down to the last byte.
#include "foundation/configfile.h"
#include "instrtestutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// The test data folder need not exist: the path is resolved as text.
const QString CorpusFolder = QDir::cleanPath(QStringLiteral(SONAVIA_TEST_DATA "/../../../fuzz/corpus")) + "/";

std::vector<std::pair<std::string, std::vector<uint8_t>>> Seeds(const char *target)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    const QDir dir(CorpusFolder + target);
    for (const QString &name : dir.entryList({"w-*"}, QDir::Files)) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray data = file.readAll();
        seeds.emplace_back(name.toStdString(), std::vector<uint8_t>(data.begin(), data.end()));
    }
    return seeds;
}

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
        const uint8_t selector = bytes[0];
        const std::vector<uint8_t> file(bytes.begin() + 1, bytes.end());
        const bool library = selector & 1;
        if (selector & 2) {
            const auto lines = LinesOf(file);
            if (library) {
                EXPECT_GE(TInstrLib::CreateFromLines("seed.lbr", lines)->DeviceCount(), 1);
            } else {
                int index = 1;
                TOutDevice::CreateFromText(lines, index, "</OutDevice>");
                EXPECT_LT(index, int(lines.size())) << "read up to the closing tag";
            }
            continue;
        }
        TMemoryStream stream(file);
        ValueReader reader(stream);
        ASSERT_NO_THROW({
            const TFileHeader header(reader, LibraryFileKind);
            if (library)
                EXPECT_GE(TInstrLib::CreateFromReader(reader)->DeviceCount(), 1);
            else
                TOutDevice::CreateFromReader(reader, true);
        });
        EXPECT_TRUE(reader.AtEnd());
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
        const int32_t version = name.find("language") != std::string::npos ? 1212 : 998;
        TConfigFile store("seed.cfd", version);
        ASSERT_NO_THROW(store.LoadFrom(stream));
        EXPECT_EQ(stream.Position(), stream.Size());
    }
}

} // namespace
