// Drawings stay inside what frames them: the note buttons of the tempo and
// text entry keep their glyphs inside their frames (measured from the drawn
// pixels with and without the glyph, at ratio 1 and 2); the song wizard's
// page preview draws its staves on the page for every number of instruments.
#include "sweepprogram.h"

#include "controls/buttons/textbttn.h"
#include "controls/displays/printpaper.h"
#include "platform/canvas/recordingcanvas.h"
#include "settings/tempotextdlg.h"
#include "shell/dialogs/songwizarddlg.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace {

// Throws for an unknown name, so callers use the result without a check and a renamed window fails
// the test instead of passing unseen.
const TWindowEntry &EntryNamed(const std::string &name)
{
    for (const TWindowEntry &entry : WindowCatalogue())
        if (entry.Name == name)
            return entry;
    throw std::runtime_error("no catalogue entry " + name);
}

// The image is sized in device pixels and told its ratio before rendering, so the widget is drawn
// enlarged and fills it: a button of 30 x 24 gives 60 x 48 pixels at ratio 2. The white fill
// matters because a new QImage holds undefined pixels.
QImage Drawn(QWidget &widget, double ratio)
{
    QImage picture(QSize(int(widget.width() * ratio), int(widget.height() * ratio)), QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::white);
    widget.render(&picture);
    return picture;
}

TEST(InsideFrames, TheNoteButtonsKeepTheirGlyphsInsideTheirFrames)
{
    // Set inside the callback: were it never called, no check would run and the test would pass
    // without having looked at a button.
    bool met = false;
    const std::string trouble = MeetWindow(EntryNamed("TTempoEingabeDlg"), [&](QWidget &window, int) {
        auto &entry = static_cast<TTempoEingabeDlg &>(window);
        met = true;
        for (QToolButton *button : entry.NoteBttns) {
            ASSERT_NE(button, nullptr);
            const QString glyph = button->text();
            for (const double ratio : {1.0, 2.0}) {
                const QImage with = Drawn(*button, ratio);
                // Drawing the same button without its text leaves the glyph as the only
                // difference. The text is put back before any check can leave the callback, and
                // before the next ratio is drawn.
                button->setText(QString());
                const QImage without = Drawn(*button, ratio);
                button->setText(glyph);
                // Starts as a null rectangle, which uniting ignores, so it grows to the bounds of
                // exactly the differing pixels.
                QRect ink;
                for (int y = 0; y < with.height(); ++y)
                    for (int x = 0; x < with.width(); ++x)
                        if (with.pixel(x, y) != without.pixel(x, y))
                            ink |= QRect(x, y, 1, 1);
                // With no differing pixel the glyph was not drawn at all, and there would be
                // nothing to measure.
                ASSERT_FALSE(ink.isEmpty()) << button->objectName().toStdString();
                // Two pixels of frame on every side stay the frame's.
                const QRect inside(int(2 * ratio), int(2 * ratio), with.width() - int(4 * ratio),
                                   with.height() - int(4 * ratio));
                // Ink and frame are both in device pixels. For 30 x 24 at ratio 2 the inner area
                // starts at 4,4 and is 52 x 40, so ink may reach from column 4 to 55.
                EXPECT_TRUE(inside.contains(ink))
                    << button->objectName().toStdString() << " at ratio " << ratio << ": glyph " << ink.x() << ","
                    << ink.y() << " " << ink.width() << "x" << ink.height() << " in a button of " << with.width()
                    << "x" << with.height();
            }
        }
    });
    EXPECT_EQ(trouble, "");
    EXPECT_TRUE(met);
}

TEST(InsideFrames, TheWizardsPagePreviewDrawsItsStavesOnThePage)
{
    bool met = false;
    const std::string trouble = MeetWindow(EntryNamed("TSongWizardDlg"), [&](QWidget &window, int page) {
        if (page != 0)
            return;
        auto &wizard = static_cast<TSongWizardDlg &>(window);
        met = true;
        // Groups 3 and 4 are the right and bottom edges of a white filled rectangle, taken as the
        // page.
        const std::regex sheet(R"(Rectangle (\d+),(\d+) (\d+),(\d+) pen=1,solid,\$FFFFFF brush=solid)");
        // Coordinates may be negative here, so that a line starting off the page is still matched
        // and counted.
        const std::regex line(R"(LineTo (-?\d+),(-?\d+) -> (-?\d+),(-?\d+) pen=1,solid,\$000000)");
        // Clicked once before the loop; each later round adds one instrument to the state the
        // round before left, so the rounds depend on their order.
        QTest::mouseClick(wizard.SingelInstrumentBtn, Qt::LeftButton);
        // One instrument to sixteen: five systems of one staff to one system of sixteen.
        for (int count = 1; count <= 16; ++count) {
            if (count > 1)
                QTest::mouseClick(wizard.AddInstrumentBtn, Qt::LeftButton);
            // A new canvas each round keeps the lines of earlier counts out of this one's
            // recording.
            TRecording_Canvas canvas;
            wizard.Preview->Paint(canvas);
            std::istringstream drawn(canvas.Text());
            std::string text;
            int bottom = -1, right = -1, staffLines = 0;
            while (std::getline(drawn, text)) {
                std::smatch m;
                // The first match fixes the page, and bottom at -1 means it is still to come:
                // lines recorded earlier are passed over, and later white rectangles cannot move
                // the limits. The match refers into text, so it is read before the next getline.
                if (bottom < 0 && std::regex_search(text, m, sheet)) {
                    right = std::stoi(m[3]);
                    bottom = std::stoi(m[4]);
                } else if (bottom >= 0 && std::regex_search(text, m, line)) {
                    ++staffLines;
                    // The larger of the two ends is compared, so the direction in which a line was
                    // drawn does not matter.
                    EXPECT_LE(std::max(std::stoi(m[2]), std::stoi(m[4])), bottom)
                        << count << " instruments: " << text << " below the page's foot at " << bottom;
                    EXPECT_LE(std::max(std::stoi(m[1]), std::stoi(m[3])), right)
                        << count << " instruments: " << text << " right of the page at " << right;
                }
            }
            // Without a page no limit was tested; the whole recording is printed to show what was
            // drawn instead.
            ASSERT_GE(bottom, 0) << canvas.Text();
            // A preview without staves would meet both limits trivially, so at least one line is
            // required.
            EXPECT_GT(staffLines, 0) << count << " instruments: no staff on the page";
        }
    });
    EXPECT_EQ(trouble, "");
    EXPECT_TRUE(met);
}

} // namespace
