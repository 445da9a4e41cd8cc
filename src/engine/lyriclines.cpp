// The karaoke line and the chord line of a staff: the song's texts that fall
// into the bar being painted, with the hyphens between karaoke syllables.
#include "engine/scorebase.h"
#include "engine/lyrichyphen.h"
#include "notation/chords.h"
#include "foundation/tickresolution.h"
#include "layout/barspacing.h"
#include "layout/pagelines.h"
#include "layout/printsection.h"
#include "layout/printtrack.h"
#include "layout/scoredata.h"
#include "notation/gripdiagram.h"
#include "notation/harmonicalayout.h"
#include "platform/canvas/canvas.h"
#include "render/codedtext.h"
#include "render/scorefonts.h"
#include "song/events/counters.h"
#include "song/events/graficcollection.h"
#include "song/events/textcolls.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr uint32_t TextLineMarkedColour = 0xFF0000;

// The chord conventions: "[" underlines (removed with the first blank); a
// text not starting with "." turns its first "." and first tab into blanks.
std::string ChordShownText(std::string text, bool &underline)
{
    underline = !text.empty() && text[0] == '[';
    if (underline) {
        text.erase(0, 1);
        const size_t blank = text.find(' ');
        if (blank != std::string::npos)
            text.erase(blank, 1);
    }
    if (!text.empty() && text[0] != '.') {
        for (char ch : {'.', '\t'}) {
            const size_t at = text.find(ch);
            if (at != std::string::npos)
                text[at] = ' ';
        }
    }
    return text;
}

// Of two accordion button texts at one tick, the one raised above the other:
// digits and small letters, or with a layout that writes capitals below,
// the others.
bool AccordionTextRaised(char first, const THarmonicaLayout *layout)
{
    const bool small = (first >= '1' && first <= '9') || (first >= 'a' && first <= 'z');
    return !layout || layout->CapitelLetterDown ? small : !small;
}

// How a karaoke list marks its words: lyrics read from files start a word
// with a blank ("Walk", "ing", " down") or end one with a blank ("Walk",
// "ing ", "down "); whichever the list does more often. None: every
// syllable stands alone unless marked.
enum class TKaraokeWords { Unmarked, LeadingBlank, TrailingBlank };

bool StartsKaraokeWord(const std::string &text) { return !text.empty() && (text[0] == ' ' || text[0] == '/' || text[0] == '\\'); }

bool EndsKaraokeWord(const std::string &text)
{
    return !text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n');
}

TKaraokeWords KaraokeWordMarks(const TStrCounterColl &list)
{
    int leading = 0, trailing = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const std::string &t = list.Entry(i)->Text;
        if (t.size() < 2 || t.find_first_not_of(" \r\n") == std::string::npos)
            continue;
        leading += StartsKaraokeWord(t) ? 1 : 0;
        trailing += EndsKaraokeWord(t) ? 1 : 0;
    }
    if (leading == 0 && trailing == 0)
        return TKaraokeWords::Unmarked;
    return leading >= trailing ? TKaraokeWords::LeadingBlank : TKaraokeWords::TrailingBlank;
}

// A syllable that ends with its own hyphen ("Walk-") goes on in the next;
// the hyphen is drawn between them instead.
bool EndsWithHyphen(const std::string &text) { return text.size() > 1 && text.back() == '-' && text[text.size() - 2] != ' '; }

std::string LyricWithoutJoins(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '_'), text.end());
    if (EndsWithHyphen(text))
        text.pop_back();
    return text;
}

// Whether the karaoke syllable at index goes on in the next one, so that a
// hyphen stands between them: it is marked "_" or ends with "-", or, by the
// list's word marks, it and the next are one word. Line breaks and "-"
// texts join nothing; a syllable never joins across a line break.
bool KaraokeSyllableJoinsNext(const TStrCounterColl &list, int index, TKaraokeWords words)
{
    const std::string &text = list.Entry(index)->Text;
    if (text.find('_') != std::string::npos || EndsWithHyphen(text))
        return true;
    if (words == TKaraokeWords::Unmarked || index + 1 >= list.Count() || IsSingleBreakChar(text) || text == "-" ||
        text == " -")
        return false;
    const std::string &next = list.Entry(index + 1)->Text;
    if (next.empty() || IsSingleBreakChar(next) || next == "-" || StartsKaraokeWord(next))
        return false;
    return !EndsKaraokeWord(text);
}

// A karaoke syllable as the line shows it.
std::string KaraokeShownText(const std::string &text)
{
    std::string shown = LyricWithoutJoins(text);
    if (shown.size() > 1 && (shown[0] == '/' || shown[0] == '\\'))
        shown[0] = ' ';
    return shown;
}

} // namespace

int32_t TScoreBase::RoundToSixtyFourth(int32_t tick) const
{
    // The exact sixty-fourth is PPQ / 16 ticks; truncating it to whole ticks
    // drifts off the bar lines at resolutions not divisible by 16.
    const int64_t q = std::max<int64_t>(1, Ticks().PPQ);
    const double units = std::nearbyint(double(tick) * 16 / double(q));
    return int32_t(std::nearbyint(units * double(q) / 16));
}

int TScoreBase::FindFirstEntryInBar(const TStrCounterColl &list, const TBarInfoObject &bar) const
{
    for (int i = 0; i < list.Count(); ++i) {
        const int32_t r = RoundToSixtyFourth(list.Entry(i)->Tick);
        if (r >= bar.StartTick && r < bar.EndTick())
            return i;
    }
    return -1;
}

bool TScoreBase::HasTextAtSameTick(const TStrCounterColl &list, int index)
{
    auto shownAt = [&](int i) {
        if (i < 0 || i >= list.Count() || list.Entry(i)->Tick != list.Entry(index)->Tick)
            return false;
        const std::string &t = list.Entry(i)->Text;
        return !t.empty() && t.find_first_of("\t\n\r") == std::string::npos;
    };
    if (index + 1 < list.Count() && list.Entry(index + 1)->Tick == list.Entry(index)->Tick)
        return shownAt(index + 1);
    return shownAt(index - 1);
}

void TScoreBase::SetTextLineFont(TWOX_Canvas &canvas, const std::string &name, int32_t size, uint32_t colour,
                                 uint8_t style)
{
    canvas.SetFont(name, size, colour, style);
    if (canvas.CanvasKind() == 0 && Canvas && Canvas != &canvas)
        Canvas->SetFont(name, size, colour, style);
}

void TScoreBase::PaintTextLine(TWOX_Canvas &canvas, const TBarTextCall &call, const TStrCounterColl &list,
                               int32_t fh, int32_t yOffset, uint8_t kind)
{
    TPaintScope scope(*this, canvas);
    TPrintSectionData *section = Score ? Score->PrintSection.get() : nullptr;
    if (!section || !call.Bar || !call.Track)
        return;
    TBarInfoObject &bar = *call.Bar;
    const int first = FindFirstEntryInBar(list, bar);
    if (first < 0)
        return;
    const TBarInfoColl *bars = CurrentLine ? CurrentLine->Bars.get() : nullptr;
    const int32_t lineFirstTick = bars && bars->Count() > 0 ? bars->Bar(0)->StartTick : bar.StartTick;
    const double s = call.Scale;
    const double z = Zoom;
    const bool chords = kind == 1;
    const bool harm = call.Track->WithHarmFont;
    const uint32_t textColour = uint32_t(paintColors_[3]);
    TWOX_Canvas &measure = canvas.CanvasKind() == 0 && Canvas ? *Canvas : canvas;
    auto marked = [&](const TStrCounter &e) { return call.IsMarked && call.IsMarked(e); };

    canvas.SetTextAlign(chords ? 0 : 6);
    canvas.SetBrushStyle(bsClear);
    canvas.SetBkMode(bkTransparent);
    int32_t yo = int32_t(yOffset * s);
    // A karaoke line that would reach into the next system moves up to end above it.
    if (call.Bottom > 0 && !chords) {
        SetTextLineFont(canvas, section->LFontName, int32_t(fh * s), textColour, section->LStyle);
        const int32_t h = measure.TextHeight("Xg");
        if (call.StaffTop + yo + h > call.Bottom)
            yo = call.Bottom - h - call.StaffTop;
    }
    int32_t lastX = 0;
    const TKaraokeWords words = chords ? TKaraokeWords::Unmarked : KaraokeWordMarks(list);
    // A line of one bar paints it as its first: the word going on at the
    // line end still takes its hyphen.
    const bool lastOfLine = call.Position == bpLast || (bars && bars->Count() > 0 && bars->Bar(bars->Count() - 1) == &bar);

    // Where a text at the tick is drawn: in the bar its tick rounds into.
    TBarInfoColl *lineBars = CurrentLine ? CurrentLine->Bars.get() : nullptr;
    auto drawnX = [&](int32_t tick) {
        TBarInfoObject *in = &bar;
        const int32_t rounded = RoundToSixtyFourth(tick);
        for (int b = 0; lineBars && b < lineBars->Count(); ++b)
            if (rounded >= lineBars->Bar(b)->StartTick && rounded < lineBars->Bar(b)->EndTick())
                in = lineBars->Bar(b);
        return call.XOffset + int32_t(in->TickToX(tick, SpacingMode == 1) * z);
    };

    for (int i = first; i < list.Count(); ++i) {
        const TStrCounter &e = *list.Entry(i);
        if (RoundToSixtyFourth(e.Tick) >= bar.EndTick())
            break;
        const TPaintingItem item(canvas, PaintedAt(chords ? pkChordSymbol : pkText, &e, e.Tick));
        e.yDelta = 0;
        std::string t;
        bool underline = false;
        bool raised = false;
        if (chords) {
            // A text of the chord list that names no chord (a title or a
            // credit read from a file's text events) is no chord symbol.
            if (!IsChordSymbolText(e.TextBeforeCode()))
                continue;
            t = ChordShownText(e.TextBeforeCode(), underline);
        } else if (!IsSingleBreakChar(e.Text)) {
            t = e.TextBeforeCode();
            if (harm && !t.empty() && HasTextAtSameTick(list, i))
                raised = AccordionTextRaised(t[0], call.Track->HarmonicaLayout.get());
            if (harm)
                t = ChordShownText(t, underline);
        }
        if (t.empty())
            continue;

        int32_t x = drawnX(e.Tick);
        int32_t dx = 0, dy = 0;
        GetCounterAttrDelta(e, ArrangementNr, dx, dy);
        dx = int32_t(std::nearbyint(dx * z));
        dy = int32_t(std::nearbyint(dy * z));
        if (!harm && lastX + 2 >= x)
            x += 2;
        const int32_t size = int32_t(fh * s);

        if (chords) {
            t = TransposedChordText(t, e.Attributes.get(), call.Track->AbsTrans, ChordMusicFont,
                                    ChordSharpsAt(*call.Track, bar.BarNumber), ChordShowH);
            // Room for a segno or coda mark standing at the bar line.
            if (e.Tick == bar.StartTick && (ViewMode == vmPageEditor || ViewMode == vmLineEditor) && Symbols &&
                Symbols->HasCode132to134At(e.Tick))
                dx += int32_t(std::nearbyint(26 * z));
            const std::string grip = call.Track->GitCH ? GripCodeOfText(e.Text) : std::string();
            const uint32_t colour = marked(e) ? TextLineMarkedColour : textColour;
            if (!grip.empty()) {
                SetTextLineFont(canvas, ChordMusicFont ? PaintStyle().Fonts.Chords.Name : section->MFonts, size, colour,
                                ChordMusicFont ? 0 : section->MFontStyle);
                canvas.SetTextAlign(6);
                canvas.SetBkMode(bkTransparent);
                const int32_t k = int32_t(std::nearbyint((grip == "%" || grip == "&" ? 25 : 45) * s));
                canvas.TextOut(x + dx + k, call.StaffTop + yo + dy, t);
                const int32_t th = measure.TextHeight(t);
                DrawGuitarGrip(canvas, x + dx, call.StaffTop + yo + th + int32_t(110 * s) + dy, e.Text, 0, 0,
                               TGripArray{}, colour, s);
            } else {
                const uint8_t style =
                    uint8_t((ChordMusicFont ? 0 : section->MFontStyle) | (underline ? fsUnderline : 0));
                SetTextLineFont(canvas, ChordMusicFont ? PaintStyle().Fonts.Chords.Name : section->MFonts, size, colour,
                                style);
                canvas.SetTextAlign(0);
                dx -= int32_t(std::nearbyint(measure.TextWidth(t) * 0.18));
                canvas.TextOut(x - int32_t(std::nearbyint(13 * z)) + dx, call.StaffTop + yo + dy, t);
            }
        } else {
            if (!harm) {
                SetTextLineFont(canvas, section->LFontName, size, textColour, section->LStyle);
            } else if (underline) {
                SetTextLineFont(canvas, section->HarmFontName, int32_t(section->HarmHigh * s), textColour,
                                uint8_t(section->HarmStyle | fsUnderline));
            } else {
                x += int32_t(fh / 3.0 * z);
                const bool single = call.Track->KeyType == 0;
                SetTextLineFont(canvas, single ? section->MHEFontName : section->HarmFontName,
                                int32_t((single ? section->MHEHigh : section->HarmHigh) * s), textColour,
                                single ? section->MHEStyle : section->HarmStyle);
            }
            const bool hyphens = !harm;
            const uint32_t colour = marked(e) ? TextLineMarkedColour : textColour;
            canvas.SetFontColor(colour);
            const int32_t four = int32_t(std::nearbyint(4 * z));
            int32_t pe = 0;
            bool joins = false;
            if (i > 0 && hyphens) {
                const TStrCounter &p = *list.Entry(i - 1);
                // A syllable sung just before the line's first beat stands on the line.
                const bool onLine = RoundToSixtyFourth(p.Tick) >= lineFirstTick;
                if (onLine && KaraokeSyllableJoinsNext(list, i - 1, words) && bars) {
                    int32_t pdx = 0, pdy = 0;
                    GetCounterAttrDelta(p, ArrangementNr, pdx, pdy);
                    const int32_t px = drawnX(p.Tick) + int32_t(std::nearbyint(pdx * z)) + four;
                    pe = CentredLyricInk(measure, KaraokeShownText(p.TextBeforeCode()), px).Right;
                    joins = true;
                }
            }
            const bool continues = hyphens && KaraokeSyllableJoinsNext(list, i, words);
            // A karaoke line or verse mark before a syllable is read, not printed.
            if (hyphens)
                t = KaraokeShownText(t);
            const int32_t th = measure.TextHeight(t);
            if (raised)
                e.yDelta = -int32_t(std::nearbyint((th + section->PressH * z) * call.Track->HarmChordBassDelta / 100.0));
            const int32_t hy = call.StaffTop + yo + e.yDelta + dy + int32_t(std::nearbyint(th / 1.8));
            const int32_t hl = int32_t(std::nearbyint(fh / 1.5 * z));
            const int32_t hw = int32_t(std::nearbyint(fh / 15.0 * z));
            if (t == "-" && hyphens)
                canvas.DrawLineWidth(x + dx - hl / 2, hy, x + dx + hl / 2, hy, colour, hw);
            else
                canvas.TextOut(x + dx + four, call.StaffTop + yo + e.yDelta + dy, t);
            // A hyphen joins two syllables and is neither's ink: a click on
            // it takes no syllable.
            const TPaintingItem joint(canvas, TPaintedItem{});
            if (joins) {
                const TLyricHyphen hyphen = LyricHyphenBetween(pe, CentredLyricInk(measure, t, x + dx + four).Left, hl);
                if (hyphen.Length > 0)
                    canvas.DrawLineWidth(hyphen.Start, hy, hyphen.Start + hyphen.Length, hy, colour, hw);
            }
            if (continues && lastOfLine && i + 1 < list.Count() &&
                RoundToSixtyFourth(list.Entry(i + 1)->Tick) >= bar.EndTick()) {
                const TLyricHyphen hyphen = LyricHyphenAfter(CentredLyricInk(measure, t, x + dx + four).Right, hl);
                canvas.DrawLineWidth(hyphen.Start, hy, hyphen.Start + hyphen.Length, hy, colour, hw);
            }
        }
        canvas.SetFontName(section->MFonts);
        lastX = x;
    }
}
