/*
 * Draws the texts that surround the music on one page: titles and side lines on page 1, a running
 * head on later pages, and footer and page number on both. PaintPageTexts bundles canvas, score,
 * print section and page place into a frame, then runs Head and Foot. Strings that parse as header
 * or footer codes go through Coded, the others are drawn directly. Positions and font sizes stay
 * in unscaled page units until Px converts them, while widths measured on the canvas are already
 * scaled pixels. The canvas's current font is shared state, so a font must be selected before a
 * text is measured or drawn.
 */
#include "engine/pagetexts.h"

#include "layout/headercodes.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "platform/canvas/canvas.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// With this one, y is the top edge of the text; with the three baseline ones it is the line the
// letters stand on, so texts of different sizes can share a line.
constexpr uint16_t AlignLeftTop = taLeft | taTop;
constexpr uint16_t AlignLeftBase = taLeft | taBaseline;
constexpr uint16_t AlignRightBase = taRight | taBaseline;
constexpr uint16_t AlignCentreBase = taCenter | taBaseline;

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t PageTextNearest(double v)
{
    return int32_t(std::nearbyint(v));
}

// Holds references to the canvas, score and section, so a frame must not outlive them. The place
// is a copy.
struct TPageTextFrame {
    TWOX_Canvas &Canvas;
    const TScoreData &Score;
    const TPrintSectionData &Section;
    TPageTextPlace Place;

    // The right text edge in unscaled page units, measured from the left edge of the page.
    int32_t Right() const { return Score.PWith - Place.RightMargin; }
    // At scale 1.0 the value passes through without a trip through floating point. At 0.5, a 45
    // becomes 22.5 and rounds to 22.
    int32_t Px(int32_t v) const { return Place.Scale == 1.0 ? v : PageTextNearest(v * Place.Scale); }
    void Font(const std::string &face, int32_t size, uint8_t style)
    {
        Canvas.SetFontDefaultCharset(face, Px(size), 0, style);
        // Keeps the text output from filling the box behind the letters with a background colour.
        Canvas.SetBkMode(bkTransparent);
    }
    // A title line in the font, made smaller where it would be wider than
    // the room between the margins (less what the line keeps for others).
    void FittedText(int32_t x, int32_t y, uint16_t align, const std::string &text, const std::string &face,
                    int32_t size, uint8_t style, int32_t taken = 0)
    {
        if (text.empty())
            return;
        Font(face, size, style);
        // The margins are scaled here, but taken is subtracted as it is, so callers must pass it
        // in pixels, as WidthOf returns it.
        const int32_t room = Px(Right() - Place.LeftMargin) - taken;
        // Text does not narrow in proportion to its size: measured again.
        for (int32_t fitted = size, tries = 0; room > 0 && fitted > 1 && tries < 4; ++tries) {
            // Valid because the font just selected is the one the text will be drawn in. After the
            // fourth reduction the text is drawn without another measurement.
            const int32_t width = Canvas.TextWidth(text);
            if (width <= room)
                break;
            // Scales the size by room over width: size 40, width 400 and room 300 give 30. Taking
            // at most fitted - 1 makes each try smaller even where the quotient would barely
            // change, and the 64-bit product cannot overflow.
            fitted = std::max<int32_t>(1, std::min<int32_t>(fitted - 1, int32_t(int64_t(fitted) * room / width)));
            Font(face, fitted, style);
        }
        Text(x, y, align, text);
    }
    // The lines of a text that fit the room between the margins (less what
    // is taken) in the font, broken after words; a word wider than the room
    // stands on its own line, which FittedText makes smaller.
    std::vector<std::string> WrappedLines(const std::string &text, const std::string &face, int32_t size,
                                          uint8_t style, int32_t taken = 0)
    {
        if (text.empty())
            return {};
        Font(face, size, style);
        const int32_t room = Px(Right() - Place.LeftMargin) - taken;
        // With no room at all there is nothing to break against, so the text comes back whole.
        if (room <= 0 || Canvas.TextWidth(text) <= room)
            return {text};
        std::vector<std::string> lines;
        size_t start = text.find_first_not_of(' ');
        while (start != std::string::npos) {
            // The longest run of whole words from start that fits, at least one word.
            size_t end = text.find(' ', start);
            // Tries one more word at a time. With "aa bb cc" and room for "aa bb", end moves from
            // 2 to 5, the full length 8 is too wide, and the loop stops with end at 5. The next
            // line then starts at "cc".
            for (size_t next = end; next != std::string::npos;) {
                const size_t word = text.find_first_not_of(' ', next);
                // Nothing but spaces follows, so end stays before them and the line carries no
                // trailing blanks.
                if (word == std::string::npos)
                    break;
                const size_t after = text.find(' ', word);
                const size_t length = (after == std::string::npos ? text.size() : after) - start;
                // Measures from start through the new word, inner spaces included, rather than
                // adding up word widths.
                if (Canvas.TextWidth(std::string_view(text).substr(start, length)) > room)
                    break;
                end = after;
                next = after;
            }
            lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            // Skips the spaces at the break, so the next line begins with a letter. An end of npos
            // means the last word has been taken, and it ends the outer loop.
            start = end == std::string::npos ? end : text.find_first_not_of(' ', end);
        }
        // Reached when the text holds only spaces; callers still get one line for a text that
        // isn't empty.
        if (lines.empty())
            lines.push_back(text);
        return lines;
    }
    // The width a text takes in the font, in pixels.
    int32_t WidthOf(const std::string &text, const std::string &face, int32_t size, uint8_t style)
    {
        if (text.empty())
            return 0;
        Font(face, size, style);
        return Canvas.TextWidth(text);
    }
    // Takes x and y in unscaled units and draws in whatever font was selected last, so Font has to
    // come first.
    void Text(int32_t x, int32_t y, uint16_t align, const std::string &text)
    {
        if (text.empty())
            return;
        Canvas.SetTextAlign(align);
        Canvas.TextOut(Px(x), Px(y), text);
    }
    // A coded text, its runs drawn as they come, or (collect) the last run
    // with the page number drawn at the end.
    void Coded(TStringCtrlList &codes, bool collect, bool foot);
    void Head();
    void Foot();
};

// Walks the codes while keeping a running size, style, shift and position that the next drawn run
// uses. The foot flag only chooses the starting position, bottom left or top left; position codes
// can still move a run to the other end of the page.
void TPageTextFrame::Coded(TStringCtrlList &codes, bool collect, bool foot)
{
    const int32_t baseSize = Section.KHigh;
    const uint8_t baseStyle = Section.KStyle;
    int32_t size = baseSize, dx = 0, dy = 0, offset = 1;
    uint8_t style = baseStyle;
    uint8_t position = foot ? hfLeftBottom : hfLeftTop;
    std::string last;
    bool collected = false;
    const bool odd = Place.Number % 2 == 1;
    auto draw = [&](const std::string &text) {
        // Positions 4, 5, 9, 10 alternate between odd and even pages.
        uint8_t p = position;
        const bool bottom = p >= hfLeftBottom;
        // Bottom codes lie five above their top counterparts, so subtracting 5 lets one set of
        // tests choose the side for both.
        uint8_t q = uint8_t(bottom ? p - 5 : p);
        if (q == hfAltLeftTop)
            q = odd ? hfLeftTop : hfRightTop;
        else if (q == hfAltRightTop)
            q = odd ? hfRightTop : hfLeftTop;
        // Left is the fallback for a position that is neither right nor centre after the odd and
        // even swap.
        int32_t x = Place.LeftMargin;
        uint16_t align = AlignLeftBase;
        if (q == hfRightTop) {
            x = Right();
            align = AlignRightBase;
        } else if (q == hfCentreTop) {
            x = Place.LeftMargin + (Right() - Place.LeftMargin) / 2;
            align = AlignCentreBase;
        }
        // The baseline sits one font size inside the margin, using the run's own size, so a size
        // code also moves the text vertically.
        const int32_t y = bottom ? Score.PHeight - Score.BM - size : Score.TM + size;
        Font(Section.KFontName, size, style);
        Text(x + dx, y + dy, align, text);
    };
    TStringCTRLObject *e = nullptr;
    // Clears the list's cursor so that the walk does not depend on where an earlier one left it.
    codes.CurrentElement = nullptr;
    while (codes.Next(e)) {
        if (!e)
            continue;
        if (e->IsPosition()) {
            // Affects the next run drawn, not one already on the page; of several in a row the
            // last counts.
            position = e->Code;
            continue;
        }
        switch (e->Code) {
        // Changes are relative and add up within a run: from a base of 30, codes of 6 and -4 give
        // 32.
        case hfFontSize: size += e->Value; break;
        case hfBold: style |= fsBold; break;
        case hfItalic: style |= fsItalic; break;
        case hfMoveX: dx += e->Value; break;
        case hfMoveY: dy += e->Value; break;
        case hfPageNumber:
            // Runs before this code are already drawn. From here on texts are held back, and size,
            // style and shift keep adding up until the number is drawn after the walk.
            offset = e->Value;
            collect = true;
            break;
        case hfText:
            if (collect) {
                last = e->Text;
                collected = true;
            } else {
                draw(e->Text);
                // Codes apply to one run, so everything returns to the base values before the next
                // one.
                size = baseSize;
                style = baseStyle;
                dx = dy = 0;
                position = foot ? hfLeftBottom : hfLeftTop;
            }
            break;
        default: break;
        }
    }
    if (collect) {
        // The offset is the number that page 1 would show. On page 3 the default 1 gives 3, and an
        // offset of 5 gives 7.
        const std::string number = std::to_string(Place.Number - 1 + offset);
        // The number is drawn even if no text was collected; with "Page" held back, it becomes
        // "Page 7".
        draw(collected && !last.empty() ? last + " " + number : number);
    }
}

void TPageTextFrame::Head()
{
    const TPrintSectionData &s = Section;
    if (Place.Number == 1) {
        if (!s.Ti1.empty() || !s.Ti2.empty() || !s.Ti3.empty()) {
            int32_t x = Place.LeftMargin;
            uint16_t align = AlignLeftBase;
            if (s.TitelAllign == 1) {
                // Centres on the full page width, whereas Coded centres between the margins.
                x = Score.PWith / 2;
                align = AlignCentreBase;
            } else if (s.TitelAllign == 2) {
                x = Right();
                align = AlignRightBase;   // each line by its own width
            }
            // A title line wider than the page wraps, and the lines after it
            // move down by the lines it adds.
            int32_t y0 = Score.TM + s.SpaceTop;
            const auto title = [&](const std::string &text, int32_t y, int32_t size, uint8_t style,
                                   int32_t spacing) {
                const std::vector<std::string> lines = WrappedLines(text, s.MTFontName, size, style);
                for (size_t i = 0; i < lines.size(); ++i)
                    FittedText(x, y + int32_t(i) * spacing, align, lines[i], s.MTFontName, size, style);
                // Returns just the extra height, so a title on one line, or an empty one, adds
                // nothing. With size 40 the spacing is 52, and three lines return 104.
                return lines.empty() ? 0 : int32_t(lines.size() - 1) * spacing;
            };
            y0 += title(s.Ti1, y0, s.MTHigh, s.MTStyle, PageTextNearest(s.MTHigh * 1.3));
            if (!s.Ti2.empty() || !s.Ti3.empty()) {
                y0 += 20;
                const int32_t spacing = PageTextNearest(s.KHigh * 1.4);
                y0 += title(s.Ti2, y0 + spacing, s.KHigh, s.KStyle, spacing);
                // Ti3 keeps its place two spacings down even when Ti2 is empty; if Ti2 wraps, y0
                // has already grown by its extra lines.
                title(s.Ti3, y0 + 2 * spacing, s.KHigh, s.KStyle, spacing);
            }
        }
        if (!s.TeL1.empty() || !s.TeL2.empty() || !s.TeR1.empty() || !s.TeR2.empty()) {
            const int32_t second = PageTextNearest(s.KHigh * 1.4);
            // Both lines stay in the head, clear of the first system's bar
            // numbers and texts: the lower line's descenders above its top.
            const int32_t y1 = std::min(Score.TM + s.FirstHH - s.SpaceBottom + 60,
                                        Score.TM + s.FirstHH - second - PageTextNearest(s.KHigh * 0.4));
            // Each line stays between the margins: a right line beside a
            // left one keeps clear of it, and a line too long is made smaller.
            const std::string chordFace = "Vanto5a Chords";
            const int32_t chordSize = PageTextNearest(s.KHigh * 1.4);
            const auto leftWidth = [&](const std::string &text, bool chordFont) {
                const int32_t width = chordFont ? WidthOf(text, chordFace, chordSize, s.KStyle)
                                                : WidthOf(text, s.KFontName, s.KHigh, s.KStyle);
                // A left line never counts for more than the full room, since it will be wrapped
                // or shrunk to that. The gap of one KHigh is added only if there is a left text.
                return std::min(width, Px(Right() - Place.LeftMargin)) + (width > 0 ? Px(s.KHigh) : 0);
            };
            const int32_t taken1 = leftWidth(s.TeL1, s.TeL1WOXF), taken2 = leftWidth(s.TeL2, s.TeL2WOXF);
            // A line too long wraps; a side's lines stack up from where its
            // last line stands, so that none comes nearer the first system.
            // A wrapped right line keeps clear of every left line.
            const auto stack = [&](std::vector<std::string> first, const std::vector<std::string> &more) {
                first.insert(first.end(), more.begin(), more.end());
                return first;
            };
            // The last line of a side stands at y1 when its second text is empty, otherwise one
            // step lower; the stack is counted upwards from there.
            const int32_t rightBottom = y1 + (s.TeR2.empty() ? 0 : second);
            const int32_t leftBottom = y1 + (s.TeL2.empty() ? 0 : second);
            const auto rightLines = [&](const std::string &text, int32_t taken) {
                const std::vector<std::string> lines = WrappedLines(text, s.KFontName, s.KHigh, s.KStyle, taken);
                // Wrapping pushes lines up beside the other left text, so the text is broken again
                // with the wider of the two left widths taken off.
                return lines.size() <= 1 ? lines
                                         : WrappedLines(text, s.KFontName, s.KHigh, s.KStyle, std::max(taken1, taken2));
            };
            const std::vector<std::string> right1 = rightLines(s.TeR1, taken1), right2 = rightLines(s.TeR2, taken2);
            const std::vector<std::string> right = stack(right1, right2);
            for (size_t i = 0; i < right.size(); ++i) {
                const bool wrapped = right1.size() > 1 || right2.size() > 1;
                // Once either right text wraps, a line's row no longer tells which left line is
                // beside it, so the larger width applies to all of them.
                const int32_t taken = wrapped ? std::max(taken1, taken2) : (i < right1.size() ? taken1 : taken2);
                // Three lines with rightBottom 388 and second 42 stand at 304, 346 and 388.
                FittedText(Right(), rightBottom - int32_t(right.size() - 1 - i) * second, AlignRightBase, right[i],
                           s.KFontName, s.KHigh, s.KStyle, taken);
            }
            // A metronome mark in the chord font is one sign: made smaller, never wrapped.
            const auto leftLines = [&](const std::string &text, bool chordFont) {
                return chordFont ? (text.empty() ? std::vector<std::string>{} : std::vector<std::string>{text})
                                 : WrappedLines(text, s.KFontName, s.KHigh, s.KStyle);
            };
            const std::vector<std::string> left1 = leftLines(s.TeL1, s.TeL1WOXF), left2 = leftLines(s.TeL2, s.TeL2WOXF);
            const size_t leftCount = left1.size() + left2.size();
            for (size_t i = 0; i < leftCount; ++i) {
                const bool ofFirst = i < left1.size();
                // The index runs through both lists as one stack, first text on top, and ofFirst
                // also decides which font flag applies below.
                const std::string &text = ofFirst ? left1[i] : left2[i - left1.size()];
                const int32_t y = leftBottom - int32_t(leftCount - 1 - i) * second;
                if (ofFirst ? s.TeL1WOXF : s.TeL2WOXF)
                    FittedText(Place.LeftMargin, y, AlignLeftBase, text, chordFace, chordSize, s.KStyle);
                else
                    FittedText(Place.LeftMargin, y, AlignLeftBase, text, s.KFontName, s.KHigh, s.KStyle);
            }
        }
        // Page 1 ends here, so the running head appears from page 2 on.
        return;
    }
    if (s.TiNext.empty())
        return;
    std::unique_ptr<TStringCtrlList> codes;
    // A running head without codes falls through to the plain line below, whose top edge, not its
    // baseline, sits at the top margin.
    if (ParseHeaderFooterCodes(s.TiNext, codes)) {
        Coded(*codes, false, false);
        return;
    }
    Font(s.KFontName, s.KHigh, s.KStyle);
    Text(Place.LeftMargin, Score.TM, AlignLeftTop, s.TiNext);
}

void TPageTextFrame::Foot()
{
    const TPrintSectionData &s = Section;
    const bool odd = Place.Number % 2 == 1;
    const int32_t line = Score.PHeight - Score.BM - 30;
    std::unique_ptr<TStringCtrlList> footer;
    if (ParseHeaderFooterCodes(s.Fooder, footer)) {
        // A coded footer replaces the whole plain branch, including the plain page label.
        Coded(*footer, false, true);
    } else if ((odd && !s.Fooder.empty()) || s.PageNumOn) {
        Font(s.KFontName, s.KHigh, s.KStyle);
        const std::string label = s.PageString + " " + std::to_string(Place.Number);
        // The plain footer appears on odd pages only. There the label goes to the right margin,
        // which keeps the left free; on even pages the label takes the left itself.
        if (odd && !s.Fooder.empty())
            Text(Place.LeftMargin, line, AlignLeftBase, s.Fooder);
        std::unique_ptr<TStringCtrlList> plain;
        // A page string with codes is left to the end of the method, so the number isn't drawn
        // twice.
        if (s.PageNumOn && !ParseHeaderFooterCodes(s.PageString, plain)) {
            if (odd)
                Text(Right(), line, AlignRightBase, label);
            else
                Text(Place.LeftMargin, line, AlignLeftBase, label);
        }
    }
    std::unique_ptr<TStringCtrlList> pageWord;
    // Runs whether or not the footer had codes. Collecting from the start makes Coded add the
    // number even if the string has no page number code.
    if (s.PageNumOn && ParseHeaderFooterCodes(s.PageString, pageWord))
        Coded(*pageWord, true, true);
}

}  // namespace

void PaintPageTexts(TWOX_Canvas &canvas, const TScoreData &score, const TPageTextPlace &place)
{
    // Without a print section there are no texts or fonts to draw with, and the frame below needs
    // a real object to refer to.
    if (!score.PrintSection)
        return;
    TPageTextFrame frame{canvas, score, *score.PrintSection, place};
    frame.Head();
    frame.Foot();
}
