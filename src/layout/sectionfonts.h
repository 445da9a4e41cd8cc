#pragma once
// The thirteen font triples of a print section (name, style, height), each
// described once: its text keys, its members and its defaults. The order is
// that of the binary form: seven, then the five lyric lines (binary: line 1
// only), then six.
#include "layout/printsection.h"

#include <span>

struct TSectionFontRow {
    const char *NameKey;
    const char *StyleKey;
    const char *HighKey;
    std::string TPrintSectionData::*Name;
    uint8_t TPrintSectionData::*Style;
    int32_t TPrintSectionData::*High;
    int32_t DefaultHigh;
    const char *DefaultName;   // nullptr: the section's default text font
};

using S_ = TPrintSectionData;
inline constexpr TSectionFontRow SectionFontsFirst[] = {
    {"MTFontName=", "MTStyle=", "MTHigh=", &S_::MTFontName, &S_::MTStyle, &S_::MTHigh, 168, nullptr},
    {"CFontName=", "CStyle=", "CHigh=", &S_::CFontName, &S_::CStyle, &S_::CHigh, 42, "Vanto5a Chords"},
    {"LFontName=", "LStyle=", "LHigh=", &S_::LFontName, &S_::LStyle, &S_::LHigh, 30, nullptr},
    {"KFontName=", "KStyle=", "KHigh=", &S_::KFontName, &S_::KStyle, &S_::KHigh, 72, nullptr},
    {"TNrFontName=", "TNrStyle=", "TNrHigh=", &S_::TNrFontName, &S_::TNrStyle, &S_::TNrHigh, 28, nullptr},
    {"PNFontName=", "PNStyle=", "PNHigh=", &S_::PNFontName, &S_::PNStyle, &S_::PNHigh, 36, nullptr},
    {"TkNFontName=", "TkNStyle=", "TkNHigh=", &S_::TkNFontName, &S_::TkNStyle, &S_::TkNHigh, 36, nullptr},
};
// The text form writes HarmCBDistance between Harm and MHE.
inline constexpr TSectionFontRow SectionFontsLast[] = {
    {"FTkTFontName=", "FTkTStyle=", "FTkTHigh=", &S_::FTkTFontName, &S_::FTkTStyle, &S_::FTkTHigh, 30, nullptr},
    {"FTFontName=", "FTStyle=", "FTHigh=", &S_::FTFontName, &S_::FTStyle, &S_::FTHigh, 30, nullptr},
    {"FSetFont=", "FSetStyle=", "FSetHigh=", &S_::FSetFont, &S_::FSetStyle, &S_::FSetHigh, 24, "Times New Roman"},
    {"HarmFontName=", "HarmStyle=", "HarmHigh=", &S_::HarmFontName, &S_::HarmStyle, &S_::HarmHigh, 30,
     "Vanto6 Harmonika"},
    {"MHEFontName=", "MHEStyle=", "MHEHigh=", &S_::MHEFontName, &S_::MHEStyle, &S_::MHEHigh, 30, "Vanto6 Veldo"},
    {"TABFontName=", "TABStyle=", "TABHigh=", &S_::TABFontName, &S_::TABStyle, &S_::TABHigh, 24, "Arial"},
};
inline constexpr int LyricLineCount = 5;
inline constexpr int32_t LyricDefaultHigh = 30;
inline constexpr int32_t LyricDefaultFactor = 100;
