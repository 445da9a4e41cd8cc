#pragma once
// Controller definitions of a device's controller families: one controller
// (TController) and a combined RPN or NRPN controller (TCombiControl).
#include "foundation/recordtags.h"
#include "song/instruments/instritem.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TController : public TInstrItem {
public:
    static constexpr uint16_t RecordTag = rtController;

    // Message types.
    enum : uint8_t { ctMsb = 1, ctMsbLsb = 2, ctNoValue = 6 };
    // Value-range kinds.
    enum : uint8_t {
        crNone = 0, cr128 = 1, cr16384 = 2, crMsbLsb = 3, crOnOff = 4, crPlusMinus64 = 5, crPlusMinus8192 = 6
    };

    TController(std::string name, uint8_t number);   // Create: type 1, range 1
    static std::unique_ptr<TController> CreateCopy(const TController &source);
    static std::unique_ptr<TController> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // From the "<Ctrl>" line at index up to "</Ctrl>" (index left on it).
    static std::unique_ptr<TController> CreateFromText(const std::vector<std::string> &lines, int &index,
                                                       std::string_view closingTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    const std::string &ItemName() const override { return Name; }
    void SetItemName(std::string name) override { Name = std::move(name); }

    void SetGraphHidden(bool hidden);
    bool InGraphEditor() const { return (CtrlFlag & 1) == 0; }
    uint8_t GetRangeKind() const { return CtrlRange; }
    void SetRangeKind(uint8_t range) { CtrlRange = range; }
    // The picture "CtrlSymb" + CtrlRange; a null image when the library has none.
    QImage CreateSymbolBitmap() const;
    // The MSB and LSB controller numbers of an MSB/LSB controller.
    uint8_t MsbController() const { return uint8_t(CtrlRPN >> 8); }
    uint8_t LsbController() const { return uint8_t(CtrlRPN & 0xFF); }

    std::string Name;
    std::string CtrlText;   // kept in the binary form only
    uint8_t CtrlNr = 0;
    uint8_t CtrlFlag = 0;   // bit 0: not offered in the graphic controller editor
    uint16_t CtrlRPN = 0;   // MSB/LSB controller: MSB number high, LSB number low
    uint8_t CtrlType = ctMsb;
    uint8_t CtrlRange = cr128;
};

// A combined controller: RPN (3) or NRPN (4) parameter selection with data entry.
class TCombiControl : public TInstrItem {
public:
    // The four message slots: parameter MSB, parameter LSB, data MSB, data LSB.
    struct TSlot {
        uint8_t Source = 0;      // 0 the constant Value, 1 the drum key, 2 a scroller
        uint8_t Value = 0;
        uint8_t ValueType = 1;   // 1 128 values, 2 16384, 5 +/-64, 9 +/-24, 10 0 to 24
        bool operator==(const TSlot &) const = default;
    };

    explicit TCombiControl(std::string name);   // Create: the defaults 4, 1, 0 0 1, 0 0 1, 2 0 1, 2 0 1
    static std::unique_ptr<TCombiControl> CreateCopy(const TCombiControl &source);
    static std::unique_ptr<TCombiControl> CreateFromReader(ValueReader &reader);
    // The "CtrlSymb" picture number that shows a slot's source.
    static int SourceSymbol(uint8_t source);

    const std::string &ItemName() const override { return Name; }
    void SetItemName(std::string name) override { Name = std::move(name); }

    std::string Name;
    uint8_t CombiType = 4;       // 3 RPN, 4 NRPN
    uint8_t DataEntryType = 1;   // 0 none, 1 data entry MSB, 2 MSB and LSB
    std::array<TSlot, 4> Slots{{{0, 0, 1}, {0, 0, 1}, {2, 0, 1}, {2, 0, 1}}};
};
