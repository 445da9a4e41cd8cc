#include "notation/macro.h"

#include "foundation/errors.h"
#include "foundation/textfuncs.h"
#include "notation/colortext.h"

#include <algorithm>
#include <cctype>

const char *const GraficItemKindNames[8] = {"none", "Text", "Line", "Polyline", "Rect", "Form", "Circle", "Bow"};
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

std::string Upper(std::string_view text)
{
    std::string result(text);
    for (char &c : result)
        c = char(std::toupper(uint8_t(c)));
    return result;
}

bool KeyIs(const std::string &upperToken, std::string_view key)
{
    return upperToken.compare(0, key.size(), key) == 0;
}

// The digits after "="; a number beyond 32 bits in damaged code reads as 0.
int32_t CodeInt(const std::string &token)
{
    try {
        return ValueIntScaled(token, 1);
    } catch (const EConvertError &) {
        return 0;
    }
}

std::string CodeText(const std::string &token)
{
    std::string line = token;
    return ValueText(line);
}

void CodeColor(const std::string &token, int32_t &colour)
{
    if (auto value = TextToColor(CodeText(token)))
        colour = *value;
}

bool CodeFlag(const std::string &token)
{
    std::string value = Upper(CodeText(token));
    return value == "1" || value == "TRUE";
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
    auto item = std::make_unique<TGraficItem>();
    bool finished = false;
    while (code.size() >= 2 && !finished) {
        if (code[0] == '>') {
            code.erase(0, 1);
            finished = true;
            continue;
        }
        if (code[0] == '<') {
            static constexpr std::pair<std::string_view, uint8_t> prefixes[] = {
                {"<T;", gikText}, {"<L;", gikLine},   {"<P;", gikPolyline}, {"<R;", gikRect},
                {"<F;", gikForm}, {"<C;", gikCircle}, {"<B;", gikBow}};
            std::string head = Upper(code.substr(0, 3));
            bool known = false;
            for (const auto &[prefix, kind] : prefixes) {
                if (head == prefix) {
                    item->Kind = kind;
                    code.erase(0, 3);
                    known = true;
                    break;
                }
            }
            if (!known) {
                item->Kind = gikNone;
                code.clear();
                finished = true;
            }
            continue;
        }
        std::string token = CutToken(code, ";");
        std::string key = Upper(token);
        if (item->Kind == gikText) {
            if (KeyIs(key, "X="))
                item->Points[0].x = CodeInt(token);
            else if (KeyIs(key, "Y="))
                item->Points[0].y = CodeInt(token);
            else if (KeyIs(key, "CA="))
                item->Caption = CodeText(token);
            else if (KeyIs(key, "FN="))
                item->FontName = CodeText(token);
            else if (KeyIs(key, "FH="))
                item->FontHeight = CodeInt(token);
            else if (KeyIs(key, "FC="))
                CodeColor(token, item->Color);
            else if (KeyIs(key, "FS=")) {
                std::string style = Upper(CodeText(token));
                item->FontStyle = style == "B" ? 1 : style == "I" ? 2 : style == "BI" ? 3 : 0;
            }
            continue;
        }
        if (item->Kind < gikLine || item->Kind > gikBow)
            continue;
        // Points beyond the last one an item holds are dropped.
        if (KeyIs(key, "X=")) {
            if (item->XCount < MaxPoints)
                item->Points[size_t(item->XCount++)].x = CodeInt(token);
        } else if (KeyIs(key, "Y=")) {
            if (item->YCount < MaxPoints)
                item->Points[size_t(item->YCount++)].y = CodeInt(token);
        } else if (KeyIs(key, "LW=")) {
            item->LineWidth = CodeInt(token);
        } else if (KeyIs(key, "LC=")) {
            CodeColor(token, item->Color);
        } else if (KeyIs(key, "LE=")) {
            item->LineEnd = CodeText(token);
        } else if (KeyIs(key, "LS=")) {
            item->LineStyle = CodeText(token);
        } else if (item->Kind >= gikRect && item->Kind <= gikCircle) {
            if (KeyIs(key, "BC=")) {
                CodeColor(token, item->BrushColor);
                item->BrushClear = false;
            } else if (KeyIs(key, "BS=")) {
                item->BrushClear = Upper(CodeText(token)) != "SOLID";
            }
        }
    }
    return item;
}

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
    static constexpr const char *prefixes[8] = {"", "", "<l;", "<p;", "<r;", "<f;", "<c;", "<b;"};
    code += prefixes[Kind];
    int count = 2;
    if (Kind == gikPolyline || Kind == gikForm)
        count = std::clamp(XCount, 0, int32_t(MaxPoints));
    else if (Kind == gikBow)
        count = 3;
    for (int i = 0; i < count; ++i)
        PutPoint(code, Points[size_t(i)]);
    if (LineWidth != 1)
        code += "lw=" + std::to_string(LineWidth) + ";";
    if (LineWidth != 0 && Color != 0)
        code += "lc=" + ColorToText(Color) + ";";
    // Kept with the item, so they travel with its code too.
    if (!LineEnd.empty())
        code += "le=" + LineEnd + ";";
    if (!LineStyle.empty())
        code += "ls=" + LineStyle + ";";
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
    for (int i = 0; i < source.Count(); ++i)
        copy->Append(TGraficItem::CreateCopy(*source.GraficItem(i)));
    return copy;
}

std::unique_ptr<TMacroObject> TMacroObject::CreateFromCode(const std::string &text)
{
    auto macro = std::make_unique<TMacroObject>();
    static constexpr std::string_view marker = "@[m;";
    size_t at = text.find(marker);
    if (at == std::string::npos)
        return macro;
    macro->Name = text.substr(0, at);
    std::string code = text.substr(at + marker.size());
    bool inHeader = true;
    while (!code.empty() && code[0] != ']') {
        if (code[0] == '<') {
            size_t before = code.size();
            auto item = TGraficItem::CreateFromCode(code);
            if (code.size() >= before)
                break;   // nothing consumed: a lone "<" at the end
            macro->Append(std::move(item));
            inHeader = false;
            continue;
        }
        // Text between items, or a lone character: not valid code; the parse ends.
        if (!inHeader || code.size() < 2)
            break;
        std::string token = CutToken(code, ";");
        if (token.size() < 2)
            break;
        std::string key = Upper(token);
        if (KeyIs(key, "MW="))
            macro->Width = CodeInt(token);
        else if (KeyIs(key, "MH="))
            macro->Height = CodeInt(token);
        else if (KeyIs(key, "MM="))
            macro->Mm = CodeInt(token);
        else if (KeyIs(key, "ML="))
            macro->Ml = CodeInt(token);
        else if (KeyIs(key, "MF=")) {
            int32_t function = CodeInt(token);
            if (function >= 0 && function <= 12)
                macro->Function = uint8_t(function);
        } else if (KeyIs(key, "MC="))
            CodeColor(token, macro->Colour);
        else if (KeyIs(key, "MR="))
            macro->Mr = CodeFlag(token);
        else if (KeyIs(key, "MT="))
            macro->Mt = CodeFlag(token);
    }
    return macro;
}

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
