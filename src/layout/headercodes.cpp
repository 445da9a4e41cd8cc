/*
 * Turns a page-head text with "&" codes into a two-level element list and walks that list.
 * ParseHeaderFooterCodes cuts the text into tokens, ElementOfToken makes an element of each token
 * it knows, and Place hangs it under the latest position element, or on the top level while there
 * is none. During parsing CurrentElement marks that position; it is cleared at the end because
 * Next uses the same field as its cursor.
 */
#include "layout/headercodes.h"

#include "foundation/errors.h"
#include "foundation/textfuncs.h"

#include <cmath>
#include <limits>
#include <string_view>

namespace {

struct ExactCode {
    std::string_view Text;
    uint8_t Code;
};
constexpr ExactCode ExactCodes[] = {
    {"&lt", hfLeftTop},       {"&ct", hfCentreTop},        {"&rt", hfRightTop},
    {"&lrt", hfAltLeftTop},   {"&rlt", hfAltRightTop},     {"&lb", hfLeftBottom},
    {"&cb", hfCentreBottom},  {"&rb", hfRightBottom},      {"&lrb", hfAltLeftBottom},
    {"&rlb", hfAltRightBottom}, {"&fb", hfBold},           {"&fi", hfItalic},
};

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// The number of a code, read leniently: a decimal part is cut off and a
// value beyond 32 bits is limited, so a malformed code never fails a paint.
int32_t CodeNumber(std::string_view text)
{
    double value = 0;
    try {
        value = std::trunc(StrToReal(CleanNumberText(text)));
    } catch (const EConvertError &) {
        return 0;   // a lone sign or separator
    }
    // Limited before the cast, since converting a double outside the int32_t range is undefined.
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// Position, bold and italic codes must be the whole token: "&ct" counts only with another code or
// the end right behind it, and "&ct Title" gives nullptr. The other codes carry their value in the
// token, so "&fs14" becomes hfFontSize with 14.
std::unique_ptr<TStringCTRLObject> ElementOfToken(std::string_view token)
{
    for (const ExactCode &c : ExactCodes)
        if (token == c.Text)
            return std::make_unique<TStringCTRLObject>(c.Code);
    uint8_t code = 0;
    if (Contains(token, "&t"))
        code = hfText;
    else if (Contains(token, "&my"))
        code = hfMoveY;
    else if (Contains(token, "&mx"))
        code = hfMoveX;
    else if (Contains(token, "&fs"))
        code = hfFontSize;
    // Tested outside the chain, so a page number code overrides another code found in the same
    // token.
    if (Contains(token, "&pn"))
        code = hfPageNumber;
    if (code == 0)
        return nullptr;
    auto element = std::make_unique<TStringCTRLObject>(code);
    if (code == hfText)
        element->Text = std::string(token.substr(std::min<size_t>(2, token.size())));
    else
        element->Value = CodeNumber(token.substr(std::min<size_t>(3, token.size())));
    return element;
}

void Place(TStringCtrlList &list, std::unique_ptr<TStringCTRLObject> element)
{
    if (element->IsPosition()) {
        // The raw pointer is taken first, because the move below leaves element empty.
        list.CurrentElement = element.get();
        list.Add(std::move(element));
    } else if (list.CurrentElement) {
        list.CurrentElement->Elements.Add(std::move(element));
    } else {
        list.Add(std::move(element));
    }
}

} // namespace

// "Hi&ct&tSong&pn" gives a top-level text "Hi", then an hfCentreTop element that holds the text
// "Song" and a page number.
bool ParseHeaderFooterCodes(const std::string &text, std::unique_ptr<TStringCtrlList> &list)
{
    list = std::make_unique<TStringCtrlList>();
    const size_t n = text.size();
    if (text.find('&') != std::string::npos) {
        std::string buffer;
        size_t i = 0;
        while (i < n) {
            const char c = text[i];
            if (c != '&') {
                buffer += c;
                ++i;
                continue;
            }
            if (i + 1 == n) {
                ++i;
                continue;
            }
            // An ampersand before a blank is plain text; the blank itself is added on the next
            // round.
            if (text[i + 1] == ' ') {
                buffer += '&';
                ++i;
                continue;
            }
            if (!buffer.empty()) {
                auto element = std::make_unique<TStringCTRLObject>(hfText);
                element->Text = buffer;
                buffer.clear();
                Place(*list, std::move(element));
            }
            // The token ends before an "&" that starts another code: one with
            // two characters after it, the first not a blank.
            size_t j = i + 1;
            while (j < n && !(text[j] == '&' && j + 2 < n && text[j + 1] != ' '))
                ++j;
            // In "&tA & B" the inner ampersand has a blank behind it, so the token runs on and the
            // text is "A & B".
            const std::string_view token = std::string_view(text).substr(i, j - i);
            if (auto element = ElementOfToken(token))
                Place(*list, std::move(element));
            i = j < n ? j : i + 1;
        }
    }
    if (list->Count() == 0) {
        list.reset();
        return false;
    }
    list->CurrentElement = nullptr;
    return true;
}

// For P1 holding a and b, followed by P2, the calls give P1, a, b, P2 and then false with a null
// element; a further call starts again at P1. An empty list leaves element untouched.
bool TStringCtrlList::Next(TStringCTRLObject *&element)
{
    if (Count() == 0) {
        CurrentElement = nullptr;
        return false;
    }
    if (!CurrentElement) {
        CurrentElement = Element(0);
        CurrentIndex = -1;
    } else if (CurrentIndex + 1 < CurrentElement->Elements.Count()) {
        ++CurrentIndex;
        element = CurrentElement->Elements.ItemAs<TStringCTRLObject>(CurrentIndex);
    } else {
        CurrentIndex = -1;
        int at = 0;
        while (at < Count() && Element(at) != CurrentElement)
            ++at;
        CurrentElement = at + 1 < Count() ? Element(at + 1) : nullptr;
    }
    if (CurrentIndex == -1)
        element = CurrentElement;
    return CurrentElement != nullptr;
}

void InitStringCtrlRec(const std::string &fontName, int32_t fontHeight, uint8_t fontStyle, bool top,
                       int32_t alignment, int32_t x, int32_t y, TStringCtrlRec &record)
{
    // The fields are filled by position: Alignment comes before Top in the record, the reverse of
    // the parameter order.
    record = TStringCtrlRec{fontName, fontHeight, fontStyle, alignment, top, x, y, ""};
}
