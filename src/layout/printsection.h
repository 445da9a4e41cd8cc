#pragma once
// The print section of a score layout: everything not tied to a page, a
// line or a bar (titles, heads and foot, spacing, note spelling options,
// line widths, the text fonts) and the list of print tracks.
#include "layout/printtrack.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TPrintSectionData {
public:
    // All fields zero, empty or false; no print-track list (the owner attaches one).
    explicit TPrintSectionData(const std::string &name);
    ~TPrintSectionData();
    // Moved whole, so an edit can exchange a section's content in place.
    TPrintSectionData(TPrintSectionData &&) noexcept = default;
    TPrintSectionData &operator=(TPrintSectionData &&) noexcept = default;
    static std::unique_ptr<TPrintSectionData> CreateCopy(const TPrintSectionData &source);
    // The defaults of the text form; PartNr and GroupAllways keep their values.
    void SetDefaults();

    // Text and binary forms; omit: symbol lists left out (see TGraficTextOmit).
    void WriteText(std::vector<std::string> &lines, const std::string &indent,
                   const TGraficTextOmit *omit = nullptr) const;
    // Reads the block after line index up to the end tag, index left on it.
    void ReadText(const std::vector<std::string> &lines, int &index, const std::string &endTag);
    void ReadSettingLine(const std::string &line);
    void ReadTextSectionLine(const std::vector<std::string> &lines, int &index);
    // Every value read against its range (the readers call it): throws
    // ERangeError naming the field.
    void CheckRanges();
    void WriteTo(ValueWriter &writer) const;
    static std::unique_ptr<TPrintSectionData> CreateFromReader(ValueReader &reader);

    void SaveTrackOffsets(bool pageView);
    void ApplyTrackOffsets(bool pageView);
    int EffectiveLyricLine(int line) const;
    std::string GetLyricFontName(int line) const;
    uint8_t GetLyricFontStyle(int line) const;
    int32_t GetLyricFontHeight(int line) const;
    double LyricLineFactor(int line) const;
    int32_t LyricLinesHeight(int count, double scale) const;
    void ClearTexts();
    void InsertTempo(int32_t tempo);

    std::string Name;
    int32_t PartNr = 0;
    std::string Ti1, TeL1, TeL2, TeR1, TeR2, Ti2, Ti3, TiNext;
    uint8_t TitelAllign = 0;
    std::unique_ptr<TPrintTrackList> PrintTrackList;
    int32_t xFirstS = 0;
    int32_t xNextPageS = 0;
    int32_t FirstHH = 0;
    int32_t NextHH = 0;
    int32_t FoodHigh = 0;
    std::string Fooder;
    std::string PageString;
    bool PageNumOn = false;
    int32_t SpaceTop = 0;
    int32_t SpaceBottom = 0;
    double NotSize = 0;
    uint8_t NotSpace = 0;
    int32_t yToNextSys = 0;
    bool FreeLDiv = false;
    int32_t BarsPLine = 0;
    uint8_t NumTyp = 0;
    bool NumFrame = false;
    std::string MFonts;
    uint8_t MFontStyle = 0;
    std::string MTFontName; uint8_t MTStyle = 0; int32_t MTHigh = 0;
    std::string CFontName; uint8_t CStyle = 0; int32_t CHigh = 0;
    std::string LFontName; uint8_t LStyle = 0; int32_t LHigh = 0;
    std::string KFontName; uint8_t KStyle = 0; int32_t KHigh = 0;
    std::string TNrFontName; uint8_t TNrStyle = 0; int32_t TNrHigh = 0;
    std::string PNFontName; uint8_t PNStyle = 0; int32_t PNHigh = 0;
    std::string TkNFontName; uint8_t TkNStyle = 0; int32_t TkNHigh = 0;
    // Lyric lines 1..5 at indexes 0..4.
    std::array<std::string, 5> SLFontNameArray;
    std::array<uint8_t, 5> SLStyleArray{};
    std::array<int32_t, 5> SLHighArray{};
    std::array<int32_t, 5> SLFactorArray{};
    std::array<bool, 5> SLIsSetArray{};
    std::string FTkTFontName; uint8_t FTkTStyle = 0; int32_t FTkTHigh = 0;
    std::string FTFontName; uint8_t FTStyle = 0; int32_t FTHigh = 0;
    std::string FSetFont; uint8_t FSetStyle = 0; int32_t FSetHigh = 0;
    std::string HarmFontName; uint8_t HarmStyle = 0; int32_t HarmHigh = 0;
    std::string MHEFontName; uint8_t MHEStyle = 0; int32_t MHEHigh = 0;
    std::string TABFontName; uint8_t TABStyle = 0; int32_t TABHigh = 0;
    bool TeL1WOXF = false;
    bool TeL2WOXF = false;
    bool SwingOn = false;
    int32_t SwingTyp = 0;
    uint8_t NoteMin = 0;
    uint8_t NoteBest = 0;
    bool Auft = false;
    int32_t Aufte = 0;
    int32_t Auftn = 0;
    bool Schluss = false;
    int32_t Schlusse = 0;
    int32_t Schlussn = 0;
    bool Schlussl = false;
    bool TFirstPage = false;
    bool TNextPage = false;
    bool TAllways = false;
    bool FirstEmpty = false;
    bool EndRound = false;
    bool EndAllays = false;
    bool StartOpen = false;
    bool GroupAllways = false;
    bool NEasy = false, NEasy_Half = false, NEasy_P4B = false, NEasy_P4O = false, NEasy_4M = false, NEasy_8M = false;
    bool NGroup = false, NGroup_2B = false;
    bool NBInBeam = false, NBInMid = false, NBInStart = false;
    bool NSplit3 = false;
    bool NDouble = false;
    bool AllaBreveOn = false;
    uint8_t AllaBreve = 0;
    double LineW = 0;
    double NeckLW = 0;
    double BarLW = 0;
    double BeamH = 0;
    double PressH = 0;
    int32_t HarmCBDistance = 0;

private:
    bool textPartStarted_ = false;   // while ReadText runs
};

// The default face of the section's text fonts.
inline constexpr const char *SectionDefaultFontName = "Arial";
