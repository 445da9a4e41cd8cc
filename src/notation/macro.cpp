/*
 * Converts graphic macros and their items between objects and a compact text of "key=value;"
 * tokens. Reading starts in TMacroObject::CreateFromCode, which takes the name and the header
 * keys, and passes to TGraficItem::ParseCode, which cuts one item at a time from the same string
 * view. Writing runs through ToCode and WriteCode; both leave out optional values that equal the
 * member defaults, so changing a default changes what stored code means. ApplyKey and
 * ApplyHeaderKey store single values and also serve the reader of Macros.ini. Damaged code is
 * tolerated: unreadable numbers become 0, unknown keys are passed over, and the macro keeps what
 * was read before the parse ended.
 */
#include "notation/macro.h"

#include "foundation/errors.h"
#include "foundation/textfuncs.h"
#include "notation/colortext.h"
#include "notation/deffile.h"

#include <algorithm>

// Indexed by TGraficItemKind, so the order must follow the enum.
const char *const GraficItemKindNames[8] = {"none", "Text", "Line", "Polyline", "Rect", "Form", "Circle", "Bow"};
// Indexed by TMacroObject::Function; the position of a name is the number stored in "mf=", so
// reordering would change the meaning of stored macros.
const char *const MacroFunctionNames[13] = {"none",
                                            "RepeatStart",
                                            "RepeatEnd",
                                            "VolteFirst",
                                            "VolteSecond",
                                            "AlCoda",
                                            "Coda",
                                            "DaCapoAlCoda",
                                            "PlayFunction_DaCapoAlFine",
                                            "Fine",
                                            "Segno",
                                            "DalSegnoAlCoda",
                                            "DalSegnoAlFine"};

namespace {

// A prefix test: "X=5" matches the key "X=". A token shorter than the key does not match.
bool KeyIs(std::string_view upperToken, std::string_view key)
{
    return upperToken.compare(0, key.size(), key) == 0;
}

// The digits after "="; a number beyond 32 bits in damaged code reads as 0.
int32_t CodeInt(std::string_view token)
{
    try {
        return ValueIntScaled(token, 1);
    } catch (const SonaviaError &) {
        return 0;
    }
}

// The text after "=".
std::string CodeText(std::string_view token)
{
    // Only the first "=" separates, so a caption may contain further ones: "ca=a=b" gives "a=b".
    const size_t equals = token.find('=');
    return equals == std::string_view::npos ? std::string() : std::string(token.substr(equals + 1));
}

// A colour that cannot be read leaves the previous value in place.
void CodeColor(std::string_view token, int32_t &colour)
{
    if (auto value = TextToColor(CodeText(token)))
        colour = *value;
}

bool CodeFlag(std::string_view token)
{
    // Values other than these two switch the flag off, an empty one included.
    std::string value = UpperText(CodeText(token));
    return value == "1" || value == "TRUE";
}

// The text up to the next ";", removed with it; without ";" all of the code.
std::string_view CutCodeToken(std::string_view &code)
{
    // From "x=5;y=7;" this returns "x=5" and leaves "y=7;". The token is a view into the caller's
    // text and lives no longer than that text.
    const size_t semicolon = code.find(';');
    std::string_view token = code.substr(0, semicolon);
    code.remove_prefix(semicolon == std::string_view::npos ? code.size() : semicolon + 1);
    return token;
}

void PutPoint(std::string &code, const TGraficPoint &p)
{
    code += "x=" + std::to_string(p.x) + ";y=" + std::to_string(p.y) + ";";
}

}  // namespace

// ---- TGraficItem ---------------------------------------------------------------

std::unique_ptr<TGraficItem> TGraficItem::CreateCopy(const TGraficItem &source)
{
    return std::make_unique<TGraficItem>(source);
}

std::unique_ptr<TGraficItem> TGraficItem::CreateFromCode(std::string &code)
{
    std::string_view rest = code;
    auto item = ParseCode(rest);
    // The view points into code, so the erase has to wait until parsing is over. The item keeps
    // its own strings and does not depend on the erased text.
    code.erase(0, code.size() - rest.size());
    return item;
}

// Kind is set by the prefix and decides how the tokens after it are understood; tokens before a
// prefix meet gikNone and are ignored.
std::unique_ptr<TGraficItem> TGraficItem::ParseCode(std::string_view &code)
{
    auto item = std::make_unique<TGraficItem>();
    bool finished = false;
    // Two characters are needed, so a single last one stays unconsumed. Inside a macro the closing
    // ">" is still seen, because "]" follows it.
    while (code.size() >= 2 && !finished) {
        if (code[0] == '>') {
            code.remove_prefix(1);
            finished = true;
            continue;
        }
        if (code[0] == '<') {
            static constexpr std::pair<std::string_view, uint8_t> prefixes[] = {
                {"<T;", gikText}, {"<L;", gikLine},   {"<P;", gikPolyline}, {"<R;", gikRect},
                {"<F;", gikForm}, {"<C;", gikCircle}, {"<B;", gikBow}};
            const std::string head = UpperText(code.substr(0, 3));
            bool known = false;
            for (const auto &[prefix, kind] : prefixes) {
                if (head == prefix) {
                    item->Kind = kind;
                    code.remove_prefix(3);
                    known = true;
                    break;
                }
            }
            // An unknown prefix gives up all the remaining code. The item stays as gikNone, which
            // neither draws nor writes anything, and the macro's parse ends because its view is
            // now empty.
            if (!known) {
                item->Kind = gikNone;
                code = {};
                finished = true;
            }
            continue;
        }
        item->ApplyKey(CutCodeToken(code), false);
    }
    return item;
}

// For a text, x and y overwrite the one anchor point. For the other kinds each "x=" and "y=" fills
// the next free slot of its own counter: "x=1;y=2;x=3;y=4;" gives Points[0] = (1,2) and Points[1]
// = (3,4).
void TGraficItem::ApplyKey(std::string_view token, bool fromFile)
{
    const std::string key = UpperText(token.substr(0, 3));
    if (Kind == gikText) {
        if (KeyIs(key, "X="))
            Points[0].x = CodeInt(token);
        else if (KeyIs(key, "Y="))
            Points[0].y = CodeInt(token);
        else if (KeyIs(key, "CA="))
            Caption = CodeText(token);
        else if (KeyIs(key, "FN="))
            FontName = CodeText(token);
        else if (KeyIs(key, "FH="))
            FontHeight = CodeInt(token);
        else if (KeyIs(key, "FC="))
            CodeColor(token, Color);
        else if (KeyIs(key, "FS=")) {
            const std::string style = UpperText(CodeText(token));
            // Only "b", "i" and "bi" are recognised, in that letter order; WriteCode puts them out
            // in the same order. Other values give the normal style.
            FontStyle = style == "B" ? 1 : style == "I" ? 2 : style == "BI" ? 3 : 0;
        }
        return;
    }
    if (Kind < gikLine || Kind > gikBow)
        return;
    // Points beyond the last one an item holds are dropped.
    if (KeyIs(key, "X=")) {
        if (XCount < MaxPoints)
            Points[size_t(XCount++)].x = CodeInt(token);
    } else if (KeyIs(key, "Y=")) {
        if (YCount < MaxPoints)
            Points[size_t(YCount++)].y = CodeInt(token);
    } else if (KeyIs(key, "LW=")) {
        LineWidth = CodeInt(token);
    } else if (KeyIs(key, "LC=")) {
        CodeColor(token, Color);
    } else if (KeyIs(key, "LE=")) {
        LineEnd = CodeText(token);
    } else if (KeyIs(key, "LS=")) {
        // The range test relies on gikRect, gikForm and gikCircle being neighbours in the enum.
        LineStyle = CodeText(token);
    } else if (Kind >= gikRect && Kind <= gikCircle) {
        if (KeyIs(key, "BC=")) {
            CodeColor(token, BrushColor);
            // Inline code has the brush colour only for filled shapes, so its presence alone means
            // filled. In Macros.ini the filling is decided by "bs=" instead.
            if (!fromFile)
                BrushClear = false;
        } else if (KeyIs(key, "BS=")) {
            BrushClear = UpperText(CodeText(token)) != "SOLID";
        }
    }
}

// The counterpart of ParseCode. A line from (0,0) to (10,5) with default width and colour becomes
// "<l;x=0;y=0;x=10;y=5;>". Each value needs its ";", since ">" is recognised only at the start of
// a token.
void TGraficItem::WriteCode(std::string &code) const
{
    if (Kind == gikNone || Kind > gikBow)
        return;
    if (Kind == gikText) {
        code += "<t;";
        PutPoint(code, Points[0]);
        code += "ca=" + Caption + ";";
        code += "fn=" + FontName + ";";
        code += "fh=" + std::to_string(FontHeight) + ";";
        if (Color != 0)
            code += "fc=" + ColorToText(Color) + ";";
        if (FontStyle != 0) {
            code += "fs=";
            if (FontStyle & 1)
                code += "b";
            if (FontStyle & 2)
                code += "i";
            code += ";";
        }
        code += ">";
        return;
    }
    // Indexed by Kind; the first two are empty because gikNone and gikText have already returned.
    static constexpr const char *prefixes[8] = {"", "", "<l;", "<p;", "<r;", "<f;", "<c;", "<b;"};
    code += prefixes[Kind];
    // Line, rectangle and circle are described by two points. A bow has a third, whose x and y are
    // its start and end angles. XCount is a public field, so the clamp keeps the loop inside
    // Points.
    int count = 2;
    if (Kind == gikPolyline || Kind == gikForm)
        count = std::clamp(XCount, 0, int32_t(MaxPoints));
    else if (Kind == gikBow)
        count = 3;
    for (int i = 0; i < count; ++i)
        PutPoint(code, Points[size_t(i)]);
    if (LineWidth != 1)
        code += "lw=" + std::to_string(LineWidth) + ";";
    // Without a line width the colour would have no visible use, so it is not stored.
    if (LineWidth != 0 && Color != 0)
        code += "lc=" + ColorToText(Color) + ";";
    // Kept with the item, so they travel with its code too.
    if (!LineEnd.empty())
        code += "le=" + LineEnd + ";";
    if (!LineStyle.empty())
        code += "ls=" + LineStyle + ";";
    // Written for filled shapes only, because reading "bc=" back turns the filling on.
    if ((Kind == gikRect || Kind == gikForm || Kind == gikCircle) && !BrushClear)
        code += "bc=" + ColorToText(BrushColor) + ";";
    code += ">";
}

// ---- TMacroObject ----------------------------------------------------------------

std::unique_ptr<TMacroObject> TMacroObject::CreateCopy(const TMacroObject &source)
{
    auto copy = std::make_unique<TMacroObject>(source.Name);
    copy->Width = source.Width;
    copy->Height = source.Height;
    copy->Mm = source.Mm;
    copy->Function = source.Function;
    copy->Mr = source.Mr;
    copy->Ml = source.Ml;
    copy->Colour = source.Colour;
    copy->Mt = source.Mt;
    // Each item is duplicated, so the copy can be edited without touching the source.
    for (int i = 0; i < source.Count(); ++i)
        copy->Append(TGraficItem::CreateCopy(*source.GraficItem(i)));
    return copy;
}

std::unique_ptr<TMacroObject> TMacroObject::CreateFromCode(const std::string &text)
{
    auto macro = std::make_unique<TMacroObject>();
    static constexpr std::string_view marker = "@[m;";
    // The marker is matched in lower case only, unlike the keys and item prefixes. What stands
    // before it is the name, which may be empty.
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return macro;
    macro->Name = text.substr(0, at);
    std::string_view code = std::string_view(text).substr(at + marker.size());
    bool inHeader = true;
    // A missing "]" is accepted; the macro then ends with the text.
    while (!code.empty() && code[0] != ']') {
        if (code[0] == '<') {
            const size_t before = code.size();
            auto item = TGraficItem::ParseCode(code);
            if (code.size() >= before)
                break;   // nothing consumed: a lone "<" at the end
            macro->Append(std::move(item));
            // Header keys are read only before the first item, which is why ToCode writes them
            // first.
            inHeader = false;
            continue;
        }
        // Text between items, or a lone character: not valid code; the parse ends.
        if (!inHeader || code.size() < 2)
            break;
        const std::string_view token = CutCodeToken(code);
        // An empty or one-character token, as in ";;", ends the parse.
        if (token.size() < 2)
            break;
        macro->ApplyHeaderKey(UpperText(token.substr(0, 3)), CodeText(token));
    }
    return macro;
}

void TMacroObject::ApplyHeaderKey(std::string_view key, const std::string &value)
{
    // The value helpers read what follows "=", so the bare value gets one back: "30" becomes
    // "=30".
    const std::string token = "=" + value;
    if (KeyIs(key, "MW="))
        Width = CodeInt(token);
    else if (KeyIs(key, "MH="))
        Height = CodeInt(token);
    else if (KeyIs(key, "MM="))
        Mm = CodeInt(token);
    else if (KeyIs(key, "ML="))
        Ml = CodeInt(token);
    else if (KeyIs(key, "MF=")) {
        const int32_t function = CodeInt(token);
        // Numbers outside the range are ignored and leave Function as it was, which keeps it a
        // valid index into MacroFunctionNames.
        if (function >= 0 && function <= 12)
            Function = uint8_t(function);
    } else if (KeyIs(key, "MC="))
        CodeColor(token, Colour);
    else if (KeyIs(key, "MR="))
        Mr = CodeFlag(token);
    else if (KeyIs(key, "MT="))
        Mt = CodeFlag(token);
}

// Width and height are written in every case, the other header values only when they differ from
// their defaults. An empty macro named A gives "A@[m;mw=20;mh=20;]".
std::string TMacroObject::ToCode() const
{
    std::string code = Name + "@[m;mw=" + std::to_string(Width) + ";mh=" + std::to_string(Height) + ";";
    if (Mm != 0)
        code += "mm=" + std::to_string(Mm) + ";";
    if (Function != 0)
        code += "mf=" + std::to_string(Function) + ";";
    if (Mr)
        code += "mr=1;";
    if (Ml != 1)
        code += "ml=" + std::to_string(Ml) + ";";
    if (Colour != 0)
        code += "mc=" + std::to_string(Colour) + ";";
    if (Mt)
        code += "mt=1;";
    for (int i = 0; i < Count(); ++i)
        GraficItem(i)->WriteCode(code);
    code += "]";
    return code;
}
