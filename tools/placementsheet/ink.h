#pragma once
// Ink of single drawn elements (a glyph, a staff line) in device pixels of
// the sheet, and the clearances between them.
#include <QRect>

#include <cstdint>
#include <functional>
#include <vector>

class TWOX_Canvas;

// The pixels an element covers by at least half.
class Ink {
public:
    Ink() = default;
    // Ink of what draw puts on a white image of the size and resolution;
    // Moved places it on the sheet.
    static Ink Of(const QSize &size, int dpi, const std::function<void(TWOX_Canvas &)> &draw);

    bool Empty() const { return box_.isEmpty(); }
    // Tight box of the ink pixels.
    QRect Box() const { return box_; }
    bool At(int x, int y) const;
    Ink Moved(int dx, int dy) const;
    // The ink left (or right) of the widest blank column run inside the box;
    // both halves of a glyph made of two parts side by side.
    Ink LeftPart() const { return Part(true); }
    Ink RightPart() const { return Part(false); }
    void Add(const Ink &other);
    // The ink inside the area.
    Ink Within(const QRect &area) const;

private:
    Ink Part(bool left) const;
    QRect area_;                 // the stored window
    QRect box_;                  // ink within it
    std::vector<uint8_t> bits_;  // area_.width() x area_.height()
};

// Clearance between two inks in pixels: the shortest gap between their
// pixels when apart; when they share pixels, minus the shorter side of the
// box of the shared pixels.
double Clearance(const Ink &a, const Ink &b);
