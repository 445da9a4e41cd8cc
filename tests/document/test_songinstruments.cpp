// The instruments of a song's tracks checked and moved after a load.
#include "document/song.h"
#include "song/instruments/instrfamily.h"
#include "song/instruments/instrument.h"

#include "song/instrtestutil.h"   // after the song headers: Qt's "slots" macro

#include <gtest/gtest.h>

namespace {

// Each test gets its own library with one selected output device, "Out", and a new song. The
// device's melodic families come in the order "Strings", "Organ", and the colour checks below
// count on that order.
class SongInstruments : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = std::make_unique<TInstrLib>("test.lbr", 5);
        auto device = std::make_unique<TOutDevice>("Out", 0, dtGeneralMidi, false);
        // "Strings" stays without instruments, so a track that asks for it can't be given one from
        // this family.
        device->AddFamily("Strings", 1, ftMelodic);
        TInstrFamily *organ = device->AddFamily("Organ", 1, ftMelodic);
        organ->Items.Add(std::make_unique<TInstrument>("Church", 19, 0, uint16_t(0), 0));
        organ->Items.Add(std::make_unique<TInstrument>("Rock", 18, 0, uint16_t(0), 0));
        TInstrFamily *kit = device->AddFamily("Kit", 1, ftDrums);
        kit->Items.Add(std::make_unique<TInstrument>("Kick", 0, 36, uint16_t(0), 0));
        // AddDevice needs a named std::unique_ptr<TDevice>, so the derived pointer is moved into
        // one first; device is null from here on.
        std::unique_ptr<TDevice> owned = std::move(device);
        library->AddDevice(owned);
        library->SelectOutDevice(library->FindOutDevice("Out"));
    }
    // Replaces the track's instrument definition and returns a reference into song, valid as long
    // as song keeps the track. Channels count from 0, so 9 is the General MIDI drum channel.
    TTrackHeader &TrackWith(int t, uint8_t channel, const char *family, const char *instrument,
                            const char *device = "Out")
    {
        TTrackHeader &track = *song->Track(t);
        track.MidiChannel = channel;
        track.InstrDef = std::make_unique<TInstrDef>(device, family, instrument);
        return track;
    }
    // Declared first, so it is constructed before library and song and destroyed after both.
    InstrStateGuard guard;
    std::unique_ptr<TInstrLib> library;
    std::unique_ptr<TTapeSong> song = std::make_unique<TTapeSong>("s");
};

TEST_F(SongInstruments, ValidationFitsEveryTrackToItsChannel)
{
    TTrackHeader &organ = TrackWith(2, 0, "Organ", "Rock");
    TTrackHeader &missing = TrackWith(3, 1, "Brass", "Horn");
    TTrackHeader &drums = TrackWith(4, 9, "Kit", "");
    TTrackHeader &melodicOnDrums = TrackWith(5, 9, "Organ", "Rock");
    song->ValidateTrackInstruments(*library);
    EXPECT_EQ(organ.InstrDef->FamilyName, "Organ");
    EXPECT_EQ(organ.FamilyColorNr, int32_t(FamilyColor(1)));   // the second melodic family
    EXPECT_EQ(missing.InstrDef->FamilyName, "Piano");
    EXPECT_EQ(missing.FamilyColorNr, int32_t(FamilyColor(0)));
    for (const TTrackHeader *track : {&drums, &melodicOnDrums}) {
        EXPECT_EQ(track->TrackType, 1);
        EXPECT_EQ(track->KeyTyp, 8);
        EXPECT_EQ(track->FamilyColorNr, int32_t(FamilyColor(15)));
    }
    EXPECT_EQ(drums.InstrDef->FamilyName, "Kit");
    // On the drum channel a melodic family is swapped for the drum set, while "Kit", a drum
    // family, is kept.
    EXPECT_EQ(melodicOnDrums.InstrDef->FamilyName, "GM Drumset");
}

TEST_F(SongInstruments, MissingDevicesMoveToTheCurrentOne)
{
    // "Organ" exists on "Out" but has no "Jazz", so the track gets the family's first entry,
    // "Church".
    TTrackHeader &organ = TrackWith(2, 0, "Organ", "Jazz", "Gone");
    TTrackHeader &strings = TrackWith(3, 1, "Strings", "Violin", "Gone");
    TTrackHeader &kit = TrackWith(4, 9, "Kit", "Kick", "Gone");
    TTrackHeader &other = TrackWith(5, 9, "Brushes", "Snare", "Gone");
    TTrackHeader &kept = TrackWith(6, 0, "Organ", "Rock");
    song->RemapMissingInstruments(*library, -1);
    EXPECT_EQ(*organ.InstrDef, TInstrDef("Out", "Organ", "Church"));
    EXPECT_EQ(organ.FamilyColorNr, int32_t(FamilyColor(1)));
    EXPECT_EQ(*strings.InstrDef, TInstrDef("Out", "Piano", "acoustic Grand Piano"));   // a family without instruments
    EXPECT_EQ(*kit.InstrDef, TInstrDef("Out", "Kit", "Kick"));
    EXPECT_EQ(*other.InstrDef, TInstrDef("Out", "GM Drumset", ""));
    EXPECT_EQ(other.FamilyColorNr, int32_t(FamilyColor(15)));
    EXPECT_EQ(*kept.InstrDef, TInstrDef("Out", "Organ", "Rock"));
}

TEST_F(SongInstruments, OnlyTheGivenTrackIsMoved)
{
    TTrackHeader &two = TrackWith(2, 0, "Organ", "Rock", "Gone");
    TTrackHeader &three = TrackWith(3, 0, "Organ", "Rock", "Gone");
    // A track number limits the move to that track; with -1 above, tracks 2 to 5 were all moved in
    // one call.
    song->RemapMissingInstruments(*library, 3);
    EXPECT_EQ(two.InstrDef->DeviceName, "Gone");
    EXPECT_EQ(three.InstrDef->DeviceName, "Out");
}

} // namespace
