// The clef of a right hand's one staff: a passage under the treble staff
// that would stand over the bass staff keeps the treble clef; one that lies
// on the bass staff, down to its bottom lines, takes the bass clef for its
// bars and the treble clef again after them.
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "midifiles/smfbuilder.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A piano's right hand on channel 1, 16 bars of 4/4 at 96 ticks a quarter in
// sixteenths: four bars high on the treble staff, eight of the passage, four
// high again.
Bytes RightHandFile(const std::vector<uint8_t> &passage)
{
    TrackBuilder conductor, hand;
    conductor.Text(0, 0x03, "Hands").Tempo(0, 500000).Meta(0, 0x58, {4, 2, 24, 8}).End();
    hand.Text(0, 0x03, "Piano right").Ev(0, {0xC0, 0});
    const std::vector<uint8_t> high = {72, 76, 79, 76};
    for (int bar = 0; bar < 16; ++bar) {
        const std::vector<uint8_t> &keys = bar >= 4 && bar < 12 ? passage : high;
        for (int sixteenth = 0; sixteenth < 16; ++sixteenth) {
            const uint8_t key = keys[size_t(sixteenth) % keys.size()];
            hand.Ev(0, {0x90, key, 80}).Ev(24, {0x80, key, 0});
        }
    }
    hand.End();
    return SmfBuilder().Header(1, 2, 96).Track(conductor).Track(hand).bytes;
}

// The staff type of the file's one print track and its clef changes (157
// treble, 158 bass) in order.
std::pair<int, std::string> HandClefsOf(const Bytes &bytes)
{
    TTapeSong song("hand.mid");
    TSmfImportOptions options;
    TSmfImport reader(song, options, nullptr);
    EXPECT_TRUE(reader.ImportMemory(bytes).Ok());
    song.EnsureScoreData();
    const TScoreData *score = song.GetScoreData(0);
    if (!score || score->PrintSection->PrintTrackList->Count() != 1)
        return {-1, ""};
    const TPrintTrackObject &staff = *score->PrintSection->PrintTrackList->Track(0);
    std::string changes;
    for (int i = 0; i < staff.TrackGraficList->Count(); ++i) {
        const int c = staff.TrackGraficList->Entry(i)->Char;
        if (c == 157 || c == 158)
            changes += c == 157 ? 'T' : 'B';
    }
    return {staff.KeyType, changes};
}

}  // namespace

TEST(HandClefs, ARightHandTakesTheBassClefOnlyForAPassageThatLiesOnTheBassStaff)
{
    const struct {
        const char *Passage;
        std::vector<uint8_t> Keys;
        const char *Changes;   // B: to the bass clef, T: back to the treble clef
    } cases[] = {
        // G3 to G4: two ledger lines under the treble staff, three over the bass staff.
        {"G3 to G4", {55, 59, 62, 65, 67, 62, 59, 62}, ""},
        // G3 to E4, a tenor line: fewer ledger lines on the bass staff, but
        // a right hand reads its notes over the bass staff on the treble one.
        {"G3 to E4", {55, 57, 59, 60, 62, 64, 62, 57}, ""},
        // C4 to G4 arpeggios: on or just under the treble staff.
        {"C4 to G4", {60, 64, 67, 64}, ""},
        // B2 to D4, as a prelude's closing run in the middle of the keyboard:
        // five ledger lines under the treble staff, one over the bass staff.
        {"B2 to D4", {59, 50, 53, 56, 55, 53, 47, 62}, "BT"},
        // C3 to C4 broken chords.
        {"C3 to C4", {48, 52, 55, 60, 55, 52, 48, 43}, "BT"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Passage);
        const auto [type, changes] = HandClefsOf(RightHandFile(c.Keys));
        EXPECT_EQ(type, 0);
        EXPECT_EQ(changes, c.Changes);
    }
}
