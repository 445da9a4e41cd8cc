// A fixture song's score laid out on pages and painted page by page.
#include "songfixture.h"

#include "engine/pitchspelling.h"
#include "engine/scoreobserver.h"
#include "engine/scorepages.h"
#include "engine/scoresetup.h"

#include "document/song.h"
#include "layout/lineinfos.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "layout/spacingtables.h"
#include "song/document/part.h"
#include "song/events/collections.h"
#include "platform/canvas/surfaces.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include <sstream>
#include <stdexcept>

namespace {

// The fixtures of two or three staves stand for a larger ensemble whose
// lines leave out silent staves.
const TScorePages::TShowAs PairsHideStaves{vmPageEditor, nullptr, 2};

// A melody over a bass line, long enough for several pages at the
// arrangement's note size.
std::string PagesFixtureTable(int bars)
{
    std::string melody = "track 2: ", bass = "track 3: ";
    for (int b = 0; b < bars; ++b) {
        melody += std::string(b ? ", " : "") + (b % 2 ? "E5 e, D5 e, C5 q, G4 h" : "C5 q, D5 q, E5 q, F5 e, G5 e");
        bass += std::string(b ? ", " : "") + (b % 2 ? "G2 w" : "C3 h, E3 h");
    }
    return "time 4/4\nkey F\n" + melody + "\n" + bass + "\n";
}

struct TPagesFixture {
    TSongFixture Fixture;
    TFixedMetricsRecording Measure;
    std::unique_ptr<TScorePages> Pages;
};

std::unique_ptr<TPagesFixture> MakePages(int bars, double noteSize)
{
    auto f = std::make_unique<TPagesFixture>();
    f->Fixture = BuildSongFixture(PagesFixtureTable(bars), 96);
    f->Fixture.Score->PrintSection->NotSize = noteSize;
    f->Pages = std::make_unique<TScorePages>(*f->Fixture.Song, *f->Fixture.Score, 96, f->Measure);
    return f;
}

// The recordings of pages first..last, one per page.
std::vector<std::string> PageRecordings(TScorePages &pages, int first, int last)
{
    std::vector<std::string> texts;
    TFixedMetricsRecording canvas;
    pages.PaintPages(
        first, last, [&](int) -> TWOX_Canvas & { return canvas; },
        [&](int) {
            texts.push_back(canvas.Text());
            canvas.Clear();
        });
    return texts;
}

// A melody of twelve bars over the given bass line, four bars to a line.
TSongFixture MelodyOverBass(const std::string &bass)
{
    const std::string table = "time 4/4\n"
                              "track 2: C5 w, D5 w, E5 w, F5 w, G5 w, A5 w, B5 w, C6 w, D6 w, E6 w, F6 w, G6 w\n" +
                              bass + "\n";
    TSongFixture fixture = BuildSongFixture(table, 96);
    TPrintSectionData &section = *fixture.Score->PrintSection;
    section.NotSize = 2.4;
    section.FreeLDiv = false;
    section.BarsPLine = 4;
    return fixture;
}

}  // namespace

TEST(ScorePages, EveryBarStandsOnceInOrderOnPagesThatHoldTheirLines)
{
    auto f = MakePages(48, 2.4);
    ASSERT_GE(f->Pages->PageCount(), 2) << f->Pages->Summary();
    // "page 1: 1-4 5-8" ... : the line ranges follow one another from bar 1 to 48.
    std::istringstream summary(f->Pages->Summary());
    std::string word;
    int next = 1;
    while (summary >> word) {
        if (word == "page" || word.back() == ':')
            continue;
        const size_t dash = word.find('-');
        const int from = std::stoi(word.substr(0, dash));
        const int to = dash == std::string::npos ? from : std::stoi(word.substr(dash + 1));
        EXPECT_EQ(from, next) << f->Pages->Summary();
        next = to + 1;
    }
    EXPECT_EQ(next, 49);
    EXPECT_EQ(f->Pages->PageWidthPixels(), 794);    // A4 at 96 dpi
    EXPECT_EQ(f->Pages->PageHeightPixels(), 1123);
}

TEST(ScorePages, SmallerNotesTakeFewerPages)
{
    auto large = MakePages(48, 2.4);
    auto small = MakePages(48, 1.0);
    EXPECT_LT(small->Pages->PageCount(), large->Pages->PageCount()) << small->Pages->Summary();
}

TEST(ScorePages, AFirstPageLeftEmptyHoldsNoLinesAndTheNextTakesTheFirstHead)
{
    TSongFixture fixture = BuildSongFixture(PagesFixtureTable(4), 96);
    TPrintSectionData &section = *fixture.Score->PrintSection;
    section.NotSize = 2.4;
    section.FirstEmpty = true;
    TFixedMetricsRecording measure;
    TScorePages pages(*fixture.Song, *fixture.Score, 96, measure);
    EXPECT_EQ(pages.Summary(), "page 1:\npage 2: 1-4\n");
    // The first line stands below the first page's head on page 2.
    const std::vector<std::string> texts = PageRecordings(pages, 1, 2);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts[0].empty());
    section.FirstEmpty = false;
    TScorePages plain(*fixture.Song, *fixture.Score, 96, measure);
    EXPECT_EQ(PageRecordings(plain, 1, 1).at(0), texts[1]);
}

TEST(ScorePages, FirstPageAgainstItsRecording)
{
    auto f = MakePages(24, 2.4);
    const std::vector<std::string> texts = PageRecordings(*f->Pages, 1, 1);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(MatchesGoldenText(f->Pages->Summary() + texts[0], SONAVIA_TEST_DATA "/pages_first.txt"));
}

TEST(ScorePages, APagePaintedAloneIsThePageOfTheWholeRun)
{
    auto f = MakePages(48, 2.4);
    const int count = f->Pages->PageCount();
    ASSERT_GE(count, 2);
    const std::vector<std::string> all = PageRecordings(*f->Pages, 1, count);
    const std::vector<std::string> second = PageRecordings(*f->Pages, 2, 2);
    ASSERT_EQ(all.size(), size_t(count));
    EXPECT_EQ(second.at(0), all.at(1));
    EXPECT_FALSE(second.at(0).empty());
}

TEST(ScorePages, PagesOutsideTheScoreAreRefused)
{
    auto f = MakePages(8, 2.4);
    const int count = f->Pages->PageCount();
    const std::vector<std::pair<int, int>> ranges = {{0, 1}, {2, 1}, {1, count + 1}, {count + 1, count + 1}};
    for (const auto &[first, last] : ranges)
        EXPECT_THROW(PageRecordings(*f->Pages, first, last), std::out_of_range) << first << "-" << last;
    TFixedMetricsRecording measure;
    EXPECT_THROW(TScorePages(*f->Fixture.Song, *f->Fixture.Score, 0, measure), std::invalid_argument);
}

TEST(ScorePages, WithoutFreeDivisionEveryLineTakesTheBarsPerLine)
{
    TSongFixture fixture = BuildSongFixture(PagesFixtureTable(11), 96);
    TPrintSectionData &section = *fixture.Score->PrintSection;
    section.NotSize = 1.0;
    section.FreeLDiv = false;
    section.BarsPLine = 3;
    TFixedMetricsRecording measure;
    TScorePages pages(*fixture.Song, *fixture.Score, 96, measure);
    EXPECT_EQ(pages.Summary(), "page 1: 1-3 4-6 7-9 10-11\n");
}

// The bass rests from bar 5 on: its staff leaves the lines that hold no
// note of it, unless the arrangement keeps a line info for the line.
TEST(ScorePages, AStaffWithoutNotesOnALineIsHiddenUnlessTheArrangementKeepsTheLine)
{
    TSongFixture fixture = MelodyOverBass("track 3: C3 w, D3 w, E3 w, F3 w");
    TFixedMetricsRecording measure;
    {
        TScorePages pages(*fixture.Song, *fixture.Score, 96, measure,
                          nullptr, TScorePages::TFill::Whole, PairsHideStaves);
        ASSERT_EQ(pages.LineCount(1), 3) << pages.Summary();
        EXPECT_EQ(pages.Line(1, 0).StaffCount(), 2);
        EXPECT_EQ(pages.Line(1, 1).StaffCount(), 1);
        EXPECT_EQ(pages.Line(1, 2).StaffCount(), 1);
        // The line without the bass is lower by the bass staff's height.
        EXPECT_LT(pages.LineBox(1, 1).Bottom - pages.LineBox(1, 1).Top,
                  pages.LineBox(1, 0).Bottom - pages.LineBox(1, 0).Top);
        const std::vector<std::string> texts = PageRecordings(pages, 1, 1);
        EXPECT_FALSE(texts.at(0).empty());
    }
    // A stored line info decides for its line: the second line shows both
    // staves, the first hides the melody and starts an inch further right.
    TLineInfoList &stored = *fixture.Score->LineList;
    for (int line = 0; line < 2; ++line) {
        auto info = std::make_unique<TLineInfoObject>();
        for (int32_t track : {2, 3}) {
            auto single = std::make_unique<TSingleLineInfoObject>(track);
            single->Visible = !(line == 0 && track == 2);
            info->Singles->Add(std::move(single));
        }
        if (line == 0)
            info->xLeft = 600;
        stored.Add(std::move(info));
    }
    TScorePages kept(*fixture.Song, *fixture.Score, 96, measure, nullptr, TScorePages::TFill::Whole, PairsHideStaves);
    ASSERT_EQ(kept.LineCount(1), 3) << kept.Summary();
    EXPECT_EQ(kept.Line(1, 0).StaffCount(), 1);
    EXPECT_EQ(kept.Line(1, 0).Staff(0)->PrintTrack->TrackNr, 3);
    EXPECT_EQ(kept.Line(1, 1).StaffCount(), 2);
    EXPECT_EQ(kept.Line(1, 2).StaffCount(), 1);
    const TScoreData &score = *fixture.Score;
    EXPECT_EQ(kept.LineBox(1, 0).Left, score.LM + 600);
    EXPECT_EQ(kept.LineBox(1, 1).Left, score.LM);
    for (int line = 0; line < 3; ++line)
        EXPECT_LE(kept.LineBox(1, line).Right, score.PWith - score.RM) << line;
}

// The first line shows every staff, a silent one too; the lines after it
// hide the staves silent on them. Per case: the staves of each line.
TEST(ScorePages, TheFirstLineShowsEveryStaffAndLaterLinesHideSilentOnes)
{
    const struct {
        const char *Bass;
        const char *Staves;
    } cases[] = {
        {"track 3 from=9: C3 w, D3 w, E3 w, F3 w", "212"},   // silent on the first two lines
        {"track 3 from=5: C3 w, D3 w, E3 w, F3 w", "221"},   // silent on the first and the last
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Bass);
        TSongFixture fixture = MelodyOverBass(c.Bass);
        TFixedMetricsRecording measure;
        TScorePages pages(*fixture.Song, *fixture.Score, 96, measure,
                          nullptr, TScorePages::TFill::Whole, PairsHideStaves);
        ASSERT_EQ(pages.PageCount(), 1) << pages.Summary();
        std::string staves;
        for (int line = 0; line < pages.LineCount(1); ++line)
            staves += char('0' + pages.Line(1, line).StaffCount());
        EXPECT_EQ(staves, c.Staves);
        // The silent bass stands below the melody on the first line.
        ASSERT_EQ(pages.Line(1, 0).StaffCount(), 2);
        EXPECT_EQ(pages.Line(1, 0).Staff(1)->PrintTrack->TrackNr, 3);
        // Laid out again from the first line after a change, it stays shown.
        pages.Relayout(1, 4);
        EXPECT_EQ(pages.Line(1, 0).StaffCount(), 2);
    }
}

// A line that hides a silent staff moves the staves under it up: each keeps
// the key of its own track, also where a staff that shows no key signature
// stood at that place before. Per case: the staff between melody and bass.
TEST(ScorePages, StavesMovedUpOnALineThatHidesOneSpellByTheirOwnKey)
{
    const struct {
        const char *Name;
        const char *Middle;
    } cases[] = {
        {"drums", "track 3 drum: k38 w, k38 w, k38 w, k38 w, k38 w, k38 w, k38 w, k38 w, k38 w, k38 w, k38 w, k38 w"},
        {"tablature", "track 3 staff=11: E2 w, E2 w, E2 w, E2 w, E2 w, E2 w, E2 w, E2 w, E2 w, E2 w, E2 w, E2 w"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The melody is silent on the second line.
        const std::string table = std::string("time 4/4\nkey G\n"
                                              "track 2: F#5 w, F#5 w, F#5 w, F#5 w, r w, r w, r w, r w, F#5 w, F#5 w, "
                                              "F#5 w, F#5 w\n") +
                                  c.Middle + "\ntrack 4: " +
                                  "F#3 w, F#3 w, F#3 w, F#3 w, F#3 w, F#3 w, F#3 w, F#3 w, F#3 w, F#3 w, F#3 w, F#3 w\n";
        TSongFixture fixture = BuildSongFixture(table, 96);
        GiveDrumMapTo(*fixture.Score, 1);
        TPrintSectionData &section = *fixture.Score->PrintSection;
        section.NotSize = 2.4;
        section.FreeLDiv = false;
        section.BarsPLine = 4;
        TFixedMetricsRecording measure;
        TScorePages pages(*fixture.Song, *fixture.Score, 96, measure,
                          nullptr, TScorePages::TFill::Whole, PairsHideStaves);
        ASSERT_EQ(pages.LineCount(1), 3) << pages.Summary();
        ASSERT_EQ(pages.Line(1, 1).StaffCount(), 2);
        // Every F# is in the key: none shows a sharp.
        for (int l = 0; l < 3; ++l) {
            const TPageLineObject &line = pages.Line(1, l);
            for (int m = 0; m < line.StaffCount(); ++m) {
                const TPageLineTrackObject &staff = *line.Staff(m);
                if (staff.PrintTrack->TrackNr == 3)
                    continue;
                for (const auto &bar : staff.BarNotes(1))
                    for (int i = 0; bar && i < bar->Count(); ++i)
                        EXPECT_EQ(bar->NoteItem(i)->Accidental, acNone)
                            << "line " << l + 1 << ", track " << int(staff.PrintTrack->TrackNr);
            }
        }
    }
}

// Notes so large that the first system is taller than the page are made
// smaller. A change that makes that system taller or lower at the section's
// size, or leaves it as tall, is laid out again to the pages of a whole
// layout of the changed song, at the note size that layout chooses.
TEST(ScorePages, ARelayoutTakesTheNoteSizeOfAWholeLayout)
{
    // A note far below the melody's staff moves the bass staff down.
    constexpr int Low = 40, OnTheStaff = 72;
    const struct {
        const char *Name;
        int Before;    // key of a note in the melody's second bar before the change (0: none)
        int After;     // and after it (0: none)
        int Growth;    // of the note size a whole layout chooses: -1 smaller, 0 the same, 1 larger
    } cases[] = {
        {"a note put far below the staff", 0, Low, -1},
        {"the note far below taken away", Low, 0, 1},
        {"a note put on the staff", 0, OnTheStaff, 0},
    };
    const auto setNote = [](TTapeSong &song, int from, int to) {
        TNoteCounterColl &notes = *song.GetPart(2, 0)->Notes;
        if (from)
            notes.DeleteNoteAt(384 + 96, uint8_t(from));
        TMidiMsg *on = nullptr, *off = nullptr;
        if (to)
            notes.PlaceNote(384 + 96, 384 + 192, 0x90, uint8_t(to), 90, 0, 0, 0, on, off, false, nullptr, nullptr);
    };
    const auto pictures = [](TScorePages &pages) {
        std::string text = pages.Summary();
        for (const std::string &page : PageRecordings(pages, 1, pages.PageCount()))
            text += page;
        return text;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TSongFixture before = MelodyOverBass("track 3: C3 w, D3 w, E3 w, F3 w");
        TSongFixture after = MelodyOverBass("track 3: C3 w, D3 w, E3 w, F3 w");
        before.Score->PrintSection->NotSize = after.Score->PrintSection->NotSize = 30.0;
        setNote(*before.Song, 0, c.Before);
        setNote(*after.Song, 0, c.After);
        TFixedMetricsRecording measure;
        TScorePages edited(*before.Song, *before.Score, 96, measure);
        const double size = edited.NoteSize();
        ASSERT_LT(size, 30.0);
        setNote(*before.Song, c.Before, c.After);
        edited.Relayout(2, 2);
        TScorePages whole(*after.Song, *after.Score, 96, measure);
        EXPECT_EQ(edited.NoteSize(), whole.NoteSize());
        EXPECT_EQ(pictures(edited), pictures(whole));
        EXPECT_EQ((whole.NoteSize() > size) - (whole.NoteSize() < size), c.Growth);
    }
}

TEST(ScorePages, AStaffHoldingOnlyANoteTiedInFromTheLineBeforeStaysShown)
{
    TSongFixture fixture = MelodyOverBass("track 3 from=4: C3 w+w");
    TFixedMetricsRecording measure;
    TScorePages pages(*fixture.Song, *fixture.Score, 96, measure, nullptr, TScorePages::TFill::Whole, PairsHideStaves);
    ASSERT_EQ(pages.LineCount(1), 3) << pages.Summary();
    EXPECT_EQ(pages.Line(1, 0).StaffCount(), 2);
    EXPECT_EQ(pages.Line(1, 1).StaffCount(), 2);
    EXPECT_EQ(pages.Line(1, 2).StaffCount(), 1);
}

// The first page as a picture under the temporary folder, for looking at it.
TEST(ScorePages, FirstPageAsAPicture)
{
    RegisterTestFonts();
    TSongFixture fixture = BuildSongFixture(PagesFixtureTable(24), 96);
    fixture.Score->PrintSection->NotSize = 2.4;
    QImage reference = ImageAtDpi(8, 8, 150);
    TBitmap_Canvas measure(&reference);
    TScorePages pages(*fixture.Song, *fixture.Score, 150, measure);
    QImage image = ImageAtDpi(pages.PageWidthPixels(), pages.PageHeightPixels(), 150);
    std::unique_ptr<TBitmap_Canvas> canvas;
    pages.PaintPages(
        1, 1,
        [&](int) -> TWOX_Canvas & {
            canvas = std::make_unique<TBitmap_Canvas>(&image);
            return *canvas;
        },
        [&](int) { canvas->EndPaint(); });
    EXPECT_FALSE(InkBox(image).isEmpty());
    const QString folder = QDir::temp().filePath("sonavia-paint");
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(QDir(folder).filePath("pages_first.png")));
}

TEST(ScorePages, APrintedPageShowsItsHeadFootAndNumberAtEveryResolution)
{
    // The page texts of a printed page stand where they stand at 600 dpi,
    // scaled to the pages' resolution; the lines are those PaintPages paints.
    const struct {
        const char *What;
        int Page;
        std::vector<std::string> Texts;   // the texts painted besides the lines
    } cases[] = {
        {"first page: title, composer, number", 1, {"Sonata", "J. Doe", "Page 1"}},
        {"second page: following head, number", 2, {"Sonata (continued)", "Page 2"}},
    };
    for (const int dpi : {150, 600}) {
        auto f = std::make_unique<TPagesFixture>();
        f->Fixture = BuildSongFixture(PagesFixtureTable(48), 96);
        TPrintSectionData &s = *f->Fixture.Score->PrintSection;
        s.NotSize = 2.4;
        s.Ti1 = "Sonata";
        s.Ti2 = s.Ti3 = s.TeL1 = s.TeL2 = s.TeR2 = s.Fooder = "";
        s.TeR1 = "J. Doe";
        s.TiNext = "Sonata (continued)";
        s.PageNumOn = true;
        s.PageString = "Page";
        f->Pages = std::make_unique<TScorePages>(*f->Fixture.Song, *f->Fixture.Score, dpi, f->Measure);
        const double scale = dpi / 600.0;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.What) + " at " + std::to_string(dpi) + " dpi");
            TFixedMetricsRecording printed, lines;
            f->Pages->PaintPrintedPage(printed, c.Page);
            f->Pages->PaintPages(
                c.Page, c.Page, [&](int) -> TWOX_Canvas & { return lines; }, [](int) {});
            // The page's own painting follows the texts unchanged.
            const std::string all = printed.Text(), own = lines.Text();
            ASSERT_GE(all.size(), own.size());
            EXPECT_EQ(all.substr(all.size() - own.size()), own);
            for (const std::string &text : c.Texts)
                EXPECT_NE(all.find(text), std::string::npos) << text;
            // Every text stands on the paper, the head above the first line.
            for (const TRecordedOperation &op : printed.Operations()) {
                if (op.Line.rfind("TextOut", 0) != 0 || own.find(op.Line) != std::string::npos)
                    continue;
                EXPECT_GE(op.Box.Left, 0) << op.Line;
                EXPECT_LE(op.Box.Right, f->Pages->PageWidthPixels()) << op.Line;
                EXPECT_LE(op.Box.Bottom, f->Pages->PageHeightPixels()) << op.Line;
            }
            EXPECT_NEAR(f->Pages->PageWidthPixels(), f->Fixture.Score->PWith * scale, 1);
        }
    }
    // An empty first page shows no texts and the page after it is page 1.
    auto f = std::make_unique<TPagesFixture>();
    f->Fixture = BuildSongFixture(PagesFixtureTable(48), 96);
    f->Fixture.Score->PrintSection->NotSize = 2.4;
    f->Fixture.Score->PrintSection->FirstEmpty = true;
    f->Fixture.Score->PrintSection->PageNumOn = true;
    f->Fixture.Score->PrintSection->PageString = "Page";
    f->Pages = std::make_unique<TScorePages>(*f->Fixture.Song, *f->Fixture.Score, 96, f->Measure);
    TFixedMetricsRecording first, second;
    f->Pages->PaintPrintedPage(first, 1);
    f->Pages->PaintPrintedPage(second, 2);
    EXPECT_EQ(first.Text().find("TextOut"), std::string::npos) << first.Text();
    EXPECT_NE(second.Text().find("Page 1"), std::string::npos) << second.Text();
}

TEST(ScorePages, ATitleWiderThanThePageWrapsBetweenTheMargins)
{
    auto f = std::make_unique<TPagesFixture>();
    f->Fixture = BuildSongFixture(PagesFixtureTable(4), 96);
    TPrintSectionData &s = *f->Fixture.Score->PrintSection;
    s.Ti1 = "Das wohltemperierte Klavier I - Praeludium und Fuge 1 in C-Dur BWV 846, a title far too long";
    s.TitelAllign = 1;
    f->Pages = std::make_unique<TScorePages>(*f->Fixture.Song, *f->Fixture.Score, 150, f->Measure);
    TRecording_Canvas canvas(150);   // measured as drawn
    f->Pages->PaintPrintedPage(canvas, 1);
    std::string title;
    for (const TRecordedOperation &op : canvas.Operations()) {
        const size_t open = op.Line.find(" \""), close = op.Line.find("\" font=");
        if (!op.Line.starts_with("TextOut") || open == std::string::npos || close == std::string::npos ||
            close - open < 6 || s.Ti1.find(op.Line.substr(open + 2, close - open - 2)) == std::string::npos)
            continue;
        title += (title.empty() ? "" : " ") + op.Line.substr(open + 2, close - open - 2);
        EXPECT_GE(op.Box.Left, 0) << op.Line;
        EXPECT_LE(op.Box.Right, f->Pages->PageWidthPixels()) << op.Line;
    }
    EXPECT_EQ(title, s.Ti1) << canvas.Text();
}

namespace {

// Twelve bars of a melody with the bar's notes, over a staff with a note in
// its first bar only: the lines after the first hide it.
std::string MelodyOverFirstBarTable(const std::string &oddBar, const std::string &evenBar)
{
    std::string melody = "track 2: ";
    for (int b = 1; b <= 12; ++b)
        melody += std::string(b > 1 ? ", " : "") + (b % 2 ? oddBar : evenBar);
    return "time 4/4\n" + melody + "\ntrack 3: C3 w\n";
}

}  // namespace

TEST(ScorePages, ALineHidingStavesTakingOverBarsOfItsFirstBuildIsTheLineBuiltAgain)
{
    struct TCase {
        const char *Name;
        std::string OddBar, EvenBar;
    };
    const std::vector<TCase> cases = {
        // The bar after clears the tie mark of a note sounding a little
        // past the bar line, also where it starts the next line.
        {"sounding a little past every other bar line", "C5 h, E5 h:h+%3", "D5 q, F5 q, A5 h"},
        {"tied over every other bar line", "C5 h, E5 h+q", "F5 h., A5 e, G5 e"},
        {"one key carried in twice", "C5 h, C5 q:h+q, C5 q:h", "D5 q, F5 q, A5 h"},
        {"no note across a bar line", "C5 q, D5 q, E5 h", "G5 w"},
    };
    for (const TCase &c : cases)
        for (const int32_t ppq : {96, 480}) {
            SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(ppq));
            TSongFixture fixture = BuildSongFixture(MelodyOverFirstBarTable(c.OddBar, c.EvenBar), ppq);
            fixture.Score->PrintSection->NotSize = 4;
            TFixedMetricsRecording measure;
            TScorePages built(*fixture.Song, *fixture.Score, 96, measure,
                              nullptr, TScorePages::TFill::Whole, PairsHideStaves);
            built.SetStaffBarTakeOver(false);
            built.Relayout(1, 12);
            TScorePages taken(*fixture.Song, *fixture.Score, 96, measure,
                              nullptr, TScorePages::TFill::Whole, PairsHideStaves);
            ASSERT_GE(taken.LineCount(1), 3) << taken.Summary();
            EXPECT_EQ(taken.Line(1, 1).StaffCount(), 1);
            EXPECT_EQ(taken.Summary(), built.Summary());
            EXPECT_EQ(PageRecordings(taken, 1, taken.PageCount()), PageRecordings(built, 1, built.PageCount()));
            EXPECT_GT(taken.StaffBarsTakenOver(), 0);
        }
}

namespace {

// A song of twenty bars, four a line, whose fifth line is too tall at the
// section's note size: a note far below the melody's staff in bar 18.
constexpr int LowerKey = 21, LowKey = 28, KeyOnTheStaff = 72;

// Puts the melody's note on the second beat of the bar from one key to
// another (0: none).
void SetMelodyNote(TTapeSong &song, int32_t bar, int from, int to)
{
    constexpr int32_t Bar = 384;
    TNoteCounterColl &notes = *song.GetPart(2, 0)->Notes;
    const int32_t tick = (bar - 1) * Bar + 96;
    if (from)
        notes.DeleteNoteAt(tick, uint8_t(from));
    TMidiMsg *on = nullptr, *off = nullptr;
    if (to)
        notes.PlaceNote(tick, tick + 96, 0x90, uint8_t(to), 90, 0, 0, 0, on, off, false, nullptr, nullptr);
}

TSongFixture TallFifthLineSong()
{
    std::string melody = "track 2: ", bass = "track 3: ";
    for (int b = 0; b < 20; ++b) {
        melody += std::string(b ? ", " : "") + "C5 w";
        bass += std::string(b ? ", " : "") + "C3 w";
    }
    TSongFixture fixture = BuildSongFixture("time 4/4\n" + melody + "\n" + bass + "\n", 96);
    TPrintSectionData &section = *fixture.Score->PrintSection;
    section.NotSize = 12.0;
    section.FreeLDiv = false;
    section.BarsPLine = 4;
    SetMelodyNote(*fixture.Song, 18, 0, LowKey);
    return fixture;
}

std::string PagesText(TScorePages &pages)
{
    std::string text = pages.Summary();
    for (const std::string &page : PageRecordings(pages, 1, pages.PageCount()))
        text += page;
    return text;
}

}  // namespace

// A system further on, too tall at the section's note size, makes the notes
// smaller; a change on a line before it is checked again from the line
// before the change and on. Each change is laid out again to the pages of a
// whole layout of the changed song, at the note size that layout chooses.
TEST(ScorePages, AChangeBeforeTheSystemThatMadeTheNotesSmallerKeepsTheSizeOfAWholeLayout)
{
    const struct {
        const char *Name;
        int32_t At;    // the bar changed
        int Before;    // key of the note in that bar's second beat before the change (0: none)
        int After;     // and after it (0: none)
        int Growth;    // of the note size a whole layout chooses: -1 smaller, 0 the same, 1 larger
    } cases[] = {
        {"a note put on the staff on the second line", 6, 0, KeyOnTheStaff, 0},
        {"a note put on the staff on the third line", 10, 0, KeyOnTheStaff, 0},
        {"a note put far below the staff on the second line", 6, 0, LowKey, 0},
        {"the note far below on the fifth line taken away", 18, LowKey, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TSongFixture before = TallFifthLineSong();
        TSongFixture after = TallFifthLineSong();
        if (c.At != 18) {
            SetMelodyNote(*before.Song, c.At, 0, c.Before);
            SetMelodyNote(*after.Song, c.At, 0, c.Before);
        }
        SetMelodyNote(*after.Song, c.At, c.Before, c.After);
        TFixedMetricsRecording measure;
        TScorePages edited(*before.Song, *before.Score, 96, measure);
        const double size = edited.NoteSize();
        ASSERT_LT(size, 12.0);
        SetMelodyNote(*before.Song, c.At, c.Before, c.After);
        edited.Relayout(c.At, c.At);
        TScorePages whole(*after.Song, *after.Score, 96, measure);
        EXPECT_EQ(edited.NoteSize(), whole.NoteSize());
        EXPECT_EQ(PagesText(edited), PagesText(whole));
        EXPECT_EQ((whole.NoteSize() > size) - (whole.NoteSize() < size), c.Growth);
    }
}

// Edits in turn before that system, most naming the part they change: each
// check of the size fills the lines near the change again, taking over the
// bars the change does not reach from the lines the check before filled.
// After every edit the pages are those of a whole layout of the song: at
// once, or laid out again through page 1 and checked in idle time.
TEST(ScorePages, EditsInTurnBeforeTheSystemThatMadeTheNotesSmallerKeepTheSizeOfAWholeLayout)
{
    const struct {
        const char *Name;
        int32_t At;
        int Before, After;
        bool Named;   // the change names its part
    } edits[] = {
        {"a note put on the staff on the second line", 6, 0, KeyOnTheStaff, true},
        {"the same note moved further below than the tall system's", 6, KeyOnTheStaff, LowerKey, true},
        {"a note beside it on the same line", 7, 0, KeyOnTheStaff, true},
        {"a note on the third line, its part not named", 10, 0, KeyOnTheStaff, false},
        {"the note further below on the second line taken away", 6, LowerKey, 0, true},
        {"a note on the line before the tall one", 15, 0, LowKey, true},
        {"the note far below on the fifth line taken away", 18, LowKey, 0, true},
    };
    for (const int throughPage : {0, 1}) {
        SCOPED_TRACE(throughPage);
        TSongFixture fixture = TallFifthLineSong();
        TSongFixture after = TallFifthLineSong();
        TFixedMetricsRecording measure;
        TScorePages edited(*fixture.Song, *fixture.Score, 96, measure);
        ASSERT_LT(edited.NoteSize(), 12.0);
        std::vector<double> sizes;
        for (const auto &edit : edits) {
            SCOPED_TRACE(edit.Name);
            SetMelodyNote(*fixture.Song, edit.At, edit.Before, edit.After);
            SetMelodyNote(*after.Song, edit.At, edit.Before, edit.After);
            if (edit.Named)
                edited.SetChangedParts({{2, 0, edit.At, edit.At}});
            const double size = edited.NoteSize();
            edited.Relayout(edit.At, edit.At, throughPage);
            TScorePages whole(*after.Song, *after.Score, 96, measure);
            if (throughPage > 0) {
                // Larger notes wait for idle time.
                if (whole.NoteSize() > size)
                    EXPECT_EQ(edited.NoteSize(), size);
                edited.LayOutMore(INT_MAX);
            }
            EXPECT_EQ(edited.NoteSize(), whole.NoteSize());
            EXPECT_EQ(PagesText(edited), PagesText(whole));
            sizes.push_back(whole.NoteSize());
        }
        // The note below the tall system's made the notes smaller still, until taken away.
        EXPECT_LT(sizes[1], sizes[0]);
        EXPECT_GT(sizes[4], sizes[3]);
    }
}

// The pages tell their observer before the lines laid out so far go, while
// they are still there: when the idle layout reaches the system too tall
// for the note size page 1 was laid out at.
TEST(ScorePages, TheObserverHearsBeforeTheLinesGoWhenTheLayoutStartsOver)
{
    struct TObserver : TScoreObserver {
        TScorePages *Pages = nullptr;
        std::vector<int> LinesThen;   // the lines of page 1 at each call
        void AfterPaintElement(TWoxObject *, int32_t, int32_t, int32_t, int32_t, const TElementGeometry &, int32_t,
                               int32_t) override
        {
        }
        void LinesLetGo() override { LinesThen.push_back(Pages->LineCount(1)); }
    } observer;
    TSongFixture fixture = TallFifthLineSong();
    TFixedMetricsRecording measure;
    TScorePages pages(*fixture.Song, *fixture.Score, 96, measure, nullptr, TScorePages::TFill::FirstPageFirst);
    observer.Pages = &pages;
    pages.SetObserver(&observer);
    const double size = pages.NoteSize();
    pages.LayOutMore(INT_MAX);
    ASSERT_LT(pages.NoteSize(), size);
    ASSERT_EQ(observer.LinesThen.size(), 1u);
    EXPECT_GT(observer.LinesThen[0], 0);
}
