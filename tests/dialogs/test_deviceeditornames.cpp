// What the device editor asks of a device without a window: the key entries
// that complete a drum set, the General MIDI drum sounds added all or
// nothing, the unique names of each kind and the protected General MIDI names.
#include "foundation/errors.h"
#include "song/instruments/devicenames.h"
#include "song/instruments/devices.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrsysex.h"
#include "song/instruments/instrument.h"

#include <gtest/gtest.h>

namespace {

// Builds a drum set with one sound per listed key, in the given order and unsorted, so a row need
// not match its key. Each sound has program 7 and bank 300, which the tests can recognise later as
// the set's own. Keys are cut to a byte, so pass 0 to 255.
std::unique_ptr<TInstrFamily> DrumSetOn(std::vector<int> keys)
{
    auto kit = std::make_unique<TInstrFamily>("Kit", 0, ftDrums);
    for (int key : keys)
        kit->Items.Add(std::make_unique<TInstrument>("Sound " + std::to_string(key), 7, uint8_t(key), 300, 0));
    return kit;
}

} // namespace

TEST(DeviceEditorNames, FillDrumKeysGivesEveryKeyOneEntry)
{
    struct Case {
        std::vector<int> keys;
        int count;
        std::vector<std::pair<int, std::string>> rows;   // row, name
    };
    // In the last case keys 0 to 39 go in front, which leaves "Sound 60" on row 40. Keys 41 to 59
    // then go in after it and push "Sound 40" down to row 60. The empty set is the exception: it
    // gets no entries.
    const Case cases[] = {
        {{}, 0, {}},
        {{35, 36, 81}, 128, {{0, "Key 0"}, {34, "Key 34"}, {35, "Sound 35"}, {81, "Sound 81"}, {127, "Key 127"}}},
        {{0}, 128, {{0, "Sound 0"}, {1, "Key 1"}}},
        // Each missing key goes to its number's place, between unsorted sounds too.
        {{60, 40}, 128, {{0, "Key 0"}, {40, "Sound 60"}, {41, "Key 41"}, {60, "Sound 40"}}},
    };
    for (const Case &c : cases) {
        auto kit = DrumSetOn(c.keys);
        FillDrumKeys(*kit);
        ASSERT_EQ(kit->Count(), c.count);
        for (const auto &[row, name] : c.rows)
            EXPECT_EQ(kit->GetInstrument(row)->Name, name) << row;
        // The count is tested first because front() on an empty vector is undefined. A set that
        // starts with key 0 is left out, as its row 0 is an original sound and not a filled one.
        if (c.count > 0 && c.keys.front() != 0) {
            // "Key 0" keeps the set's program and bank.
            EXPECT_EQ(kit->GetDrumProgram(), 7);
            EXPECT_EQ(kit->GetDrumBank(), 300);
        }
    }
}

TEST(DeviceEditorNames, GeneralMidiDrumSoundsAreAddedAllOrNothing)
{
    TInstrFamily kit("GM", 0, ftDrums);
    AddGMDrumSounds(kit);
    ASSERT_EQ(kit.Count(), 48);
    EXPECT_EQ(kit.GetInstrument(0)->KeyNr, 35);
    EXPECT_EQ(kit.GetInstrument(47)->KeyNr, 82);

    // Cut to a byte, these would pass as keys 0, 255 and 232, so the range has to be checked on
    // the whole number.
    for (const char *badKey : {"256", "-1", "1000"}) {
        TInstrFamily damaged("GM", 0, ftDrums);
        // Stands in for the string table, whose entries read name=key. One id gives the bad key
        // and the others a valid 40, so the empty set below shows that good entries are not kept
        // either.
        auto strings = [badKey](int32_t id) {
            return id == 10230 ? "Broken=" + std::string(badKey) : "Sound" + std::to_string(id) + "=40";
        };
        EXPECT_THROW(AddGMDrumSounds(damaged, strings), ERangeError) << badKey;
        EXPECT_EQ(damaged.Count(), 0) << badKey;
    }
}

TEST(DeviceEditorNames, NamesAreMadeFreeWithinTheirScope)
{
    TOutDevice device("Dev", 0, dtMidiOut, false);
    TInstrFamily *a = device.AddFamily("Strings", 0, ftMelodic);
    TInstrFamily *b = device.AddFamily("Brass", 0, ftMelodic);
    // With both "Violin" and "Violin-1" taken, a free name has to go on to "-2".
    a->AddNew("Violin");
    a->AddNew("Violin-1");
    TInstrItem *trumpet = nullptr;
    b->AddNew("Trumpet", &trumpet);
    TInstrFamily *sysex = device.GetFamilyOfType(0, ftSysex);
    // The test works whether or not a new device already has a sysex family.
    if (!sysex)
        sysex = device.AddFamily("Sysex", 0, ftSysex);
    sysex->Items.Add(std::make_unique<TSysex>("Reset", "F0 7E F7"));

    struct Case {
        std::string got, expected;
    };
    // The last argument is the item being renamed, which does not count as a clash; nullptr means
    // a new item. Instrument names are compared across the whole device, so "Trumpet" clashes
    // although it is in the other family.
    const Case cases[] = {
        {UniqueInstrumentName(device, "violin", nullptr), "violin-2"},   // any case, "-n" on the wanted name
        {UniqueInstrumentName(device, "Trumpet", trumpet), "Trumpet"},  // its own name is free
        {UniqueInstrumentName(device, "Trumpet", nullptr), "Trumpet-1"},
        {UniqueDrumSoundName(*a, "Violin", nullptr), "Violin-2"},
        {UniqueControllerName(*b, "Horn", nullptr), "Horn"},
        {UniqueSysexName(device, "RESET", nullptr), "RESET-1"},
        {UniqueFamilyName(device, "brass", nullptr), "brass-1"},
        {UniqueFamilyName(device, "brass", b), "brass"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(DeviceEditorNames, GeneralMidiNamesAreProtectedOnGeneralMidiAndGsDevices)
{
    // The plain MIDI device is the counter-check: it holds the same families and names, but
    // nothing on it is protected.
    for (const uint8_t type : {dtMidiOut, dtGeneralMidi, dtGS}) {
        TOutDevice device("Dev", 0, type, false);
        device.AddGMFamilies();
        device.AddGMDrumset();
        device.AddSysex("GM Reset", "F0 7E 7F 09 01 F7");
        TInstrFamily *piano = device.FindFamily("Piano", ftMelodic);
        TInstrFamily *drums = device.FindFamily("GM Drumset", ftDrums);
        TInstrFamily *own = device.AddFamily("gm drumset", 0, ftDrums);   // not exactly the name
        // A General MIDI sound name alone does not protect an entry; the set around it must be
        // protected too.
        own->AddNew("Acoustic Bass Drum");
        TInstrFamily *mine = device.AddFamily("PIANO", 0, ftMelodic);    // names ignore case
        mine->AddNew("Own Sound");
        const bool on = type != dtMidiOut;
        EXPECT_EQ(ProtectedFamily(device, *piano), on);
        EXPECT_EQ(ProtectedFamily(device, *mine), on);
        EXPECT_EQ(ProtectedFamily(device, *drums), on);
        EXPECT_FALSE(ProtectedFamily(device, *own));
        EXPECT_EQ(ProtectedEntry(device, *piano, *piano->GetItem(0)), on);
        // The reverse case: the family is protected by its name, but the user's own sound in it
        // stays free.
        EXPECT_FALSE(ProtectedEntry(device, *mine, *mine->GetItem(0)));
        EXPECT_EQ(ProtectedEntry(device, *drums, *drums->GetItem(0)), on);
        EXPECT_FALSE(ProtectedEntry(device, *own, *own->GetItem(0)));
        const TInstrFamily *sysex = device.GetFamilyOfType(0, ftSysex);
        ASSERT_TRUE(sysex && sysex->Count() > 0);
        EXPECT_EQ(ProtectedEntry(device, *sysex, *sysex->GetItem(0)), on);
        const TInstrFamily *controllers = device.GetFamilyOfType(0, ftControllers);
        ASSERT_TRUE(controllers && controllers->Count() > 0);
        EXPECT_EQ(ProtectedEntry(device, *controllers, *controllers->GetItem(1)), on);   // "Volume"
    }
}
