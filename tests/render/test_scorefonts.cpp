/*
 * Checks how the shared music fonts are derived from base sizes, resolution and zoom, and how the
 * free text font is loaded from numbered settings. SetupMusicFonts writes global font settings, so
 * each case calls it again before reading or drawing with them. One test goes as far as painting a
 * glyph on two bitmaps and measuring its ink.
 */
#include "foundation/configfile.h"
#include "platform/canvas/surfaces.h"
#include "render/scorefonts.h"
#include "support/renderfixtures.h"

#include <gtest/gtest.h>

TEST(MusicFonts, SetupFollowsZoomAndResolution)
{
    // Sizes are the base size times the zoom with the fraction cut off: 43 x 0.2 = 8.6 gives 8,
    // not 9. The scale is 96 / dpi, so 600 gives 0.16 and 120 gives 0.8.
    const struct {
        int32_t glyph, second, dpi;
        double zoom;
        int32_t size, sizeTab;
        double scale;
    } cases[] = {
        {43, 115, 600, 1.0, 43, 115, 0.16},
        {43, 115, 600, 0.5, 21, 57, 0.16},
        {43, 115, 96, 0.2, 8, 23, 1.0},
        {80, 80, 120, 1.5, 120, 120, 0.8},
        {43, 115, 0, 1.0, 43, 115, 1.0},   // no resolution: as on the screen
    };
    for (const auto &c : cases) {
        SetupMusicFonts(c.glyph, c.second, c.dpi, c.zoom);
        const std::pair<const TFontSetting *, const char *> fonts[] = {
            {&MainMusicFont, "Vanto6"},
            {&SymbolMusicFont, "Vanto6 Symbole"},
            {&ChordMusicFont, "Vanto5a Chords"},
            {&NoteMusicFont, "Vanto6 Noten"},
        };
        for (const auto &[font, face] : fonts) {
            EXPECT_EQ(font->Name, face);
            EXPECT_EQ(font->Size, c.size) << face << " zoom " << c.zoom;
            EXPECT_EQ(font->SizeTab, c.sizeTab) << face;
            EXPECT_DOUBLE_EQ(font->Scale, c.scale) << face;
            EXPECT_EQ(font->ColBack, 0xFFFFFFu);
            EXPECT_EQ(font->Color, 0u);
            EXPECT_EQ(font->Style, 0);
        }
    }
}

TEST(MusicFonts, SharedSettingsGiveTheSameGlyphSizeOnEveryDevice)
{
    ASSERT_TRUE(RegisterTestFonts());
    // A black note head: the same number of points x resolution / 96 pixels.
    double heads[2] = {};
    const int dpis[2] = {96, 600};
    for (int i = 0; i < 2; ++i) {
        // Zoom follows the resolution, 1.0 at 96 dpi and 6.25 at 600.
        QImage image = ImageAtDpi(800, 800, dpis[i]);
        {
            // The inner scope ends the canvas before the ink of its image is measured.
            TBitmap_Canvas canvas(&image);
            SetupMusicFonts(43, 115, canvas.PixelsPerInch(), dpis[i] / 96.0);
            canvas.SetFontSetting(MainMusicFont);
            canvas.SetBkMode(bkTransparent);
            canvas.SetTextAlign(taBaseline);
            canvas.TextOut(100, 600, "E");
        }
        // Brings the height back to 96 dpi pixels, so the two results can be compared directly.
        heads[i] = InkBox(image).height() * 96.0 / dpis[i];
    }
    // Without this lower bound, two blank images would have equal heights and pass the comparison
    // below.
    EXPECT_GT(heads[0], 10);
    EXPECT_NEAR(heads[1], heads[0], 1.0);
}

TEST(FreeTextFont, MissingSettingsAreStoredWithTheDefaults)
{
    TConfigFile settings("", 998);
    const TFontSetting font = LoadFreeTextFontSetting(settings);
    EXPECT_EQ(font.Name, "Times New Roman");
    EXPECT_EQ(font.Size, 30);
    EXPECT_EQ(font.Color, 0u);
    EXPECT_EQ(font.Style, 0);
    EXPECT_FALSE(font.Frame);
    EXPECT_EQ(font.Adjust, 0);
    EXPECT_EQ(font.ColBack, 0u);
    EXPECT_EQ(font.SizeTab, 0);
    EXPECT_EQ(font.Scale, 1.0);
    // The fallback -1 would come back if the id were still unset, so 30 shows that loading also
    // wrote the default into the settings.
    EXPECT_EQ(settings.GetInteger(3081, -1), 30);
    EXPECT_EQ(settings.GetString(3080, ""), "Times New Roman");
}

TEST(FreeTextFont, StoredSettingsMakeTheFont)
{
    TConfigFile settings("", 998);
    settings.SetString(3080, "Arial");
    settings.SetInteger(3081, 48);
    settings.SetInteger(3087, 0x0000FF);
    settings.SetInteger(3086, 2);
    settings.SetBoolean(3082, true);
    settings.SetBoolean(3084, true);
    settings.SetBoolean(3085, true);
    const TFontSetting font = LoadFreeTextFontSetting(settings);
    EXPECT_EQ(font.Name, "Arial");
    EXPECT_EQ(font.Size, 48);
    EXPECT_EQ(font.Color, 0x0000FFu);
    EXPECT_EQ(font.Adjust, 2);
    // The three booleans set above end up in two places: two as bits combined in Style, one as the
    // separate Frame flag.
    EXPECT_EQ(font.Style, fsBold | fsUnderline);
    EXPECT_TRUE(font.Frame);
}
