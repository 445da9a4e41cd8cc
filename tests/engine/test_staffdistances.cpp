// The distances between the staves of a page line: a staff's distance to the
// next grows until the ink under it (notes, stems, lyrics) and the ink over
// the next (notes, stems, chord symbols) keep a staff space apart; staves
// with nothing between them keep their stored distances, which never change.
// And the note size a new arrangement takes from the staves its systems show.
#include "songfixture.h"

#include "engine/scorepages.h"

#include "document/files/songfile.h"
#include "document/song.h"
#include "layout/lineinfos.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"
#include "song/events/graficcollection.h"
#include "support/facingink.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

struct TStaffInkBox {
    int32_t Top = INT32_MAX, Bottom = INT32_MIN;
};

// The ink of each staff of page 1's first line, from what the page painted.
std::map<int, TStaffInkBox> StaffInkBoxes(const TRecording_Canvas &canvas)
{
    std::map<int, TStaffInkBox> boxes;
    for (const TRecordedOperation &op : canvas.Operations()) {
        if (op.Item.Staff < 0 || op.Box.Right <= op.Box.Left || op.Item.Kind == pkBarLine)
            continue;
        TStaffInkBox &box = boxes[op.Item.Staff];
        box.Top = std::min(box.Top, op.Box.Top);
        box.Bottom = std::max(box.Bottom, op.Box.Bottom);
    }
    return boxes;
}

}  // namespace

TEST(StaffDistances, TheInkOfNeighbouringStavesNeverOverlaps)
{
    struct Case {
        const char *Name;
        const char *Table;
        bool ChordsOnSecond;   // the chord symbols shown over the second staff
        bool Grows;
    } cases[] = {
        {"lyrics over chords stemmed up", "track 2: D5 q, C5 q, B4 q, A4 q\nlyrics 2: Walk ing down the\n"
                                          "track 3: G4/B4/D5 h, G4/B4/D5 h\n", false, true},
        {"lyrics over high chords", "track 2: D5 q, C5 q, B4 q, A4 q\nlyrics 2: Walk ing down the\n"
                                    "track 3: A5/C6/E6 h, G5/B5/D6 h\n", false, true},
        {"chord symbols under a low bass line", "track 2 staff=2: E1 q, F1 q, D1 q, C1 q\n"
                                                "track 3: E4 h, G4 h\nchords: C h, G7 h\n", true, true},
        {"nothing in between", "track 2: E4 q, G4 q, A4 q, G4 q\ntrack 3: G4 h, B4 h\n", false, false},
    };
    for (int32_t ppq : {96, 480}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + ": " + c.Name);
            TSongFixture fixture = BuildSongFixture(std::string("time 4/4\n") + c.Table, ppq);
            TScoreData &score = *fixture.Score;
            TPrintTrackList &tracks = *score.PrintSection->PrintTrackList;
            ASSERT_EQ(tracks.Count(), 2);
            if (c.ChordsOnSecond) {
                tracks.Track(0)->Chords = false;
                tracks.Track(1)->Chords = true;
            }
            const TTrackOffsets stored = tracks.Track(0)->ActiveOffsets;
            const int32_t storedHeight = tracks.Track(0)->TrackH;

            TFixedMetricsRecording measure, canvas;
            TScorePages pages(*fixture.Song, score, 96, measure);
            pages.PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
            const TPageLineObject &line = pages.Line(1, 0);
            ASSERT_EQ(line.StaffCount(), 2);

            const std::map<int, TStaffInkBox> boxes = StaffInkBoxes(canvas);
            ASSERT_EQ(boxes.count(0) + boxes.count(1), 2u);
            EXPECT_LT(boxes.at(0).Bottom, boxes.at(1).Top);

            // The staff distance: grown, or the stored one; the stored
            // distances stay as they were.
            const TPageLineTrackObject &upper = *line.Staff(0);
            const int32_t distance = line.Staff(1)->yOffset - upper.yOffset;
            if (c.Grows)
                EXPECT_GT(distance, stored[0] + stored[1]);
            else
                EXPECT_EQ(distance, stored[0] + stored[1]);
            EXPECT_EQ(tracks.Track(0)->ActiveOffsets, stored);
            EXPECT_EQ(tracks.Track(0)->TrackH, storedHeight);
        }
    }
}

// Dense piano texture: low notes with accidentals under the treble staff
// over high chords on the bass staff, runs of sixteenths, two voices on each
// staff. The ink of the glyphs as drawn (accidentals reach a space over and
// under their heads) keeps the gap between the staves.
TEST(StaffDistances, DenseStavesKeepTheirInkApart)
{
    RegisterTestFonts();
    const struct {
        const char *Name;
        const char *Table;
    } cases[] = {
        {"flats under the treble staff",
         "track 2: E3/G3 e, F3/A3 e, Eb3/G3 e, D3/F3 e, C3/E3 e, Db3/F3 e, E3/G3 q\n"
         "track 3 staff=2: G4/B4 e, A4/C5 e, B4/D5 e, C5/E5 e, D5/F5 e, C5/E5 e, B4/D5 q\n"},
        {"flats on both staves", "track 2: Bb3/Db4 e, Ab3/Cb4 e, Gb3/Bb3 e, Fb3/Ab3 e, Eb3/Gb3 h\n"
                                 "track 3 staff=2: Bb4/Db5 e, Cb5/Eb5 e, Db5/Fb5 e, Eb5/Gb5 e, Fb5/Ab5 h\n"},
        {"sharps in sixteenths", "track 2: G3 s, A3 s, B3 s, C#4 s, D3 s, E3 s, F#3 s, G#3 s, E3 q, D#3 q\n"
                                 "track 3 staff=2: C#5 s, D5 s, E5 s, F#5 s, G5 s, F#5 s, E5 s, D#5 s, C5 q, E5 q\n"},
        {"two voices", "track 2 voices: E5 h, G5 h\ntrack 2 voice=2: G3 e, A3 e, Bb3 e, F3 e, E3 e, Eb3 e, D3 q\n"
                       "track 3 staff=2 voices: B4 e, C5 e, D5 e, Eb5 e, F5 e, G5 e, A5 q\n"
                       "track 3 staff=2 voice=2: C2 h, G2 h\n"},
    };
    std::string recordings;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TSongFixture fixture = BuildSongFixture(std::string("time 4/4\n") + c.Table, 96);
        TFixedMetricsRecording measure;
        TRecording_Canvas canvas(300);   // glyph boxes from their outlines
        // Recording surfaces keep glyph measures per thread: a thread of its
        // own lays the pages out and measures the glyphs of the test fonts,
        // whatever earlier tests measured before those were registered.
        int staves = 0;
        std::thread([&] {
            TScorePages pages(*fixture.Song, *fixture.Score, 300, measure);
            pages.PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
            staves = pages.Line(1, 0).StaffCount();
        }).join();
        ASSERT_EQ(staves, 2);
        const std::map<int, TStaffInkBox> boxes = StaffInkBoxes(canvas);
        ASSERT_EQ(boxes.count(0) + boxes.count(1), 2u);
        // The ink gap is about ten pixels at this resolution.
        EXPECT_GE(boxes.at(1).Top - boxes.at(0).Bottom, 8);
        recordings += "-- " + std::string(c.Name) + "\n" + canvas.Text();
    }
    EXPECT_TRUE(MatchesGoldenText(recordings, SONAVIA_TEST_DATA "/staffdistances_dense.txt"));
}

// The left hand climbing into the right hand's range under the right hand's
// beams: stems down on slanted beams with two and three beams, tuplet numbers
// and brackets under them, ledger lines over the bass staff. Wherever an
// element of one staff stands over one of the other, the two keep clear.
TEST(StaffDistances, FacingElementsOfTwoHandsNeverCross)
{
    RegisterTestFonts();
    const struct {
        const char *Name;
        const char *Table;
    } cases[] = {
        {"slanted sixteenths over a climbing bass",
         "track 2: A5 s, F5 s, D5 s, B4 s, C6 s, A5 s, F5 s, C5 s, B5 s, G5 s, E5 s, B4 s, A5 s, F5 s, D5 s, B4 s\n"
         "track 3 staff=2: C3 s, E3 s, G3 s, C4 s, E4 s, G4 s, C5 s, E5 s, G3 s, C4 s, E4 s, G4 s, B4 s, D5 s, F5 s, "
         "E5 s\n"},
        {"thirty-seconds", "track 2: C6 t, A5 t, F5 t, D5 t, B4 t, D5 t, F5 t, A5 t, C6 t, A5 t, F5 t, D5 t, B4 t, "
                           "D5 t, F5 t, A5 t, B5 h\n"
                           "track 3 staff=2: E4 e, G4 e, B4 e, D5 e, B5 h\n"},
        {"triplets under stems down", "track 2: B4 e3, C5 e3, D5 e3, E5 e3, D5 e3, C5 e3, B4 e3, C5 e3, D5 e3, "
                                      "E5 e3, F5 e3, G5 e3\n"
                                      "track 3 staff=2: G4 q, A4 q, B4 q, C5 q\n"},
        {"bracketed quarter triplets", "track 2: D5 q3, C5 q3, B4 q3, E5 q3, D5 q3, C5 q3\n"
                                       "track 3 staff=2: E4 h, G4 h\n"},
    };
    for (int32_t ppq : {96, 480})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + ": " + c.Name);
            TSongFixture fixture = BuildSongFixture(std::string("time 4/4\n") + c.Table, ppq);
            TFixedMetricsRecording measure;
            TRecording_Canvas canvas(300, rkBoxes);
            // Glyph boxes from the test fonts, measured on a thread of its
            // own while the pages are laid out and painted.
            int staves = 0;
            std::thread([&] {
                TScorePages pages(*fixture.Song, *fixture.Score, 300, measure);
                pages.PaintLine(canvas, 1, 0);
                staves = pages.Line(1, 0).StaffCount();
            }).join();
            ASSERT_EQ(staves, 2);
            int32_t left = INT32_MAX;
            for (const TRecordedOperation &op : canvas.Operations())
                if (op.Item.Kind == pkBarLine)
                    left = std::min(left, op.Box.Left);
            const TFacingInk facing =
                FacingInk(StaffInk(canvas.Operations(), 0, left), StaffInk(canvas.Operations(), 1, left));
            // The gap is about ten pixels at this resolution.
            EXPECT_GE(facing.Gap, 6) << FacingInkText(facing);
        }
}

// A staff measures its notes by the clef in force in their bar: a bass
// staff changed to the treble clef holds its low notes far under its lines,
// and the staff under it moves down for them.
TEST(StaffDistances, TheInkOfAStaffFollowsTheClefInForce)
{
    for (const bool treble : {false, true}) {
        SCOPED_TRACE(treble ? "treble stretch" : "bass clef");
        TSongFixture fixture = BuildSongFixture("time 4/4\ntrack 2 staff=2: C3 q, D3 q, C3 q, B2 q\n"
                                                "track 3 staff=2: E3 h, C4 h\n",
                                                96);
        TScoreData &score = *fixture.Score;
        TPrintTrackList &tracks = *score.PrintSection->PrintTrackList;
        if (treble)
            tracks.Track(0)->TrackGraficList->AddSymbol(0, 0, 0, 157, 0, 0, 0, 0, nullptr);
        TFixedMetricsRecording measure;
        TScorePages pages(*fixture.Song, score, 96, measure);
        const TPageLineObject &line = pages.Line(1, 0);
        ASSERT_EQ(line.StaffCount(), 2);
        // B2 in the treble clef: ten steps under the bottom line, 70 under the top one.
        const TPageLineTrackObject &upper = *line.Staff(0);
        if (treble)
            EXPECT_GE(upper.InkBelow, 70 + 100 + 10);
        else
            EXPECT_LT(upper.InkBelow, 70 + 100);
        EXPECT_GE(line.Staff(1)->yOffset - upper.yOffset, upper.InkBelow + TPageLineObject::InkGap);
    }
}

// A second voice that rests through a bar draws no rest there: the staff
// holds no ink under it for one, and the staff under it keeps the distance
// it has where the staff shows one voice only.
TEST(StaffDistances, AVoiceRestingThroughABarAddsNoInk)
{
    const char *const notes = ": E4 q, F4 q, G4 q, A4 q, E4 q, F4 q, G4 q, A4 q\n";
    const char *const lower = "track 3: C7/E7 h, B6/D7 h, C7/E7 h, B6/D7 h\n";
    auto distances = [&](const std::string &upper) {
        TSongFixture fixture = BuildSongFixture("time 4/4\n" + upper + lower, 96);
        TPrintSectionData &section = *fixture.Score->PrintSection;
        section.FreeLDiv = false;
        section.BarsPLine = 1;
        TFixedMetricsRecording measure;
        TScorePages pages(*fixture.Song, *fixture.Score, 96, measure);
        std::vector<int32_t> found;
        for (int l = 0; l < pages.LineCount(1); ++l) {
            const TPageLineObject &line = pages.Line(1, l);
            EXPECT_EQ(line.StaffCount(), 2);
            if (line.StaffCount() == 2)
                found.push_back(line.Staff(1)->yOffset - line.Staff(0)->yOffset);
        }
        return found;
    };
    const std::vector<int32_t> one = distances(std::string("track 2") + notes);
    const std::vector<int32_t> two =
        distances(std::string("track 2 voices") + notes + "track 2 voice=1: C4 h, B3 h\n");   // bar 1 only
    ASSERT_EQ(one.size(), 2u);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1], one[1]);
}

// A line laid out with the user's own line info, which moves a staff, keeps
// the distances it stores even where the ink would call for more.
TEST(StaffDistances, AStoredLineInfoKeepsItsDistances)
{
    for (int32_t ppq : {96, 480}) {
        SCOPED_TRACE(ppq);
        TSongFixture fixture = BuildSongFixture("time 4/4\ntrack 2: D5 q, C5 q, B4 q, A4 q\n"
                                                "lyrics 2: Walk ing down the\ntrack 3: A5/C6/E6 h, G5/B5/D6 h\n",
                                                ppq);
        TScoreData &score = *fixture.Score;
        const TPrintTrackList &tracks = *score.PrintSection->PrintTrackList;
        auto info = std::make_unique<TLineInfoObject>();
        for (int t = 0; t < tracks.Count(); ++t)
            info->Singles->Add(std::make_unique<TSingleLineInfoObject>(tracks.Track(t)->TrackNr));
        info->Singles->Single(0)->yNext = 10;
        score.LineList->Add(std::move(info));

        TFixedMetricsRecording measure;
        TScorePages pages(*fixture.Song, score, 96, measure);
        const TPageLineObject &line = pages.Line(1, 0);
        ASSERT_EQ(line.StaffCount(), 2);
        const TTrackOffsets &o = tracks.Track(0)->ActiveOffsets;
        EXPECT_EQ(line.Staff(1)->yOffset - line.Staff(0)->yOffset, o[0] + o[1] + 10);
    }
}

// A new arrangement of a large score takes its note size from the staves its
// systems show: the staves holding notes in a stretch of a few bars, as most
// stretches have them; one whose staves all play, and a small score, keep
// the size for all of them.
TEST(StaffDistances, TheNoteSizeFollowsTheStavesASystemShows)
{
    // Groups of tracks that play eight bars each, one group after another.
    auto groups = [](int tracks, int perGroup) {
        std::string table = "time 4/4\n";
        for (int t = 0; t < tracks; ++t)
            table += "track " + std::to_string(t + 2) + " part=" + std::to_string(1 + (t / perGroup) * 8) +
                     " from=" + std::to_string(1 + (t / perGroup) * 8) + ": C4 w, D4 w, E4 w, F4 w, G4 w, A4 w, B4 w, C5 w\n";
        return table;
    };
    struct Case {
        int Tracks, PerGroup;
        double Size;
        bool AtMost;   // smaller where the busiest system needs it to fit a page
    } cases[] = {
        {36, 7, 1.4, false},    // a large score showing at most seven staves at once
        {36, 12, 1.0, false},
        {36, 36, 0.8, true},    // all of them playing
        {3, 3, 1.8, false},     // a small score: the size for all its staves
        {3, 1, 1.8, false},
    };
    for (int32_t ppq : {96, 480})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(ppq) + ": " + std::to_string(c.Tracks) + "/" + std::to_string(c.PerGroup));
            TSongFixture fixture = BuildSongFixture(groups(c.Tracks, c.PerGroup), ppq);
            fixture.Song->EnsureScoreData();
            TScoreData *score = fixture.Song->GetScoreData(0);
            ASSERT_NE(score, nullptr);
            ASSERT_EQ(score->PrintSection->PrintTrackList->Count(), c.Tracks);
            const double size = score->PrintSection->NotSize;
            if (c.AtMost) {
                EXPECT_LT(size, c.Size);
                // Its busiest system, all staves at their distances, fits a page.
                int64_t height = 0;
                for (int i = 0; i < score->PrintSection->PrintTrackList->Count(); ++i) {
                    const TPrintTrackObject &t = *score->PrintSection->PrintTrackList->Track(i);
                    height += t.yFirst + t.yNext;
                }
                EXPECT_LE(double(height) * size, score->PHeight - score->TM - score->BM);
            } else {
                EXPECT_DOUBLE_EQ(size, c.Size);
            }
            // The saved song keeps it.
            std::vector<std::string> lines;
            WriteText(*fixture.Song, lines);
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [](const std::string &line) { return line.find("NotSize=") != std::string::npos; }));
            TTapeSong read("staffdistances.tsn");
            ReadSongTextLines(read, lines, "staffdistances.tsn");
            TScoreData *kept = read.GetScoreData(0);
            ASSERT_NE(kept, nullptr);
            EXPECT_DOUBLE_EQ(kept->PrintSection->NotSize, size);
        }
}
