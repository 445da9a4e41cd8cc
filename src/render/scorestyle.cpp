/*
 * Swaps the fonts and spacing widths the current thread paints with and puts them back at the end
 * of a scope.
 */
#include "render/scorestyle.h"

thread_local TSpacingWidthTable PaintSpacingWidths = StandardLayoutMetrics().Widths;

namespace {

void Install(const TScoreStyle &style)
{
    MainMusicFont = style.Fonts.Main;
    SymbolMusicFont = style.Fonts.Symbols;
    ChordMusicFont = style.Fonts.Chords;
    NoteMusicFont = style.Fonts.Notes;
    PaintSpacingWidths = style.SpacingWidths;
}

}  // namespace

TScoreStyle CurrentScoreStyle()
{
    TScoreStyle style;
    style.Fonts = {MainMusicFont, SymbolMusicFont, ChordMusicFont, NoteMusicFont};
    style.SpacingWidths = PaintSpacingWidths;
    return style;
}

// saved_ is filled before the body installs the new style. Nested scopes therefore unwind
// correctly, provided each ends on the thread it began on.
TScoreStyleScope::TScoreStyleScope(const TScoreStyle &style) : saved_(CurrentScoreStyle())
{
    Install(style);
}

TScoreStyleScope::~TScoreStyleScope()
{
    Install(saved_);
}
