// The staves an imported file braces: two staves of one keyboard
// instrument, the upper in the treble clef over the lower in the bass clef,
// as an organ trio's two manuals over its pedal and an accordion's melody
// over its bass; never two other instruments.
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "engine/scorepages.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "midifiles/smfbuilder.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TPlayer {
    uint8_t Program;
    const char *Name;   // "" for a track without a name
    uint8_t Low, High;  // the keys it moves between
};

// Each player a track of its own on a channel of its own, eight bars of
// 4/4 at 96 ticks a quarter in quarters up and down its range.
Bytes PlayersFile(const std::vector<TPlayer> &players)
{
    TrackBuilder conductor;
    conductor.Text(0, 0x03, "Braces").Tempo(0, 500000).Meta(0, 0x58, {4, 2, 24, 8}).End();
    SmfBuilder file;
    file.Header(1, uint16_t(players.size() + 1), 96).Track(conductor);
    std::vector<TrackBuilder> tracks(players.size());
    for (size_t p = 0; p < players.size(); ++p) {
        const TPlayer &player = players[p];
        TrackBuilder &t = tracks[p];
        const uint8_t channel = uint8_t(p);
        if (*player.Name)
            t.Text(0, 0x03, player.Name);
        t.Ev(0, {uint8_t(0xC0 | channel), player.Program});
        for (int n = 0; n < 32; ++n) {
            const int span = player.High - player.Low;
            const uint8_t key = uint8_t(player.Low + (n * 5) % (span + 1));
            t.Ev(0, {uint8_t(0x90 | channel), key, 80}).Ev(96, {uint8_t(0x80 | channel), key, 0});
        }
        t.End();
        file.Track(t);
    }
    return file.bytes;
}

// The staves joined into one system part, as "1+2" (1 the first staff),
// and the halves of braces drawn on the first page.
std::string JoinedStaves(const Bytes &bytes, int &braceHalves)
{
    TTapeSong song("braces.mid");
    TSmfImportOptions options;
    TSmfImport reader(song, options, nullptr);
    EXPECT_TRUE(reader.ImportMemory(bytes).Ok());
    song.EnsureScoreData();
    const TScoreData *score = song.GetScoreData(0);
    if (!score)
        return "no score";
    TFixedMetricsRecording measure;
    TScorePages pages(song, *const_cast<TScoreData *>(score), 96, measure);
    std::string text;
    pages.PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return measure; }, [&](int) { text = measure.Text(); });
    braceHalves = 0;
    for (size_t at = text.find("FillPath"); at != std::string::npos; at = text.find("FillPath", at + 1))
        ++braceHalves;
    std::string joined;
    const TPrintTrackList &staves = *score->PrintSection->PrintTrackList;
    for (int i = 0; i + 1 < staves.Count(); ++i)
        if (staves.Track(i)->ToNext && staves.Track(i + 1)->FromLast)
            joined += (joined.empty() ? "" : " ") + std::to_string(i + 1) + "+" + std::to_string(i + 2);
    return joined;
}

}  // namespace

TEST(ImportBraces, TwoStavesOfOneKeyboardTrebleOverBassTakeABrace)
{
    const struct {
        const char *Name;
        std::vector<TPlayer> Players;
        const char *Joined;
    } cases[] = {
        {"an organ trio: two manuals over the pedal", {{19, "", 67, 79}, {19, "", 45, 57}, {19, "", 31, 43}}, "1+2"},
        {"an accordion's melody over its bass", {{21, "", 67, 79}, {21, "", 43, 55}}, "1+2"},
        {"an accordion named for its hands", {{21, "Accordion right", 67, 79}, {21, "Accordion bass", 43, 55}}, "1+2"},
        {"an accordion and its bass", {{21, "Accordion", 67, 79}, {21, "Accordion Bass", 43, 55}}, "1+2"},
        {"an accordion over bass buttons", {{21, "Akkordeon", 67, 79}, {23, "Bass", 43, 55}}, "1+2"},
        {"a piano's two hands", {{0, "", 67, 79}, {0, "", 40, 55}}, "1+2"},
        {"a flute over a cello", {{73, "", 67, 79}, {42, "", 40, 55}}, ""},
        {"two treble manuals", {{19, "", 67, 79}, {19, "", 62, 74}}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        int braceHalves = 0;
        EXPECT_EQ(JoinedStaves(PlayersFile(c.Players), braceHalves), c.Joined);
        // Each system's brace in two halves.
        EXPECT_EQ(braceHalves > 0, *c.Joined != 0) << braceHalves;
        EXPECT_EQ(braceHalves % 2, 0);
    }
}
