#pragma once
// The style the score painters draw with: the four music fonts, the line
// widths, the head characters of accordion staves and the widths of
// accidentals and dots. The painters read the painting thread's own
// (MainMusicFont ... ScoreLineWidths, HarmonicaHeadChars, PaintSpacingWidths
// are thread_local); a render context holds a style of its own and installs
// it on the thread that paints, so that two scores paint side by side.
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

// This thread's style as it stands.
TScoreStyle CurrentScoreStyle();

// Installs a style on this thread for the scope's life, then restores the
// one before.
class TScoreStyleScope {
public:
    explicit TScoreStyleScope(const TScoreStyle &style);
    ~TScoreStyleScope();
    TScoreStyleScope(const TScoreStyleScope &) = delete;
    TScoreStyleScope &operator=(const TScoreStyleScope &) = delete;

private:
    TScoreStyle saved_;
};
