/*
 * Turns stored settings into the values one score is laid out and painted with. The stored numbers
 * become a settings record, whose spacing style picks the layout metrics, and both are copied into
 * a context. Painters then ask the context for a style, which joins fonts for the surface and zoom
 * with those line widths, head characters and spacing widths. SetSpacingScale changes only the two
 * layout scales, so it has to run before a line that depends on them is filled.
 */
#include "engine/rendercontext.h"

#include "document/song.h"
#include "foundation/configfile.h"
#include "layout/printsection.h"

#include <algorithm>

namespace {

char HeadChar(TConfigFile &store, int32_t id, char fallback)
{
    const std::string text = store.GetString(id, std::string(1, fallback));
    // An empty stored text gives the fallback, since its text[0] would be a null character.
    return text.empty() ? fallback : text[0];
}

}  // namespace

TRenderSettings RenderSettingsFrom(TConfigFile &store)
{
    TRenderSettings s;
    const int32_t style = store.GetInteger(2500, ssStandard);
    // A missing style reads as ssStandard, but a stored one outside ssNarrow..ssUser becomes
    // ssNarrow.
    s.SpacingStyle = style >= ssNarrow && style <= ssUser ? style : ssNarrow;
    s.LineWidths.Ledger = store.GetReal(4008, 1.5);
    s.LineWidths.Thin = store.GetReal(4009, 3);
    s.LineWidths.Stem = store.GetReal(4010, 2);
    s.LineWidths.Beam = std::max(3.0, store.GetReal(4011, 10));
    s.LineWidths.Extra = store.GetReal(4012, 7);
    THarmonicaHeadChars &h = s.HeadChars;
    // Each field still holds its default here and passes it as the fallback before being
    // overwritten.
    h.HalfO = HeadChar(store, 1941, h.HalfO);
    h.HalfQ = HeadChar(store, 1942, h.HalfQ);
    h.WholeO = HeadChar(store, 1943, h.WholeO);
    h.WholeQ = HeadChar(store, 1944, h.WholeQ);
    h.SharpShape2 = HeadChar(store, 1945, h.SharpShape2);
    h.SharpOther = HeadChar(store, 1946, h.SharpOther);
    s.ChordMusicFont = store.GetBoolean(1726, true);
    s.ChordShowH = store.GetBoolean(1727, true);
    s.ChordForms = TChordFormatOptions::FromSettings(store);
    return s;
}

TScoreLineWidths SectionLineWidths(const TScoreLineWidths &settings, const TPrintSectionData &section)
{
    TScoreLineWidths w = settings;
    if (section.LineW > 0)
        w.Ledger = section.LineW;
    if (section.BarLW > 0)
        w.Thin = section.BarLW;
    if (section.NeckLW > 0)
        w.Stem = section.NeckLW;
    // Zero or less keeps the settings' beam; a positive height is raised to at least 3, so 2 gives
    // 3 and 5 stays 5.
    if (section.BeamH > 0)
        w.Beam = std::max(3.0, section.BeamH);
    if (section.PressH > 0)
        w.Extra = section.PressH;
    return w;
}

namespace {

TRenderSettings SettingsOf(TConfigFile *store)
{
    return store ? RenderSettingsFrom(*store) : TRenderSettings{};
}

}  // namespace

TRenderContext::TRenderContext(int32_t ticksPerQuarter, TConfigFile *settings)
    : TRenderContext(ticksPerQuarter,
                     LayoutMetricsFor(ticksPerQuarter, SettingsOf(settings).SpacingStyle, settings),
                     SettingsOf(settings))
{
}

TRenderContext::TRenderContext(int32_t ticksPerQuarter, const TLayoutMetrics &layout,
                               const TRenderSettings &settings)
    : Layout(layout), Values(ticksPerQuarter), Settings(settings)
{
    // Overwrites the ticks and lengths of the copied metrics, so that Layout and Values agree on
    // one resolution.
    Layout.Ticks = Values.Ticks;
    Layout.Lengths = NoteLengthsFor(ticksPerQuarter);
}

void TRenderContext::SetSpacingScale(double scaleA, double scaleB)
{
    Layout.ScaleA = scaleA;
    Layout.ScaleB = scaleB;
}

TScoreStyle TRenderContext::Style(int32_t pixelsPerInch, double zoom, const TPrintSectionData *section) const
{
    TScoreStyle style;
    style.Fonts = MusicFontsFor(43, 115, pixelsPerInch, zoom);
    style.LineWidths = section ? SectionLineWidths(Settings.LineWidths, *section) : Settings.LineWidths;
    style.HeadChars = Settings.HeadChars;
    style.SpacingWidths = Layout.Widths;
    return style;
}

std::shared_ptr<TRenderContext> MakeRenderContext(const TTapeSong &song, TConfigFile *settings)
{
    const int32_t ticksPerQuarter = song.ppQTickerRes > 0 ? song.ppQTickerRes : 96;
    return std::make_shared<TRenderContext>(ticksPerQuarter, settings);
}
