#pragma once
// Checks and field readers shared by the stored forms of accordion layouts.
#include "foundation/errors.h"
#include "foundation/fieldtable.h"
#include "foundation/textfuncs.h"
#include "notation/harmonicalayout.h"

#include <array>
#include <span>
#include <cstdint>
#include <string>
#include <string_view>

namespace harmonica_detail {

inline bool Has(std::string_view line, std::string_view key)
{
    return line.find(key) != std::string_view::npos;
}

inline std::string After(std::string_view line, std::string_view key)
{
    const size_t at = line.find(key);
    return at == std::string_view::npos ? std::string() : std::string(line.substr(at + key.size()));
}

// The next comma-separated field of text reduced to its digits (0 when
// empty); text loses the field and its comma.
inline int32_t NumberField(std::string &text)
{
    std::string field = CutToken(text, ",");
    KeepDigits(field);
    if (field.empty())
        return 0;
    if (field.size() > 9)
        throw ERangeError(ErrorText(14253, "Zahl zu groß: %1", field));
    return std::stoi(field);
}

inline uint8_t ByteValue(int32_t value, const char *what)
{
    if (value < 0 || value > 255)
        throw ERangeError(ErrorText(14254, "%1 außerhalb %2: %3", what, "0..255", std::to_string(value)));
    return uint8_t(value);
}

inline int32_t CheckedCount(int32_t value, int32_t maximum, const char *what)
{
    if (value < 0 || value > maximum)
        throw ERangeError(
            ErrorText(14254, "%1 außerhalb %2: %3", what, "0.." + std::to_string(maximum), std::to_string(value)));
    return value;
}

// The pitch values of a "Druck=" or "Zug=" line: all sixteen buttons of the row.
template <size_t N>
void ReadTrebleLine(std::string values, std::array<int32_t, N> &row)
{
    for (int32_t &pitch : row)
        pitch = NumberField(values);
}

}  // namespace harmonica_detail

// ---- The scalar fields of a layout, described once ----
namespace harmonica_detail {

using H = THarmonicaLayout;
// Rows in the order of the binary form, in five runs between the tables the
// binary form holds (see the indices below); TextGroup is the place in the
// text block. nBassRow and BassDelta stand in the text block behind the
// treble rows and are written beside the table, like the tables themselves.
inline constexpr TField<H> LayoutFields[] = {
    {"  Name=", &H::Name, {.Always = true, .TextGroup = 0}},
    {"  nDiskantRow=", &H::nDiskantRow, {.Binary = fbFileInt, .Range = frThrow, .Min = 0, .Max = 5, .Always = true, .TextGroup = 1}},
    // treble tables
    {"", &H::nBassRow, {.Binary = fbFileInt}},
    // bass tables
    {"", &H::BassDelta, {.Binary = fbFileInt}},
    {"", &H::StoredFlag, {.Binary = fbTagged}},
    {"  Basschannel=", &H::Basschannel, {.Range = frThrow, .Default = 2, .TextGroup = 22}},
    {"  Chordchannel=", &H::Chordchannel, {.Range = frThrow, .Default = 1, .TextGroup = 23}},
    {"  Velocitybase=", &H::Velocitybase, {.Range = frThrow, .Default = 100, .TextGroup = 24}},
    // key table
    {"  SubName=", &H::SubName, {.TextGroup = 25}},
    {"  Taktstriche=", &H::Taktstriche, {.TextGroup = 5}},
    // Rests are on by default: switched off, they must be written to come back.
    {"  Pausen=", &H::Pausen, {.Always = true, .TextGroup = 6}},
    {"  ShowSpezHeader=", &H::ShowSpezHeader, {.TextGroup = 8}},
    {"  AlternateScore=", &H::AlternateScore, {.TextGroup = 9}},
    {"  CapitelLetterDown=", &H::CapitelLetterDown, {.TextGroup = 10}},
    // stored bytes
    {"  DiskantVolume=", &H::DiskantVolume, {.Binary = fbFileInt, .Always = true, .TextGroup = 2}},
    {"  AkkordVolume=", &H::AkkordVolume, {.Binary = fbFileInt, .Always = true, .TextGroup = 3}},
    {"  BassVolume=", &H::BassVolume, {.Binary = fbFileInt, .Always = true, .TextGroup = 4}},
    {"  DiskantDevice=", &H::DiskantDevice, {.Always = true, .TextGroup = 13}},
    {"  ChordDevice=", &H::ChordDevice, {.Always = true, .TextGroup = 16}},
    {"  BassDevice=", &H::BassDevice, {.Always = true, .TextGroup = 19}},
    {"  DiskantFamily=", &H::DiskantFamily, {.Always = true, .TextGroup = 14}},
    {"  ChordFamily=", &H::ChordFamily, {.Always = true, .TextGroup = 17}},
    {"  BassFamily=", &H::BassFamily, {.Always = true, .TextGroup = 20}},
    {"  DiskantInstr=", &H::DiskantInstr, {.Always = true, .TextGroup = 15}},
    {"  ChordInstr=", &H::ChordInstr, {.Always = true, .TextGroup = 18}},
    {"  BassInstr=", &H::BassInstr, {.Always = true, .TextGroup = 21}},
    // the text form only
    {"  Michlbauer=", &H::Michlbauer, {.Binary = fbNone, .TextGroup = 7}},
    {"  SpaceBassChord=", &H::SpaceBassChord, {.Binary = fbNone, .Always = true, .TextGroup = 11}},
    {"  DruckBalkenDelta=", &H::DruckBalkenDelta, {.Binary = fbNone, .Always = true, .TextGroup = 12}},
};

// Where the runs of the binary form start.
inline constexpr size_t BassRowsField = 2;   // behind the treble tables
inline constexpr size_t BassDeltaField = 3;  // behind the bass tables
inline constexpr size_t SubNameField = 8;    // behind the key table
inline constexpr size_t VolumesField = 14;   // behind the stored bytes
inline constexpr size_t TextOnlyFields = 26;
static_assert(std::get<int32_t H::*>(LayoutFields[BassRowsField].Field) == &H::nBassRow);
static_assert(std::get<int32_t H::*>(LayoutFields[BassDeltaField].Field) == &H::BassDelta);
static_assert(std::get<std::string H::*>(LayoutFields[SubNameField].Field) == &H::SubName);
static_assert(std::get<int32_t H::*>(LayoutFields[VolumesField].Field) == &H::DiskantVolume);
static_assert(std::size(LayoutFields) == TextOnlyFields + 3);

// The rows first .. last - 1.
inline std::span<const TField<H>> LayoutRun(size_t first, size_t last)
{
    return std::span<const TField<H>>(LayoutFields).subspan(first, last - first);
}

}  // namespace harmonica_detail
