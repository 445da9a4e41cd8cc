#pragma once
// The line filler of the score engine: which score bars a page line holds,
// the bar info of each (signatures, clefs and courtesy signatures it shows,
// its header width), the building of their notes by the bar builder, and the
// justification of the line; and the line width and vertical layout of the
// print tracks for the view mode.
#include <cstdint>

class TBarBuilder;
class TLineInfoObject;
class TPageLineObject;
class TPrintTrackObject;
class TWOX_Canvas;
struct TScoreSetup;

// Whether the track's staff shows sung text on the filled line: the karaoke
// line it carries, or syllables of its parts' verses.
bool StaffSingsOnLine(const TScoreSetup &setup, const TPrintTrackObject &track, const TPageLineObject &line);
// The song bar score bar s shows and the tick it starts at; false outside
// the score.
bool ScoreBarStart(const TScoreSetup &setup, int32_t s, int32_t &songBar, int32_t &startTick);

class TLineFiller {
public:
    TLineFiller(TScoreSetup &setup, TBarBuilder &builder);
    TLineFiller(const TLineFiller &) = delete;
    TLineFiller &operator=(const TLineFiller &) = delete;

    // Line width and the vertical layout of the print tracks for the view mode.
    void UpdateLineWidth();

    // Fills the line with score bars from startBar: by width (bars are added
    // while they fit, a line info's fixed count or delta and break marks
    // decide too) or exactly startBar..endBar. Builds every bar and places the
    // bars; returns the number of bars on the line, at least one whenever
    // startBar is a score bar, so that a caller filling line after line always
    // advances. Line widths are layout units; x positions on the page are
    // line left + trunc(x x zoom). For a printer or PDF surface, text is
    // measured on the screen reference surface (the setup's Canvas).
    // Filling by width, expectedBars above 0 is how many bars the line is
    // likely to take (as it did before a change): where the bar builder
    // builds several bars together faster, those bars and the one after them
    // are built at once, and the line is filled again bar by bar when it
    // does not take that many. The line is the same either way.
    // Without measureInk the staves' ink is left unknown: a caller that may
    // fill the line again with fewer staves measures it (MeasureInk) only
    // where it keeps the line.
    int32_t FillLine(TWOX_Canvas *canvas, int32_t startBar, int32_t endBar, TPageLineObject &line,
                     const TLineInfoObject *lineInfo, int32_t trackNumber, bool byWidth, bool ignoreWidth,
                     int32_t expectedBars = 0, bool measureInk = true);
    // Sets each staff's ink over and under its top line on a filled line.
    void MeasureInk(TPageLineObject &line) const;
    // Rebuilds the notes of a filled line and re-spaces each bar within its width.
    void RebuildLineBars(TWOX_Canvas *canvas, TPageLineObject &line);
    // Frees the line's bar infos and empties every staff's voice bar lists.
    static void ClearLineBars(TPageLineObject *line);

private:
    TScoreSetup &setup_;
    TBarBuilder &builder_;
};
