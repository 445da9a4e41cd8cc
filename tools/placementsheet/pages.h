#pragma once
// The pages of the placement sheet. Each page places glyphs of the music
// fonts with the score painters' own formulas around notes, clefs and
// staves, and measures what an engraver looks at: clearances to heads,
// staff lines and neighbouring glyphs, and offsets from the centre a glyph
// should meet.
#include <string>

class Sheet;

struct Page {
    std::string name;    // file name part
    double width, height;   // layout units
    void (*draw)(Sheet &);
};

extern const Page Pages[];
extern const int PageCount;
