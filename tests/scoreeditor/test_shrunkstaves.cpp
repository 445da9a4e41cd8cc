// The staves of a score on screen at every zoom step, at pixel ratios 1 and
// 2: where a staff's lines would stand closer than two pixels the staff
// shows as a light band, never as five lines run into one dark bar.
#include "editorfixture.h"

#include "engine/scorepages.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <climits>
#include <string>

namespace {

using editortest::TEditorWindow;
using editortest::TRecordingHost;

// The dark pixels (grey under 100) of a pixel column between two rows.
int DarkPixels(const QImage &image, int x, int top, int bottom)
{
    int dark = 0;
    for (int y = top; y < bottom; ++y)
        dark += qGray(image.pixel(x, y)) < 100;
    return dark;
}

// The song's first page in a view of either look at every zoom step (only
// those that show bands unless pictures are written), checked and written.
void CheckEveryZoomStep(TTapeSong &song, bool dark, const std::string &name)
{
    const bool all = editortest::WritingPictures();
    TRecordingHost host(&song);
    TEditorWindow window(host, dark, QSize(900, 700));
    TScoreEditor &e = window.Editor();
    e.SetSong(&song, 0);
    e.LayOutThroughPage(1);
    for (const double zoom : TScoreEditor::DefaultZoomSteps)
        for (const double ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << name << " zoom " << zoom << " ratio " << ratio);
            const double gap = 20 * e.Pages()->NoteSize() * zoom * ratio;
            if (gap >= 2 && !all)
                continue;
            e.SetZoom(zoom);
            e.ScrollToPage(0, true);
            const QImage picture = e.Grab(ratio);
            editortest::WritePicture(picture, "shrunk_staves_" + name + "_" + std::to_string(int(zoom * 100)) + "_" +
                                                  std::to_string(int(ratio)) + "x");
            // Where the lines would stand closer than two pixels, the staves
            // of the first system are light bands: a column through them
            // that meets no note, stem or bar line holds no dark pixel, where
            // five lines run together would give each staff a dark bar.
            if (gap >= 2)
                continue;
            const TScorePages::TLineBox box = e.Pages()->LineBox(1, 0);
            const QRect page = e.Strip().PageRect(0);
            const int top = std::max(0, int((page.top() + box.Top * zoom) * ratio));
            const int bottom = std::min(picture.height(), int((page.top() + box.Bottom * zoom) * ratio));
            const int left = int((page.left() + box.Left * zoom) * ratio);
            const int right = std::min(picture.width(), int((page.left() + box.Right * zoom) * ratio));
            ASSERT_LT(top + 4, bottom);
            int fewest = INT_MAX;
            for (int x = left + (right - left) / 4; x < right - (right - left) / 4; ++x)
                fewest = std::min(fewest, DarkPixels(picture, x, top, bottom));
            EXPECT_EQ(fewest, 0) << "staff lines " << gap << " pixels apart run together";
        }
}

TEST(ShrunkStaves, StavesShowApartAtEveryZoomStep)
{
    editortest::UseMusicFonts();
    // A septet's staves with the thinnest lines, a unit wide; where pictures
    // are written also an orchestral score's, with lines of its own width
    // and the thinnest, light and dark.
    const bool all = editortest::WritingPictures();
    for (const char *file : {"chamber_septet.mid", "concerto_for_orchestra_1.mid"}) {
        const bool orchestra = std::string(file) != "chamber_septet.mid";
        if (orchestra && !all)
            continue;
        auto song = editortest::ImportSong(file);
        TPrintSectionData &section = *song->GetScoreData(0)->PrintSection;
        const double ownWidth = section.LineW;
        for (const double lineWidth : {1.0, ownWidth})
            for (const bool dark : {false, true}) {
                if ((dark || lineWidth != 1.0) && !all)
                    continue;
                section.LineW = lineWidth;
                CheckEveryZoomStep(*song, dark,
                                   std::string(orchestra ? "orchestra_" : "septet_") +
                                       (lineWidth == 1.0 ? "thin_" : "") + (dark ? "dark" : "light"));
            }
    }
}

}  // namespace
