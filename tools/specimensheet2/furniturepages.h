#pragma once
// The specimen pages of the staff furniture: each page draws itself on a
// surface at a resolution; sizes are in layout units (one unit is one pixel
// at 96 dpi, 20 units a staff space).
#include <cstdint>
#include <string>

class TWOX_Canvas;

struct FurniturePage {
    const char *name;
    double width;
    double height;
    void (*draw)(TWOX_Canvas &canvas, double zoom);
};

extern const FurniturePage FurniturePages[];
extern const int FurniturePageCount;
