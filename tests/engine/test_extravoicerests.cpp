// Rests of a staff's third and fourth voices as an engraver places them:
// clear of the other voices' heads and stems, inside the staff unless the
// other voices leave no room there, and left out where the voice only
// pauses inside a beat that another voice's notes fill.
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

// The drawn rests of voice lists 3 and 4 (and 7 and 8) of the first staff:
// "v3 1.5:-2" for a rest of list 3 at quarter 1.5 drawn a space over its
// own place (offsets in half spaces).
std::string ExtraVoiceRests(TPaintedScore &score)
{
    TPageLineObject &line = *score.Lines.at(0);
    TPageLineTrackObject &staff = *line.Staff(0);
    std::map<const TNoteItem *, int> lists;
    for (const int list : {3, 4, 7, 8})
        for (const auto &bar : staff.BarNotes(list))
            for (int i = 0; bar && i < bar->Count(); ++i)
                lists[bar->NoteItem(i)] = list;
    const TLineDrawing &drawing = score.Engine->LayOutLine(line, 0, 0, 1 << 20);
    const int32_t q = score.Fixture.Song->ppQTickerRes;
    std::string out;
    for (const TNoteDrawing &d : drawing.Drawings)
        if (const auto *rest = std::get_if<TRestDrawing>(&d); rest && lists.count(rest->Drawn.Item)) {
            const int32_t tick = rest->Drawn.Item->Tick - line.Bars->Bar(0)->StartTick;
            std::string at = std::to_string(tick / q);
            if (tick % q)
                at += "." + std::to_string(tick % q * 100 / q);
            const int half = rest->Offset / 10;
            out += std::string(out.empty() ? "" : " ") + "v" + std::to_string(lists[rest->Drawn.Item]) + " " + at +
                   ":" + (half > 0 ? "+" : "") + std::to_string(half);
        }
    return out;
}

}  // namespace

// Each case at two resolutions against the extra voices' drawn rests, then
// painted at ratio 1 and 2 for the eye (sonavia-paint/extrarests_*.png).
TEST(ExtraVoiceRests, StandInTheStaffClearOfTheOthersAndOnlyWhereTheVoicePausesForABeat)
{
    const struct {
        const char *Name;
        const char *Table;
        const char *Rests;
    } cases[] = {
        {"a third voice of single notes shows only its rest of a whole beat",
         "time 3/4\ntrack 2 voices voice=0: E4 h, D4 e, F#4 s, G#4 s\n"
         "track 2 voice=1: C4 q., B3 s, C4 s, C4 q\n"
         "track 2 voice=2: r q, r s, A3 s, r e, r s, E4 e.\n",
         "v3 0:0"},
        {"a third voice resting for two beats shows them, not its pause into the third",
         "time 3/4\ntrack 2 voices voice=0: E4/D4 h, r e, F#4 s, G#4 s\n"
         "track 2 voice=1: r q, r s, A3 s, B3 s, C4 s, D4 q\n"
         "track 2 voice=2: r h, r s, E4 e.\n",
         "v3 0:-4"},
        {"a figure's rest opening each beat stays",
         "time 2/4\ntrack 2 voices voice=0: E5 q, D5 q\n"
         "track 2 voice=1: C4 h\n"
         "track 2 voice=2: r s, G4 s, A4 s, G4 s, r s, G4 s, A4 s, G4 s\n",
         "v3 0:0 v3 1:+1"},
        {"a rest under a high melody over a held note stays in the staff",
         "time 4/4\ntrack 2 voices voice=0: G5 q, A5 q, B5 h\n"
         "track 2 voice=1: E5 w\n"
         "track 2 voice=2: r q, C5 q, D5 h\n",
         "v3 0:+2"},
        {"a left hand climbing over a held note keeps its inner voice's rest in the staff",
         "time 4/4\ntrack 2 voices staff=2 voice=0: C4 q, E4 q, G4 q, C5 q\n"
         "track 2 voice=1: G3 w\n"
         "track 2 voice=2: r q, E3 q, F3 h\n",
         "v3 0:+2"},
    };
    for (const auto &c : cases)
        for (const int32_t ppq : {96, 480}) {
            SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(ppq));
            TPaintOptions options;
            options.BarsPerLine = 1;
            auto score = BuildPaintedScore(c.Table, ppq, options);
            EXPECT_EQ(ExtraVoiceRests(*score), c.Rests);
        }
    for (const auto &c : cases)
        for (const int ratio : {1, 2}) {
            TPaintOptions options;
            options.BarsPerLine = 1;
            options.Zoom = ratio;
            auto score = BuildPaintedScore(c.Table, 96, options);
            std::string name = std::string("extrarests_") + c.Name + "_" + std::to_string(ratio) + "x";
            std::replace(name.begin(), name.end(), ' ', '_');
            WritePaintedPng(*score, name, 420 * ratio, 96 * ratio);
        }
}
