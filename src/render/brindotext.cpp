/*
 * Splits a text at its blanks into tokens of a mark, a body and a suffix, and paints them in a
 * row. The leading token starts to the left of x at full size, and the others follow it smaller
 * and raised. A running position u links them: each token advances it past its own mark, body and
 * suffix before the next is drawn. Splitting returns at least one token even for an empty text, so
 * painting can take the front one untested.
 */
#include "render/brindotext.h"

#include "platform/canvas/canvas.h"
#include "render/scorelines.h"

namespace {

constexpr std::string_view CommaFace = "Arial Black";

TBrindoToken SplitToken(std::string_view text)
{
    TBrindoToken token;
    std::string rest;
    for (char ch : text)
        if (ch != ' ')
            rest += ch;
    // The mark has to go first, because the suffix is found by its position in what remains: "A7
    // gives the mark ", the body A and the suffix 7.
    if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'' || rest[0] == ':')) {
        token.Mark = rest[0];
        rest.erase(0, 1);
    }
    // Just the second character becomes the suffix; later ones stay in the body, so A7b splits
    // into the body Ab and the suffix 7. A single character is all body.
    if (rest.size() >= 2) {
        token.Suffix = rest[1];
        rest.erase(1, 1);
    }
    token.Body = rest;
    return token;
}

// The width of a body; a "1" counts 4/5 of its width before a suffix.
int32_t BodyWidthBeforeSuffix(TWOX_Canvas &surface, const std::string &body)
{
    const int32_t width = surface.TextWidth(body);
    return body == "1" ? RoundUnits(width / 5.0 * 4) : width;
}

}  // namespace

std::vector<TBrindoToken> SplitBrindoText(std::string_view text)
{
    std::vector<TBrindoToken> tokens;
    size_t blank = text.find(' ');
    tokens.push_back(SplitToken(text.substr(0, blank)));
    if (blank == std::string_view::npos)
        return tokens;
    std::string_view rest = text.substr(blank + 1);
    // After the first token, one counts when a blank follows it: "A B " gives two tokens, "A B"
    // just the first. Two blanks in a row give a token with an empty body.
    for (blank = rest.find(' '); blank != std::string_view::npos; blank = rest.find(' ')) {
        tokens.push_back(SplitToken(rest.substr(0, blank + 1)));
        rest = rest.substr(blank + 1);
    }
    return tokens;
}

void PaintBrindoText(TWOX_Canvas &surface, int32_t x, int32_t y, std::string_view face, int32_t size, double zoom,
                     uint32_t colour, uint8_t style, std::string_view text)
{
    const std::vector<TBrindoToken> tokens = SplitBrindoText(text);
    const double S = size;
    const double Z = zoom;
    const std::string comma = ",";

    // Leading token.
    const TBrindoToken &lead = tokens.front();
    const int32_t w0 = surface.TextWidth(lead.Body);
    const int32_t x0 = x - w0;
    const int32_t y0 = y + RoundUnits(S * 1.6 * Z);
    surface.SetTextAlign(taBottom | taLeft);
    surface.SetFontDefaultCharset(face, RoundUnits(S * Z), colour, style);
    surface.TextOut(x0, y0, lead.Body);
    int32_t u;
    if (lead.Suffix) {
        const int32_t xs = x0 + BodyWidthBeforeSuffix(surface, lead.Body);
        const std::string suffix(1, lead.Suffix);
        surface.TextOut(xs, y0, suffix);
        u = xs + surface.TextWidth(suffix);
    } else {
        // Without a suffix, a fifth of the body's width is added as a gap.
        u = x0 + RoundUnits(surface.TextWidth(lead.Body) * 1.2);
    }
    // Mark offsets are given for size 22 and scaled from there: at size 44, v is 2 and the left
    // comma of a double mark moves out by 10 at zoom 1.
    const double v = S / 22;
    const int32_t markY = y0 - TruncUnits(S * 1.3 * Z);
    switch (lead.Mark) {
    case '"':
        // A comma turned by 180 serves as the raised mark; the double mark adds a second one 6 v
        // further left.
        surface.TextOutRotated(x0 - TruncUnits(5 * v * Z), markY, CommaFace, comma, TruncUnits(S * Z), 180);
        surface.TextOutRotated(x0 + TruncUnits(v * Z), markY, CommaFace, comma, TruncUnits(S * Z), 180);
        break;
    case '\'':
        surface.TextOutRotated(x0 + TruncUnits(v * Z), markY, CommaFace, comma, TruncUnits(S * Z), 180);
        break;
    case ':':
        surface.TextOut(x0 - TruncUnits(9 * v * Z), y0, ":");
        break;
    default:
        break;
    }
    if (tokens.size() < 2)
        return;

    // Further tokens, smaller and raised.
    u += RoundUnits(Z * S / 4);
    surface.SetTextAlign(taBottom | taLeft);
    // At size 44 and zoom 1, the further tokens get size 26 and stand 8 higher than the leading
    // one. F plays the part of v for this smaller size.
    const int32_t A = RoundUnits(S / 1.7);
    const double F = A / 22.0;
    surface.SetFontDefaultCharset(face, RoundUnits(Z * A), colour, style);
    const int32_t y1 = y0 - RoundUnits(Z * A / 3.3);
    const int32_t commaY = y1 - TruncUnits(A * 1.3 * Z);
    for (size_t i = 1; i < tokens.size(); ++i) {
        const TBrindoToken &token = tokens[i];
        // Marks are drawn around u, so u first moves on by the mark's width; otherwise the mark
        // would run into the token before it.
        switch (token.Mark) {
        case '"':
            u += RoundUnits(surface.TextWidth(comma) * 1.4);
            surface.TextOutRotated(u - TruncUnits(6 * F * Z), commaY, CommaFace, comma, TruncUnits(Z * A), 180);
            surface.TextOutRotated(u + TruncUnits(F * Z), commaY, CommaFace, comma, TruncUnits(Z * A), 180);
            break;
        case '\'':
            u += surface.TextWidth(comma);
            surface.TextOutRotated(u + TruncUnits(F * Z), commaY, CommaFace, comma, TruncUnits(Z * A), 180);
            break;
        case ':':
            u += RoundUnits(surface.TextWidth(":") * 1.3);
            surface.SetTextAlign(taBottom | taLeft);
            surface.TextOut(u - TruncUnits(10 * F * Z), y1, ":");
            break;
        default:
            break;
        }
        surface.SetTextAlign(taBottom | taLeft);
        surface.TextOut(u, y1, token.Body);
        if (token.Suffix) {
            // The suffix is placed from the body's width, with a "1" drawn closer, and u then
            // continues from the suffix rather than from the body.
            const int32_t xs = u + BodyWidthBeforeSuffix(surface, token.Body);
            const std::string suffix(1, token.Suffix);
            surface.TextOut(xs, y1, suffix);
            u = xs + RoundUnits(surface.TextWidth(suffix) * 1.3);
        } else {
            u += RoundUnits(surface.TextWidth(token.Body) * 1.3);
        }
    }
}
