// The default note-map library read without a file is the library a first
// start writes and reads back.
#include "deffixture.h"

#include "notation/midimapini.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const TNotenMapList &list)
{
    std::vector<std::string> lines;
    for (int m = 0; m < list.Count(); ++m) {
        const TNotenMap &map = *list.GetMap(m);
        lines.push_back(map.MapName + " kind " + std::to_string(map.Kind));
        map.WriteText(lines, "  ");
    }
    return lines;
}

}  // namespace

using DefaultNoteMaps = DataFolderTest;

TEST_F(DefaultNoteMaps, ReadWithoutAFileAsAFirstStartWritesAndReadsThem)
{
    std::unique_ptr<TNotenMapList> written, direct;
    LoadMidiMapIni(PathOf(MidiMapFileName), written);
    LoadDefaultMidiMaps(direct);
    ASSERT_TRUE(written && direct);
    ASSERT_EQ(direct->Count(), 1);
    EXPECT_EQ(direct->GetMap(0)->Values->Count(), 128);
    EXPECT_EQ(Lines(*direct), Lines(*written));
    EXPECT_EQ(direct->GetMap(0)->KeyTable, written->GetMap(0)->KeyTable);
}
