#pragma once
// The instrument reference: device, family and instrument names that tracks,
// style instruments, the metronome and the thru instrument hold, resolved by
// the instrument library at each use.
#include "foundation/woxlist.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TInstrDef {
public:
    TInstrDef() = default;
    TInstrDef(std::string device, std::string family, std::string instrument)
        : DeviceName(std::move(device)), FamilyName(std::move(family)), InstrName(std::move(instrument))
    {
    }
    static std::unique_ptr<TInstrDef> Create(std::string device, std::string family, std::string instrument);
    // On the current output device: "Piano" / "acoustic Grand Piano".
    static std::unique_ptr<TInstrDef> CreatePiano();
    // On the current output device: "GM Drumset" / "acoustic Grand Piano".
    static std::unique_ptr<TInstrDef> CreateDrums();
    static std::unique_ptr<TInstrDef> CreateCopy(const TInstrDef &source);

    // Binary form: the three names as format strings of 31 characters.
    static std::unique_ptr<TInstrDef> CreateFromReader(ValueReader &reader);
    void WriteTo(ValueWriter &writer) const;
    // Text form: the caller writes "<InstrDef>" and "</InstrDef>". ReadText
    // starts on the opening line and leaves index on the closing one.
    void ReadText(const std::vector<std::string> &lines, int &index, std::string_view closingTag);
    void WriteText(std::vector<std::string> &lines, const std::string &indent) const;

    bool operator==(const TInstrDef &) const = default;

    std::string DeviceName;
    std::string FamilyName;
    std::string InstrName;
};
