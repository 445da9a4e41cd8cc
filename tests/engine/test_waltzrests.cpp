// The rests of a waltz's left hand: a bass note and two chords a bar, as
// one voice or as a bass voice under a chord voice. A rest of a voice alone
// stands on the staff's middle; one beside another voice moves up or down
// clear of its notes, never onto ledger lines unless those notes force it.
#include "paintfixture.h"

#include "engine/linedrawing.h"
#include "layout/pagelines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace {

// The drawn rests of the first staff's voice lists 1 and 2: "v2 1:+4" for a
// rest of list 2 at quarter 1 drawn four half spaces under its own place.
std::string WaltzRests(TPaintedScore &score)
{
    TPageLineObject &line = *score.Lines.at(0);
    TPageLineTrackObject &staff = *line.Staff(0);
    std::map<const TNoteItem *, int> lists;
    for (int list : {1, 2})
        for (const auto &bar : staff.BarNotes(list))
            for (int i = 0; bar && i < bar->Count(); ++i)
                lists[bar->NoteItem(i)] = list;
    const TLineDrawing &drawing = score.Engine->LayOutLine(line, 0, 0, 1 << 20);
    const int32_t q = score.Fixture.Song->ppQTickerRes;
    std::string out;
    for (const TNoteDrawing &d : drawing.Drawings)
        if (const auto *rest = std::get_if<TRestDrawing>(&d); rest && lists.count(rest->Drawn.Item)) {
            const int half = rest->Offset / 10;
            out += std::string(out.empty() ? "" : " ") + "v" + std::to_string(lists[rest->Drawn.Item]) + " " +
                   std::to_string(rest->Drawn.Item->Tick / q) + ":" + (half > 0 ? "+" : "") + std::to_string(half);
        }
    return out;
}

}  // namespace

TEST(WaltzRests, ALeftHandsRestsStayOnTheStaff)
{
    const struct {
        const char *Name;
        const char *Table;
        const char *Rests;
    } cases[] = {
        {"one voice, a rest on beat 2", "time 3/4\ntrack 2 staff=2: C3 q, r q, E3/G3 q", "v1 1:0"},
        {"one voice, the chords only", "time 3/4\ntrack 2 staff=2: r q, E3/G3 q, E3/G3 q", "v1 0:0"},
        // The chords' rest two spaces up, clear of the bass: on the top line.
        {"chords over a held bass",
         "time 3/4\ntrack 2 staff=2 voices voice=0: r q, E3/G3 q, E3/G3 q\ntrack 2 staff=2 voice=1: C3 h.",
         "v1 0:-4"},
        // The bass's half rest on the second line under chords over the middle.
        {"chords over a struck bass",
         "time 3/4\ntrack 2 staff=2 voices voice=0: r q, E3/G3 q, E3/G3 q\ntrack 2 staff=2 voice=1: C3 q, r h",
         "v1 0:-4 v2 1:+2"},
        {"high chords over a low bass",
         "time 3/4\ntrack 2 staff=2 voices voice=0: r q, G3/C4 q, G3/C4 q\ntrack 2 staff=2 voice=1: C2 q, r h",
         "v1 0:-4 v2 1:+2"},
        {"resting quarters under the chords",
         "time 3/4\ntrack 2 staff=2 voices voice=0: r q, E3/G3 q, E3/G3 q\ntrack 2 staff=2 voice=1: C2 q, r q, r q",
         "v1 0:-4 v2 1:+2"},
        // Chords down to the second space push it onto the bottom line; a
        // chord on the bottom line onto the ledger line under the staff.
        {"low chords over a low bass",
         "time 3/4\ntrack 2 staff=2 voices voice=0: r q, C3/E3 q, C3/E3 q\ntrack 2 staff=2 voice=1: C2 q, r q, r q",
         "v1 0:-4 v2 1:+4"},
        {"chords on the bottom line of the treble staff",
         "time 3/4\ntrack 2 voices voice=0: r q, E4/G4 q, E4/G4 q\ntrack 2 voice=1: C4 q, r h", "v1 0:-4 v2 1:+8"},
    };
    for (const auto &c : cases)
        for (const int32_t ppq : {96, 480}) {
            SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(ppq));
            TPaintOptions options;
            options.BarsPerLine = 1;
            auto score = BuildPaintedScore(c.Table, ppq, options);
            EXPECT_EQ(WaltzRests(*score), c.Rests);
        }
    for (const auto &c : cases)
        for (const int ratio : {1, 2}) {
            TPaintOptions options;
            options.BarsPerLine = 1;
            options.Zoom = ratio;
            auto score = BuildPaintedScore(c.Table, 96, options);
            std::string name = std::string("waltzrests_") + c.Name + "_" + std::to_string(ratio) + "x";
            std::replace(name.begin(), name.end(), ' ', '_');
            std::replace(name.begin(), name.end(), ',', '_');
            WritePaintedPng(*score, name, 420 * ratio, 96 * ratio);
        }
}
