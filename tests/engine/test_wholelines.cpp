// Whole lines as the page view paints them: filled by the line filler, then
// painted by the line painter with their line starts, notes, beams, ties and
// slurs. Recordings against golden files; pictures under the temporary
// folder (sonavia-paint/whole_*.png) for looking at them.
#include "linesfixture.h"

#include "platform/canvas/surfaces.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPdfWriter>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace linesfixture;

namespace {

struct TWholeLineCase {
    const char *Name;
    const char *Table;
    int32_t Width;                                   // units
    std::vector<int32_t> BarsPerLine;                // empty: filled by width
    std::function<void(TLineScore &)> Prepare;
    int FirstShown = 0;                              // the first line recorded
};

const std::vector<TWholeLineCase> &WholeLineCases()
{
    static const char *const melody = R"(
        time 4/4
        key F
        track 2: F4 q, G4 q, A4 q, Bb4 q, C5 h, A4 h, F4 e, G4 e, A4 e, Bb4 e, C5 q, C5 q, F4 w, A4 e, Bb4 e, C5 e, D5 e, C5 h, A4 q, G4 q, F4 h
    )";
    static const std::vector<TWholeLineCase> cases = {
        {"justified", melody, 1400, {},
         [](TLineScore &s) {
             s.Section().xFirstS = 90;
             s.Section().TFirstPage = true;
             s.Section().TkNHigh = 12;
             s.Section().TkNFontName = "Arial";
             s.Tracks().Track(0)->TrackTitle = "Flute";
         }},
        {"laststretched", melody, 1400, {4, 2}, [](TLineScore &s) { s.Section().Schlussl = true; }, 1},
        {"lastnatural", melody, 1400, {4, 2}, [](TLineScore &s) { s.Section().Schlussl = false; }, 1},
        {"keytime", R"(
            time 4/4
            time 3/4 from 3
            time 2/2 from 5
            key D
            key Bb from 3
            key C from 5
            track 2: D4 q, F#4 q, A4 q, D5 q, D5 w, Bb4 q, F4 q, D4 q, Bb3 h., C4 h, E4 h, C4 w
        )",
         2000, {6}, [](TLineScore &s) { s.Section().AllaBreveOn = true; }},
        {"opentie", R"(
            time 4/4
            key G
            track 2: G4 h, B4 h, D5 h, E5 h+h, C5 q, B4 q, A4 w
        )",
         1000, {2, 2}, nullptr},
        {"tupletbeam", R"(
            track 2: C4 e3, D4 e3, E4 e3, F4 s, G4 s, A4 e, B4 s3, C5 s3, D5 s3, E5 e, F5 q, E5 e, D5 e, C5 e3, B4 e3, A4 e3, G4 s, F4 s, E4 e, D4 s, C4 e., r h
        )",
         1400, {2}, nullptr},
        {"grandstaff", R"(
            time 3/4
            key Eb
            track 2 staff=1: Eb5 q, G5 q, Bb5 q, Eb5 h., Bb4 h., Eb5 h., r q, Bb4 q, C4/Eb4/G4 q
            track 3 staff=2: Eb3 h., Bb2 h., G2 h., Eb2 h., Eb3 h.
            track 4: G4 h., F4 h., Eb4 h., D4 h., Eb4 h.
        )",
         1400, {3, 2},
         [](TLineScore &s) {
             s.Section().EndRound = true;
             s.Tracks().Track(0)->ToNext = true;
             s.Tracks().Track(1)->FromLast = true;
             s.Tracks().Track(0)->TrackTitle = "Piano";
             s.Tracks().Track(1)->TrackTitle = "Bass";
             s.Tracks().Track(2)->TrackTitle = "Alto";
             s.Section().TkNHigh = 12;
             s.Section().TkNFontName = "Arial";
             s.Section().xFirstS = 90;
             s.Section().TFirstPage = true;
         }},
    };
    return cases;
}

// The score of a case filled into lines at a zoom (widths stay in units).
TLineScore WholeLineScore(const TWholeLineCase &c, double zoom)
{
    TLineScore s = MakeLineScore(c.Table, {.LineWidth = c.Width, .Zoom = zoom, .Prepare = c.Prepare});
    TScoreBase &e = *s.Engine;
    const int32_t left = int32_t(100 * zoom);
    // The staves stacked as a page arranges them.
    auto arrange = [&] {
        for (auto &line : s.Lines)
            line->ArrangeStaves(nullptr, 0, false, zoom);
    };
    if (c.BarsPerLine.empty()) {
        FillAllLines(s, left);
        arrange();
        return s;
    }
    int32_t bar = 1;
    for (int32_t count : c.BarsPerLine) {
        auto line = NewLine(s, left, 0);
        const int32_t filled = e.FillLine(s.Measure.get(), bar, bar + count - 1, *line, nullptr, -1, false, false);
        if (filled <= 0)
            break;
        bar += filled;
        s.Lines.push_back(std::move(line));
    }
    arrange();
    return s;
}

int32_t WholeLineHeight(const TPageLineObject &line, double zoom)
{
    int32_t units = 120;
    for (int m = 0; m < line.StaffCount(); ++m)
        units += line.Staff(m)->StaffHeight;
    return int32_t(units * zoom);
}

// Paints every line from the first, one below the other, as a page does;
// lines before firstShown are painted onto scratch so that what carries
// from line to line arrives; returns the height painted.
int32_t PaintWholeLines(TLineScore &s, TWOX_Canvas &canvas, int firstShown)
{
    TScoreBase &e = *s.Engine;
    e.ResetStaffState();
    TFixedMetricsRecording scratch;
    int32_t y = int32_t(60 * e.Zoom);
    for (size_t i = 0; i < s.Lines.size(); ++i) {
        TPageLineObject &line = *s.Lines[i];
        const bool shown = int(i) >= firstShown;
        if (auto *recording = dynamic_cast<TRecording_Canvas *>(&canvas); recording && shown)
            recording->Note("line " + std::to_string(line.FirstBar) + " bars " + std::to_string(line.Bars->Count()) +
                        " right " + std::to_string(line.Right));
        e.PaintLine(shown ? canvas : scratch, line.Left, shown ? y : 0, 30000, int(i) == firstShown, false, false,
                    line, nullptr, i > 0 ? s.Lines[i - 1].get() : nullptr);
        if (shown)
            y += WholeLineHeight(line, e.Zoom);
    }
    return y;
}

// Writes the picture (and with pdf the same as a PDF page); false when it is blank or could not be written.
bool WriteWholeLinePng(const TWholeLineCase &c, int dpi, bool pdf)
{
    RegisterTestFonts();
    const double zoom = dpi / 96.0;
    TLineScore s = WholeLineScore(c, zoom);
    int32_t height = int32_t(60 * zoom);
    for (size_t i = size_t(c.FirstShown); i < s.Lines.size(); ++i)
        height += WholeLineHeight(*s.Lines[i], zoom);
    QImage image = ImageAtDpi(int((c.Width + 200) * zoom), height, dpi);
    {
        TBitmap_Canvas canvas(&image);
        PaintWholeLines(s, canvas, c.FirstShown);
        canvas.EndPaint();
    }
    const QString folder = QDir::temp().filePath("sonavia-paint");
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QString("whole_%1_%2.png").arg(c.Name).arg(dpi));
    if (pdf) {
        const QString pdfPath = QDir(folder).filePath(QString("whole_%1_%2.pdf").arg(c.Name).arg(dpi));
        {
            QPdfWriter writer(pdfPath);
            writer.setResolution(dpi);
            writer.setPageSize(
                QPageSize(QSizeF(image.width() * 72.0 / dpi, image.height() * 72.0 / dpi), QPageSize::Point));
            writer.setPageMargins(QMarginsF());
            TPDF_Canvas canvas(&writer);
            PaintWholeLines(s, canvas, c.FirstShown);
            canvas.EndPaint();
        }
        QFile written(pdfPath);
        if (!written.open(QIODevice::ReadOnly) || !written.read(4).startsWith("%PDF"))
            return false;
    }
    // Close-ups of the first line, a third of its width each.
    if (dpi > 96 && size_t(c.FirstShown) < s.Lines.size()) {
        const int lineHigh = int(60 * zoom) + WholeLineHeight(*s.Lines[size_t(c.FirstShown)], zoom);
        const int third = image.width() / 3 + 1;
        for (int t = 0; t < 3; ++t)
            image.copy(t * third, 0, third, lineHigh)
                .save(QDir(folder).filePath(QString("whole_%1_%2_part%3.png").arg(c.Name).arg(dpi).arg(t + 1)));
    }
    return !InkBox(image).isEmpty() && image.save(path);
}

class WholeLines : public ::testing::Test {};

}  // namespace

TEST_F(WholeLines, AgainstTheirRecordings)
{
    for (const TWholeLineCase &c : WholeLineCases()) {
        SCOPED_TRACE(c.Name);
        TLineScore s = WholeLineScore(c, 1.0);
        ASSERT_GT(s.Lines.size(), size_t(c.FirstShown));
        TFixedMetricsRecording canvas;
        PaintWholeLines(s, canvas, c.FirstShown);
        EXPECT_TRUE(MatchesGoldenText(canvas.Text(), std::string(SONAVIA_TEST_DATA "/whole_") + c.Name + ".txt"));
    }
}

// The last line of the score reaches the line width only when the print
// section asks for it and its bars take two thirds of it: these two bars,
// half the line, keep their natural widths either way.
TEST_F(WholeLines, TheLastLineStretchedOnlyWhenAsked)
{
    for (const char *name : {"laststretched", "lastnatural"}) {
        SCOPED_TRACE(name);
        const auto &cases = WholeLineCases();
        const auto c = std::find_if(cases.begin(), cases.end(),
                                    [&](const TWholeLineCase &k) { return std::string(k.Name) == name; });
        ASSERT_NE(c, cases.end());
        TLineScore s = WholeLineScore(*c, 1.0);
        ASSERT_EQ(LineBars(s), "1 2 3 4 | 5 6");
        EXPECT_EQ(s.Lines[0]->Right, 100 + c->Width);
        EXPECT_LT(s.Lines[1]->Right, 100 + c->Width - 200);
    }
}

// Only the first bar of a line takes the line-start width: the notes of a
// line's first bar stand after its header, those of later bars after their
// own bar's lead.
TEST_F(WholeLines, TheHeaderWidthOnlyOnTheFirstBar)
{
    const TWholeLineCase &c = WholeLineCases().front();
    TLineScore s = WholeLineScore(c, 1.0);
    ASSERT_GE(s.Lines.size(), 2u);
    for (const auto &line : s.Lines) {
        ASSERT_GE(line->Bars->Count(), 2);
        for (int i = 1; i < line->Bars->Count(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_GT(line->Bars->Bar(0)->Lead, line->Bars->Bar(i)->Lead + 60);
        }
    }
}

// The lines as pictures at 96 dpi; with SONAVIA_PAINT_PICTURES set also at
// 600 dpi, and as PDF pages at both.
TEST_F(WholeLines, AsPictures)
{
    const bool all = qEnvironmentVariableIsSet("SONAVIA_PAINT_PICTURES");
    for (const TWholeLineCase &c : WholeLineCases())
        for (int dpi : {96, 600}) {
            if (dpi != 96 && !all)
                continue;
            SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(dpi));
            EXPECT_TRUE(WriteWholeLinePng(c, dpi, all));
        }
}
