#pragma once
// The symbol resource library: device, family and controller pictures, the
// General MIDI names as numbered "name=value" strings and the default
// General MIDI output device as a binary device stream. Everything is built
// into the program; pictures are drawn on request.
#include "foundation/errors.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TWOX_Canvas;

// A picture or raw resource the library does not hold.
class EResNotFound : public SonaviaError {
public:
    explicit EResNotFound(const std::string &name)
        : SonaviaError(ErrorText(14279, "Ressource %1 nicht gefunden", name)) {}
};

// Picture names: prefix + symbol number. The device builders give an empty
// name for a negative number; the family and controller builders keep the sign.
std::string DevSymbName(int32_t number);
std::string GMSymbName(int32_t number);
std::string GSSymbName(int32_t number);
std::string WavSymbName(int32_t number);
std::string FamSymbName(int32_t number);
std::string DrumSymbName(int32_t number);
std::string WaveFamSymbName(int32_t number);
std::string CtrlSymbName(int32_t number);

// Numbered strings (at most 255 characters), empty for an id without a string:
//  10001-10128 "program name=program number" (0-based), family by family
//  10201-10248 "drum sound=key" of the family "GM Drumset"
//  10300-10315 "controller=number"
//  10400       "sysex name=data" (hex bytes separated by blanks)
//  10500-10515 "family=instrument count,family number"
std::string LoadModuleString(int32_t id);

// A picture by resource name; throws EResNotFound for a name the library
// does not hold. Backgrounds are transparent. At scale 2 it is drawn twice as
// large, with a device pixel ratio of 2, for such screens.
QImage LoadSymbolBitmap(std::string_view name, int scale = 1);
bool HasSymbolBitmap(std::string_view name);
// The picture drawn at SymbolPictureScale times its size, its top-left
// corner at (0, 0); LoadSymbolBitmap reduces it smoothly. Throws
// EResNotFound as LoadSymbolBitmap does.
void DrawSymbolPicture(TWOX_Canvas &canvas, std::string_view name);
inline constexpr int SymbolPictureScale = 4;

// A raw data resource ("DEV_GENERAL_MIDI"); empty when the library has none.
std::vector<uint8_t> LoadRawResource(std::string_view name);

// Picture sizes in pixels.
inline constexpr int DeviceSymbolWidth = 40, DeviceSymbolHeight = 29;
inline constexpr int FamilySymbolWidth = 24, FamilySymbolHeight = 18;
inline constexpr int ControllerSymbolWidth = 20, ControllerSymbolHeight = 16;
// Highest symbol numbers with a picture: devices 0..12, families 0..16,
// controllers 0..11 (one per value-range kind).
inline constexpr int MaxDeviceSymbol = 12, MaxFamilySymbol = 16, MaxControllerSymbol = 11;
