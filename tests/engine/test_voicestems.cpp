// Stems and rests of a staff with voices: the voices that hold notes in a bar
// take turns from the top (up, down, up, down) whichever voice numbers they
// carry, the first voice counting always (its rests stand at the top); the
// first voice alone turns its stems by position, and its rests move clear of
// the notes of the next voice that has any.
#include "paintfixture.h"

#include "engine/barnotes.h"
#include "engine/linedrawing.h"
#include "foundation/tickresolution.h"
#include "layout/pagelines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <variant>

namespace {

bool VoiceStemIsUp(uint8_t direction) { return direction == sdUp || direction == sdUpInverted; }

// "k:u" per shown note of the first staff, by voice list, in order: the key
// and its stem (u up, d down).
std::string StemsByVoice(TPaintedScore &score)
{
    std::string out;
    TPageLineTrackObject &staff = *score.Lines.at(0)->Staff(0);
    for (int list = 1; list <= 4; ++list) {
        std::string voice;
        for (const auto &bar : staff.BarNotes(list)) {
            auto *notes = dynamic_cast<TBarNotes *>(bar.get());
            for (int i = 0; notes && i < notes->Count(); ++i) {
                const TNoteItem &item = *notes->NoteItem(i);
                if (item.HasFlag(nfHidden) || item.Key == 0)
                    continue;
                voice += " " + std::to_string(item.Key) + (VoiceStemIsUp(notes->StemOf(i)) ? "u" : "d");
            }
        }
        if (!voice.empty())
            out += (out.empty() ? "" : " |") + std::string("v") + std::to_string(list) + ":" + voice;
    }
    return out;
}

// The drawn rests of voice list 1 by their tick in quarters: "2:moved" when
// moved off its place for another voice, "2:0" when not.
std::string VoiceOneRestOffsets(TPaintedScore &score)
{
    TPageLineObject &line = *score.Lines.at(0);
    TPageLineTrackObject &staff = *line.Staff(0);
    std::map<const TNoteItem *, bool> voiceOne;
    for (const auto &bar : staff.BarNotes(1))
        for (int i = 0; bar && i < bar->Count(); ++i)
            voiceOne[bar->NoteItem(i)] = true;
    const TLineDrawing &drawing = score.Engine->LayOutLine(line, 0, 0, 1 << 20);
    const int32_t q = score.Fixture.Song->ppQTickerRes;
    std::string out;
    for (const TNoteDrawing &d : drawing.Drawings)
        if (const auto *rest = std::get_if<TRestDrawing>(&d); rest && voiceOne.count(rest->Drawn.Item))
            out += (out.empty() ? "" : " ") + std::to_string(rest->Drawn.Item->Tick / q) + ":" +
                   (rest->Placement == 9 ? "0" : "moved");
    return out;
}

}  // namespace

TEST(VoiceStems, VoicesTakeTurnsFromTheTopAndRestsMoveClear)
{
    struct Case {
        const char *Name;
        const char *Table;
        const char *Stems;
        const char *Rests;   // the rests of voice 1 ("moved" off the middle, "0" not)
    } cases[] = {
        {"voices 1 and 2", "track 2 voices voice=0: C4 q, C#4 q, r h\ntrack 2 voice=1: r h, E4 q, F4 q",
         "v1: 60u 61u |v2: 64d 65d", "2:moved"},
        {"voices 1 and 3, the second empty", "track 2 voices voice=0: C4 q, C#4 q, r h\ntrack 2 voice=2: r h, E4 q, F4 q",
         "v1: 60u 61u |v3: 64d 65d", "2:moved"},
        {"voices 1 and 4", "track 2 voices voice=0: C5 h, D5 h\ntrack 2 voice=3: G4 h, F4 h",
         "v1: 72u 74u |v4: 67d 65d", ""},
        {"voice 1 alone turns by position", "track 2 voices voice=0: C4 q, C6 q, r h", "v1: 60u 84d", "2:0"},
        {"voice 3 alone stems down under voice 1's rest", "track 2 voices voice=2: C4 q, C6 q, D4 h", "v3: 60d 84d 62d",
         "0:moved"},
        {"four voices keep their sides", "track 2 voices voice=0: C6 w\ntrack 2 voice=1: G5 w\ntrack 2 voice=2: "
                                         "C5 w\ntrack 2 voice=3: G4 w",
         "v1: 84u |v2: 79d |v3: 72u |v4: 67d", ""},
    };
    for (const Case &c : cases)
        for (const int32_t ppq : {96, 480}) {
            SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(ppq));
            TPaintOptions options;
            options.BarsPerLine = 1;
            auto score = BuildPaintedScore(c.Table, ppq, options);
            EXPECT_EQ(StemsByVoice(*score), c.Stems);
            EXPECT_EQ(VoiceOneRestOffsets(*score), c.Rests);
        }
    // The bars as pictures for viewing, at ratio 1 and 2.
    for (const Case &c : cases)
        for (const int ratio : {1, 2}) {
            TPaintOptions options;
            options.BarsPerLine = 1;
            options.Zoom = ratio;
            auto score = BuildPaintedScore(c.Table, 96, options);
            std::string name = std::string("voicestems_") + c.Name + "_" + std::to_string(ratio) + "x";
            std::replace(name.begin(), name.end(), ' ', '_');
            std::replace(name.begin(), name.end(), '\'', '_');
            WritePaintedPng(*score, name, 420 * ratio, 96 * ratio);
        }
}
