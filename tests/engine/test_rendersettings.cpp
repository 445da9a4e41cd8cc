// The settings of the store reach a score through its render context: the
// spacing style and the line widths change the printed page.
#include "songfixture.h"

#include "engine/rendercontext.h"
#include "engine/scorepages.h"

#include "document/song.h"
#include "foundation/configfile.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "layout/spacingtables.h"
#include "platform/canvas/surfaces.h"
#include "support/fixedmetrics.h"
#include "support/golden.h"
#include "support/renderfixtures.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace {

// Four bars of eighths and quarters on one staff, its print section without
// line widths of its own (as read from an old file), so that the settings'
// widths are drawn.
TSongFixture SettingsFixture()
{
    // The first bar is four eighths of 48 ticks and two quarters of 96, so 384 ticks, a full 4/4
    // bar at 96 ticks a quarter. Any change to the notes also changes the golden recordings.
    TSongFixture f = BuildSongFixture("time 4/4\n"
                                      "track 2: C5 e, D5 e, E5 e, F5 e, G5 q, E5 q, A5 e, G5 e, F5 e, E5 e, D5 h, "
                                      "E5 e, F5 e, G5 e, A5 e, B5 q, G5 q, C6 w\n",
                                      96);
    TPrintSectionData &section = *f.Score->PrintSection;
    section.NotSize = 2.4;
    section.LineW = section.NeckLW = section.BarLW = section.BeamH = section.PressH = 0;
    return f;
}

// Measures on one recording canvas and paints page 1 on another, so the text returned holds the
// drawing calls without the measuring. A null settings pointer gives the default settings.
std::string FirstPageRecording(TSongFixture &f, TConfigFile *settings)
{
    TFixedMetricsRecording measure;
    TScorePages pages(*f.Song, *f.Score, 96, measure, MakeRenderContext(*f.Song, settings));
    TFixedMetricsRecording canvas;
    // The return type is spelled out because the lambda would otherwise return the canvas by value
    // and the drawing would land in a copy. The page end callback has nothing to do for a
    // recording.
    pages.PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return canvas; }, [](int) {});
    return canvas.Text();
}

// The inked part of the first page as a picture at 150 dpi, written to the
// temporary folder for looking at.
void SaveFirstPagePicture(TSongFixture &f, TConfigFile *settings, const QString &name)
{
    RegisterTestFonts();
    // The layout needs a canvas to measure on before the page size is known, so a tiny image of
    // the same 150 dpi serves for that; the real image is sized from the finished pages.
    QImage reference = ImageAtDpi(8, 8, 150);
    TBitmap_Canvas measure(&reference);
    TScorePages pages(*f.Song, *f.Score, 150, measure, MakeRenderContext(*f.Song, settings));
    QImage image = ImageAtDpi(pages.PageWidthPixels(), pages.PageHeightPixels(), 150);
    // Held outside the callbacks because one makes the canvas and the other ends its painting.
    // Declared after the image, it is destroyed before the picture it draws on.
    std::unique_ptr<TBitmap_Canvas> canvas;
    pages.PaintPages(
        1, 1,
        [&](int) -> TWOX_Canvas & {
            canvas = std::make_unique<TBitmap_Canvas>(&image);
            return *canvas;
        },
        [&](int) { canvas->EndPaint(); });
    const QRect ink = InkBox(image);
    // A blank page leaves this helper only; the calling test runs on with the failure recorded.
    ASSERT_FALSE(ink.isEmpty());
    const QString folder = QDir::temp().filePath("sonavia-paint");
    QDir().mkpath(folder);
    EXPECT_TRUE(image.copy(ink.adjusted(-8, -8, 8, 8)).save(QDir(folder).filePath(name)));
}

}  // namespace

TEST(RenderSettings, TheContextOfASongHasItsResolutionAndTheSettingsOfTheStore)
{
    TSongFixture f = BuildSongFixture("track 2: C4 q", 480);
    TConfigFile settings("", 0);
    // Read back below, key 2500 is the spacing style, 4010 the stem width and 1941 the HalfO head
    // character.
    settings.SetInteger(2500, ssWide);
    settings.SetReal(4010, 4.5);
    settings.SetString(1941, "x");
    const auto context = MakeRenderContext(*f.Song, &settings);
    EXPECT_EQ(context->Ticks().PPQ, 480);
    EXPECT_EQ(context->Settings.SpacingStyle, ssWide);
    EXPECT_EQ(context->Settings.LineWidths.Stem, 4.5);
    EXPECT_EQ(context->Settings.HeadChars.HalfO, 'x');
    // The widths depend on resolution and style together, so this fails if the context's layout
    // ignores either the 480 or ssWide.
    EXPECT_EQ(context->Layout.Widths, LayoutMetricsFor(480, ssWide).Widths);

    // Without a store: the defaults; a song without a valid resolution is laid out at 96.
    f.Song->ppQTickerRes = 0;
    const auto defaults = MakeRenderContext(*f.Song, nullptr);
    EXPECT_EQ(defaults->Ticks().PPQ, 96);
    EXPECT_EQ(defaults->Settings.SpacingStyle, ssStandard);
    EXPECT_EQ(defaults->Settings.LineWidths, TScoreLineWidths{});
    EXPECT_EQ(defaults->Settings.HeadChars, THarmonicaHeadChars{});
}

TEST(RenderSettings, AWideSpacingStyleAndAThickerStemInTheSettingsChangeThePrintedPage)
{
    struct TCase {
        const char *Name;
        std::function<void(TConfigFile &)> Set;
    };
    // The order counts: the comparisons after the loop take entry 0 as the unchanged page, 1 as
    // the wide one and 2 as the one with thicker stems.
    const TCase cases[] = {
        {"default", [](TConfigFile &) {}},
        {"wide", [](TConfigFile &s) { s.SetInteger(2500, ssWide); }},
        {"stems", [](TConfigFile &s) { s.SetReal(4010, 6.0); }},
    };
    std::vector<std::string> recordings;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSongFixture f = SettingsFixture();
        TConfigFile settings("", 0);
        c.Set(settings);
        recordings.push_back(FirstPageRecording(f, &settings));
        // The case name is part of the file name, as in rendersettings_wide.txt, so renaming a
        // case means renaming its golden file.
        EXPECT_TRUE(MatchesGoldenText(recordings.back(),
                                      std::string(SONAVIA_TEST_DATA "/rendersettings_") + c.Name + ".txt"));
        SaveFirstPagePicture(f, &settings, QString("rendersettings_%1.png").arg(c.Name));
    }
    // The store's defaults draw the page of a score without settings.
    TSongFixture plain = SettingsFixture();
    EXPECT_EQ(FirstPageRecording(plain, nullptr), recordings[0]);
    EXPECT_NE(recordings[1], recordings[0]);
    EXPECT_NE(recordings[2], recordings[0]);
}

TEST(RenderSettings, PagesGivenTheChangedSettingsInPlacePrintAsPagesMadeWithThem)
{
    const std::function<void(TConfigFile &)> changes[] = {
        [](TConfigFile &s) { s.SetInteger(2500, ssWide); },
        [](TConfigFile &s) { s.SetReal(4010, 6.0); },
    };
    for (const auto &change : changes) {
        TSongFixture f = SettingsFixture();
        TConfigFile settings("", 0);
        change(settings);
        TFixedMetricsRecording measure;
        // Made with the default settings, so the changed ones can reach these pages through
        // SetContext alone.
        TScorePages pages(*f.Song, *f.Score, 96, measure, MakeRenderContext(*f.Song, nullptr),
                          TScorePages::TFill::FirstPageFirst);
        TFixedMetricsRecording before;
        pages.PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return before; }, [](int) {});
        pages.SetContext(MakeRenderContext(*f.Song, &settings), 1);
        TFixedMetricsRecording after;
        pages.PaintPages(1, 1, [&](int) -> TWOX_Canvas & { return after; }, [](int) {});
        // The fresh pages are made without FirstPageFirst, so whatever is still to be laid out
        // here is done before the summaries are compared.
        pages.LayOutMore(INT_MAX);
        TScorePages fresh(*f.Song, *f.Score, 96, measure, MakeRenderContext(*f.Song, &settings));
        EXPECT_EQ(after.Text(), FirstPageRecording(f, &settings));
        EXPECT_EQ(pages.Summary(), fresh.Summary());
        // Without this check the test would also pass if the changed settings had no effect on the
        // page.
        EXPECT_NE(after.Text(), before.Text());
    }
}
