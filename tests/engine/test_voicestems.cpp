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
#include <initializer_list>
#include <map>
#include <string>
#include <vector>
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

namespace {

// The drawn rests of the voice lists of the first staff: "v3 1:+2" for a
// rest of list 3 at quarter 1 drawn two half spaces under its own place,
// "v3 0:0 beside" for one drawn beside (right of) the heads struck with it.
std::string VoiceRests(TPaintedScore &score, std::initializer_list<int> lists)
{
    TPageLineObject &line = *score.Lines.at(0);
    TPageLineTrackObject &staff = *line.Staff(0);
    std::map<const TNoteItem *, int> inner;
    for (int list : lists)
        for (const auto &bar : staff.BarNotes(list))
            for (int i = 0; bar && i < bar->Count(); ++i)
                inner[bar->NoteItem(i)] = list;
    const TLineDrawing &drawing = score.Engine->LayOutLine(line, 0, 0, 1 << 20);
    const int32_t q = score.Fixture.Song->ppQTickerRes;
    std::string out;
    for (const TNoteDrawing &d : drawing.Drawings)
        if (const auto *rest = std::get_if<TRestDrawing>(&d); rest && inner.count(rest->Drawn.Item)) {
            const int half = rest->Offset / 10;
            bool beside = false;
            for (const TNoteDrawing &h : drawing.Drawings)
                if (const auto *head = std::get_if<THeadDrawing>(&h);
                    head && head->Drawn.Item && head->Drawn.Item->Tick == rest->Drawn.Item->Tick)
                    beside = beside || rest->X >= head->X + 20;
            out += std::string(out.empty() ? "" : " ") + "v" + std::to_string(inner[rest->Drawn.Item]) + " " +
                   std::to_string(rest->Drawn.Item->Tick / q) + ":" + (half > 0 ? "+" : "") + std::to_string(half) +
                   (beside ? " beside" : "");
        }
    return out;
}

// A table of rest cases: each at two resolutions against its expected rests
// of the voices' lists, then painted at ratio 1 and 2 for the eye.
struct TRestCase {
    const char *Name;
    const char *Table;
    const char *Rests;
};

void CheckRestCases(const std::vector<TRestCase> &cases, std::initializer_list<int> lists, const std::string &prefix)
{
    for (const TRestCase &c : cases)
        for (const int32_t ppq : {96, 480}) {
            SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(ppq));
            TPaintOptions options;
            options.BarsPerLine = 1;
            auto score = BuildPaintedScore(c.Table, ppq, options);
            EXPECT_EQ(VoiceRests(*score, lists), c.Rests);
        }
    for (const TRestCase &c : cases)
        for (const int ratio : {1, 2}) {
            TPaintOptions options;
            options.BarsPerLine = 1;
            options.Zoom = ratio;
            auto score = BuildPaintedScore(c.Table, 96, options);
            std::string name = prefix + c.Name + "_" + std::to_string(ratio) + "x";
            std::replace(name.begin(), name.end(), ' ', '_');
            std::replace(name.begin(), name.end(), '\'', '_');
            WritePaintedPng(*score, name, 420 * ratio, 96 * ratio);
        }
}

}  // namespace

// A third or fourth voice shows its rests, clear of the other voices' notes:
// between the voices stemmed up and those stemmed down where it fits, else
// beyond them all on its own stem's side, past the stems struck with it; a
// rest another voice before it shows at the same place and value is shown
// once.
TEST(VoiceStems, RestsOfAThirdAndFourthVoiceStandClearOfTheOthers)
{
    const std::vector<TRestCase> cases = {
        {"an arpeggio's rest between melody and bass",
         "time 3/4\ntrack 2 voices voice=0: E5 h, C5 q\ntrack 2 voice=1: C4 h.\n"
         "track 2 voice=2: r e, G4 e, B4 e, G4 e, B4 e, G4 e",
         "v3 0:0"},
        {"a third voice's rest where the voices leave no room stands beside their chord",
         "track 2 voices voice=0: G4 q, A4 q, B4 h\ntrack 2 voice=1: E4 h, D4 h\n"
         "track 2 voice=2: r q, F4 q, G4 h",
         "v3 0:0 beside"},
        {"with no room before the next note it stands over the stems",
         "track 2 voices voice=0: G4 q, A4 q, B4 h\ntrack 2 voice=1: E4 h, D4 h\n"
         "track 2 voice=2: r s, F4 s, G4 e, A4 q, G4 h",
         "v3 0:-10"},
        {"a fourth voice's rest under the others",
         "track 2 voices voice=0: C6 q, B5 q, A5 h\ntrack 2 voice=1: G5 h, F5 h\n"
         "track 2 voice=2: E5 w\ntrack 2 voice=3: r q, D5 q, C5 h",
         "v4 0:+6"},
        {"a third voice's half rest on the middle line between the voices",
         "track 2 voices voice=0: D5 w\ntrack 2 voice=1: G4 w\ntrack 2 voice=2: r h, B4 h",
         "v3 0:0"},
        {"one rest for two voices resting alike",
         "track 2 voices voice=0: r q, E5 q, D5 h\ntrack 2 voice=1: C4 w\ntrack 2 voice=2: r q, G4 q, B4 h",
         ""},
    };
    CheckRestCases(cases, {3, 4}, "innerrests_");
}

// Whole and half rests beside another voice stand as near the staff's middle
// as that voice's notes let them, a space off it at least, on a staff line
// (a half rest on it, a whole rest hanging from it), and on a ledger line
// where the notes push them off the staff.
TEST(VoiceStems, WholeAndHalfRestsBesideAnotherVoiceStandOnALine)
{
    const std::vector<TRestCase> cases = {
        {"a half rest over a low voice on the fourth line", "track 2 voices voice=0: r h, G5 h\ntrack 2 voice=1: C4 w",
         "v1 0:-2"},
        {"a half rest over a high voice on a ledger line", "track 2 voices voice=0: r h, A5 h\ntrack 2 voice=1: E5 w",
         "v1 0:-6"},
        {"a whole rest from the top line", "track 2 voices voice=0: r w\ntrack 2 voice=1: G4 h, A4 h", "v1 0:-4"},
        {"a half rest under a voice on the bottom line", "track 2 voices voice=0: A4 w\ntrack 2 voice=1: r h, C4 h",
         "v2 0:+4"},
        {"a half rest under a low voice on ledger lines", "track 2 voices voice=0: E4 w\ntrack 2 voice=1: r h, A3 h",
         "v2 0:+8"},
    };
    CheckRestCases(cases, {1, 2}, "linerests_");
}
