// The two hands of one keyboard: found by their track names (or, unnamed,
// by their program and where their notes lie), joined into one system part,
// and shown together on every line.
#include "songfixture.h"

#include "engine/scorepages.h"
#include "engine/scoresetup.h"

#include "document/song.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "song/document/track.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct THandsFixture {
    TSongFixture Fixture;
    TScoreData *Score = nullptr;
};

// Tracks 2 and 3 with the names and program, the lower one silent for its
// first four bars, laid out as the song's own arrangement.
THandsFixture BuildHands(const char *upper, const char *lower, uint8_t program, uint8_t lowerProgram)
{
    THandsFixture h{BuildSongFixture("time 4/4\n"
                                     "track 2: C5 w, D5 w, E5 w, F5 w, G5 w, F5 w, E5 w, D5 w\n"
                                     "track 3 from=5: C3 w, G2 w, C3 w, G2 w\n",
                                     96)};
    TTrackHeader &a = *h.Fixture.Song->Track(2), &b = *h.Fixture.Song->Track(3);
    a.TrackName = upper;
    b.TrackName = lower;
    a.SetupByte = program;
    b.SetupByte = lowerProgram;
    h.Fixture.Song->EnsureScoreData();
    h.Score = h.Fixture.Song->GetScoreData(0);
    return h;
}

}  // namespace

// Tracks named for the hands, the manuals of a harpsichord or an accordion's
// melody and bass, the upper over the lower, are one keyboard's staves; so
// are two unnamed tracks of one keyboard program.
TEST(KeyboardHands, TracksNamedForTheHandsOfOneKeyboardAreJoined)
{
    const struct {
        const char *Upper, *Lower;
        uint8_t Program, LowerProgram;
        bool Joined;
    } cases[] = {
        {"Piano right", "Piano left", 0, 0, true},
        {"Up", "Down", 0, 0, true},
        {"Piano RH", "Piano L.H.", 1, 1, true},
        {"Harpsichord Manual I", "Harpsichord Manual II", 6, 6, true},
        {"Accordion melody", "Accordion bass", 21, 21, true},
        {"Piano treble", "Piano bass", 0, 0, true},
        {"Melody", "Bass", 0, 0, false},               // two lines of a song, no keyboard's
        {"Piano left", "Piano right", 0, 0, false},    // the lower hand above
        {"Guitar right", "Guitar left", 25, 25, false},
        {"Setup", "Download", 0, 0, false},            // words inside words
        // Unnamed tracks, or named only after their program as the import
        // names them, on one piano or organ program.
        {"", "", 0, 0, true},
        {"acoustic Grand Piano", "Acoustic Grand Piano", 0, 0, true},
        {"Harpsichord", "", 6, 6, true},
        {"Drawbar Organ", "Drawbar Organ", 16, 16, true},
        {"", "", 0, 1, false},                         // two programs
        {"Melody", "", 0, 0, false},                   // a name of its own
        {"", "", 25, 25, false},                       // guitars
        {"", "", 22, 22, false},                       // harmonicas play no two hands
        {"", "", 48, 48, false},                       // strings
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Upper) + " / " + c.Lower);
        THandsFixture h = BuildHands(c.Upper, c.Lower, c.Program, c.LowerProgram);
        const TPrintTrackList &list = *h.Score->PrintSection->PrintTrackList;
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.Track(0)->ToNext, c.Joined);
        EXPECT_EQ(list.Track(1)->FromLast, c.Joined);
    }
}

// Two unnamed tracks of one piano are its hands where the first one's notes
// lie clearly above the second's: joined, held by a brace and named once
// (a piano alone stays unnamed). Tracks whose notes cross, or the lower one
// first, stay apart.
TEST(KeyboardHands, UnnamedTracksOfOnePianoAreJoinedWhereOneLiesAbove)
{
    const struct {
        const char *Name;
        const char *Upper, *Lower;
        bool Joined;
    } cases[] = {
        {"hands apart", "C5 q, E5 q, G5 q, C6 q, B5 h, G5 h", "C3 h, G2 h, C3/E3 w", true},
        {"close but apart", "E4 q, G4 q, A4 q, B4 q, C5 w", "C3 q, E3 q, G3 q, C4 q, D4 w", true},
        {"crossing lines", "C4 q, E4 q, G4 q, C5 q, C4 w", "E4 q, G4 q, B3 q, D5 q, C4 w", false},
        {"lower track first", "C3 h, G2 h, C3/E3 w", "C5 q, E5 q, G5 q, C6 q, B5 h, G5 h", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TSongFixture fixture = BuildSongFixture(
            std::string("time 4/4\ntrack 2: ") + c.Upper + "\ntrack 3: " + c.Lower + "\n", 96);
        for (int t : {2, 3}) {
            TTrackHeader &track = *fixture.Song->Track(t);
            track.TrackName = "";
            track.SetupByte = 0;
        }
        fixture.Song->EnsureScoreData();
        TScoreData &score = *fixture.Song->GetScoreData(0);
        const TPrintTrackList &list = *score.PrintSection->PrintTrackList;
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.Track(0)->ToNext, c.Joined);
        EXPECT_EQ(list.Track(1)->FromLast, c.Joined);
        EXPECT_EQ(score.PrintSection->TAllways, !c.Joined);

        TFixedMetricsRecording measure, canvas;
        TScorePages pages(*fixture.Song, score, 96, measure);
        pages.PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
        const std::string text = canvas.Text();
        int braces = 0;
        for (size_t at = text.find("FillPath"); at != std::string::npos; at = text.find("FillPath", at + 1))
            ++braces;
        EXPECT_EQ(braces, c.Joined ? 2 : 0);   // the brace's two halves
    }
}

// A line hides a silent staff, but never one hand of a keyboard while the
// other plays.
TEST(KeyboardHands, ASilentHandIsShownBesideTheOther)
{
    const struct {
        const char *Upper, *Lower;
        uint8_t Program, LowerProgram;
        const char *Shown;   // per line of two bars: the staves shown, 2 or 1
    } cases[] = {
        {"Piano right", "Piano left", 0, 0, "2222"},
        {"Flute", "Cello", 73, 42, "2122"},   // the first line shows every staff
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Upper);
        THandsFixture h = BuildHands(c.Upper, c.Lower, c.Program, c.LowerProgram);
        h.Score->PrintSection->FreeLDiv = false;
        h.Score->PrintSection->BarsPLine = 2;
        TFixedMetricsRecording measure;
        TScorePages pages(*h.Fixture.Song, *h.Score, 96, measure, nullptr, TScorePages::TFill::Whole,
                          TScorePages::TShowAs{vmPageEditor, nullptr, 2});   // as in an ensemble
        std::string shown;
        for (int page = 1; page <= pages.PageCount(); ++page)
            for (int l = 0; l < pages.LineCount(page); ++l) {
                const TPageLineObject &line = pages.Line(page, l);
                int visible = 0;
                for (int s = 0; s < line.StaffCount(); ++s)
                    visible += line.Staff(s)->Visible ? 1 : 0;
                shown += char('0' + visible);
            }
        EXPECT_EQ(shown, c.Shown);
        if (c.Program == 0) {
            // The pair's first page as drawn: the silent hand's staff with
            // its rests under the brace.
            std::string text;
            pages.PaintPages(
                1, 1, [&](int) -> TWOX_Canvas & { return measure; }, [&](int) { text = measure.Text(); });
            EXPECT_TRUE(MatchesGoldenText(pages.Summary() + text, SONAVIA_TEST_DATA "/hands_one_silent.txt"));
        }
    }
}
