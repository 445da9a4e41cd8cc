#pragma once
// What laying out and painting one score read besides the song and its
// arrangement: the song's own tick resolution with the note values and the
// spacing metrics at it, and the settings the engine uses (spacing style,
// line widths, head characters of accordion staves, chord-text options),
// read once when the context is made. The painters' style (music fonts for
// the surface and the zoom, the line widths with a print section's own)
// follows from it. One context per score; nothing in it changes while the
// score is laid out or painted, so that scores with contexts of their own
// lay out and paint side by side on several threads.
//
// The print tracks hold their own note maps and accordion layouts, and the
// grip diagrams are drawn from the chord texts: layout and painting read no
// library besides the song.
#include "engine/barnotes.h"
#include "layout/spacingtables.h"
#include "notation/chords.h"
#include "render/scorestyle.h"

#include <cstdint>
#include <memory>

class TConfigFile;
class TPrintSectionData;
class TTapeSong;

struct TRenderSettings {
    int32_t SpacingStyle = ssStandard;   // 2500; the user style's widths come from the store too
    TScoreLineWidths LineWidths;         // 4008..4012
    THarmonicaHeadChars HeadChars;       // 1941..1946
    bool ChordMusicFont = true;          // 1726: chord texts in the chord music font
    bool ChordShowH = true;              // 1727: the note name H
    TChordFormatOptions ChordForms;      // 1720..1725
    bool operator==(const TRenderSettings &) const = default;
};

class TRenderContext {
public:
    // For a song of ticksPerQuarter ticks per quarter, with the settings of
    // the store (read now; the defaults without one).
    explicit TRenderContext(int32_t ticksPerQuarter, TConfigFile *settings = nullptr);
    // With spacing metrics and settings given (their resolution is replaced
    // by ticksPerQuarter).
    TRenderContext(int32_t ticksPerQuarter, const TLayoutMetrics &layout, const TRenderSettings &settings);

    const TTickerResolution &Ticks() const { return Layout.Ticks; }
    // The scales of proportional spacing, which the strip and the line editor
    // set before they fill a line.
    void SetSpacingScale(double scaleA, double scaleB);
    // The style of the painters for a surface of pixelsPerInch at the zoom;
    // the line widths a print section holds replace the settings'.
    TScoreStyle Style(int32_t pixelsPerInch, double zoom, const TPrintSectionData *section) const;

    TLayoutMetrics Layout;
    const TNoteValues Values;
    const TRenderSettings Settings;
};

// The render context of a score of the song: the song's own tick resolution
// (96 for a song without a valid one) and the settings of the store, read
// now. Windows pass the program's settings store; headless callers (tools,
// tests) may pass none for the defaults.
std::shared_ptr<TRenderContext> MakeRenderContext(const TTapeSong &song, TConfigFile *settings);

// The settings of the store; the defaults for ids it lacks.
TRenderSettings RenderSettingsFrom(TConfigFile &store);
// The line widths of the settings with a print section's own: a section read
// from an old file may hold none, and keeps the settings' then.
TScoreLineWidths SectionLineWidths(const TScoreLineWidths &settings, const TPrintSectionData &section);
