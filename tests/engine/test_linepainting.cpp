// Whole lines painted by the engine: the recordings of fixture lines
// against golden files, and the rules of ties and slurs at bar lines, line
// ends, jumps and the end of the score.
#include "paintfixture.h"

#include "document/song.h"
#include "engine/barnotes.h"
#include "foundation/tickresolution.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "render/scorefonts.h"
#include "song/events/slurs.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

class LinePainting : public ::testing::Test {};

// Paints the score into a recording canvas of its own and returns the drawing as text. The canvas
// is new on each call, so nothing of an earlier fixture can show up in the text compared.
std::string Recording(TPaintedScore &score)
{
    TFixedMetricsRecording canvas;
    score.Paint(canvas);
    return canvas.Text();
}

// An engine that notes what the line painter hands the header and
// bar-element painters.
class TCallLog : public TScoreBase {
public:
    // Headers and bars share one list in the order they were painted, so a comparison also proves
    // that a line's header comes before its bars. Paints add to it until the caller clears it.
    std::vector<std::string> Calls;

protected:
    // Only records, without calling the base class. The title is written just when it isn't empty,
    // so "header bar 6 indent 0" stands for a line that was handed no title.
    bool PaintLineHeader(TWOX_Canvas &, const TBarPaintCall &call) override
    {
        Calls.push_back("header bar " + std::to_string(call.Number) + (call.Title.empty() ? "" : " title " + call.Title) +
                        " indent " + std::to_string(call.TitleIndent));
        return false;
    }
    // Writes the optional parts only when they are set, as in "bar 1 numbered part P position 0".
    // In the expected lists position 0 is the first bar of a line, 1 its last and 2 a bar between
    // them.
    void PaintBarElementsHook(TWOX_Canvas &canvas, const TBarPaintCall &call) override
    {
        Calls.push_back("bar " + std::to_string(call.Number) + (call.NumberShown ? " numbered" : "") +
                        (call.PartName.empty() ? "" : " part " + call.PartName) + " position " +
                        std::to_string(call.Position));
        // Unlike the header, the bar elements are still painted by the base class after they are
        // noted.
        TScoreBase::PaintBarElementsHook(canvas, call);
    }
};

// A drum map: bass drum on F4, snare on C5, closed hi-hat on G5 with head 3.
void GiveDrumMap(TScoreData &score)
{
    // Two bytes per key for 128 keys: the note it is shown on at 2 * key and its head at 2 * key +
    // 1. Key 42 thus puts 79 at index 84 and 3 at index 85.
    std::array<uint8_t, 256> table;
    // The array starts uninitialised, so it is filled before the rows go in. Keys without a row,
    // such as 49 in the drums fixture, keep 254 in both bytes.
    table.fill(254);
    const std::pair<int, std::pair<uint8_t, uint8_t>> rows[] = {{36, {65, 0}}, {38, {72, 0}}, {42, {79, 3}}};
    for (const auto &[key, entry] : rows) {
        table[size_t(2 * key)] = entry.first;
        table[size_t(2 * key + 1)] = entry.second;
    }
    score.PrintSection->PrintTrackList->Track(0)->SetLegacyNoteMap(table, 5, true);
}

// One painted example. Rows are filled in by position, so a row that needs only PrepareSong has to
// pass nullptr for Prepare and Decorate first, as the accordion does.
struct TFixtureCase {
    // Also part of the golden file's name and of the picture names, so it must be unique and
    // renaming it means renaming the recording.
    const char *Name;
    const char *Table;
    int32_t Ppq;
    int BarsPerLine;
    std::function<void(TScoreData &)> Prepare;
    // May be null and is tested before each call; the other two functions are handed on to the
    // paint options as they are.
    std::function<void(TPaintedScore &)> Decorate = nullptr;   // attributes given after building
    std::function<void(TSongFixture &)> PrepareSong = nullptr;
};

// The fixtures of the bar builder, painted bars-only, and the small lines
// that show the painters' cases.
const std::vector<TFixtureCase> &FixtureCases()
{
    // Built once and shared by the recording test and the picture test. A new row therefore needs
    // a golden file and is drawn as a picture too.
    static const std::vector<TFixtureCase> cases = {
        {"chorale", R"(
            key D
            track 2 staff=1 voices voice=0: F#5 q, E5 q, D5 q, C#5 q, D5 h, E5 h
            track 2 voice=1: A4 q, A4 q, B4 e, A4 e, G4 q, F#4 h, A4 q, G#4 q
            track 2 voice=4: D4 q, C#4 q, D4 q, E4 q, A3 h, B3 h
            track 2 voice=5: D3 q, A2 q, B2 q, A2 q, F#2 h, E2 h
        )", 96, 4, nullptr},
        {"piano480", R"(
            key Eb
            time 3/4
            track 2 staff=1 voices: r ~7, Bb4 ~233:~262, G4 ~246:~250, Eb5 ~474:~430, D5 ~242, C5 ~238:~260, Bb4 ~484:~440, Ab4 ~231, G4 ~245, F4 ~250, Eb4 ~200:~950
            track 2 voice=4: Eb3 ~12:~1420, G3 ~14:~1400, Bb3 ~1414:~1390, Ab2/Eb3 ~10:~1430, C4 ~8:~1420, Ab3 ~1422:~1380, Bb2 ~476, F3/Ab3/D4 ~958
            track 2 voice=4: Eb2 ~1440:~2860, Ab1 ~1440:~1300, Bb1 ~1440
        )", 480, 4, nullptr},
        {"drums", R"(
            track 10 drum: k36/k42 e, k42 e, k38/k42 e, k42 e, k36/k42 e, k36/k42 e, k38/k42 e, k42/k49 e
            track 10 drum from=2: k36 h, k38 q, k38 e, k38 e
        )", 96, 4, GiveDrumMap},
        {"lyrics", R"(
            time 3/4
            track 2: D4 e., D4 s, E4 q, D4 q, G4 q, F#4 h
            lyrics 2 verse=1: Hap py birth day to you
            lyrics 2 verse=2: Ma ny hap-pi-ness-es - -
            chords: - h, D7/F# q, Gmaj7 q, C6/G q, Am7 q
        )", 96, 4, nullptr},
        {"accordion", "key F\ntrack 2 staff=12: C4 q, Eb4 q, G4 h, C5/E5 h, Bb4 h", 96, 4, nullptr, nullptr,
         PrepareAccordionFixture},
        {"tuplet_beam", "track 2: C4 e3, D4 e3, E4 e3, F4 s, G4 s, A4 e, B4 s3, C5 s3, D5 s3, E5 e, F5 q, "
                        "E5 e, D5 e, C5 e3, B4 e3, A4 e3, G4 s, F4 s, E4 e, D4 s, C4 e., r h",
         96, 2, nullptr},
        {"seconds", "key A\ntrack 2: C4/D4/F4 q, E4/F#4/G4 q, A4/B4/C#5/D5 h, Bb3/C4/Eb4 h, G5/A5/C6 e, F5/G5 e, r q", 96,
         2, nullptr},
        {"beams", "track 2: C5 s, D5 s, E5 s, F5 s, C5 e, D5 s, E5 s, C5 s, D5 e, E5 s, C5 s3, D5 s3, E5 s3, F5 e, "
                  "C4 e, E4 e, E4 e, G4 e, C4 e, G4 e, E4 e, B4 e, B4 e, G4 e, E4 e, C4 e, G5 s, r s, A5 e, r h",
         96, 2, nullptr},
        {"bracket", "track 2: E5 h, D5 h, C5 w\ntrack 3: C4 h, G3 h, C4 w\ntrack 4 staff=2: G3 w, C3 w", 96, 2,
         [](TScoreData &score) {
             // The first two staves joined by a bracket with its hooks; the third alone.
             score.PrintSection->EndRound = true;
             // The joint is marked on both neighbours: the upper staff points to the next one, the
             // lower one back to the last.
             score.PrintSection->PrintTrackList->Track(0)->ToNext = true;
             score.PrintSection->PrintTrackList->Track(1)->FromLast = true;
         }},
        {"notes_and_tablature", "track 2 staff=9: E4 q, G4 e, A4 e, C5/E5 h", 96, 2, nullptr},
        {"triplet_rests", "track 2: r e3, D5 e3, E5 e3, C5 e3, r e3, A4 e3, r h, G4 e3, A4 e3, r e3, r q, r h", 96, 2,
         nullptr},
        {"tablature", "track 2 staff=11: E4 q, G4 e, A4 e, C5/E5 h, B3 s, D4 s, G4 e, A4 q, E2/B2/E3 h", 96, 2,
         nullptr},
        {"articulations", "track 2: C4 q, D4 q, A5 q, B5 q, E4 e, F4 e, C5 e, D5 e, G4 h", 96, 2, nullptr,
         [](TPaintedScore &score) {
             // Positions are counted in quarters from the start, and each one has to meet a note
             // of the table with the same key. At 96 ticks a quarter, F4 (key 65) follows the
             // eighth E4 at 4 * 96 + 48 = 432. The D5 at 5.5 quarters gets no articulation.
             const int32_t q = score.Fixture.Song->ppQTickerRes;
             GiveArticulation(score, 0, 60, 1);
             GiveArticulation(score, q, 62, 3);
             GiveArticulation(score, 2 * q, 81, 1);
             GiveArticulation(score, 3 * q, 83, 5);
             GiveArticulation(score, 4 * q, 64, 2);
             GiveArticulation(score, 4 * q + q / 2, 65, 18);
             GiveArticulation(score, 5 * q, 72, 2);
             GiveArticulation(score, 6 * q, 67, 19);
         }},
        {"voice_rests", R"(
            track 2 voices voice=0: C5 h, r q, E5 q, r h, G5 h
            track 2 voice=1: A4 q, r q, F4 h, C4 w
        )", 96, 2, nullptr},
        {"two_voices", R"(
            track 2 voices voice=0: E5 q, F5 e, G5 e, A5 h, G5 e, F5 e, E5 e, D5 e, C5 w
            track 2 voice=1: C4 h, B3 e, A3 e, G3 q, C4 q, D4 q, E4 h, C4 w
        )", 96, 3, nullptr},
    };
    return cases;
}

}  // namespace

TEST_F(LinePainting, FixtureLinesAgainstTheirRecordings)
{
    for (const TFixtureCase &c : FixtureCases()) {
        SCOPED_TRACE(c.Name);
        TPaintOptions options;
        options.BarsPerLine = c.BarsPerLine;
        options.Prepare = c.Prepare;
        options.PrepareSong = c.PrepareSong;
        auto score = BuildPaintedScore(c.Table, c.Ppq, options);
        // Has to happen between building and painting: it works on the finished score, and
        // whatever it adds must be there when the recording is made.
        if (c.Decorate)
            c.Decorate(*score);
        // The macro and "/paint_" are joined as adjacent literals, so SONAVIA_TEST_DATA must be a
        // string literal. The chorale is compared with paint_chorale.txt.
        EXPECT_TRUE(MatchesGoldenText(Recording(*score), std::string(SONAVIA_TEST_DATA "/paint_") + c.Name + ".txt"));
    }
}

// The same lines as pictures under the temporary folder (sonavia-paint/),
// for looking at them: the whole score at 96 dpi; with SONAVIA_PAINT_PICTURES
// set in the environment also the start of its first line at 600 dpi and
// the whole score as a PDF page at 96 and 600 dpi.
TEST_F(LinePainting, FixtureLinesAsPictures)
{
    const bool all = qEnvironmentVariableIsSet("SONAVIA_PAINT_PICTURES");
    for (const TFixtureCase &c : FixtureCases())
        for (int dpi : {96, 600}) {
            if (dpi != 96 && !all)
                continue;
            SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(dpi));
            TPaintOptions options;
            options.BarsPerLine = c.BarsPerLine;
            options.Prepare = c.Prepare;
            options.PrepareSong = c.PrepareSong;
            // Scales the layout along with the resolution, so the lines keep their physical size:
            // 600 dpi gives a zoom of 6.25.
            options.Zoom = dpi / 96.0;
            auto score = BuildPaintedScore(c.Table, c.Ppq, options);
            if (c.Decorate)
                c.Decorate(*score);
            const std::string name = std::string(c.Name) + "_" + std::to_string(dpi);
            if (all) {
                QFile pdf(QString::fromStdString(WritePaintedPdf(*score, name, dpi)));
                // A failed ASSERT leaves the whole test, so the remaining fixtures get no
                // pictures; a failed EXPECT lets the loop go on.
                ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
                EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
            }
            const std::string path = WritePaintedPng(*score, name, dpi == 96 ? 1400 : 2400, dpi, dpi == 96 ? 0 : 1);
            ASSERT_FALSE(path.empty());
            // Checks only that something was drawn. The look of the picture is compared with
            // nothing; that a drawing stays the same is up to the recordings.
            EXPECT_FALSE(InkBox(QImage(QString::fromStdString(path))).isEmpty());
        }
}

// Seven bars at five per line give a line of bars 1 to 5 and one of bars 6 and 7. Each case is
// painted from the first line, comparing all calls, and then from the second line, comparing just
// its header.
TEST_F(LinePainting, HeadersAndBarElementsGetTheLinePaintersDecisions)
{
    struct Case {
        uint8_t numTyp;
        bool always, firstPage, nextPage;
        std::vector<std::string> calls;
    } cases[] = {
        // Every fourth bar from each line's start is numbered; titles on every line.
        {3, true, false, false,
         {"header bar 1 title Melody indent 120", "bar 1 numbered part P position 0", "bar 2 position 2", "bar 3 position 2",
          "bar 4 position 2", "bar 5 numbered position 1", "header bar 6 title Mel. indent 60",
          "bar 6 numbered position 0", "bar 7 position 1"}},
        // The first bar of each line numbered; the full title on the first line only.
        {2, false, true, false,
         {"header bar 1 title Melody indent 120", "bar 1 numbered part P position 0", "bar 2 position 2", "bar 3 position 2",
          "bar 4 position 2", "bar 5 position 1", "header bar 6 indent 0", "bar 6 numbered position 0",
          "bar 7 position 1"}},
        // No numbers; the short title only on the first line of a page
        // (painted from the second line, below).
        {0, false, false, true,
         {"header bar 1 indent 0", "bar 1 part P position 0", "bar 2 position 2", "bar 3 position 2",
          "bar 4 position 2", "bar 5 position 1", "header bar 6 indent 0", "bar 6 position 0", "bar 7 position 1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.numTyp));
        TPaintOptions options;
        options.BarsPerLine = 5;
        // The cast to TCallLog further down relies on this engine being the one that is built.
        options.MakeEngine = [] { return std::make_unique<TCallLog>(); };
        options.Prepare = [&c](TScoreData &score) {
            TPrintSectionData &section = *score.PrintSection;
            section.NumTyp = c.numTyp;
            section.TAllways = c.always;
            section.TFirstPage = c.firstPage;
            section.TNextPage = c.nextPage;
            // The two indents differ so that the log tells which title was chosen: 120 goes with
            // the full title, 60 with the short one. Without a title the expected indent is 0.
            section.xFirstS = 120;
            section.xNextPageS = 60;
            // Both titles are set in every case, so a header without one is the result of the
            // three flags and not of an empty name.
            section.PrintTrackList->Track(0)->TrackTitle = "Melody";
            section.PrintTrackList->Track(0)->ShortTitle = "Mel.";
        };
        auto score = BuildPaintedScore("track 2: C4 w, D4 w, E4 w, F4 w, G4 w, A4 w, B4 w", 96, options);
        TFixedMetricsRecording canvas;
        score->Paint(canvas);
        TCallLog &log = static_cast<TCallLog &>(*score->Engine);
        EXPECT_EQ(log.Calls, c.calls);
        // A page starting with the second line.
        log.Calls.clear();
        TFixedMetricsRecording page;
        // Line indices start at 0, so this begins with bar 6, which now heads a page. That is what
        // brings out the short title in the third case, whose second line had none in the full
        // paint.
        score->Paint(page, 1);
        // Calling front() on an empty list would be undefined, so the test stops here if nothing
        // was logged.
        ASSERT_FALSE(log.Calls.empty());
        EXPECT_EQ(log.Calls.front(), c.nextPage || c.always ? "header bar 6 title Mel. indent 60" : "header bar 6 indent 0");
    }
}
