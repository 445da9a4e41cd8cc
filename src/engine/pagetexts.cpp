#include "engine/pagetexts.h"

#include "layout/headercodes.h"
#include "layout/printsection.h"
#include "layout/scoredata.h"
#include "platform/canvas/canvas.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr uint16_t AlignLeftTop = taLeft | taTop;
constexpr uint16_t AlignLeftBase = taLeft | taBaseline;
constexpr uint16_t AlignRightBase = taRight | taBaseline;
constexpr uint16_t AlignCentreBase = taCenter | taBaseline;

int32_t PageTextNearest(double v)
{
    return int32_t(std::nearbyint(v));
}

struct TPageTextFrame {
    TWOX_Canvas &Canvas;
    const TScoreData &Score;
    const TPrintSectionData &Section;
    TPageTextPlace Place;

    int32_t Right() const { return Score.PWith - Place.RightMargin; }
    int32_t Px(int32_t v) const { return Place.Scale == 1.0 ? v : PageTextNearest(v * Place.Scale); }
    void Font(const std::string &face, int32_t size, uint8_t style)
    {
        Canvas.SetFontDefaultCharset(face, Px(size), 0, style);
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
        const int32_t room = Px(Right() - Place.LeftMargin) - taken;
        // Text does not narrow in proportion to its size: measured again.
        for (int32_t fitted = size, tries = 0; room > 0 && fitted > 1 && tries < 4; ++tries) {
            const int32_t width = Canvas.TextWidth(text);
            if (width <= room)
                break;
            fitted = std::max<int32_t>(1, std::min<int32_t>(fitted - 1, int32_t(int64_t(fitted) * room / width)));
            Font(face, fitted, style);
        }
        Text(x, y, align, text);
    }
    // The width a text takes in the font, in pixels.
    int32_t WidthOf(const std::string &text, const std::string &face, int32_t size, uint8_t style)
    {
        if (text.empty())
            return 0;
        Font(face, size, style);
        return Canvas.TextWidth(text);
    }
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
        uint8_t q = uint8_t(bottom ? p - 5 : p);
        if (q == hfAltLeftTop)
            q = odd ? hfLeftTop : hfRightTop;
        else if (q == hfAltRightTop)
            q = odd ? hfRightTop : hfLeftTop;
        int32_t x = Place.LeftMargin;
        uint16_t align = AlignLeftBase;
        if (q == hfRightTop) {
            x = Right();
            align = AlignRightBase;
        } else if (q == hfCentreTop) {
            x = Place.LeftMargin + (Right() - Place.LeftMargin) / 2;
            align = AlignCentreBase;
        }
        const int32_t y = bottom ? Score.PHeight - Score.BM - size : Score.TM + size;
        Font(Section.KFontName, size, style);
        Text(x + dx, y + dy, align, text);
    };
    TStringCTRLObject *e = nullptr;
    codes.CurrentElement = nullptr;
    while (codes.Next(e)) {
        if (!e)
            continue;
        if (e->IsPosition()) {
            position = e->Code;
            continue;
        }
        switch (e->Code) {
        case hfFontSize: size += e->Value; break;
        case hfBold: style |= fsBold; break;
        case hfItalic: style |= fsItalic; break;
        case hfMoveX: dx += e->Value; break;
        case hfMoveY: dy += e->Value; break;
        case hfPageNumber:
            offset = e->Value;
            collect = true;
            break;
        case hfText:
            if (collect) {
                last = e->Text;
                collected = true;
            } else {
                draw(e->Text);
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
        const std::string number = std::to_string(Place.Number - 1 + offset);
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
                x = Score.PWith / 2;
                align = AlignCentreBase;
            } else if (s.TitelAllign == 2) {
                x = Right();
                align = AlignRightBase;   // each line by its own width
            }
            int32_t y0 = Score.TM + s.SpaceTop;
            FittedText(x, y0, align, s.Ti1, s.MTFontName, s.MTHigh, s.MTStyle);
            if (!s.Ti2.empty() || !s.Ti3.empty()) {
                y0 += 20;
                FittedText(x, y0 + PageTextNearest(s.KHigh * 1.4), align, s.Ti2, s.MTFontName, s.KHigh, s.KStyle);
                FittedText(x, y0 + PageTextNearest(s.KHigh * 2.8), align, s.Ti3, s.MTFontName, s.KHigh, s.KStyle);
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
                return std::min(width, Px(Right() - Place.LeftMargin)) + (width > 0 ? Px(s.KHigh) : 0);
            };
            const int32_t taken1 = leftWidth(s.TeL1, s.TeL1WOXF), taken2 = leftWidth(s.TeL2, s.TeL2WOXF);
            FittedText(Right(), y1, AlignRightBase, s.TeR1, s.KFontName, s.KHigh, s.KStyle, taken1);
            FittedText(Right(), y1 + second, AlignRightBase, s.TeR2, s.KFontName, s.KHigh, s.KStyle, taken2);
            auto left = [&](const std::string &text, int32_t y, bool chordFont) {
                if (chordFont)
                    FittedText(Place.LeftMargin, y, AlignLeftBase, text, chordFace, chordSize, s.KStyle);
                else
                    FittedText(Place.LeftMargin, y, AlignLeftBase, text, s.KFontName, s.KHigh, s.KStyle);
            };
            left(s.TeL1, y1, s.TeL1WOXF);
            left(s.TeL2, y1 + second, s.TeL2WOXF);
        }
        return;
    }
    if (s.TiNext.empty())
        return;
    std::unique_ptr<TStringCtrlList> codes;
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
        Coded(*footer, false, true);
    } else if ((odd && !s.Fooder.empty()) || s.PageNumOn) {
        Font(s.KFontName, s.KHigh, s.KStyle);
        const std::string label = s.PageString + " " + std::to_string(Place.Number);
        if (odd && !s.Fooder.empty())
            Text(Place.LeftMargin, line, AlignLeftBase, s.Fooder);
        std::unique_ptr<TStringCtrlList> plain;
        if (s.PageNumOn && !ParseHeaderFooterCodes(s.PageString, plain)) {
            if (odd)
                Text(Right(), line, AlignRightBase, label);
            else
                Text(Place.LeftMargin, line, AlignLeftBase, label);
        }
    }
    std::unique_ptr<TStringCtrlList> pageWord;
    if (s.PageNumOn && ParseHeaderFooterCodes(s.PageString, pageWord))
        Coded(*pageWord, true, true);
}

}  // namespace

void PaintPageTexts(TWOX_Canvas &canvas, const TScoreData &score, const TPageTextPlace &place)
{
    if (!score.PrintSection)
        return;
    TPageTextFrame frame{canvas, score, *score.PrintSection, place};
    frame.Head();
    frame.Foot();
}
