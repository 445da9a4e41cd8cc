// Small scores laid out on pages as an engraver lays them out: bar numbers
// over their own bars, clear of notes and of the system above.
#include "songfixture.h"

#include "engine/scorepages.h"

#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "support/fixedmetrics.h"
#include "support/renderfixtures.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string BoxText(const TRect &box)
{
    return std::to_string(box.Left) + "," + std::to_string(box.Top) + "-" + std::to_string(box.Right) + "," +
           std::to_string(box.Bottom);
}

bool BoxesMeet(const TRect &a, const TRect &b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The text a recorded TextOut writes; empty for any other operation.
std::string WrittenText(const TRecordedOperation &op)
{
    const size_t open = op.Line.find(" \""), close = op.Line.find("\" font=");
    if (!op.Line.starts_with("TextOut") || open == std::string::npos || close == std::string::npos || close <= open)
        return {};
    return op.Line.substr(open + 2, close - open - 2);
}

// A system of a page painted alone.
std::vector<TRecordedOperation> PaintedSystem(TScorePages &pages, int page, int line)
{
    TRecording_Canvas canvas(96);
    pages.PaintLine(canvas, page, line);
    return canvas.Operations();
}

// With SONAVIA_SAVE_PAGES=FOLDER, the pages as PNG files FOLDER/name-N.png
// at the pages' resolution, to look at.
void SavePages(TScorePages &pages, const std::string &name)
{
    const char *folder = std::getenv("SONAVIA_SAVE_PAGES");
    if (!folder || !*folder)
        return;
    RegisterTestFonts();
    QDir().mkpath(folder);
    std::unique_ptr<QImage> image;
    std::unique_ptr<TBitmap_Canvas> canvas;
    pages.PaintPages(
        1, pages.PageCount(),
        [&](int) -> TWOX_Canvas & {
            image = std::make_unique<QImage>(ImageAtDpi(pages.PageWidthPixels(), pages.PageHeightPixels(), 96));
            image->fill(Qt::white);
            canvas = std::make_unique<TBitmap_Canvas>(image.get());
            return *canvas;
        },
        [&](int page) {
            canvas->EndPaint();
            canvas.reset();
            image->save(QDir(folder).filePath(QString::fromStdString(name + "-" + std::to_string(page) + ".png")));
        });
}

}  // namespace

// Each bar is numbered; a bar opening a system with notes high over the staff
// keeps its number over them, in its own system: the systems part as far as
// the number needs, and no number meets a note, a tie or a chord symbol.
TEST(EngravedPages, ABarNumberStandsOverItsOwnSystemClearOfItsNotes)
{
    const struct {
        const char *Name;
        const char *Table;
    } cases[] = {
        {"a run high over the staff opening a bar under low eighths",
         "time 4/4\n"
         "track 2: C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C5 w, C7 s, B6 s, A6 s, G6 s, F6 q, E6 h\n"},
        {"a high chord tied over the bar line under low eighths",
         "time 4/4\n"
         "track 2: C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C5 h, A6/C7 h+q, C5 q, C5 h\n"},
        {"a chord symbol over a high chord under low eighths",
         "time 4/4\n"
         "track 2: C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C3/E3 e, C5 w, E6/G6/C7 w\n"
         "chords: C w, G7 w, F w, C w\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TSongFixture fixture = BuildSongFixture(c.Table, 96);
        TPrintSectionData &section = *fixture.Score->PrintSection;
        section.NumTyp = 1;
        section.FreeLDiv = false;
        section.BarsPLine = 2;
        section.NotSize = 2.0;
        // Systems as close as their ink allows.
        section.yToNextSys = 0;
        TFixedMetricsRecording measure;
        TScorePages pages(*fixture.Song, *fixture.Score, 96, measure);
        SavePages(pages, std::string("barnumbers-") + std::to_string(&c - cases));
        ASSERT_GE(pages.LineCount(1), 2) << pages.Summary();
        const std::vector<TRecordedOperation> upper = PaintedSystem(pages, 1, 0), lower = PaintedSystem(pages, 1, 1);
        int numbers = 0;
        for (const TRecordedOperation &number : lower) {
            const std::string text = WrittenText(number);
            if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
                continue;
            ++numbers;
            for (const TRecordedOperation &op : upper)
                if (op.Box.Left < number.Box.Right && number.Box.Left < op.Box.Right && op.Box.Bottom > op.Box.Top)
                    EXPECT_GT(number.Box.Top, op.Box.Bottom)
                        << "bar " << text << " " << BoxText(number.Box) << " under " << op.Line;
            for (const TRecordedOperation &other : lower)
                if (other.Item.Kind == pkNote || other.Item.Kind == pkTie || other.Item.Kind == pkChordSymbol)
                    EXPECT_FALSE(BoxesMeet(number.Box, other.Box))
                        << "bar " << text << " " << BoxText(number.Box) << " meets " << BoxText(other.Box);
        }
        EXPECT_EQ(numbers, 2);
    }
}
