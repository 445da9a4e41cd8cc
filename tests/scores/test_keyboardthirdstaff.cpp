// A keyboard part written over three tracks, as a band's piano with a solo
// track beside the two comping hands, takes one brace over its three
// staves; a fugue's voices after a prelude's hands, an organ's pedal and
// another instrument on the piano's program stand outside it.
#include "document/midifiles/smfimport.h"
#include "document/song.h"
#include "engine/painting.h"
#include "engine/scorepages.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "midifiles/smfbuilder.h"
#include "support/fixedmetrics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TKeyboardTrack {
    const char *Name;
    uint8_t Program, Channel;
    uint8_t Low, High;      // the keys it moves between
    int FromBar, ToBar;     // the bars it plays in, of sixteen
};

// Sixteen bars of 4/4 at 96 ticks a quarter, each track in quarters up and
// down its range in its bars.
Bytes KeyboardTracksFile(const std::vector<TKeyboardTrack> &tracks)
{
    TrackBuilder conductor;
    conductor.Text(0, 0x03, "Third staff").Tempo(0, 500000).Meta(0, 0x58, {4, 2, 24, 8}).End();
    SmfBuilder file;
    file.Header(1, uint16_t(tracks.size() + 1), 96).Track(conductor);
    for (const TKeyboardTrack &k : tracks) {
        TrackBuilder t;
        if (*k.Name)
            t.Text(0, 0x03, k.Name);
        const uint8_t on = uint8_t(0x90 | k.Channel), off = uint8_t(0x80 | k.Channel);
        t.Ev(0, {uint8_t(0xC0 | k.Channel), k.Program});
        uint32_t rest = uint32_t(k.FromBar - 1) * 4 * 96;
        for (int n = 0; n < (k.ToBar - k.FromBar + 1) * 4; ++n) {
            const uint8_t key = uint8_t(k.Low + (n * 5) % (k.High - k.Low + 1));
            t.Ev(rest, {on, key, 80}).Ev(96, {off, key, 0});
            rest = 0;
        }
        file.Track(t.End());
    }
    return file.bytes;
}

struct TThirdStaffResult {
    std::string Joined;   // "1+2 2+3": staves joined into one system part
    std::string Braces;   // each shown staff's brace part on the first line: 1 top, 3 between, 2 bottom
};

TThirdStaffResult ThirdStaffLayout(const Bytes &bytes)
{
    TThirdStaffResult r;
    TTapeSong song("third.mid");
    TSmfImportOptions options;
    TSmfImport reader(song, options, nullptr);
    EXPECT_TRUE(reader.ImportMemory(bytes).Ok());
    song.EnsureScoreData();
    TScoreData *score = song.GetScoreData(0);
    if (!score)
        return r;
    const TPrintTrackList &staves = *score->PrintSection->PrintTrackList;
    for (int i = 0; i + 1 < staves.Count(); ++i)
        if (staves.Track(i)->ToNext && staves.Track(i + 1)->FromLast)
            r.Joined += (r.Joined.empty() ? "" : " ") + std::to_string(i + 1) + "+" + std::to_string(i + 2);
    TFixedMetricsRecording measure;
    TScorePages pages(song, *score, 96, measure);
    pages.PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return measure; }, [](int) {});
    const TPageLineObject &line = pages.Line(1, 0);
    for (int s = 0; s < line.StaffCount(); ++s)
        if (line.Staff(s)->Visible) {
            int other = -1;
            const int part = KeyboardBracePart(&song, line, s, &other);
            r.Braces += std::to_string(part);
            // The top and the bottom name each other.
            if (part == 1 || part == 2)
                EXPECT_EQ(KeyboardBracePart(&song, line, other), 3 - part) << "staff " << s;
        }
    return r;
}

}  // namespace

TEST(KeyboardThirdStaff, ABandsPianoOverThreeTracksTakesOneBrace)
{
    const struct {
        const char *Name;
        std::vector<TKeyboardTrack> Tracks;
        const char *Joined, *Braces;
    } cases[] = {
        {"a solo track under the comping hands",
         {{"Trumpet", 56, 0, 60, 72, 1, 16}, {"Piano RH", 0, 2, 60, 72, 1, 16}, {"Piano LH", 0, 3, 40, 55, 1, 16},
          {"Piano Solo", 0, 4, 67, 84, 9, 16}, {"Bass", 33, 5, 28, 40, 1, 16}},
         "2+3 3+4", "01320"},
        {"a solo track over the hands",
         {{"Piano Solo", 0, 4, 67, 84, 5, 16}, {"Piano RH", 0, 2, 60, 72, 1, 16}, {"Piano LH", 0, 3, 40, 55, 1, 16}},
         "1+2 2+3", "132"},
        {"an unnamed third track on the right hand's channel",
         {{"Piano RH", 0, 2, 60, 72, 1, 16}, {"Piano LH", 0, 3, 40, 55, 1, 16}, {"", 0, 2, 67, 84, 1, 12}},
         "1+2 2+3", "132"},
        {"a fugue's voices after the prelude's hands, on their channel",
         {{"Piano right", 0, 0, 60, 72, 1, 8}, {"Piano left", 0, 0, 40, 55, 1, 8}, {"Fuga 1", 0, 0, 65, 79, 9, 16},
          {"Fuga 2", 0, 0, 55, 67, 10, 16}, {"Fuga 3", 0, 0, 40, 55, 11, 16}},
         "1+2", "12"},
        {"a fugue's voices named for the piano",
         {{"Piano right", 0, 0, 60, 72, 1, 8}, {"Piano left", 0, 0, 40, 55, 1, 8}, {"Piano voice 1", 0, 1, 65, 79, 9, 16}},
         "1+2", "120"},
        {"vibes on the piano's program",
         {{"Piano RH", 0, 2, 60, 72, 1, 16}, {"Piano LH", 0, 3, 40, 55, 1, 16}, {"Vibes", 0, 4, 67, 84, 1, 16}},
         "1+2", "120"},
        {"an organ's pedal under its manuals",
         {{"Organ Manual I", 19, 0, 67, 79, 1, 16}, {"Organ Manual II", 19, 1, 45, 57, 1, 16},
          {"Organ Pedal", 19, 2, 31, 43, 1, 16}},
         "1+2", "120"},
        {"a third track of another piano program",
         {{"Piano RH", 0, 2, 60, 72, 1, 16}, {"Piano LH", 0, 3, 40, 55, 1, 16}, {"Piano Solo", 4, 4, 67, 84, 1, 16}},
         "1+2", "120"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TThirdStaffResult r = ThirdStaffLayout(KeyboardTracksFile(c.Tracks));
        EXPECT_EQ(r.Joined, c.Joined);
        EXPECT_EQ(r.Braces, c.Braces);
    }
}
