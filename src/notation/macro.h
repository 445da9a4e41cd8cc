#pragma once
// Graphic macros: small vector drawings placed in the score like a symbol.
// A macro placed in a song travels inside a text entry as the inline code
// name + "@[m;" + header values + items + "]".
#include "foundation/woxlist.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TWOX_Canvas;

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
    // The same on a view, which moves past what was consumed.
    static std::unique_ptr<TGraficItem> ParseCode(std::string_view &code);
    // Appends the item's inline code.
    void WriteCode(std::string &code) const;
    // One item block of Macros.ini: from the line at index that names the
    // kind up to the line beginning with "<>" (index left there). A line that
    // cannot be read is skipped with a warning naming fileName.
    void ReadText(const std::vector<std::string> &lines, int &index, const std::string &fileName = {});
    // Draws the item with (x0, y0) as its origin; item y grows upward.
    void Draw(TWOX_Canvas &surface, int32_t x0, bool selected, double scale, int32_t y0) const;
    // A key token "key=value" of the inline code; in Macros.ini "bc=" sets
    // only the brush colour.
    void ApplyKey(std::string_view token, bool fromFile);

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

class TMacroObject : public TWoxObject, public TWoxList {
public:
    explicit TMacroObject(std::string name = {}) : Name(std::move(name)) {}
    // Name, header values and copies of all items.
    static std::unique_ptr<TMacroObject> CreateCopy(const TMacroObject &source);
    // The macro of an inline code; a text without "@[m;" gives an empty macro
    // without name.
    static std::unique_ptr<TMacroObject> CreateFromCode(const std::string &text);
    // The inline code of the macro, name first.
    std::string ToCode() const;
    // The body of a macro in Macros.ini: from the line after index up to the
    // line beginning with "[]" (index left there).
    void ReadText(const std::vector<std::string> &lines, int &index, const std::string &fileName = {});
    // Draws every item in order.
    void Draw(TWOX_Canvas &surface, int32_t x0, bool selected, double scale, int32_t y0) const;
    // A header key ("MW=" .. "MT=", upper case) with its value.
    void ApplyHeaderKey(std::string_view key, const std::string &value);

    TGraficItem *GraficItem(int index) const { return SharedItemAs<TGraficItem>(index); }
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

class TMacroGroup : public TWoxObject, public TWoxList {
public:
    explicit TMacroGroup(std::string name) : Name(std::move(name)) {}
    // From the line after index up to the line beginning with "{}" (index left there).
    void ReadText(const std::vector<std::string> &lines, int &index, const std::string &fileName = {});
    TMacroObject *Macro(int index) const { return SharedItemAs<TMacroObject>(index); }

    std::string Name;
};

// Macros.ini: the library of macros, grouped by name.
class TGraficLibrary : public TWoxList {
public:
    explicit TGraficLibrary(std::string fileName = {}) : FileName(std::move(fileName)) {}
    // Clears the library and reads the file; a missing file or one whose first
    // line lacks "<!macro version=" leaves it empty.
    void LoadFromFile(const std::string &fileName);
    TMacroGroup *Group(int index) const { return SharedItemAs<TMacroGroup>(index); }
    // nullptr when either index is out of range.
    TMacroObject *GetMacro(int groupIndex, int index) const;

    std::string FileName;
};

// The program's macro library; null until loaded.
extern std::unique_ptr<TGraficLibrary> GraficLibrary;
constexpr const char *MacroFileName = "Macros.ini";

// True when the file exists and its first line holds "<!macro version=".
bool IsMacroFile(const std::string &fileName);
// The start-up step: only a macro file creates (or clears) and loads the library.
void LoadGraficLibrary(const std::string &fileName, std::unique_ptr<TGraficLibrary> &library);
