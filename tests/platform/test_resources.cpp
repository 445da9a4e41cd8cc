/*
 * Checks string, picture and raw resources, partly against one another. Numbered strings of the
 * form name=value are cut by Split and walked by id range; symbol names are built from a prefix
 * and a number and then used to load pictures; the default device is decoded from a byte stream.
 * The device test and DeviceReader share one ValueReader, so fields have to be read strictly in
 * stream order, unused ones included, or what follows is misread. The decoded device is finally
 * held against the same numbered strings, so a change to one side needs the other.
 */
#include "foundation/stream.h"
#include "foundation/valuestream.h"
#include "foundation/woxlist.h"
#include "platform/resources/symbolres.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

struct NameValue {
    std::string name, value;
};

// Cuts at the first '=', so "a=b=c" gives "a" and "b=c". A line without '=' becomes a name with an
// empty value, and an empty line gives an empty name, which is how the tests below notice an id
// that has no string.
NameValue Split(const std::string &line)
{
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return {line, ""};
    return {line.substr(0, eq), line.substr(eq + 1)};
}

} // namespace

TEST(SymbolNames, BuildPrefixAndNumberWithNegativeRules)
{
    struct Case {
        std::string (*build)(int32_t);
        int32_t number;
        const char *expected;
    };
    // The first four builders answer a negative number with an empty name; the other four write it
    // out, minus sign included.
    const Case cases[] = {
        {DevSymbName, 3, "DevSymb3"},       {DevSymbName, -1, ""},
        {GMSymbName, 0, "GMSymb0"},         {GMSymbName, -2, ""},
        {GSSymbName, 12, "GSSymb12"},       {GSSymbName, -1, ""},
        {WavSymbName, 7, "WavSymb7"},       {WavSymbName, -5, ""},
        {FamSymbName, 16, "FamSymb16"},     {FamSymbName, -1, "FamSymb-1"},
        {DrumSymbName, 1, "DrumSymb1"},     {DrumSymbName, -3, "DrumSymb-3"},
        {WaveFamSymbName, 0, "WaveFamSymb0"}, {WaveFamSymbName, -1, "WaveFamSymb-1"},
        {CtrlSymbName, 11, "CtrlSymb11"},   {CtrlSymbName, -1, "CtrlSymb-1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.build(c.number), c.expected) << c.number;
}

TEST(ModuleStrings, ProgramsRunThroughTheFamiliesInProgramOrder)
{
    // Runs on across the families and is never reset, so the counts of the sixteen families must
    // add up to an unbroken run of program ids from 10001.
    int next = 0;
    std::map<std::string, std::vector<std::string>> families;
    for (int32_t f = 10500; f <= 10515; ++f) {
        const NameValue family = Split(LoadModuleString(f));
        ASSERT_FALSE(family.name.empty()) << f;
        const size_t comma = family.value.find(',');
        ASSERT_NE(comma, std::string::npos) << family.value;
        // The value is "count,ordinal" with ordinals from 1: id 10500 must end in 1 and id 10515
        // in 16.
        EXPECT_EQ(std::stoi(family.value.substr(comma + 1)), f - 10500 + 1);
        const int count = std::stoi(family.value.substr(0, comma));
        for (int k = 0; k < count; ++k, ++next) {
            const NameValue program = Split(LoadModuleString(10001 + next));
            // Stops the test here, since std::stoi and the lists below have nothing to work on
            // without a string.
            ASSERT_FALSE(program.name.empty()) << next;
            EXPECT_EQ(program.value, std::to_string(next));
            families[family.name].push_back(program.name);
        }
    }
    // A total of 128 makes 10128 the last program id; 10129 is checked to be empty further down.
    EXPECT_EQ(next, 128);
    EXPECT_EQ(families["Piano"].front(), "acoustic Grand Piano");
    EXPECT_EQ(families["Strings"].front(), "Violin");
    EXPECT_EQ(families["Sound Effects"].back(), "Gunshot");
}

TEST(ModuleStrings, DrumSoundsAreTheGeneralMidiMapByKey)
{
    // Starting at 0 with a strict comparison rules out key 0, repeated keys and keys out of order.
    int previousKey = 0;
    std::map<std::string, int> keys;
    for (int32_t id = 10201; id <= 10248; ++id) {
        const NameValue sound = Split(LoadModuleString(id));
        ASSERT_FALSE(sound.name.empty()) << id;
        const int key = std::stoi(sound.value);
        EXPECT_GT(key, previousKey);
        previousKey = key;
        keys[sound.name] = key;
    }
    EXPECT_EQ(keys["Acoustic Bass Drum"], 35);
    EXPECT_EQ(keys["Side Stick"], 37);
    EXPECT_EQ(keys["Open Triangle"], 81);
}

TEST(ModuleStrings, ControllersHoldTheNamesDevicesCreateByDefault)
{
    std::map<std::string, int> numbers;
    for (int32_t id = 10300; id <= 10315; ++id) {
        const NameValue c = Split(LoadModuleString(id));
        ASSERT_FALSE(c.name.empty()) << id;
        numbers[c.name] = std::stoi(c.value);
    }
    // Sixteen ids must give sixteen different names, as a repeated name would collapse in the map.
    // The size is taken before the lookups below because operator[] inserts a name it does not
    // find.
    EXPECT_EQ(numbers.size(), 16u);
    EXPECT_EQ(numbers["Bank Select"], 0);
    EXPECT_EQ(numbers["Volume"], 7);
    EXPECT_EQ(numbers["PanPot"], 10);
    EXPECT_EQ(numbers["Reverb Depth"], 91);
    EXPECT_EQ(numbers["Chorus Depth"], 93);
}

TEST(ModuleStrings, SysexDefinitionIsHexBytesOfAGeneralMidiReset)
{
    const NameValue sysex = Split(LoadModuleString(10400));
    EXPECT_FALSE(sysex.name.empty());
    EXPECT_EQ(sysex.value, "F0 7E 7F 09 01 F7");
}

TEST(ModuleStrings, IdsOutsideTheRunsHaveNoStringAndNoneIsTooLong)
{
    // Ids just outside the runs: programs 10001 to 10128, drums 10201 to 10248, controllers 10300
    // to 10315, sysex 10400 and families 10500 to 10515.
    for (int32_t id : {0, 10000, 10129, 10200, 10249, 10299, 10316, 10399, 10401, 10499, 10516})
        EXPECT_EQ(LoadModuleString(id), "") << id;
    for (int32_t id = 10000; id <= 10600; ++id) {
        const std::string s = LoadModuleString(id);
        EXPECT_LE(s.size(), 255u) << id;
        if (!s.empty()) {
            // Looks for a second '=', which Split would leave inside the value. With no '=' at
            // all, npos + 1 wraps to 0 and the search still ends in npos.
            EXPECT_EQ(s.find('=', s.find('=') + 1), std::string::npos) << s;
        }
    }
}

TEST(SymbolBitmaps, EveryNamedPictureHasItsSizeAndSomethingDrawn)
{
    struct Set {
        std::string (*build)(int32_t);
        // The highest number that has a picture; the loop below includes it.
        int last;
        int width, height;
    };
    const Set sets[] = {
        {DevSymbName, MaxDeviceSymbol, DeviceSymbolWidth, DeviceSymbolHeight},
        {GMSymbName, MaxDeviceSymbol, DeviceSymbolWidth, DeviceSymbolHeight},
        {GSSymbName, MaxDeviceSymbol, DeviceSymbolWidth, DeviceSymbolHeight},
        {WavSymbName, MaxDeviceSymbol, DeviceSymbolWidth, DeviceSymbolHeight},
        {FamSymbName, MaxFamilySymbol, FamilySymbolWidth, FamilySymbolHeight},
        {DrumSymbName, MaxFamilySymbol, FamilySymbolWidth, FamilySymbolHeight},
        {WaveFamSymbName, MaxFamilySymbol, FamilySymbolWidth, FamilySymbolHeight},
        {CtrlSymbName, MaxControllerSymbol, ControllerSymbolWidth, ControllerSymbolHeight},
    };
    for (const Set &s : sets)
        for (int n = 0; n <= s.last; ++n) {
            const std::string name = s.build(n);
            // Must hold before the load, which throws EResNotFound for a name without a picture.
            ASSERT_TRUE(HasSymbolBitmap(name)) << name;
            const QImage image = LoadSymbolBitmap(name);
            EXPECT_EQ(image.size(), QSize(s.width, s.height)) << name;
            EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << name << ": corners stay transparent";
            int opaque = 0;
            // Counts the pixels that are more than half opaque. The bound is an integer division,
            // so a 16 by 16 picture would need at least 26 of them.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    opaque += image.pixelColor(x, y).alpha() > 128;
            EXPECT_GT(opaque, image.width() * image.height() / 10) << name;
        }
}

TEST(SymbolBitmaps, UnknownNamesRaiseResourceNotFound)
{
    // The lookup takes exact names: numbers past the end, a leading zero, a space, a missing
    // number, lower case and a trailing letter all fail. "FamSymb-1" is a name FamSymbName does
    // build, so a built name is no promise of a picture.
    for (const char *name : {"FamSymb17", "FamSymb-1", "CtrlSymb12", "DevSymb13", "DevSymb01", "DevSymb 1",
                             "CtrlSymb", "Symb1", "", "famsymb1", "GMSymb1x"}) {
        EXPECT_FALSE(HasSymbolBitmap(name)) << name;
        EXPECT_THROW(LoadSymbolBitmap(name), EResNotFound) << name;
    }
}

// ---- the default General MIDI device ---------------------------------------

namespace {

struct Instrument {
    std::string name;
    uint8_t program = 0, key = 0;
};

// One family as read from the stream. The type decides what is filled: 1 and 2 give instruments, 3
// and 4 give entries, and 4 also sets the two sysex members.
struct Family {
    std::string name;
    uint8_t type = 0;
    int32_t symbol = 0;
    std::vector<Instrument> instruments;
    std::vector<std::string> entries;   // names of controllers and sysex definitions
    std::vector<uint8_t> sysexBytes;
    std::string sysexData;
};

// Reads the device stream in the layout of the device files.
class DeviceReader {
public:
    // Keeps a reference, so the reader must outlive this object, and its position is shared with
    // whoever else reads from it.
    explicit DeviceReader(ValueReader &r) : r_(r) {}

    // A list opens with its count, the same count again and the word 8. The count comes back even
    // when a check fails, so reading goes on and reports further differences.
    void ListHeader(uint16_t &count)
    {
        count = r_.ReadWord();
        EXPECT_EQ(r_.ReadWord(), count);
        EXPECT_EQ(r_.ReadWord(), 8);
    }

    // Reads one family from its opening word 213 to the six bytes after the flags, leaving the
    // stream at the next family. The entries carry no type of their own, so the family's type
    // picks the reader for them.
    Family ReadFamily()
    {
        Family f;
        EXPECT_EQ(r_.ReadWord(), 213);
        f.name = r_.ReadString();
        f.type = r_.ReadByte();
        f.symbol = r_.ReadInt32Raw();
        uint16_t count = 0;
        ListHeader(count);
        for (int i = 0; i < count; ++i) {
            switch (f.type) {
            case 1:
            case 2: f.instruments.push_back(ReadInstrument()); break;
            case 3: f.entries.push_back(ReadController()); break;
            case 4: f.entries.push_back(ReadSysex(f)); break;
            // Nothing is consumed here, so a family of another type fits the layout only with a
            // count of 0, as the last family of the device has.
            default: ADD_FAILURE() << "entries in a family of type " << int(f.type);
            }
        }
        EXPECT_EQ(r_.ReadWord(), 0);   // flags
        // Not checked, but it has to be read to reach the next record.
        uint8_t reserved[6];
        r_.Read(reserved, sizeof reserved);
        return f;
    }

private:
    Instrument ReadInstrument()
    {
        EXPECT_EQ(r_.ReadWord(), 210);
        Instrument in;
        in.name = r_.ReadString();
        uint8_t fields[9];
        // Nine bytes follow the name; the first is kept as the program and the third as the key.
        r_.Read(fields, sizeof fields);
        in.program = fields[0];
        in.key = fields[2];
        return in;
    }

    std::string ReadController()
    {
        EXPECT_EQ(r_.ReadWord(), 211);
        std::string name = r_.ReadString();
        r_.ReadString();
        uint8_t fields[4];
        r_.Read(fields, sizeof fields);
        const uint16_t rpn = r_.ReadWord();
        EXPECT_LE(fields[1], 11) << name;
        EXPECT_TRUE(fields[3] == 1 || fields[3] == 2) << name;
        if (fields[3] == 2) {
            // The number sits in the high byte and the number plus 32 in the low byte: number 7
            // gives 7 * 256 + 39 = 1831.
            EXPECT_EQ(rpn, fields[0] * 256 + fields[0] + 32) << name;
        }
        return name;
    }

    // Returns the name and puts the message into the family in two forms: the hex text, and the
    // bytes collected from the list, where each byte is a record of its own opened by 219.
    std::string ReadSysex(Family &f)
    {
        EXPECT_EQ(r_.ReadWord(), 212);
        std::string name = r_.ReadString();
        f.sysexData = r_.ReadString();
        r_.ReadWord();
        uint16_t count = 0;
        ListHeader(count);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(r_.ReadWord(), 219);
            r_.ReadString();
            uint8_t fields[3];
            r_.Read(fields, sizeof fields);
            f.sysexBytes.push_back(fields[0]);
        }
        return name;
    }

    ValueReader &r_;
};

} // namespace

TEST(DefaultDevice, IsAHeaderAndOneGeneralMidiOutputDevice)
{
    const std::vector<uint8_t> bytes = LoadRawResource("DEV_GENERAL_MIDI");
    ASSERT_FALSE(bytes.empty());

    TMemoryStream stream(bytes);
    ValueReader r(stream);
    // The header is read from the same reader right after this, so peeking must not move the
    // position.
    ASSERT_TRUE(PeekFileHeader(r));
    const TFileHeader header(r);
    EXPECT_EQ(header.FileKind, 8);
    EXPECT_EQ(header.HeaderType, 5);
    EXPECT_EQ(header.VersionBlock[10], 4);
    EXPECT_EQ(header.VersionBlock[11], 3);
    EXPECT_EQ(header.VersionBlock[18], 2);

    DeviceReader device(r);
    EXPECT_EQ(r.ReadWord(), 214);
    EXPECT_EQ(r.ReadString(), "General Midi");
    r.ReadWord();                            // options
    EXPECT_EQ(r.ReadInt32Raw(), 0);          // port
    // One bit a channel: 65023 is 65535 - 512, every channel but bit 9, which is the drum channel
    // on the next line.
    EXPECT_EQ(r.ReadWord(), 65023);          // melodic channels
    EXPECT_EQ(r.ReadWord(), 512);            // drum channel
    EXPECT_EQ(r.ReadInt32Raw(), 0);          // picture
    uint16_t familyCount = 0;
    device.ListHeader(familyCount);
    std::vector<Family> families;
    for (int i = 0; i < familyCount; ++i)
        families.push_back(device.ReadFamily());
    EXPECT_EQ(r.ReadByte(), 1);              // a General MIDI device
    EXPECT_EQ(r.ReadString(), "");           // port name
    // Proves the layout as a whole: a field read with the wrong size would leave bytes over or run
    // short.
    EXPECT_TRUE(r.AtEnd());

    // The melodic families hold the programs of the numbered strings in order.
    int program = 0;
    for (int f = 0; f < 16; ++f) {
        // The number of families is checked only after this loop, so each index is tested before
        // use.
        ASSERT_LT(size_t(f), families.size());
        EXPECT_EQ(families[f].type, 1);
        EXPECT_EQ(families[f].symbol, f + 1);
        // Compares the name alone. For "Piano" the first six characters of the string must be
        // "Piano="; the '=' keeps a shorter name from passing as a prefix.
        EXPECT_EQ(families[f].name + "=", LoadModuleString(10500 + f).substr(0, families[f].name.size() + 1));
        for (const Instrument &in : families[f].instruments) {
            // Here the whole string must match, so name and program number agree with the string
            // table in one comparison.
            EXPECT_EQ(in.name + "=" + std::to_string(in.program), LoadModuleString(10001 + program));
            ++program;
        }
    }
    EXPECT_EQ(program, 128);
    EXPECT_EQ(families[0].name, "Piano");
    EXPECT_EQ(families[0].instruments[0].name, "acoustic Grand Piano");

    // Guards the fixed indexes 16 to 19 used from here on.
    ASSERT_EQ(families.size(), 20u);
    const Family &drums = families[16];
    EXPECT_EQ(drums.name, "GM Drumset");
    EXPECT_EQ(drums.type, 2);
    // As many as there are drum sound ids, 10201 to 10248.
    ASSERT_EQ(drums.instruments.size(), 48u);
    EXPECT_EQ(drums.instruments[2].name, "Side Stick");
    EXPECT_EQ(drums.instruments[2].key, 37);

    EXPECT_EQ(families[17].type, 3);
    EXPECT_EQ(families[17].entries.size(), 16u);
    EXPECT_EQ(families[17].entries.front(), "Bank Select");
    EXPECT_EQ(families[18].type, 4);
    EXPECT_EQ(families[18].sysexData, "F0 7E 7F 09 01 F7");
    EXPECT_EQ(families[18].sysexBytes, (std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    EXPECT_EQ(families[19].type, 8);
    for (int f = 17; f < 20; ++f)
        EXPECT_EQ(families[f].symbol, -1);
}

TEST(DefaultDevice, OtherRawResourcesDoNotExist)
{
    // An unknown raw resource gives an empty vector, where an unknown picture throws.
    EXPECT_TRUE(LoadRawResource("DEV_GS").empty());
    EXPECT_TRUE(LoadRawResource("").empty());
}
