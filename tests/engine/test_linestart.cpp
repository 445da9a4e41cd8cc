/*
 * Checks what is painted at the start of a music line, and at bars where key or time changes,
 * against stored recordings and hand-written lists of glyph codes. Tests of whole lines build a
 * score from a note table, break it into lines with FillAllLines and give it to Record, which
 * paints on a recording canvas and returns the text for the golden comparison. Tests of one staff
 * go through THeaderCase, which holds header values set by hand and reads back the music-font
 * codes that were drawn. Settings of section and tracks are handed to MakeLineScore as a callback,
 * ahead of the filling that depends on them.
 */
#include "linesfixture.h"

#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "render/scorefonts.h"
#include "song/events/attributekinds.h"
#include "song/events/graficcollection.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <QDir>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace linesfixture;

namespace {

// Fixture scores of the line-start pictures.
const char *const MelodyInG = R"(
    time 4/4
    key G
    track 2: G4 q, A4 q, B4 q, C5 q, D5 h, B4 h, G4 e, A4 e, B4 e, C5 e, D5 q, D5 q, G4 w
)";

// Six bars, two for each key and time: 1-2 in D and 4/4, 3-4 in B flat and 3/4, 5-6 in C and 2/2.
// Tests below name bars 2 to 5 by number, so a note value changed here shifts the bar lines they
// count on.
const char *const KeyAndTimeChanges = R"(
    time 4/4
    time 3/4 from 3
    time 2/2 from 5
    key D
    key Bb from 3
    key C from 5
    track 2: D4 q, F#4 q, A4 q, D5 q, D5 w, Bb4 q, F4 q, D4 q, Bb3 h., C4 h, E4 h, C4 w
)";

// Six bars of 4/4, enough to need a second line at the width of 1400 that the tests using it ask
// for.
const char *const LongMelody = R"(
    time 4/4
    key F
    track 2: F4 q, G4 q, A4 q, Bb4 q, C5 h, A4 h, F4 e, G4 e, A4 e, Bb4 e, C5 q, C5 q, F4 w, A4 e, Bb4 e, C5 e, D5 e, C5 h, A4 q, G4 q, F4 h
)";

// A bar of thirty-seconds between two plain bars.
const char *const DenseBar = R"(
    time 4/4
    track 2: C5 w, C4 t, D4 t, E4 t, F4 t, G4 t, A4 t, B4 t, C5 t, D5 t, C5 t, B4 t, A4 t, G4 t, F4 t, E4 t, D4 t, C4 t, D4 t, E4 t, F4 t, G4 t, A4 t, B4 t, C5 t, D5 t, C5 t, B4 t, A4 t, G4 t, F4 t, E4 t, D4 t, C5 w
)";

// One bar on staves of every kind: bass, drums, tablature alone, notes
// over tablature, push/pull accordion, a small treble staff.
const char *const StaffKinds = R"(
    time 6/8
    key A
    track 2 staff=2: A2 q., E3 q.
    track 3 drum staff=8: k36 q., k38 q.
    track 4 staff=11: A3 q., E4 q.
    track 5 staff=9: A4 q., C#5 q.
    track 6 staff=12: A4 q., C#5 q.
    track 7: A5 q., E5 q.
)";

// Four bars on two tracks; the test makes the first track a two-part staff, so three staves are
// painted.
const char *const GrandStaff = R"(
    time 3/4
    key Eb
    track 2 staff=1: Eb5 q, G5 q, Bb5 q, Eb5 h., Bb4 h., Eb5 h.
    track 3: Eb3 h., Bb2 h., G2 h., Eb2 h.
)";

// The pictures go to the folder named by SONAVIA_LINE_PICTURES, when set.
QString PictureFolder()
{
    // getenv gives null for an unset variable, and a variable set to nothing gives an empty text;
    // both end as an empty QString, which SavePicture takes as the sign to do nothing.
    const char *folder = std::getenv("SONAVIA_LINE_PICTURES");
    return folder && *folder ? QString::fromLocal8Bit(folder) : QString();
}

// The lines of the score painted at a resolution into a PNG of the folder.
void SavePicture(TLineScore &s, const std::string &name, int dpi, int32_t width, int32_t lineHeight, bool names)
{
    // Leaving here keeps an ordinary run from touching the score. Past this point the lines are
    // moved and justified anew for the picture's zoom and are not put back, so a recording meant
    // for comparison has to be made before this call.
    const QString folder = PictureFolder();
    if (folder.isEmpty())
        return;
    RegisterTestFonts();
    const double zoom = s.Engine->Zoom;
    // Layout sizes count as 96 dpi. At 600 dpi the scale is 6.25, so a width of 1560 becomes 9750
    // pixels and a line height of 240 becomes 1500.
    const double scale = dpi / 96.0;
    s.Engine->Zoom = zoom * scale;
    s.Engine->Scale2 = s.Engine->Zoom;
    // Re-place the lines for the zoom of the picture.
    const int32_t left = int32_t(100 * scale);
    const int pixelsWide = int(width * scale);
    // The height is that of all lines together; counting at least one line keeps the image from
    // having no height when the score has none.
    const int pixelsHigh = int(lineHeight * scale * std::max<size_t>(1, s.Lines.size()));
    // Run once for the image and once for the PDF. It sets Left and justifies each line itself,
    // from the scaled zoom, so the second run does not depend on what the first one left behind.
    auto paint = [&](TWOX_Canvas &canvas) {
        int32_t y = 0;
        for (auto &line : s.Lines) {
            line->Left = left;
            line->JustifyLine(line->Bars->Bar(line->Bars->Count() - 1)->X +
                                  line->Bars->Bar(line->Bars->Count() - 1)->TotalWidth,
                              s.Engine->Zoom);
            PaintLineWithHeaders(s, canvas, *line, y, nullptr, names);
            y += int32_t(lineHeight * scale);
        }
    };
    QImage image = ImageAtDpi(pixelsWide, pixelsHigh, dpi);
    {
        // The inner block ends the canvas's life before the image is saved, so nothing is still
        // painting on it by then.
        TBitmap_Canvas canvas(&image);
        paint(canvas);
        canvas.EndPaint();
    }
    QDir().mkpath(folder);
    const QString base = folder + "/" + QString::fromStdString(name) + "_" + QString::number(dpi);
    image.save(base + ".png");
    {
        // The page size is given in points, 72 to the inch, so that at the writer's resolution the
        // page has as many dots as the image has pixels: 9750 * 72 / 600 = 1170 points. The
        // margins are set to zero so that the painting starts at the page's corner, as in the
        // image.
        QPdfWriter writer(base + ".pdf");
        writer.setResolution(dpi);
        writer.setPageSize(QPageSize(QSizeF(pixelsWide * 72.0 / dpi, pixelsHigh * 72.0 / dpi), QPageSize::Point));
        writer.setPageMargins(QMarginsF());
        TPDF_Canvas pdf(&writer);
        paint(pdf);
        pdf.EndPaint();
    }
    // Close-ups of the headers of the first line.
    if (dpi > 96 && !s.Lines.empty())
        for (int i = 0; i < s.Lines[0]->Bars->Count(); ++i) {
            // Read after painting, so bar.Left is already in the picture's scale. A close-up
            // begins 100 layout units before the bar and is 400 wide, which at 600 dpi is 625 and
            // 2500 pixels. The first bar gets one in any case, later bars only where a clef, key
            // or time signature is shown.
            const TBarInfoObject &bar = *s.Lines[0]->Bars->Bar(i);
            if (i == 0 || bar.ShowClef || bar.ShowKeySignature || bar.ShowTimeSignature)
                image.copy(bar.Left - int(100 * scale), 0, int(400 * scale), int(lineHeight * scale))
                    .save(base + "_bar" + QString::number(bar.Ordinal) + ".png");
        }
    // Both values go back to the zoom found on entry; Record calls this function twice in a row,
    // and the second call takes its own scale from that zoom.
    s.Engine->Zoom = s.Engine->Scale2 = zoom;
}

} // namespace


// Shared ground of the tests: the fonts, the recording of whole lines and the paths of the golden
// files.
class LineStart : public ::testing::Test {
protected:
    // Runs before the test body, so the fonts are registered by the time a score is built and its
    // lines are filled.
    void SetUp() override { RegisterTestFonts(); }

    // The recording of the lines' headers (and plain staves), after a note of
    // every line's bar positions; the pictures when asked for.
    std::string Record(TLineScore &s, const std::string &name, int32_t width, int32_t lineHeight,
                       size_t firstLine = 0, bool names = false)
    {
        // The recording is finished before any picture is made, because SavePicture rescales the
        // lines. Each line's bar positions are noted ahead of its drawing, so a golden mismatch
        // also shows whether the spacing moved or just the painting. The first line recorded
        // starts at y 0, whichever firstLine is.
        TRecording_Canvas canvas;
        int32_t y = 0;
        for (size_t i = firstLine; i < s.Lines.size(); ++i) {
            const TPageLineObject &line = *s.Lines[i];
            std::string positions = "line";
            for (int b = 0; b < line.Bars->Count(); ++b)
                positions += " " + std::to_string(line.Bars->Bar(b)->Ordinal) + "@" +
                             std::to_string(line.Bars->Bar(b)->Left);
            canvas.Note(positions + " right " + std::to_string(line.Right));
            PaintLineWithHeaders(s, canvas, line, y, nullptr, names);
            y += lineHeight;
        }
        // The skipped lines are removed so that the pictures show the same lines as the recording.
        // This changes the caller's score: afterwards index 0 is the former firstLine.
        if (firstLine > 0)
            s.Lines.erase(s.Lines.begin(), s.Lines.begin() + long(firstLine));
        // The tests fill their lines from x = 100, so the extra 160 leaves those 100 on the left
        // and 60 beyond the line's full width on the right.
        SavePicture(s, name, 96, width + 160, lineHeight, names);
        SavePicture(s, name, 600, width + 160, lineHeight, names);
        return canvas.Text();
    }

    static std::string Golden(const std::string &name)
    {
        // The macro is a string literal and joins the text after it at compile time; "justified"
        // gives the file lines_justified.txt in the test data folder.
        return std::string(SONAVIA_TEST_DATA "/lines_") + name + ".txt";
    }
};

TEST_F(LineStart, AJustifiedLine)
{
    // The long and the short title differ, and so do the two indents, so the recording can tell
    // which of them a line took.
    TLineScore s = MakeLineScore(LongMelody, {.LineWidth = 1400, .Prepare = [](TLineScore &score) {
                                                  score.Section().AllaBreveOn = true;
                                                  score.Section().xFirstS = 90;
                                                  score.Section().xNextPageS = 60;
                                                  score.Tracks().Track(0)->TrackTitle = "Flute";
                                                  score.Tracks().Track(0)->ShortTitle = "Fl.";
                                              }});
    FillAllLines(s, 100);
    // With a second line present, the first is not the last line and has to reach the full width:
    // 100 + 1400.
    ASSERT_GE(s.Lines.size(), 2u);
    EXPECT_EQ(s.Lines[0]->Right, 100 + 1400);
    EXPECT_TRUE(MatchesGoldenText(Record(s, "justified", 1400, 240, 0, true), Golden("justified")));
}

TEST_F(LineStart, TheLastLineStretchedAndNotStretched)
{
    for (bool stretched : {true, false}) {
        SCOPED_TRACE(stretched);
        TLineScore s = MakeLineScore(LongMelody, {.LineWidth = 1400, .Prepare = [&](TLineScore &score) {
                                                      score.Section().Schlussl = stretched;
                                                  }});
        FillAllLines(s, 100);
        ASSERT_GE(s.Lines.size(), 2u);
        // The last line, short of two thirds of the width, keeps its
        // natural spacing even where the section stretches the last line.
        const TPageLineObject &last = *s.Lines.back();
        // Expected for both values of the setting: stretching is asked for in one round and still
        // must not reach the right edge at 1500.
        EXPECT_LT(last.Right, 100 + 1400);
        const std::string name = stretched ? "laststretched" : "lastnatural";
        EXPECT_TRUE(MatchesGoldenText(Record(s, name, 1400, 240, s.Lines.size() - 1), Golden(name)));
    }
}

TEST_F(LineStart, ALineWithKeyAndTimeChanges)
{
    TLineScore s = MakeLineScore(KeyAndTimeChanges, {.LineWidth = 2400, .Prepare = [](TLineScore &score) {
                                                         score.Section().AllaBreveOn = true;
                                                     }});
    FillAllLines(s, 100);
    // The width of 2400 is there to hold all six bars on one line, so the changes at bars 3 and 5
    // are painted inside the line and not at a line start.
    ASSERT_EQ(LineBars(s), "1 2 3 4 5 6");
    EXPECT_TRUE(MatchesGoldenText(Record(s, "keytime", 2400, 240), Golden("keytime")));
}

TEST_F(LineStart, AGrandStaffWithItsBraceInAGroup)
{
    // ToNext on the first track and FromLast on the second join the two from both sides. Staff
    // type 1 has a treble and a bass part, type 2 a bass clef alone, as the clef test further down
    // shows.
    TLineScore s = MakeLineScore(GrandStaff, {.LineWidth = 1400, .Prepare = [](TLineScore &score) {
                                                  score.Tracks().Track(0)->ToNext = true;
                                                  score.Tracks().Track(1)->FromLast = true;
                                                  score.Tracks().Track(0)->KeyType = 1;
                                                  score.Tracks().Track(1)->KeyType = 2;
                                                  score.Tracks().Track(0)->TrackTitle = "Piano";
                                                  score.Tracks().Track(1)->TrackTitle = "Bass";
                                                  score.Section().TkNHigh = 12;
                                                  score.Section().TkNFontName = "Arial";
                                                  score.Section().xFirstS = 90;
                                              }});
    FillAllLines(s, 100);
    EXPECT_TRUE(MatchesGoldenText(Record(s, "grandstaff", 1400, 700, 0, true), Golden("grandstaff")));
}

TEST_F(LineStart, EveryKindOfStaff)
{
    TLineScore s = MakeLineScore(StaffKinds, {.LineWidth = 600, .Prepare = [](TLineScore &score) {
                                                  // Track indexes count from 0 in the order of the
                                                  // table, so index 5 is "track 7", the last one.
                                                  // Every staff gets the same offsets, which keeps the
                                                  // spacing in the golden file independent of the
                                                  // stored defaults.
                                                  score.Tracks().Track(5)->SmallNote = true;
                                                  for (int i = 0; i < score.Tracks().Count(); ++i) {
                                                      TPrintTrackObject &track = *score.Tracks().Track(i);
                                                      track.ActiveOffsets[0] = 60;
                                                      track.ActiveOffsets[1] = 140;
                                                      track.ActiveOffsets[2] = 130;
                                                  }
                                              }});
    FillAllLines(s, 100);
    ASSERT_EQ(LineBars(s), "1");
    EXPECT_TRUE(MatchesGoldenText(Record(s, "stafftypes", 600, 1700), Golden("stafftypes")));
}

TEST_F(LineStart, ABarWiderThanTheLine)
{
    TLineScore s = MakeLineScore(DenseBar, {.LineWidth = 500, .Prepare = {}});
    FillAllLines(s, 100);
    // The bar of 32 thirty-seconds does not fit, yet it must get a line of its own and neither be
    // dropped nor drag a neighbour along. That line is then held to the full width, 100 + 500.
    ASSERT_EQ(LineBars(s), "1 | 2 | 3");
    EXPECT_EQ(s.Lines[1]->Right, 100 + 500);
    EXPECT_TRUE(MatchesGoldenText(Record(s, "toowide", 500, 240), Golden("toowide")));
}

namespace {

// One staff's header painted from hand-set values on a recording.
struct THeaderCase {
    // Values.Track points into Score, so the values can be used only as long as this object's
    // score lives.
    TLineScore Score;
    TRecording_Canvas Canvas;
    TScoreBase::TLineStartValues Values;

    explicit THeaderCase(const char *table, const std::function<void(TLineScore &)> &prepare = {})
        : Score(MakeLineScore(table, {.Prepare = prepare}))
    {
        // Score is built, and prepare handed over, before this body runs. The defaults describe a
        // first bar that shows its clef; key, time signature and name are drawn just where a test
        // asks for them.
        Values.Track = Score.Tracks().Track(0);
        Values.ShowClef = true;
        Values.FirstBar = true;
        Values.HeaderWidth = 200;
        Values.BarLineTop = 90;
        Values.BarLineBottom = 170;
    }
    std::vector<std::string> Paint()
    {
        // Clearing first lets a test change a value and paint again on the same case: the result
        // holds the latest header alone.
        Canvas.Clear();
        Score.Engine->PaintLineStart(Canvas, 100, Values);
        return RecordedCodes();
    }
    // The music-font codes drawn, in order.
    std::vector<std::string> RecordedCodes() const
    {
        std::vector<std::string> codes;
        for (const TRecordedOperation &op : Canvas.Operations()) {
            // The code text starts 6 characters after the find, the length of "codes=", and runs
            // to the next space. Without a space the length becomes huge and substr stops at the
            // end of the line. Operations without codes, such as bar lines, are passed over.
            const size_t at = op.Line.find("codes=");
            if (at != std::string::npos)
                codes.push_back(op.Line.substr(at + 6, op.Line.find(' ', at) - at - 6));
        }
        return codes;
    }
    int Count(std::string_view prefix) const
    {
        // Counts operations whose recorded line begins with the prefix; each comparison adds 0 or
        // 1.
        int n = 0;
        for (const TRecordedOperation &op : Canvas.Operations())
            n += op.Line.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
};

using Codes = std::vector<std::string>;

} // namespace

TEST_F(LineStart, TimeSignatureSymbolsAndNumbers)
{
    struct TCase {
        bool Symbols;
        // The shift binds tighter than the bitwise or, so 3 | 4 << 8 is 3 + 1024 = 1027, read back
        // as 3 from the low byte and 4 from the high one. Digits are drawn by their character
        // codes: "33" is a 3, and 12 comes out as "31", "32".
        uint16_t Signature;   // numerator low, denominator high
        uint8_t StaffType;
        Codes Expected;
    };
    const TCase cases[] = {
        {true, 4 | 4 << 8, 0, {"41"}},              // common time
        {true, 2 | 2 << 8, 0, {"42"}},              // cut time
        {true, 3 | 4 << 8, 0, {"33", "34"}},        // numbers for every other signature
        {true, 6 | 8 << 8, 0, {"36", "38"}},
        {false, 4 | 4 << 8, 0, {"34", "34"}},       // numbers without symbols
        {false, 2 | 2 << 8, 0, {"32", "32"}},
        {true, 4 | 4 << 8, 1, {"41", "41"}},        // both parts of a two-part staff
        {true, 2 | 2 << 8, 1, {"42", "42"}},
        {false, 3 | 4 << 8, 1, {"33", "34", "33", "34"}},
        {true, 3 | 4 << 8, 8, {"33", "34"}},
        {true, 2 | 2 << 8, 11, {"42"}},
        {true, 3 | 4 << 8, 12, {"33", "34"}},
        {true, 12 | 8 << 8, 0, {"31", "32", "38"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Symbols << " " << (c.Signature & 0xFF) << "/" << (c.Signature >> 8)
                                        << " type " << int(c.StaffType));
        THeaderCase h(MelodyInG, [&](TLineScore &s) {
            s.Section().AllaBreveOn = c.Symbols;
            s.Tracks().Track(0)->KeyType = c.StaffType;
        });
        // Called directly and not through PaintLineStart, so no clef comes before the signature
        // and the whole list of codes can be compared.
        h.Score.Engine->PaintTimeSignature(h.Canvas, 100, 90, 0, *h.Values.Track, bpFirst, c.Signature, true);
        EXPECT_EQ(h.RecordedCodes(), c.Expected);
    }
}

// A bar's own alla-breve state wins over the arrangement's: 2 on, 1 off,
// 0 follows the arrangement; the bar's header draws it.
TEST_F(LineStart, ABarsOwnAllaBreveDecidesItsTimeSignature)
{
    const struct {
        bool Arrangement;
        uint8_t BarState;
        Codes Expected;
    } cases[] = {
        {false, 0, {"34", "34"}}, {false, 2, {"41"}}, {false, 1, {"34", "34"}},
        {true, 0, {"41"}},        {true, 1, {"34", "34"}}, {true, 2, {"41"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Arrangement << " " << int(c.BarState));
        THeaderCase h(MelodyInG, [&](TLineScore &s) { s.Section().AllaBreveOn = c.Arrangement; });
        // The painter gets the address of these settings, here and through Values.BarSettings
        // below, so they have to outlive both paintings of the round.
        TBarInfoAttribut settings(0);
        settings.AllaBreve = c.BarState;
        h.Canvas.Clear();
        h.Score.Engine->PaintTimeSignature(h.Canvas, 100, 90, 0, *h.Values.Track, bpMiddle, 4 | 4 << 8, true,
                                           &settings);
        EXPECT_EQ(h.RecordedCodes(), c.Expected);
        // Through a middle bar's header as well.
        h.Values.ShowClef = false;
        h.Values.FirstBar = false;
        h.Values.ShowTimeSignature = true;
        h.Values.BarPosition = bpMiddle;
        h.Values.BarSettings = &settings;
        // Only the tail of the codes is compared, so glyphs drawn ahead of the signature do not
        // matter. The min keeps the start iterator inside the list when fewer codes were painted
        // than expected; the comparison then fails in the ordinary way.
        const Codes painted = h.Paint();
        EXPECT_EQ(Codes(painted.end() - long(std::min(painted.size(), c.Expected.size())), painted.end()), c.Expected);
    }
}

TEST_F(LineStart, AChangeToCCancelsThePreviousKey)
{
    THeaderCase h(KeyAndTimeChanges);
    h.Values.ShowClef = false;
    h.Values.FirstBar = false;
    h.Values.ShowKey = true;
    // Bar 5 is the first in C and bar 4 the last in B flat, whose two flats are what the two
    // naturals cancel. With clef and time signature off, the key's glyphs are all that Paint
    // returns.
    h.Values.BarNumber = 5;
    h.Values.PreviousBarNumber = 4;
    h.Values.BarPosition = bpMiddle;
    EXPECT_EQ(h.Paint(), (Codes{"48", "48"}));   // two naturals for B flat major
    // At a line start too, where the line filling made room for them: a
    // key dropped at a line break is otherwise never seen.
    h.Values.BarPosition = bpFirst;
    EXPECT_EQ(h.Paint(), (Codes{"48", "48"}));
    // The score's first bar has no bar before it.
    h.Values.PreviousBarNumber = -1;
    EXPECT_EQ(h.Paint(), Codes{});
    // A change to another key draws that key.
    h.Values.BarNumber = 3;
    // Bar 3 turns from D to B flat: the expected codes are the two new flats, with no naturals for
    // the two sharps that go away.
    h.Values.PreviousBarNumber = 2;
    h.Values.BarPosition = bpMiddle;
    EXPECT_EQ(h.Paint(), (Codes{"46", "46"}));
}

TEST_F(LineStart, ClefsAndKeysByStaffType)
{
    struct TCase {
        uint8_t StaffType;
        uint8_t MapType;
        Codes Expected;
    };
    // Key of G: one sharp.
    const TCase cases[] = {
        {0, 0, {"3D", "47"}},
        {2, 0, {"3C", "47"}},
        {1, 0, {"3D", "3C", "47", "47"}},   // both parts, both keys
        {8, 0, {"40"}},                     // drum clef, no key
        {8, 3, {"3D"}},                     // a map of type 3 shows the treble clef, still no key
        {11, 0, {"3B"}},                    // tablature alone: no key
        {12, 0, {}},                        // accordion: no clef glyph, no key
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.StaffType) << " map " << int(c.MapType));
        THeaderCase h(MelodyInG, [&](TLineScore &s) {
            s.Tracks().Track(0)->KeyType = c.StaffType;
            s.Tracks().Track(0)->MapTyp = c.MapType;
        });
        // The key is asked for in every case, so a list without "47" shows that the staff type
        // itself leaves the key out. On the two-part staff both clefs come before both keys.
        h.Values.ShowKey = true;
        EXPECT_EQ(h.Paint(), c.Expected);
    }
}

TEST_F(LineStart, ALowerClefChangedBySymbolKeepsTheKeysOfBothParts)
{
    THeaderCase h(MelodyInG, [](TLineScore &s) {
        TPrintTrackObject &track = *s.Tracks().Track(0);
        track.KeyType = 1;
        // A treble clef on the lower part from the start.
        track.TrackGraficList->AddSymbol(0, 0, 0, 157, 0, 10, 0, 1, nullptr);
    });
    h.Values.ShowKey = true;
    // Compared with the plain two-part staff, whose clefs are "3D" and "3C", the second clef is
    // now a treble one too, while the lower part keeps its own sharp.
    EXPECT_EQ(h.Paint(), (Codes{"3D", "3D", "47", "47"}));
}

TEST_F(LineStart, TheDrumClefStaysWhereTheStartBarLineMovesOtherClefs)
{
    for (uint8_t type : {0, 8}) {
        SCOPED_TRACE(int(type));
        THeaderCase h(MelodyInG, [&](TLineScore &s) { s.Tracks().Track(0)->KeyType = type; });
        h.Paint();
        // With neither key nor time signature asked for, the clef is the last operation. Its line
        // is copied because the next Paint clears the canvas. The recorded line includes the
        // position, so equal lines mean the clef did not move.
        const std::string plain = h.Canvas.Operations().back().Line;
        h.Values.PreviousGap = true;
        h.Paint();
        EXPECT_EQ(h.Count("Rectangle") + h.Count("LineTo"), 1);   // the start bar line
        const std::string moved = h.Canvas.Operations().back().Line;
        EXPECT_EQ(plain == moved, type == 8);
    }
}

TEST_F(LineStart, TablatureWithoutARowOfItsOwnTakesTheLastRow)
{
    std::string lines[3];
    // 0 and 9 name no row of the tablature and must both fall back to the same one, while 6 is a
    // row of its own. The whole recording is compared, so a signature at another height makes the
    // texts differ.
    const uint8_t strings[3] = {0, 9, 6};
    for (int i = 0; i < 3; ++i) {
        THeaderCase h(MelodyInG, [&](TLineScore &s) {
            s.Tracks().Track(0)->KeyType = 11;
            s.Tracks().Track(0)->TabArray[0] = strings[i];
        });
        h.Score.Engine->PaintTimeSignature(h.Canvas, 100, 90, 0, *h.Values.Track, bpFirst, 3 | 4 << 8, true);
        lines[i] = h.Canvas.Text();
    }
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_NE(lines[0], lines[2]);
}

TEST_F(LineStart, TheStripDrawsNoTimeSignatureAndOnlyThePageEditorNames)
{
    struct TCase {
        uint8_t Mode;
        bool Time;
        bool Name;
    };
    for (const TCase &c : {TCase{vmPageEditor, true, true}, TCase{vmLineEditor, true, false},
                           TCase{vmStrip, false, false}, TCase{vmBandSheet, true, false}}) {
        SCOPED_TRACE(int(c.Mode));
        THeaderCase h(MelodyInG);
        h.Score.Engine->ViewMode = c.Mode;
        h.Values.ShowTimeSignature = true;
        h.Values.ShowName = true;
        h.Values.Name = "Flute";
        const Codes codes = h.Paint();
        // A 4/4 signature in numbers draws the code "34" twice, once above and once below. The
        // name is ordinary text and not a music-font code, so it is looked for in the full
        // recording, with its quotes.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), "34"), c.Time ? 2 : 0);
        EXPECT_EQ(h.Canvas.Text().find("\"Flute\"") != std::string::npos, c.Name);
    }
}

TEST_F(LineStart, LineStartValuesComeFromTheFilledLine)
{
    TLineScore s = MakeLineScore(KeyAndTimeChanges, {.LineWidth = 2400, .Prepare = [](TLineScore &score) {
                                                         score.Tracks().Track(0)->TrackTitle = "Flute";
                                                         score.Tracks().Track(0)->ShortTitle = "Fl.";
                                                         score.Section().xFirstS = 90;
                                                     }});
    FillAllLines(s, 100);
    const TPageLineObject &line = *s.Lines[0];
    // The third argument is the bar's index on the line from 0: index 2 is song bar 3, where key
    // and time change, and index 5 is the sixth and last bar. The -1 for the bar before means
    // there is none, which keeps the first bar from cancelling a key.
    const TScoreBase::TLineStartValues first = s.Engine->LineStartValuesOf(line, 0, 0, 10, 20, 30, true, nullptr);
    EXPECT_TRUE(first.FirstBar && first.ShowClef && first.ShowKey && first.ShowTimeSignature);
    EXPECT_EQ(first.TimeSignature, 4 | 4 << 8);
    EXPECT_EQ(first.PreviousBarNumber, -1);
    EXPECT_EQ(first.BarPosition, bpFirst);
    EXPECT_EQ(first.Name, "Flute");
    EXPECT_EQ(first.NameIndent, 90);
    EXPECT_EQ(first.HeaderWidth, line.Bars->Bar(0)->Lead);
    const TScoreBase::TLineStartValues third = s.Engine->LineStartValuesOf(line, 0, 2, 10, 20, 30, false, nullptr);
    EXPECT_FALSE(third.FirstBar || third.ShowClef);
    EXPECT_TRUE(third.ShowKey && third.ShowTimeSignature);
    EXPECT_EQ(third.TimeSignature, 3 | 4 << 8);
    EXPECT_EQ(third.PreviousBarNumber, 2);
    EXPECT_EQ(third.BarPosition, bpMiddle);
    EXPECT_EQ(third.StartTick, s.Fixture.Song->TaktArtList.BarToTick(3));
    const TScoreBase::TLineStartValues last = s.Engine->LineStartValuesOf(line, 0, 5, 10, 20, 30, false, nullptr);
    EXPECT_EQ(last.BarPosition, bpLast);
    // A later line's first bar looks back at the song bar ending the line before.
    TLineScore narrow = MakeLineScore(KeyAndTimeChanges, {.LineWidth = 900, .Prepare = {}});
    FillAllLines(narrow, 100);
    ASSERT_GT(narrow.Lines.size(), 1u);
    const TPageLineObject &second = *narrow.Lines[1];
    const TScoreBase::TLineStartValues start =
        narrow.Engine->LineStartValuesOf(second, 0, 0, 10, 20, 30, false, nullptr);
    EXPECT_EQ(start.BarPosition, bpFirst);
    // The first bar of a later line has index 0 as well, but its previous bar is counted in the
    // song. This is what lets a key dropped at a line break be cancelled at the start of the next
    // line.
    EXPECT_EQ(start.PreviousBarNumber, second.Bars->Bar(0)->BarNumber - 1);
}

TEST_F(LineStart, AKnownStaffTopLineStandsForTheAreaAndItsOffsets)
{
    THeaderCase h(MelodyInG);
    h.Values.ShowKey = true;
    h.Values.Y = 40;
    h.Values.Offsets[0] = 10;
    h.Paint();
    const std::string fromArea = h.Canvas.Text();
    // The area's position and the offset are zeroed so that StaffTop alone can place the staff. It
    // is set to the sum they gave before, 40 + the track's own offset + 10, and the two recordings
    // must then be identical.
    h.Values.Y = 0;
    h.Values.Offsets[0] = 0;
    h.Values.StaffTop = 40 + h.Values.Track->ActiveOffsets[0] + 10;
    h.Paint();
    EXPECT_EQ(h.Canvas.Text(), fromArea);
}
