#pragma once
// Music-font symbol entries: one glyph of the symbol font at a tick. Code 138
// is the bar-settings mark, whose settings live in a part-0 bar-info attribute.
#include "song/events/counters.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TBarInfoAttribut;

struct TGlyphRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const TGlyphRect &) const = default;
};

class TGraficCharCounter : public TCounter {
public:
    static constexpr uint16_t RecordTag = rtGraficCharCounter;
    static constexpr uint8_t BarSettingsChar = 138;
    static constexpr uint8_t BarMarkChar = 137;
    // Data of an octave line (codes 186, 187) whose height the user set:
    // placed at a height with the tool, dragged or moved up or down. It
    // stands at its yPos on every system; one written from the notes (Data
    // 0) is placed by the layout by the notes it covers.
    static constexpr int32_t UsersHeightData = 43;

    TGraficCharCounter(int32_t tick, int32_t yPos, int32_t data, uint8_t chr, int32_t lengthT, int32_t xDelta,
                       int32_t val2);
    ~TGraficCharCounter() override;
    // Every value, the attribute list and Width; EditFlag 0 in the copy.
    static std::unique_ptr<TGraficCharCounter> CreateCopy(const TGraficCharCounter &source);
    static std::unique_ptr<TGraficCharCounter> CreateFromReader(ValueReader &reader);
    std::unique_ptr<TCounter> CreateAt(int32_t tick) const override;
    uint8_t DisplayChar() const override { return Char; }

    // Symbol lists of parts and print tracks: a bar-settings mark goes as a
    // code-101 entry one tick later, without settings.
    void WriteTo(ValueWriter &writer) const;
    // Symbol lists of score arrangements: a bar-settings mark carries its
    // settings packed into Data, LengthT and Val2.
    void WriteToScore(ValueWriter &writer) const;
    // From the line after index up to the end tag, index left on it. False
    // when the entry is not accepted (an empty bar-settings mark with dropEmpty).
    bool ReadText(const std::vector<std::string> &lines, int &index, bool dropEmpty, std::string_view endTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    void CacheBarInfo();
    void PackBarInfo();
    int32_t GetYPos() const { return yPos; }
    bool IsOctaveLine() const { return Char == 186 || Char == 187; }
    bool HeightIsUsers() const { return Data != 0; }
    int32_t GetXDelta() const { return xDelta; }

    bool HasBarInfo() const;
    int BarInfoPlacement(int def) const;
    int BarChangePlacement(int def) const;
    int TuneChangePlacement(int def) const;
    bool HasBarChange() const;
    bool HasTuneChange() const;
    bool BarChangeIsTwo() const;
    bool TuneChangeIsTwo() const;
    bool ShowBarNrIsTwo() const;
    bool BarChangeEndIsTwo() const;
    bool BarEndOpenIsTwo() const;
    bool TakesNewStartBarNr() const;
    int32_t NewStartBarNr() const;
    bool HasDeltaToNextBar() const;
    int32_t DeltaToNextBar() const;

    // The box the glyph covers around its reference point, y downwards.
    void GetGlyphRect(TGlyphRect &rect, double scale) const;
    // Moves a symbol's position to the reference point its glyph is drawn at.
    void AdjustGlyphOrigin(int32_t &x, int32_t &y, double scale) const;

    int32_t yPos = 0;
    int32_t Data = 0;
    uint8_t Char = 32;
    int32_t LengthT = 0;
    int32_t xDelta = 0;
    int32_t Val2 = 0;
    std::unique_ptr<TAttributeList> Attributes;
    TBarInfoAttribut *BarInfo = nullptr;   // points into Attributes
    uint8_t EditFlag = 0;                  // score editor only; not stored
    int32_t Width = 10;                    // set by the collection; not stored

private:
    // The record as it stands, with or without the attribute list.
    void WriteRecord(ValueWriter &writer, bool withAttributes) const;
    // The bar settings packed into the entry's Data, LengthT and Val2.
    void PackBarInfo(TGraficCharCounter &into) const;
};

// Glyph codes of files with symbol level below 2 and of level 2.
uint8_t ConvertGlyphCodeLevel1(uint8_t code);
uint8_t ConvertGlyphCodeLevel2(uint8_t code);
