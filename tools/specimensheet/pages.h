#pragma once
// The pages of the specimen sheet, in layout units (20 per staff space).
#include <string>

class Engraver;

struct SpecimenPage {
    std::string name;
    double width;
    double height;
    void (*draw)(Engraver &);
};

extern const SpecimenPage SpecimenPages[];
extern const int SpecimenPageCount;
