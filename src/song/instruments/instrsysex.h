#pragma once
// A system exclusive definition of a device: a message as hex text, the
// program events at which it is sent and one element per byte for the
// device editor.
#include "foundation/recordtags.h"
#include "song/instruments/instritem.h"
#include "song/instruments/metalib.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TSysex : public TInstrItem {
public:
    static constexpr uint16_t RecordTag = rtSysex;

    // Program events of SysexFlag.
    enum : int { seProgramStart = 0, seProgramEnd = 1, sePlayStart = 2, sePlayStop = 3 };

    TSysex(std::string name, std::string data);   // Create: flag 0, elements split from the data
    static std::unique_ptr<TSysex> CreateCopy(const TSysex &source);
    // The stored data text is kept as it is, placeholders included. Files of
    // library level below 3 carry no elements: they are split from the data.
    static std::unique_ptr<TSysex> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // From the "<Sysex>" line at index up to "</Sysex>" (index left on it).
    static std::unique_ptr<TSysex> CreateFromText(const std::vector<std::string> &lines, int &index,
                                                  std::string_view closingTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    const std::string &ItemName() const override { return SysexName; }
    void SetItemName(std::string name) override { SysexName = std::move(name); }

    // Appends one element per two-digit byte of the data text.
    void SplitIntoElements(std::string data);
    // 7 for a one-byte placeholder ("xx"), 8 for a two-byte one, else 0.
    int PlaceholderKind() const;
    bool HasPlaceholder() const;
    // The message with F0 and F7; empty when the data holds a placeholder.
    std::vector<uint8_t> GetBytes() const;
    int InsertElement(int index, std::unique_ptr<TExtendetInfo> element);
    int DeleteElement(int index);
    // The value byte of every element, in order.
    std::vector<uint8_t> CopyValues() const;
    // The export form, lines without their line ends.
    void ExportText(std::vector<std::string> &lines) const;
    bool FlagIs(int event) const { return event >= 0 && event < 16 && ((SysexFlag >> event) & 1) != 0; }

    std::string SysexName;
    uint16_t SysexFlag = 0;   // bit n: send at program event n
    std::string SysexData;    // two-digit hex bytes separated by blanks; "x" digits are placeholders
    TExtendetInfoList Elements;
};
