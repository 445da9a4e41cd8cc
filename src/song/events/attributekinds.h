#pragma once
// The attribute classes of the kinds that carry more than the base fields.
#include "song/events/attributes.h"
#include "song/fontblock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Kind 4: note display settings.
class TNotenAttribut : public TMainAttribut {
public:
    static constexpr uint16_t RecordTag = rtNotenAttribut;
    explicit TNotenAttribut(int32_t partNr = 0) : TMainAttribut(akNoten, partNr) {}
    std::unique_ptr<TMainAttribut> CreateCopy(int32_t partNr) const override;
    uint16_t BinaryTag() const override { return RecordTag; }
    void WriteTo(ValueWriter &writer) const override;
    void ReadKindData(ValueReader &reader) override;
    void WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const override;
    TTextVerdict CompareKindText(const TMainAttribut &other) const override;
    void ReadKindLine(const std::vector<std::string> &lines, int &index) override;

    uint8_t GetTab() const { return Tab; }
    void SetTab(int32_t value) { if (value >= 0 && value <= 32) Tab = uint8_t(value); }
    // 1 when Tab < n, 2 when Tab < 2n - 1, else 3.
    int TabRange(int n) const;

    uint8_t Header = 0;      // note head 0..14
    uint8_t Sign = 0;        // 0 or 1
    uint8_t ShowSign = 0;    // 0 or 1
    uint8_t Vor = 0;         // 0..23
    bool ChgDir = false;
    bool ChgBogen = false;
    uint8_t Tab = 0;         // tablature value 0..32
    int32_t xDelta = 0;
    int32_t Voice = 0;
    bool ChgPress = false;
    bool ChgTriDir = false;
    bool ChgArtDir = false;
    bool Single = false;
    int32_t Color = 0;
    int32_t HalsLength = 0;
    int32_t PosDelta = 0;
    int32_t ShowLength = 0;
    bool InClamp = false;
    int32_t LayoutValue = 0;   // score engine only; not stored, not copied
};

// Kind 5.
class TNotenArtikulationAttribut : public TMainAttribut {
public:
    static constexpr uint16_t RecordTag = rtNotenArtikulationAttribut;
    explicit TNotenArtikulationAttribut(int32_t partNr = 0, uint8_t artik = 0)
        : TMainAttribut(akArtikulation, partNr), Artik(artik) {}
    std::unique_ptr<TMainAttribut> CreateCopy(int32_t partNr) const override;
    uint16_t BinaryTag() const override { return RecordTag; }
    void WriteTo(ValueWriter &writer) const override;
    void ReadKindData(ValueReader &reader) override;
    void WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const override;
    TTextVerdict CompareKindText(const TMainAttribut &other) const override;
    void ReadKindLine(const std::vector<std::string> &lines, int &index) override;

    uint8_t Artik = 0;   // 0..22
    uint8_t Sign = 0;    // 0 or 1
};

// Kind 6: chord-symbol settings of a chord text entry.
class TChordAttribut : public TMainAttribut {
public:
    static constexpr uint16_t RecordTag = rtChordAttribut;
    explicit TChordAttribut(int32_t partNr = 0) : TMainAttribut(akChord, partNr) {}
    std::unique_ptr<TMainAttribut> CreateCopy(int32_t partNr) const override;
    uint16_t BinaryTag() const override { return RecordTag; }
    void WriteTo(ValueWriter &writer) const override;
    void ReadKindData(ValueReader &reader) override;
    void WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const override;
    TTextVerdict CompareKindText(const TMainAttribut &other) const override;
    void ReadKindLine(const std::vector<std::string> &lines, int &index) override;

    uint8_t Enharm = 0;   // 0 or 1
    std::string Text;
};

// Kind 7: text with font. The binary form keeps the font, not the text.
class TTextAttribut : public TMainAttribut {
public:
    static constexpr uint16_t RecordTag = rtTextAttribut;
    explicit TTextAttribut(int32_t partNr = 0) : TMainAttribut(akText, partNr) {}
    std::unique_ptr<TMainAttribut> CreateCopy(int32_t partNr) const override;
    uint16_t BinaryTag() const override { return RecordTag; }
    void WriteTo(ValueWriter &writer) const override;
    void ReadKindData(ValueReader &reader) override;
    void WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const override;
    void ReadKindLine(const std::vector<std::string> &lines, int &index) override;

    TFontSetting Font = DefaultBlockFont();
    std::string Text;
};

// Kind 8: space before and after a symbol.
class TGraficSymbolAttribut : public TMainAttribut {
public:
    static constexpr uint16_t RecordTag = rtGraficSymbolAttribut;
    explicit TGraficSymbolAttribut(int32_t partNr = 0) : TMainAttribut(akGraficSymbol, partNr) {}
    std::unique_ptr<TMainAttribut> CreateCopy(int32_t partNr) const override;
    uint16_t BinaryTag() const override { return RecordTag; }
    void WriteTo(ValueWriter &writer) const override;
    void ReadKindData(ValueReader &reader) override;
    void WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const override;
    TTextVerdict CompareKindText(const TMainAttribut &other) const override;
    void ReadKindLine(const std::vector<std::string> &lines, int &index) override;

    int32_t PreSpace = 0;
    int32_t PostSpace = 0;
};

// Kind 10: beam settings. It has no binary record.
class TNotenBalkenAttribut : public TMainAttribut {
public:
    explicit TNotenBalkenAttribut(int32_t partNr = 0) : TMainAttribut(akBalken, partNr) {}
    std::unique_ptr<TMainAttribut> CreateCopy(int32_t partNr) const override;
    uint16_t BinaryTag() const override { return 0; }
    void WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const override;
    TTextVerdict CompareKindText(const TMainAttribut &other) const override;
    void ReadKindLine(const std::vector<std::string> &lines, int &index) override;

    bool Single = false;
    bool End = false;
    bool ToNext = false;
};

// Kind 14: the settings of one bar. Three-state bytes: 0 not set, 1 false, 2 true.
// The binary record keeps only the base; owners pack the settings into their
// own values.
class TBarInfoAttribut : public TMainAttribut {
public:
    explicit TBarInfoAttribut(int32_t partNr = 0);
    // From the packed form: value bits, presence bits, numbers.
    static std::unique_ptr<TBarInfoAttribut> CreateFromBits(int32_t partNr, uint32_t valueBits,
                                                            uint32_t presenceBits, uint32_t numbers);
    std::unique_ptr<TMainAttribut> CreateCopy(int32_t partNr) const override;
    uint16_t BinaryTag() const override { return RecordTag; }
    void WriteKindText(std::vector<std::string> &lines, const std::string &prefix) const override;
    TTextVerdict CompareKindText(const TMainAttribut &other) const override;
    void ReadKindLine(const std::vector<std::string> &lines, int &index) override;
    void CopySettingsFrom(const TBarInfoAttribut &source);

    uint8_t KeyChange = 0;
    uint8_t BarChange = 0;
    uint8_t TuneChange = 0;
    uint8_t ShowBarNr = 0;
    uint8_t TakeNewStartBarNr = 0;
    int32_t NewStartBarNr = 0;
    int32_t TakeDeltaToNextBar = 0;
    uint8_t BarChangeEnd = 0;
    uint8_t BarEndOpen = 0;
    int32_t Taktaufteilung = 0;
    int32_t Pausendarstellung = 0;
    uint8_t AllaBreve = 0;        // the time signature as a sign instead of numbers
    int32_t AllaBreveSign = 0;    // which sign, while AllaBreve is 2

    // Filled by the score engine; never stored.
    struct LayoutValues {
        int32_t First[6]{};
        uint8_t Bytes[2]{12, 12};
        uint8_t Byte = 0;
        int32_t Second[6]{};
        int32_t Last = 4;
    } Layout;
};

// Exchanges the stored settings of two bar-info attributes (undo and redo).
void SwapBarInfoAttribut(TBarInfoAttribut &a, TBarInfoAttribut &b);
