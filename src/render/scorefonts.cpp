/*
 * Fills in font settings from two sources: a size, zoom and device resolution for the four music
 * fonts, and the settings store for new free texts. MusicFontsFor only computes and returns a set,
 * so it can serve another device without touching what is being painted. SetupMusicFonts assigns
 * such a set to the thread_local settings, so a call changes the calling thread and no other.
 */
#include "render/scorefonts.h"

#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingsids.h"

#include <cmath>

thread_local TFontSetting MainMusicFont;
thread_local TFontSetting SymbolMusicFont;
thread_local TFontSetting ChordMusicFont;
thread_local TFontSetting NoteMusicFont;

namespace {

// Adjust and Frame are not set here and keep what TFontSetting itself starts with.
TFontSetting MusicFontSetting(const char *face, int32_t size, int32_t secondSize, double scale)
{
    TFontSetting font;
    font.Name = face;
    font.ColBack = 0xFFFFFF;
    font.Color = 0;
    font.Size = size;
    font.SizeTab = secondSize;
    font.Style = 0;
    font.Scale = scale;
    return font;
}

}  // namespace

TMusicFonts MusicFontsFor(int32_t glyphSize, int32_t secondSize, int32_t resolution, double zoom)
{
    // Truncated, not rounded: 45 at zoom 0.7 gives 31.
    const int32_t size = int32_t(std::trunc(glyphSize * zoom));
    const int32_t second = int32_t(std::trunc(secondSize * zoom));
    // 192 pixels per inch give 0.5. The guard keeps a zero or negative resolution from causing a
    // division by zero or a negative scale.
    const double scale = 96.0 / (resolution > 0 ? resolution : 96);
    return {MusicFontSetting("Vanto6", size, second, scale), MusicFontSetting("Vanto6 Symbole", size, second, scale),
            MusicFontSetting("Vanto5a Chords", size, second, scale),
            MusicFontSetting("Vanto6 Noten", size, second, scale)};
}

void SetupMusicFonts(int32_t glyphSize, int32_t secondSize, int32_t resolution, double zoom)
{
    const TMusicFonts fonts = MusicFontsFor(glyphSize, secondSize, resolution, zoom);
    MainMusicFont = fonts.Main;
    SymbolMusicFont = fonts.Symbols;
    ChordMusicFont = fonts.Chords;
    NoteMusicFont = fonts.Notes;
}

TFontSetting LoadFreeTextFontSetting(TConfigFile &settings)
{
    TFontSetting font;
    font.ColBack = 0;
    font.SizeTab = 0;
    font.Scale = 1.0;
    font.Name = GetStringSetting(settings, FontSettingId(sidFreeTextFont, fspFace));
    font.Color = uint32_t(GetIntegerSetting(settings, sidFreeTextColor));
    font.Size = GetIntegerSetting(settings, FontSettingId(sidFreeTextFont, fspSize));
    font.Adjust = uint8_t(GetIntegerSetting(settings, sidFreeTextAdjust));
    // Three separate booleans are packed into one style mask.
    font.Style = uint8_t((GetBooleanSetting(settings, FontSettingId(sidFreeTextFont, fspBold)) ? fsBold : 0) |
                         (GetBooleanSetting(settings, FontSettingId(sidFreeTextFont, fspItalic)) ? fsItalic : 0) |
                         (GetBooleanSetting(settings, FontSettingId(sidFreeTextFont, fspUnderline)) ? fsUnderline : 0));
    font.Frame = GetBooleanSetting(settings, FontSettingId(sidFreeTextFont, fspFrame));
    return font;
}

TFontSetting LoadFreeTextFontSetting()
{
    if (SettingsFile)
        return LoadFreeTextFontSetting(*SettingsFile);
    // Without a settings file a local store goes through the same reader, so both cases share one
    // path.
    TConfigFile defaults("", 0);
    return LoadFreeTextFontSetting(defaults);
}
