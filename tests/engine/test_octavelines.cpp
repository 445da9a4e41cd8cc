// Octave lines: a short excursion far off the staff is written an octave
// nearer under an 8va or 8vb line that the score draws, on every line it
// runs through.
#include "songfixture.h"
#include "paintfixture.h"

#include "engine/scorepages.h"
#include "engine/scoresetup.h"

#include "document/song.h"
#include "layout/noteitem.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/track.h"
#include "song/events/graficcollection.h"
#include "song/events/graficcounter.h"
#include "support/facingink.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

std::string Repeated(const std::string &bar, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += bar;
    return out;
}

// The octave lines of a print track as "8vb 5-6": the kind and the bars
// of their first and last ticks.
std::string OctaveLinesOf(const TPrintTrackObject &track, const TTaktArtListe &map)
{
    std::string out;
    const TGraficCollection &list = *track.TrackGraficList;
    for (int i = 0; i < list.Count(); ++i) {
        const TGraficCharCounter &e = *list.Entry(i);
        if (e.Char != 186 && e.Char != 187)
            continue;
        int32_t first = 0, last = 0, start = 0;
        map.TickToBar(e.Tick, first, start);
        map.TickToBar(e.Tick + e.LengthT, last, start);
        out += std::string(out.empty() ? "" : " ") + (e.Char == 186 ? "8va " : "8vb ") + std::to_string(first) +
               "-" + std::to_string(last);
    }
    return out;
}

// The written step of every shown note by its song tick and key.
std::map<std::pair<int32_t, int>, int> WrittenSteps(TScorePages &pages)
{
    std::map<std::pair<int32_t, int>, int> steps;
    for (int page = 1; page <= pages.PageCount(); ++page)
        for (int l = 0; l < pages.LineCount(page); ++l)
            for (const auto &bar : pages.Line(page, l).Staff(0)->BarNotes(1))
                for (int i = 0; bar && i < bar->Count(); ++i) {
                    const TNoteItem &item = *bar->NoteItem(i);
                    if (!item.HasFlag(nfHidden) && item.Key != 0)
                        steps[{item.Tick, item.Key}] = item.Step;
                }
    return steps;
}

}  // namespace

// A one-clef staff keeps its clef for a short excursion beyond three ledger
// lines and writes it an octave nearer under an octave line; where a note
// struck with it would land beyond three ledger lines on the other side,
// the excursion keeps its ledger lines.
TEST(OctaveLines, AShortExcursionFarOffTheStaffGetsAnOctaveLine)
{
    const std::string bass = "C3 q, G2 q, E3 q, A2 q, ", deep = "C1 q, G0 q, E1 q, A0 q, ";
    const std::string melody = "C5 q, E5 q, D5 q, E5 q, ", high = "C7 q, E7 q, D7 q, E7 q, ";
    const struct {
        const char *Name;
        uint8_t Program;
        std::string Notes;
        const char *Lines;
        int Apart;     // semitones from bars 5 and 6 to bars 1 and 2
        int Written;   // staff steps written from bars 5 and 6 to bars 1 and 2
    } cases[] = {
        {"Piano left", 0, Repeated(bass, 4) + Repeated(deep, 2) + Repeated(bass, 4), "8vb 5-6", 24, 7},
        {"Flute", 73, Repeated(melody, 4) + Repeated(high, 2) + Repeated(melody, 2), "8va 5-6", -24, -7},
        {"Cello", 42, Repeated(bass, 4) + Repeated("C1/C4 q, G0/D4 q, E1/E4 q, A0/F4 q, ", 2) + Repeated(bass, 4), "",
         24, 14},
    };
    std::string recordings;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + c.Lines);
        std::string notes = c.Notes;
        notes.resize(notes.size() - 2);
        TSongFixture fixture = BuildSongFixture("time 4/4\ntrack 2: " + notes + "\n", 96);
        TTrackHeader &header = *fixture.Song->Track(2);
        header.TrackName = c.Name;
        header.SetupByte = c.Program;
        fixture.Song->EnsureScoreData();
        TScoreData &score = *fixture.Song->GetScoreData(0);
        const TPrintTrackObject &track = *score.PrintSection->PrintTrackList->Track(0);
        const TTaktArtListe &map = fixture.Song->TaktArtList;
        EXPECT_EQ(OctaveLinesOf(track, map), c.Lines);
        for (int bar = 1; bar <= 10; ++bar)
            EXPECT_EQ(StaffClefAt(track, map.BarToTick(bar)), track.KeyType) << "bar " << bar;

        TFixedMetricsRecording measure, canvas;
        TScorePages pages(*fixture.Song, score, 96, measure);
        const auto steps = WrittenSteps(pages);
        const int32_t bar = map.BarToTick(2);
        int compared = 0;
        for (const auto &[at, step] : steps) {
            const auto &[tick, key] = at;
            if (tick < 4 * bar || tick >= 6 * bar)
                continue;
            const auto before = steps.find({tick - 4 * bar, key + c.Apart});
            if (before == steps.end())
                continue;   // a chord's note without a partner
            ++compared;
            EXPECT_EQ(before->second - step, c.Written) << "tick " << tick << " key " << key;
        }
        EXPECT_EQ(compared, 8);
        if (c.Written == 7) {
            pages.PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
            recordings += canvas.Text();
        }
    }
    EXPECT_TRUE(MatchesGoldenText(recordings, SONAVIA_TEST_DATA "/octavelines_lefthand.txt"));
}

// An octave line that runs on past a line's end starts again at the next
// line's first note; the notes under it stand an octave from where they sound.
TEST(OctaveLines, AnOctaveLineRunsOnIntoTheNextLine)
{
    TPaintOptions options;
    options.BarsPerLine = 2;
    options.Prepare = [](TScoreData &score) {
        TPrintTrackObject &track = *score.PrintSection->PrintTrackList->Track(0);
        track.TrackGraficList->AddSymbol(96 * 4, -50, 0, 186, 96 * 8 - 1, 0, 0, 0, nullptr);
    };
    auto score = BuildPaintedScore("time 4/4\ntrack 2: " + Repeated("C7 w, ", 3) + "C7 w", 96, options);
    const TNoteItem *plain = FindPaintedNote(*score, 0, 96);
    const TNoteItem *under = FindPaintedNote(*score, 96 * 4, 96);
    const TNoteItem *next = FindPaintedNote(*score, 96 * 8, 96);
    ASSERT_TRUE(plain && under && next);
    EXPECT_EQ(plain->Step - under->Step, 7);
    EXPECT_EQ(plain->Step - next->Step, 7);

    TFixedMetricsRecording canvas;
    score->Paint(canvas);
    const std::string text = canvas.Text();
    size_t labels = 0;
    for (size_t at = text.find("codes=3B "); at != std::string::npos; at = text.find("codes=3B ", at + 1))
        ++labels;
    EXPECT_EQ(labels, 2u) << text;
}

// An octave line covers notes only: it begins at its excursion's first note
// and ends where its last note does, before the rest that follows, whether
// the rest closes the bar or more notes on the staff follow it.
TEST(OctaveLines, AnOctaveLineEndsWithItsLastNoteBeforeARest)
{
    const std::string bass = "C3 q, G2 q, E3 q, A2 q, ";
    const struct {
        const char *Name;
        std::string Excursion;   // bar 5
        int FirstQuarter;        // the excursion's first note, quarters from bar 5's line
        int LastQuarter;         // its last note
        int RestQuarter;         // the rest after it
    } cases[] = {
        {"rest closing the bar", "C1 q, G0 q, r h, ", 0, 1, 2},
        {"rest before notes on the staff", "C1 q, r q, C3 q, G2 q, ", 0, 0, 1},
        {"rest after a rest", "r q, C1 q, G0 q, r q, ", 1, 2, 3},
    };
    for (int32_t ppq : {96, 480}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + " " + c.Name);
            std::string notes = Repeated(bass, 4) + c.Excursion + Repeated(bass, 4);
            notes.resize(notes.size() - 2);
            TSongFixture fixture = BuildSongFixture("time 4/4\ntrack 2: " + notes + "\n", ppq);
            fixture.Song->Track(2)->TrackName = "Piano left";
            fixture.Song->EnsureScoreData();
            const TPrintTrackObject &track =
                *fixture.Song->GetScoreData(0)->PrintSection->PrintTrackList->Track(0);
            const TTaktArtListe &map = fixture.Song->TaktArtList;
            EXPECT_EQ(OctaveLinesOf(track, map), "8vb 5-5");
            const int32_t bar5 = map.BarToTick(5);
            for (int i = 0; i < track.TrackGraficList->Count(); ++i) {
                const TGraficCharCounter &e = *track.TrackGraficList->Entry(i);
                if (e.Char != 187)
                    continue;
                EXPECT_EQ(e.Tick, bar5 + c.FirstQuarter * ppq);
                EXPECT_GE(e.Tick + e.LengthT, bar5 + c.LastQuarter * ppq);
                EXPECT_LT(e.Tick + e.LengthT, bar5 + c.RestQuarter * ppq);
            }
        }
    }
}

// Notes near the staff on the line's side join an octave line only up to a
// rest of a bar or more: after a long rest the line has ended, so it never
// runs over whole bars of rests to the next low passage.
TEST(OctaveLines, ARestOfABarOrMoreEndsAnOctaveLine)
{
    const std::string bass = "C3 q, G2 q, E3 q, A2 q, ";
    const std::string low = "E2 q, D2 q, E2 q, D2 q, ";
    const struct {
        const char *Name;
        std::string Bars;   // from bar 5
        const char *Lines;
    } cases[] = {
        {"two bars of rests", "C1 q, G0 q, C1 h, r w, r w, " + low, "8vb 5-5"},
        {"a half rest", "C1 q, G0 q, r h, " + low, "8vb 5-6"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::string notes = Repeated(bass, 4) + c.Bars + Repeated(bass, 4);
        notes.resize(notes.size() - 2);
        TSongFixture fixture = BuildSongFixture("time 4/4\ntrack 2: " + notes + "\n", 96);
        fixture.Song->Track(2)->TrackName = "Piano left";
        fixture.Song->EnsureScoreData();
        const TPrintTrackObject &track = *fixture.Song->GetScoreData(0)->PrintSection->PrintTrackList->Track(0);
        EXPECT_EQ(OctaveLinesOf(track, fixture.Song->TaktArtList), c.Lines);
    }
}

// An octave line never starts or ends inside a beamed group: the eighths of
// the beat where the excursion begins or ends go under the line with it.
TEST(OctaveLines, AnOctaveLineTakesItsBeamedGroupsWhole)
{
    const std::string bass = "C3 q, G2 q, E3 q, A2 q, ";
    const struct {
        const char *Name;
        std::string Excursion;   // bar 5, in eighths
        int FirstEighth, LastEighth;
    } cases[] = {
        {"from the second eighth to the seventh", "C3 e, C1 e, G0 e, C1 e, E1 e, G0 e, E1 e, C3 e, ", 0, 7},
        {"from a beat to the third eighth", "C3 q, C1 e, G0 e, E1 e, C3 e, E3 q, ", 2, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::string notes = Repeated(bass, 4) + c.Excursion + Repeated(bass, 4);
        notes.resize(notes.size() - 2);
        TSongFixture fixture = BuildSongFixture("time 4/4\ntrack 2: " + notes + "\n", 96);
        fixture.Song->Track(2)->TrackName = "Piano left";
        fixture.Song->EnsureScoreData();
        const TPrintTrackObject &track = *fixture.Song->GetScoreData(0)->PrintSection->PrintTrackList->Track(0);
        const int32_t bar5 = fixture.Song->TaktArtList.BarToTick(5);
        int lines = 0;
        for (int i = 0; i < track.TrackGraficList->Count(); ++i) {
            const TGraficCharCounter &e = *track.TrackGraficList->Entry(i);
            if (e.Char != 187)
                continue;
            ++lines;
            EXPECT_EQ(e.Tick, bar5 + c.FirstEighth * 48);
            EXPECT_GE(e.Tick + e.LengthT, bar5 + c.LastEighth * 48);
            EXPECT_LT(e.Tick + e.LengthT, bar5 + (c.LastEighth + 1) * 48 + 1);
        }
        EXPECT_EQ(lines, 1);
    }
}

// A right hand reads the treble clef where its notes allow: moving from the
// bass staff into the middle of the keyboard for nine bars, its notes one to
// three ledger lines over the bass staff, it takes the treble clef there; a
// left hand playing the same notes keeps the bass clef.
TEST(OctaveLines, AKeyboardHandTakesItsOwnClefForAStretch)
{
    const std::string low = "C3 e, E3 e, G3 e, B3 e, A3 e, F3 e, D3 e, B2 e, ";
    const std::string middle = "G3 e, C4 e, E4 e, D4 e, B3 e, D4 e, F4 e, E4 e, ";
    const struct {
        const char *Name;
        uint8_t Middle;   // the clef of bars 5 to 13
    } cases[] = {{"Piano right", 0}, {"Piano left", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::string notes = Repeated(low, 4) + Repeated(middle, 9) + Repeated(low, 4);
        notes.resize(notes.size() - 2);
        TSongFixture fixture = BuildSongFixture("time 4/4\ntrack 2: " + notes + "\n", 96);
        fixture.Song->Track(2)->TrackName = c.Name;
        fixture.Song->EnsureScoreData();
        const TPrintTrackObject &track = *fixture.Song->GetScoreData(0)->PrintSection->PrintTrackList->Track(0);
        const TTaktArtListe &map = fixture.Song->TaktArtList;
        for (int bar = 1; bar <= 17; ++bar)
            EXPECT_EQ(StaffClefAt(track, map.BarToTick(bar) + 1), bar >= 5 && bar <= 13 ? c.Middle : 2) << bar;
    }
}

// Two systems of one staff, a bar each: an 8vb line under the upper one and
// an 8va line over the lower one (or notes on ledger lines across from it)
// meet in the gap between them. The lower system stands further down until
// nothing of the one reaches the other; systems with nothing between them
// keep their distance.
TEST(OctaveLines, OctaveLinesOfTwoSystemsNeverMeetBetweenThem)
{
    const struct {
        const char *Name;
        const char *Notes;
        int32_t Below, Above;   // the y of the 8vb line of bar 1 and the 8va line of bar 2; 0 none
        bool Kept;              // the systems stand their height and gap apart
    } cases[] = {
        // The lines stand where the import sets them for their notes.
        {"8vb over 8va", "C2 w, E7 w", 220, -110, false},
        {"ledger lines over 8va", "B2/D3 w, E7 w", 0, -110, false},
        {"8vb over ledger lines", "C2 w, E6/G6 w", 220, 0, false},
        {"nothing between", "E4 w, G4 w", 0, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TSongFixture fixture = BuildSongFixture(std::string("time 4/4\ntrack 2: ") + c.Notes + "\n", 96);
        TScoreData &score = *fixture.Score;
        TPrintSectionData &section = *score.PrintSection;
        section.FreeLDiv = false;
        section.BarsPLine = 1;
        TGraficCollection &symbols = *section.PrintTrackList->Track(0)->TrackGraficList;
        if (c.Below != 0)
            symbols.AddSymbol(0, c.Below, 0, 187, 96 * 4 - 1, 0, 0, 0, nullptr);
        if (c.Above != 0)
            symbols.AddSymbol(96 * 4, c.Above, 0, 186, 96 * 4 - 1, 0, 0, 0, nullptr);
        TFixedMetricsRecording measure;
        TScorePages pages(*fixture.Song, score, 96, measure);
        ASSERT_GE(pages.LineCount(1), 2);
        std::vector<std::vector<TRecordedOperation>> systems;
        std::vector<int32_t> lefts;
        for (int line = 0; line < 2; ++line) {
            TRecording_Canvas boxes(96, rkBoxes);
            pages.PaintLine(boxes, 1, line);
            int32_t left = INT32_MAX;
            for (const TRecordedOperation &op : boxes.Operations())
                if (op.Item.Kind == pkBarLine)
                    left = std::min(left, op.Box.Left);
            systems.push_back(boxes.Operations());
            lefts.push_back(left);
        }
        const TFacingInk facing = FacingInk(StaffInk(systems[0], 0, lefts[0]), StaffInk(systems[1], 0, lefts[1]));
        EXPECT_GE(facing.Gap, 1) << FacingInkText(facing);
        const int32_t step = pages.LineBox(1, 1).Top - pages.LineBox(1, 0).Top;
        // Page units: the upper system's height and the gap to the next.
        const int32_t stacked = pages.LineBox(1, 0).Bottom - pages.LineBox(1, 0).Top +
                                int32_t(std::lround(section.yToNextSys * pages.NoteSize()));
        if (c.Kept)
            EXPECT_LE(std::abs(step - stacked), 1);
    }
}
