/*
 * Carries note maps through three stored forms: sections of MidiMap.ini, the binary song form and
 * the text song form. SampleMap supplies the map, and Binary and Text turn a map into bytes or
 * lines so that two maps can be compared by their output. The ini form loses some information, so
 * it is checked field by field, while the song forms must give the same output again for the four
 * kinds. Binary data holds the key table itself; the other two forms have it rebuilt from the
 * rows.
 */
#include "deffixture.h"

#include "foundation/errors.h"
#include "foundation/stream.h"
#include "foundation/woxlist.h"
#include "notation/midimapini.h"

namespace {

// The last row sits at the limits of the key and byte ranges and has a quote in its name. The
// constructor takes its kind from "ColorDrum", so the wanted kind is set afterwards. The table is
// built last, from the finished rows.
std::unique_ptr<TNotenMap> SampleMap(uint8_t kind)
{
    auto map = std::make_unique<TNotenMap>("Brindo Kit", "ColorDrum", 8, 1, 0, 1, 0, 1, 1);
    map->Kind = kind;
    map->Values->Add(std::make_unique<TMapValue>(36, 62, 0, "Bass Drum", 0x123456, 0xFFFFFF, 2));
    map->Values->Add(std::make_unique<TMapValue>(60, 60, 0, "", 0, 0, 0));   // every key at its default
    map->Values->Add(std::make_unique<TMapValue>(127, 255, 255, "it's", -1, 0, 255));
    map->BuildKeyTable();
    return map;
}

// The writer is destroyed before the bytes are taken, so nothing it may hold back until then is
// missed.
std::vector<uint8_t> Binary(const TNotenMap &map, const TFileFormat &format = {})
{
    TMemoryStream stream;
    {
        ValueWriter writer(stream, format);
        map.WriteTo(writer);
    }
    return stream.Bytes();
}

std::vector<std::string> Text(const TNotenMap &map)
{
    std::vector<std::string> lines;
    map.WriteText(lines, "  ");
    return lines;
}

}  // namespace

using MidiMapFile = DataFolderTest;

TEST_F(MidiMapFile, SectionKeysCarryOverAndSetTheMapsFlags)
{
    // A key absent from a section keeps the value of the section before: Second has no type or
    // nLines and gets the drum kind and 8.
    Write("MidiMap.ini", {"[First]", "type=DRUM", "nLines=8", "Sign=0", "Steam=0", "Text=1", "Poly=1",
                          "DrumSound=1", "ShortNeck=1", "36=62,0,Bass Drum", "",
                          "[Second]", "Sign=7", "38=72,1,Snare",
                          "[Scale]", "type=Diatonic", "60=60,0,C",
                          "[Plain]", "type=whatever", "61=99,9,ignored"});
    std::unique_ptr<TNotenMapList> list;
    LoadMidiMapIni(PathOf("MidiMap.ini"), list);
    // Four sections give three maps: the Diatonic one is dropped.
    ASSERT_EQ(list->Count(), 3);
    const TNotenMap &first = *list->GetMap(0);
    EXPECT_EQ(first.Kind, nmkColorDrum);
    EXPECT_EQ(first.nLines, 8);
    EXPECT_FALSE(first.NoSign);
    EXPECT_FALSE(first.SteamHoriz);
    EXPECT_TRUE(first.NoteText);
    EXPECT_TRUE(first.PolyOn);
    EXPECT_FALSE(first.DrumSound);   // stored inverted
    EXPECT_TRUE(first.ShortNeck);
    const TNotenMap &second = *list->GetMap(1);
    EXPECT_EQ(second.nLines, 8);     // kept from the first section
    EXPECT_TRUE(second.NoSign);      // "7" counts as 1
    EXPECT_EQ(second.Kind, nmkColorDrum);
    const TNotenMap &plain = *list->GetMap(2);
    EXPECT_EQ(plain.MapName, "Plain");
    EXPECT_EQ(plain.Kind, nmkPlain);
    ASSERT_EQ(plain.Values->Count(), 1);
    EXPECT_EQ(plain.Values->Row(0)->Key, 61);
    // Of 61=99,9,ignored a plain map keeps the key 61; the 99 and the name are dropped.
    EXPECT_EQ(plain.Values->Row(0)->MapKey, 0);
    EXPECT_EQ(plain.Values->Row(0)->Name, "Plain");   // rows of a plain map take the section's name
}

TEST_F(MidiMapFile, RowFieldsOfColourMaps)
{
    // The number of commas picks the row's layout. Two give notation key, value and name. Four
    // give notation key, value, two colours and name, and a fifth adds the voice, which is
    // otherwise 0.
    Write("MidiMap.ini", {"[Kit]", "type=ColorNote", "36=62,1", "37=63,2,Rim", "38=64,3,255,16777215,Snare,4",
                          "39=65,4,7,8,Clap"});
    std::unique_ptr<TNotenMapList> list;
    LoadMidiMapIni(PathOf("MidiMap.ini"), list);
    ASSERT_EQ(list->Count(), 1);
    const TMapList &rows = *list->GetMap(0)->Values;
    // A row with one comma is malformed and skipped.
    ASSERT_EQ(rows.Count(), 3);
    const struct {
        int32_t key, mapKey, value, color, nColor;
        const char *name;
        uint8_t voice;
    } expected[] = {{37, 63, 2, 0, 0, "Rim", 0}, {38, 64, 3, 255, 0xFFFFFF, "Snare", 4}, {39, 65, 4, 7, 8, "Clap", 0}};
    for (int i = 0; i < 3; ++i) {
        const TMapValue &row = *rows.Row(i);
        EXPECT_EQ(row.Key, expected[i].key);
        EXPECT_EQ(row.MapKey, expected[i].mapKey);
        EXPECT_EQ(row.Value, expected[i].value);
        EXPECT_EQ(row.Color, expected[i].color);
        EXPECT_EQ(row.NColor, expected[i].nColor);
        EXPECT_EQ(row.Name, expected[i].name);
        EXPECT_EQ(row.Voice, expected[i].voice);
    }
    EXPECT_EQ(WarnedLines(), (std::vector<int>{3}));
}

TEST_F(MidiMapFile, SavedMapsComeBackWithTheirKindsAndValues)
{
    // Saving writes only to a file that exists, so an empty one is made first.
    Write("MidiMap.ini", {});
    TNotenMapList list;
    list.Add(SampleMap(nmkDrum));
    list.Add(SampleMap(nmkPlain));
    list.Add(SampleMap(nmkColorNote));
    list.GetMap(1)->MapName = "Plain after drums";
    SaveMidiMapIni(PathOf("MidiMap.ini"), &list);
    const std::vector<std::string> lines = Read("MidiMap.ini");
    // The first 13 lines are one section with its closing blank line. A row holds notation key,
    // value, two colours, name and voice, with 0x123456 as the decimal 1193046. DrumSound=1 stands
    // for a false flag.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 13),
              (std::vector<std::string>{"[Brindo Kit]", "type=ColorDrum", "nLines=8", "Sign=1", "Steam=0", "Text=1",
                                        "Poly=0", "DrumSound=1", "ShortNeck=1", "36=62,0,1193046,16777215,Bass Drum,2",
                                        "60=60,0,0,0,,0", "127=255,255,-1,0,it's,255", ""}));

    std::unique_ptr<TNotenMapList> loaded;
    LoadMidiMapIni(PathOf("MidiMap.ini"), loaded);
    ASSERT_EQ(loaded->Count(), 3);
    EXPECT_EQ(loaded->MapKind(0), nmkColorDrum);   // a kind 1 map comes back as kind 4
    EXPECT_EQ(loaded->MapKind(1), nmkPlain);       // not the kind of the section before it
    EXPECT_EQ(loaded->MapKind(2), nmkColorNote);
    // Map 1 is left out: as a plain map it lost its notation keys and row names on loading.
    for (int m : {0, 2}) {
        const TNotenMap &map = *loaded->GetMap(m);
        EXPECT_EQ(map.nLines, 8);
        EXPECT_TRUE(map.NoSign && !map.SteamHoriz && map.NoteText && !map.PolyOn && !map.DrumSound && map.ShortNeck);
        ASSERT_EQ(map.Values->Count(), 3);
        EXPECT_EQ(map.Values->Row(0)->Color, 0x123456);
        EXPECT_EQ(map.Values->Row(2)->Name, "it's");
        // The file has no table, so this one comes from the loaded rows. Both maps are compared
        // with the first, as their rows are the same.
        EXPECT_EQ(map.KeyTable, list.GetMap(0)->KeyTable);
    }
    SaveMidiMapIni(PathOf("MidiMap.ini"), loaded.get());
    const std::vector<std::string> again = Read("MidiMap.ini");
    ASSERT_EQ(again.size(), lines.size());
    EXPECT_EQ(std::vector<std::string>(again.begin(), again.begin() + 13),
              std::vector<std::string>(lines.begin(), lines.begin() + 13));
    // Index 13 is the second section's name line and 14 its type. The type has to be written
    // there, since without it the section would take over ColorDrum.
    EXPECT_EQ(again[14], "type=Plain");
}

TEST_F(MidiMapFile, SavingNeedsTheFileAndAList)
{
    TNotenMapList list;
    list.Add(SampleMap(nmkColorDrum));
    SaveMidiMapIni(PathOf("MidiMap.ini"), &list);
    EXPECT_FALSE(TextFileExists(PathOf("MidiMap.ini")));
    Write("MidiMap.ini", {"[Old]"});
    // A null list leaves the file as it was, not emptied.
    SaveMidiMapIni(PathOf("MidiMap.ini"), nullptr);
    EXPECT_EQ(Read("MidiMap.ini"), (std::vector<std::string>{"[Old]"}));
}

TEST(NoteMapSongForms, BinaryFormRoundTripsInBothIntegerWidths)
{
    for (int16_t width : {int16_t(2), int16_t(4)}) {
        TFileFormat format = TFileFormat::Of(width == 2 ? 2 : 5);
        format.HeaderType = width == 2 ? 2 : 4;
        for (uint8_t kind : {nmkPlain, nmkDrum, nmkColorNote, nmkColorDrum}) {
            auto map = SampleMap(kind);
            // 0x123456 and 0xFFFFFF do not fit 16 bits; 0x7FFF is the largest signed value that
            // does.
            if (width == 2) {   // colours of 16-bit files
                map->Values->Row(0)->Color = 0x3456;
                map->Values->Row(0)->NColor = 0x7FFF;
            }
            // Byte 1 is the flag of key 0, which has no row, so a rebuild from the rows would lose
            // the 77.
            map->KeyTable[1] = 77;   // stored as it is, not rebuilt on reading
            const std::vector<uint8_t> bytes = Binary(*map, format);
            TMemoryStream stream(bytes);
            ValueReader reader(stream, format);
            auto read = TNotenMap::CreateFromReader(reader);
            EXPECT_EQ(Binary(*read, format), bytes) << "width " << width;
            EXPECT_EQ(read->KeyTable[1], 77);
            EXPECT_EQ(Text(*read), Text(*map));
            EXPECT_TRUE(reader.AtEnd());
        }
        auto map = SampleMap(nmkColorDrum);
        map->Values->Row(0)->Color = 0;
        map->Values->Row(0)->NColor = 0;
        std::vector<uint8_t> bytes = Binary(*map, format);
        bytes.resize(bytes.size() - 3);
        TMemoryStream cut(bytes);
        ValueReader reader(cut, format);
        EXPECT_THROW(TNotenMap::CreateFromReader(reader), EReadError);
    }
}

TEST(NoteMapSongForms, TextFormRoundTripsAndLeavesOutDefaults)
{
    auto map = SampleMap(nmkPlain);
    const std::vector<std::string> text = Text(*map);
    // Values at their defaults are not written: false flags are absent, and the row from 60 to 60
    // leaves an empty Item. Reading must therefore start from the same defaults. The quote inside
    // "it's" is written as it is, not doubled.
    const std::vector<std::string> expected = {
        "   MapName='Brindo Kit'", "   nLines=8",       "   NoSign=TRUE",      "   NoteText=TRUE",
        "   ShortNeck=TRUE",       "   Type=0",         "  <MapList>",         "   <Item>",
        "    Key=36",              "    MapKey=62",     "    Color=1193046",   "    NColor=16777215",
        "    Name='Bass Drum'",    "    Voice=2",       "   </Item>",          "   <Item>",
        "   </Item>",              "   <Item>",         "    Key=127",         "    MapKey=255",
        "    Value=255",           "    Color=-1",      "    Name='it's'",     "    Voice=255",
        "   </Item>",              "  </MapList>"};
    EXPECT_EQ(text, expected);
    for (uint8_t kind : {nmkPlain, nmkDrum, nmkColorNote, nmkColorDrum}) {
        auto source = SampleMap(kind);
        std::vector<std::string> lines = {"<NoteMap>"};
        source->WriteText(lines, "");
        lines.push_back("</NoteMap>");
        lines.push_back("after");
        TNotenMap read;
        int index = 0;
        read.ReadText(lines, index, "</NoteMap>");
        // Reading starts on the opening line and leaves index on the closing one, second to last
        // here, not past it.
        EXPECT_EQ(index, int(lines.size()) - 2);
        EXPECT_EQ(Text(read), Text(*source));
        EXPECT_EQ(read.KeyTable, source->KeyTable);
    }
    // Without " Type=" a map is a drum map.
    std::vector<std::string> lines = {"<NoteMap>", " MapName='x'", "</NoteMap>"};
    TNotenMap read;
    // Kind is set to plain first, so that the drum kind below can only come from the reading.
    read.Kind = nmkPlain;
    int index = 0;
    read.ReadText(lines, index, "</NoteMap>");
    EXPECT_EQ(read.Kind, nmkColorDrum);
    EXPECT_EQ(read.NotationKeyOf(60), TNotenMap::Unmapped);
}
