#pragma once
// Graphic macros: small vector drawings placed in the score like a symbol.
// A macro placed in a song travels inside a text entry as the inline code
// name + "@[m;" + header values + items + "]".
#include "foundation/woxlist.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

enum TGraficItemKind : uint8_t {
    gikNone = 0,
    gikText = 1,
    gikLine = 2,
    gikPolyline = 3,
    gikRect = 4,
    gikForm = 5,
    gikCircle = 6,
    gikBow = 7,
};

struct TGraficPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const TGraficPoint &) const = default;
};

class TGraficItem : public TWoxObject {
public:
    static constexpr int MaxPoints = 31;

    TGraficItem() = default;
    static std::unique_ptr<TGraficItem> CreateCopy(const TGraficItem &source);
    // Parses one item from the front of code and removes what it consumed.
    static std::unique_ptr<TGraficItem> CreateFromCode(std::string &code);
    // Appends the item's inline code.
    void WriteCode(std::string &code) const;

    uint8_t Kind = gikNone;
    std::array<TGraficPoint, MaxPoints> Points{};
    std::string Caption;
    std::string FontName;
    int32_t FontHeight = 20;
    int32_t Color = 0;
    uint8_t FontStyle = 0;   // 0 normal, 1 bold, 2 italic, 3 bold italic
    int32_t XCount = 0;
    int32_t YCount = 0;
    int32_t LineWidth = 1;
    std::string LineEnd;
    std::string LineStyle;
    int32_t BrushColor = 0xFFFFFF;
    bool BrushClear = true;
};

class TMacroObject : public TWoxList {
public:
    explicit TMacroObject(std::string name = {}) : Name(std::move(name)) {}
    // Name, header values and copies of all items.
    static std::unique_ptr<TMacroObject> CreateCopy(const TMacroObject &source);
    // The macro of an inline code; a text without "@[m;" gives an empty macro
    // without name.
    static std::unique_ptr<TMacroObject> CreateFromCode(const std::string &text);
    // The inline code of the macro, name first.
    std::string ToCode() const;

    TGraficItem *GraficItem(int index) const { return ItemAs<TGraficItem>(index); }
    void Append(std::unique_ptr<TGraficItem> item) { Add(std::move(item)); }

    std::string Name;
    int32_t Width = 20;      // "mw="
    int32_t Height = 20;     // "mh="
    int32_t Mm = 0;          // "mm="
    uint8_t Function = 0;    // "mf=", 0..12 (MacroFunctionNames)
    bool Mr = false;         // "mr="
    int32_t Ml = 1;          // "ml="
    int32_t Colour = 0;      // "mc="
    bool Mt = false;         // "mt="
};

extern const char *const GraficItemKindNames[8];
extern const char *const MacroFunctionNames[13];
