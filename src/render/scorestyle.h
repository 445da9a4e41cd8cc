#pragma once
// The style the score painters draw with: the four music fonts, the line
// widths, the head characters of accordion staves and the widths of
// accidentals and dots. The painters take the line widths and the head
// characters as arguments; the fonts and the spacing widths they read from
// the painting thread's own (MainMusicFont ... NoteMusicFont,
// PaintSpacingWidths are thread_local). A render context holds a style of
// its own and installs those on the thread that paints, so that two scores
// paint side by side.
#include "layout/spacingtables.h"
#include "render/noteheads.h"
#include "render/scorefonts.h"
#include "render/scorelines.h"

// The spacing widths the painters read: the accidental (28) and the dot unit (30).
extern thread_local TSpacingWidthTable PaintSpacingWidths;

struct TScoreStyle {
    TMusicFonts Fonts;
    TScoreLineWidths LineWidths;
    THarmonicaHeadChars HeadChars;
    TSpacingWidthTable SpacingWidths{};
};

// This thread's fonts and spacing widths as they stand, with the default
// line widths and head characters.
TScoreStyle CurrentScoreStyle();

// Installs a style's fonts and spacing widths on this thread for the scope's
// life, then restores the ones before.
class TScoreStyleScope {
public:
    explicit TScoreStyleScope(const TScoreStyle &style);
    ~TScoreStyleScope();
    TScoreStyleScope(const TScoreStyleScope &) = delete;
    TScoreStyleScope &operator=(const TScoreStyleScope &) = delete;

private:
    TScoreStyle saved_;
};
