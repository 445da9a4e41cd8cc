#pragma once
// One page of the placement sheet: drawing helpers in the painters' device
// pixels (zoom z = pixels per layout unit) and the measured clearances,
// written beside the drawing and into the report.
#include "ink.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

class TWOX_Canvas;
struct TFontSetting;

struct Measurement {
    std::string page, item, where, what;
    double units = 0;
};

class Sheet {
public:
    // report is nullptr when the page is drawn again on another surface.
    Sheet(TWOX_Canvas &canvas, int dpi, std::string page, std::vector<Measurement> *report);

    double Z() const { return z_; }
    // The painters' conversions of layout units to device pixels.
    int32_t Trunc(double units) const { return int32_t(units * z_); }
    int32_t Rnd(double units) const { return int32_t(std::nearbyint(units * z_)); }
    // Sheet layout positions (not painter arithmetic).
    int32_t Px(double units) const { return int32_t(std::lround(units * z_)); }

    // A white page of the size (layout units).
    void Clear(double width, double height);
    // The page title and a note wrapped to the page width.
    void Title(const std::string &text, const std::string &note);
    // Text at a sheet position in layout units, top-left aligned.
    void Label(double x, double y, const std::string &text, uint32_t colour = 0, int points = 7, bool bold = false);

    // Glyph code drawn baseline-left at (x, y) with the font; its ink there.
    Ink Glyph(const TFontSetting &font, uint8_t code, int32_t x, int32_t y, uint32_t colour = 0);
    // A line of the width in pixels, and its ink.
    Ink Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, uint32_t colour = 0);
    // Five staff lines from x1 to x2 below the top line y.
    Ink Staff(int32_t x1, int32_t x2, int32_t y);
    void Frame(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour);

    // Records a value in layout units for the item and case and writes it at
    // (x, y) as "what value", coloured by the limit: red below 0, orange
    // below the limit, green otherwise (grey with no limit).
    double Note(const std::string &item, const std::string &where, const std::string &what, double units, double x,
                double y, double limit);
    double Units(double pixels) const { return pixels / z_; }

private:
    TWOX_Canvas &canvas_;
    int dpi_;
    double z_;
    double width_ = 0;
    std::string page_;
    std::vector<Measurement> *report_;
    // Ink of a glyph with its origin at (0, 0), by face, size and code.
    std::map<std::tuple<std::string, int32_t, uint8_t>, Ink> glyphs_;
};

// Signed number with one decimal.
std::string Fixed(double value);
