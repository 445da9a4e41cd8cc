#pragma once
// An instrument of a melodic family or a sound of a drum kit.
#include "foundation/recordtags.h"
#include "song/instruments/instritem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TInstrument : public TInstrObj {
public:
    static constexpr uint16_t RecordTag = rtInstrument;

    TInstrument() = default;
    // Create (name, program, key, bank, volume); Flag 0.
    TInstrument(std::string name, uint8_t program, uint8_t key, uint16_t bank, int8_t volume);
    static std::unique_ptr<TInstrument> CreateCopy(const TInstrument &source);
    static std::unique_ptr<TInstrument> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // From the "<Instr>" line at index up to "</Instr>" (index left on it).
    static std::unique_ptr<TInstrument> CreateFromText(const std::vector<std::string> &lines, int &index,
                                                       std::string_view closingTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    uint8_t BankMsb() const;
    uint8_t BankLsb() const;

    uint8_t PatchNr = 0;
    uint16_t BankNr = 0;   // MSB * 128 + LSB
    int8_t Vol = 0;
    uint8_t Flag = 0;
};
