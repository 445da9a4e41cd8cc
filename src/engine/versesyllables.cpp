// The verse syllables of a part under a staff, one row per verse line, with
// the hyphens between the syllables of a split word.
#include "engine/scorebase.h"
#include "engine/lyrichyphen.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "platform/canvas/canvas.h"
#include "render/brindotext.h"
#include "song/events/textcolls.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

constexpr uint32_t VerseFlagColour = 0xFF0000;

// A trailing underscore marks a syllable whose word goes on in the next one: "glo_" followed by
// "ry" is painted as "glo" and "ry" with a hyphen between them. Empty text is never split.
bool VerseEndsSplit(const std::string &text)
{
    return !text.empty() && text.back() == '_';
}

// Takes off a single underscore, so "a__" still shows one.
std::string VerseWithoutSplit(std::string text)
{
    if (VerseEndsSplit(text))
        text.pop_back();
    return text;
}

// The last syllable of the verse line before the tick; -1 none.
int VerseBefore(const TStrCounterColl &list, int index, int32_t verse)
{
    // Entries at the very same tick are passed over, so a second syllable of the verse on one tick
    // is not taken for a neighbour. The nearest index is the nearest in time only while the list
    // is in tick order.
    const int32_t tick = list.Entry(index)->Tick;
    for (int i = index - 1; i >= 0; --i) {
        const TStrCounter &e = *list.Entry(i);
        if (e.GetSuffixCode() == verse && e.Tick < tick)
            return i;
    }
    return -1;
}

// The first syllable of the verse line after the tick; -1 none.
int VerseAfter(const TStrCounterColl &list, int index, int32_t verse)
{
    const int32_t tick = list.Entry(index)->Tick;
    for (int i = index + 1; i < list.Count(); ++i) {
        const TStrCounter &e = *list.Entry(i);
        if (e.GetSuffixCode() == verse && e.Tick > tick)
            return i;
    }
    return -1;
}

} // namespace

// Paints the syllables of one bar. A hyphen belongs to the later of the two syllables it joins, so
// a gap that crosses a bar line is drawn when the later bar is painted; only the last bar of a
// line also draws a hyphen after its syllable.
void TScoreBase::PaintVerseSyllables(TWOX_Canvas &canvas, const TBarTextCall &call, const TStrCounterColl &list,
                                     int32_t partStart, int32_t offset)
{
    TPaintScope scope(*this, canvas);
    TPrintSectionData *section = Score ? Score->PrintSection.get() : nullptr;
    // VerseRowTops dereferences the print section and the track without checking them, so this
    // test has to come before its call.
    if (!section || !call.Bar || !call.Track)
        return;
    TBarInfoObject &bar = *call.Bar;
    const TBarInfoColl *bars = CurrentLine ? CurrentLine->Bars.get() : nullptr;
    // A syllable before this tick stands on an earlier line and gives no x to draw a hyphen from.
    const int32_t lineFirstTick = bars && bars->Count() > 0 ? bars->Bar(0)->StartTick : bar.StartTick;
    const double s = call.Scale;
    const double z = Zoom;
    TWOX_Canvas &measure = canvas.CanvasKind() == 0 && Canvas ? *Canvas : canvas;
    const uint32_t textColour = uint32_t(paintColors_[3]);
    const uint32_t hyphenColour = uint32_t(paintColors_[4]);
    auto flagged = [&](const TStrCounter &e) { return call.IsMarked && call.IsMarked(e); };
    // Ticks of the list count from the part start; x positions too.
    auto xOfTick = [&](int32_t partTick) {
        return bars ? call.XOffset + int32_t(std::nearbyint(bars->TickToX(partStart + partTick) * z)) : call.XOffset;
    };

    // The top of each verse row; rows that would reach the next system move
    // up together, and where the room under the staff is too small they are
    // squeezed into it.
    const TVerseRows rows = VerseRowTops(canvas, call, list, offset);

    for (int i = 0; i < list.Count(); ++i) {
        const TStrCounter &e = *list.Entry(i);
        // Added in 64 bits, so that a large part start cannot overflow before the range test; what
        // passes the test lies within the bar's ticks.
        const int64_t tick = int64_t(partStart) + e.Tick;
        // The end is exclusive: a syllable on the bar line is left to the bar that starts there
        // and is not painted twice.
        if (tick < bar.StartTick || tick >= bar.EndTick())
            continue;
        const int32_t verse = e.GetSuffixCode();
        // The verse is the index into rows.Top, whose slot 0 stays unused.
        if (verse < 1 || verse > 5)
            continue;
        const TPaintingItem item(canvas, PaintedAt(pkLyricSyllable, &e, int32_t(tick)));
        const std::string text = e.TextBeforeCode();
        // Squeezed rows take a smaller font.
        const double h = section->GetLyricFontHeight(verse) * rows.Size;
        const std::string face = section->GetLyricFontName(verse);
        // In a face with "Vanto " in its name the underscore is ordinary text: it is neither
        // removed nor turned into a hyphen.
        const bool split = face.find("Vanto ") == std::string::npos;
        const uint8_t style = section->GetLyricFontStyle(verse);

        SetTextLineFont(canvas, face, int32_t(h * s), textColour, style);
        canvas.SetFontColor(textColour);
        canvas.SetBkMode(bkTransparent);
        canvas.SetTextAlign(6);   // top, centred on the syllable's x

        const int32_t a = rows.Top[size_t(verse)];
        const bool isFlagged = flagged(e);
        canvas.SetFontColor(isFlagged ? VerseFlagColour : textColour);

        // The right edge of the previous syllable's ink; it has a meaning only while joins is
        // true.
        int32_t v = 0;
        bool joins = false;
        const int p = VerseBefore(list, i, verse);
        if (p >= 0 && split) {
            const TStrCounter &prev = *list.Entry(p);
            const std::string pt = prev.TextBeforeCode();
            if (partStart + prev.Tick >= lineFirstTick && VerseEndsSplit(pt)) {
                // Measured without its underscore, as it was painted. The 4 units repeat the shift
                // that x gets below.
                v = CentredLyricInk(measure, VerseWithoutSplit(pt), xOfTick(prev.Tick) + int32_t(4 * z)).Right;
                joins = true;
            }
        }

        const int32_t barX = bar.TickToX(int32_t(tick), SpacingMode == 1);
        const int32_t x = call.XOffset + int32_t((barX + 4) * z);
        // Brindo text is handed over whole, underscore included, and leaves before the hyphen
        // code.
        if (call.Track->Brindo) {
            PaintBrindoText(canvas, x, a, face, int32_t(h), z, isFlagged ? VerseFlagColour : textColour, style, text);
            continue;
        }

        const bool splitWord = split && VerseEndsSplit(text);
        const std::string shown = splitWord ? VerseWithoutSplit(text) : text;
        // The hyphen's measures follow the font height. With h = 30 and z = 1, f is 20, the line
        // lies 25 below the row top and is 2 thick.
        const int32_t f = int32_t(std::nearbyint(h / 1.5 * z));
        const int32_t yh = a + int32_t(std::nearbyint(h / 1.2 * z));
        const int32_t hw = int32_t(std::nearbyint(h / 15.0 * z));
        const uint32_t lineColour = isFlagged ? VerseFlagColour : hyphenColour;
        // A syllable that is only a hyphen is drawn as a line of length 2 * f centred on x, to
        // match the hyphens between syllables.
        if (shown == "-")
            canvas.DrawLineWidth(x - f, yh, x + f, yh, lineColour, hw);
        else
            canvas.TextOut(x, a, shown);

        if (joins) {
            const TLyricHyphen hyphen = LyricHyphenBetween(v, CentredLyricInk(measure, shown, x).Left, f);
            if (hyphen.Length > 0)
                canvas.DrawLineWidth(hyphen.Start, yh, hyphen.Start + hyphen.Length, yh, lineColour, hw);
        }

        // The next line cannot draw this hyphen, because there the syllable lies before
        // lineFirstTick. If the following syllable is still in this bar, its own pass draws the
        // hyphen instead.
        if (splitWord && call.Position == bpLast) {
            const int n = VerseAfter(list, i, verse);
            if (n >= 0 && int64_t(partStart) + list.Entry(n)->Tick >= bar.EndTick()) {
                const TLyricHyphen hyphen =
                    LyricHyphenAfter(CentredLyricInk(measure, shown, x).Right, int32_t(std::nearbyint(h / 1.5 * z)));
                // The colour comes from the following syllable, as it does for a hyphen inside the
                // line.
                canvas.DrawLineWidth(hyphen.Start, yh, hyphen.Start + hyphen.Length, yh,
                                     flagged(*list.Entry(n)) ? VerseFlagColour : hyphenColour, hw);
            }
        }
    }
}

// Places the rows at their natural heights first, then tries three remedies in turn while the last
// used row is too low: closing the gaps of unused verses, moving the rows up together, and
// squeezing them. Each stage returns as soon as the rows fit.
TScoreBase::TVerseRows TScoreBase::VerseRowTops(TWOX_Canvas &canvas, const TBarTextCall &call,
                                              const TStrCounterColl &list, int32_t offset)
{
    TPaintScope scope(*this, canvas);
    TVerseRows rows;
    std::array<int32_t, 6> &top = rows.Top;
    const TPrintSectionData &section = *Score->PrintSection;
    const TPrintTrackObject &track = *call.Track;
    const double s = call.Scale;
    // With KeyType 1 the rows hang under the second staff, so its distance is added.
    const int32_t below = track.KeyType == 1 ? track.ySec + call.SecondOffset : 0;
    for (int32_t verse = 1; verse <= 5; ++verse) {
        int32_t a = call.StaffTop + section.LyricLinesHeight(verse, s) +
                    int32_t(std::nearbyint((below + offset) * s));
        if (track.WithHarmFont && section.GetLyricFontName(verse) == "Vanto6 Noten")
            a += int32_t(std::nearbyint(section.HarmHigh * section.LyricLineFactor(1) * s));
        top[size_t(verse)] = a;
    }
    // A bottom of zero or less means there is no limit, and the natural rows stand.
    if (call.Bottom <= 0)
        return rows;
    std::array<bool, 6> used{};
    int32_t first = 6, last = 0;
    // The whole list is scanned, not just the bar's syllables, so a bar without verse 2 still
    // keeps its row when another bar has one.
    for (int i = 0; i < list.Count(); ++i) {
        const int32_t verse = list.Entry(i)->GetSuffixCode();
        if (verse >= 1 && verse <= 5) {
            used[size_t(verse)] = true;
            first = std::min(first, verse);
            last = std::max(last, verse);
        }
    }
    if (last == 0)
        return rows;
    SetTextLineFont(canvas, section.GetLyricFontName(last), int32_t(section.GetLyricFontHeight(last) * s), 0,
                    section.GetLyricFontStyle(last));
    TWOX_Canvas &measure = canvas.CanvasKind() == 0 && Canvas ? *Canvas : canvas;
    const int32_t end = call.Bottom - measure.TextHeight("Xg");   // the lowest top of the last row
    if (top[size_t(last)] <= end)
        return rows;
    // First the rows of the verse lines the part has no text for give up their room.
    const std::array<int32_t, 6> natural = top;
    for (int32_t verse = first + 1, previous = first; verse <= 5; ++verse) {
        if (!used[size_t(verse)])
            continue;
        // Each used row keeps the natural distance to the row directly above it. With natural tops
        // 100, 130 and 160 and verse 2 unused, verse 3 moves to 100 + (160 - 130) = 130.
        top[size_t(verse)] = top[size_t(previous)] + (natural[size_t(verse)] - natural[size_t(verse - 1)]);
        previous = verse;
    }
    const int32_t over = top[size_t(last)] - end;
    if (over <= 0)
        return rows;
    // Up to a staff space under the bottom line: moved as they stand.
    const int32_t highest = call.StaffTop + int32_t(std::nearbyint((below + 100) * s));
    if (top[size_t(first)] - over >= highest) {
        for (int32_t verse = 1; verse <= 5; ++verse)
            top[size_t(verse)] -= over;
        return rows;
    }
    // The smallest of the three, so the first row is never pushed down and end - start is not
    // negative.
    const int32_t start = std::min(std::min(highest, top[size_t(first)]), end);
    const int32_t base = top[size_t(first)];
    const int32_t spread = top[size_t(last)] - base;
    // With rows at 200, 230 and 260, end 230 and highest 210, start is 200 and k is 30 / 60 = 0.5,
    // which gives 200, 215 and 230. A single used row has no spread and simply goes to start.
    const double k = spread > 0 ? double(end - start) / spread : 0.0;
    for (int32_t verse = 1; verse <= 5; ++verse)
        top[size_t(verse)] = start + int32_t(std::floor((top[size_t(verse)] - base) * k));
    // Closer rows take a font as much smaller, down to half its size.
    if (spread > 0)
        rows.Size = std::clamp(k, 0.5, 1.0);
    return rows;
}
