#include "linesfixture.h"

#include "platform/canvas/recordingcanvas.h"
#include "platform/canvas/surfaces.h"
#include "render/scorefonts.h"
#include "song/events/graficcollection.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace linesfixture;

namespace {

// Fixture scores of the line-start pictures.
const char *const MelodyInG = R"(
    time 4/4
    key G
    track 2: G4 q, A4 q, B4 q, C5 q, D5 h, B4 h, G4 e, A4 e, B4 e, C5 e, D5 q, D5 q, G4 w
)";

const char *const KeyAndTimeChanges = R"(
    time 4/4
    time 3/4 from 3
    time 2/2 from 5
    key D
    key Bb from 3
    key C from 5
    track 2: D4 q, F#4 q, A4 q, D5 q, D5 w, Bb4 q, F4 q, D4 q, Bb3 h., C4 h, E4 h, C4 w
)";

const char *const GrandStaff = R"(
    time 3/4
    key Eb
    track 2 staff=1: Eb5 q, G5 q, Bb5 q, Eb5 h., Bb4 h., Eb5 h.
    track 3: Eb3 h., Bb2 h., G2 h., Eb2 h.
)";

// The pictures go to the folder named by SONAVIA_LINE_PICTURES, when set.
QString PictureFolder()
{
    const char *folder = std::getenv("SONAVIA_LINE_PICTURES");
    return folder && *folder ? QString::fromLocal8Bit(folder) : QString();
}

// The lines of the score painted at a resolution into a PNG of the folder.
void SavePicture(TLineScore &s, const std::string &name, int dpi, int32_t width, int32_t lineHeight)
{
    const QString folder = PictureFolder();
    if (folder.isEmpty())
        return;
    RegisterTestFonts();
    const double zoom = s.Engine->Zoom;
    const double scale = dpi / 96.0;
    s.Engine->Zoom = zoom * scale;
    SetupMusicFonts(43, 115, dpi, s.Engine->Zoom);
    // Re-place the lines for the zoom of the picture.
    const int32_t left = int32_t(80 * scale);
    QImage image = ImageAtDpi(int(width * scale), int(lineHeight * scale * std::max<size_t>(1, s.Lines.size())), dpi);
    {
        TBitmap_Canvas canvas(&image);
        int32_t y = 0;
        for (auto &line : s.Lines) {
            line->Left = left;
            line->JustifyLine(line->Bars->Bar(line->Bars->Count() - 1)->X +
                                  line->Bars->Bar(line->Bars->Count() - 1)->TotalWidth,
                              s.Engine->Zoom);
            PaintLineWithHeaders(s, canvas, *line, y, nullptr, true);
            y += int32_t(lineHeight * scale);
        }
        canvas.EndPaint();
    }
    QDir().mkpath(folder);
    const QString base = folder + "/" + QString::fromStdString(name) + "_" + QString::number(dpi);
    image.save(base + ".png");
    // Close-ups of the headers of the first line.
    if (dpi > 96 && !s.Lines.empty())
        for (int i = 0; i < s.Lines[0]->Bars->Count(); ++i) {
            const TBarInfoObject &bar = *s.Lines[0]->Bars->Bar(i);
            if (i == 0 || bar.ShowClef || bar.ShowKeySignature || bar.ShowTimeSignature)
                image.copy(bar.Left - int(100 * scale), 0, int(400 * scale), int(lineHeight * scale))
                    .save(base + "_bar" + QString::number(bar.Ordinal) + ".png");
        }
    s.Engine->Zoom = zoom;
    SetupMusicFonts(43, 115, 96, zoom);
}

} // namespace

class LineStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestFonts();
        SetupMusicFonts(43, 115, 96, 1.0);
    }
    void TearDown() override { TickerResolution.SetPPQ(96); }
};

TEST_F(LineStart, Pictures)
{
    struct TCase {
        const char *Name;
        const char *Table;
        int32_t Width;
        std::function<void(TLineScore &)> Prepare;
    };
    const TCase cases[] = {
        {"melody", MelodyInG, 1400, [](TLineScore &s) { s.Section().AllaBreveOn = true; }},
        {"keytime", KeyAndTimeChanges, 2400, [](TLineScore &s) { s.Section().AllaBreveOn = true; }},
        {"grandstaff", GrandStaff, 1400,
         [](TLineScore &s) {
             s.Tracks().Track(0)->ToNext = true;
             s.Tracks().Track(1)->FromLast = true;
             s.Tracks().Track(0)->TrackTitle = "Piano";
             s.Tracks().Track(1)->TrackTitle = "Bass";
             s.Section().TkNHigh = 12;
             s.Section().TkNFontName = "Arial";
             s.Section().xFirstS = 70;
         }},
    };
    for (const TCase &c : cases) {
        TLineScore s = MakeLineScore(c.Table, {.LineWidth = c.Width, .Prepare = c.Prepare});
        FillAllLines(s);
        SavePicture(s, c.Name, 96, c.Width + 160, 400);
        SavePicture(s, c.Name, 600, c.Width + 160, 400);
    }
}
