// The clef an imported staff takes: an instrument's own clef wins where its
// notes reach both under the treble staff and over the bass staff, as two
// horns in octaves do; the other clef wins only where the notes plainly
// belong there.
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "midifiles/smfbuilder.h"
#include "song/document/track.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One instrument on channel 1 (program, name), 12 bars of 4/4 at 96 ticks a
// quarter, each bar a half-note pair of octaves as two players sound them.
Bytes OctavesFile(uint8_t program, const char *name, const std::vector<std::pair<uint8_t, uint8_t>> &bars)
{
    TrackBuilder conductor, player;
    conductor.Text(0, 0x03, "Clefs").Tempo(0, 500000).Meta(0, 0x58, {4, 2, 24, 8}).End();
    player.Text(0, 0x03, name).Ev(0, {0xC0, program});
    for (const auto &[low, high] : bars)
        for (int half = 0; half < 2; ++half)
            player.Ev(0, {0x90, low, 80}).Ev(0, {high, 80}).Ev(192, {0x80, low, 0}).Ev(0, {high, 0});
    player.End();
    return SmfBuilder().Header(1, 2, 96).Track(conductor).Track(player).bytes;
}

// The staff type of the file's one print track, and how often its clef changes.
std::pair<int, int> ClefsOf(const Bytes &bytes)
{
    TTapeSong song("clefs.mid");
    TSmfImportOptions options;
    TSmfImport reader(song, options, nullptr);
    EXPECT_TRUE(reader.ImportMemory(bytes).Ok());
    song.EnsureScoreData();
    const TScoreData *score = song.GetScoreData(0);
    if (!score || score->PrintSection->PrintTrackList->Count() != 1)
        return {-1, -1};
    const TPrintTrackObject &staff = *score->PrintSection->PrintTrackList->Track(0);
    int changes = 0;
    for (int i = 0; i < staff.TrackGraficList->Count(); ++i)
        changes += staff.TrackGraficList->Entry(i)->Char == 157 || staff.TrackGraficList->Entry(i)->Char == 158;
    return {staff.KeyType, changes};
}

}  // namespace

TEST(ImportClefs, AnInstrumentKeepsItsOwnClefWhereItsNotesReachBothWays)
{
    // G3/G4, F3/F4, C3/C4 and their like: under the treble staff below, over
    // the bass staff above.
    const std::vector<std::pair<uint8_t, uint8_t>> octaves = {
        {55, 67}, {53, 65}, {48, 60}, {55, 67}, {53, 65}, {48, 60},
        {55, 67}, {56, 68}, {57, 69}, {55, 67}, {53, 65}, {48, 60}};
    // The same plainly low: C2/C3 and below.
    const std::vector<std::pair<uint8_t, uint8_t>> low(12, {36, 48});
    const struct {
        const char *Name;
        uint8_t Program;
        const std::vector<std::pair<uint8_t, uint8_t>> *Bars;
        int Type;   // 0 treble, 2 bass
    } cases[] = {
        {"Horn in F", 60, &octaves, 0},
        {"Trombone", 57, &octaves, 2},
        {"Violoncello", 42, &octaves, 2},
        {"Horn in F", 60, &low, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Name) + (c.Bars == &low ? ", low" : ""));
        const auto [type, changes] = ClefsOf(OctavesFile(c.Program, c.Name, *c.Bars));
        EXPECT_EQ(type, c.Type);
        EXPECT_EQ(changes, 0);
    }
}
