#pragma once
// Small functions shared across the program: time and number texts,
// rectangles and points, folder and file names, bit fields. Texts are
// code-page strings; paths use "/" as the separator.
#include "foundation/configfile.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// ---- Time and numbers -------------------------------------------------------

// "mm:ss:mmm " (minutes with two digits or more, then a blank): 83456 gives "01:23:456 ".
std::string MsToTimeText(int32_t ms);
// Digits in groups of three from the right joined by "'": 1234567 gives
// "1'234'567"; a minus sign stays in front of the first group.
std::string GroupThousands(int32_t value);
// asReal false: the text cleaned by CleanNumberText. asReal true: the text
// read as a real with a point as separator (blanks ignored) and written with
// that many decimals (none below 1) and the locale separator; a text that is
// no number throws EConvertError.
std::string FormatRealText(std::string_view text, int32_t decimals, bool asReal);
double SinDegrees(double degrees);
void SwapInt(int32_t &a, int32_t &b);
void FillBoolsTrue(TBoolArray &values);

// There is no library runner on this platform: nothing is started and the
// result is false. Callers offer their function through Qt instead.
bool RunDll(std::string_view library, std::string_view entry, std::string_view arguments, bool wait,
            int32_t showMode);

// ---- Rectangles and points ----------------------------------------------------

struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TRect &) const = default;
};

void InitRect(TRect &rect, int32_t left, int32_t top, int32_t right, int32_t bottom);
void SetRectValues(int32_t left, int32_t top, int32_t right, int32_t bottom, TRect &rect);
void ClearRect(TRect &rect);
// left <= x <= right and top <= y < bottom.
bool PointInRect(const TRect &rect, int32_t x, int32_t y);
bool PointInRectangle(const TRect &rect, int32_t x, int32_t y);
// The rectangle holds left, top, width, height: left <= x <= left + width and
// top <= y < top + height.
bool PointInSizedRect(const TRect &rect, int32_t x, int32_t y);
// Rectangles that only touch do not overlap.
bool RectsOverlap(int32_t left1, int32_t top1, int32_t right1, int32_t bottom1, int32_t left2, int32_t top2,
                  int32_t right2, int32_t bottom2);
// True when (x1, y1) lies more than the tolerance from (x0, y0) on either axis.
bool MovedBeyond(int32_t tolerance, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// ---- Drives, folders and file names ------------------------------------------

// Whether the volume of a path can be used: 0 usable, 1 not mounted or not
// ready (also a path in the drive-letter form "c:\..." of another system,
// and the empty path), 2 its root cannot be read. A path that does not exist
// yet is judged by its nearest existing parent folder.
int32_t DriveState(std::string_view path);
bool IsDirectory(std::string_view path);
// The name without the part from the last point of its last path component.
std::string RemoveFileExt(std::string_view fileName);
// The part behind the last "/".
std::string StripPath(std::string_view path);
// name := the part behind the last "/"; path := the folder without its
// trailing "/". Without a "/" the name is the whole text and path is unchanged.
void SplitFileName(std::string &path, std::string &name);
// count characters from the 1-based position start, then a zero byte; cut to
// what the array holds.
void CopyToCharArray(std::string_view text, int32_t start, int32_t count, std::span<char> array);

// A module of numbered string resources (the symbol resource library is one).
class TStringModule {
public:
    virtual ~TStringModule() = default;
    // The string of an id; false when the module has none.
    virtual bool FindString(int32_t id, std::string &text) const = 0;
};

// The string of an id of the module, at most 255 characters; empty when the
// module or the string does not exist.
std::string LoadModuleString(const TStringModule *module, int32_t id);

// Releases a bitmap when it exists.
template <class Bitmap> void FreeBitmap(std::unique_ptr<Bitmap> &bitmap)
{
    bitmap.reset();
}

// ---- Bits (bit n counts from 0 at the least significant bit) -----------------
// A bit number outside the value's width reads as clear and is not set.

bool IsBitSet(uint32_t value, int32_t n);
bool BitIs(uint32_t value, int32_t n, bool state);
void SetBit(uint32_t &value, int32_t n, bool state);
void SetBit(int32_t &value, int32_t n, bool state);
void SetBitB(uint32_t &value, int32_t n, bool state);
void SetBitB(int32_t &value, int32_t n, bool state);
bool WordBitIs(uint16_t value, int32_t n, bool state);
void SetWordBit(uint16_t &value, int32_t n, bool state);
// Bits low..high shifted down to bit 0 (0 for an empty or invalid range).
uint16_t GetBitField(uint16_t value, int32_t low, int32_t high);
// Bits low..high replaced by the low bits of field; the other bits stay.
void SetBitField(uint16_t &value, int32_t low, int32_t high, uint16_t field);

// ---- System language --------------------------------------------------------

// The German name of the user's language for Danish, German, English,
// Spanish, Finnish, French, Italian, Japanese, Dutch, Norwegian, Portuguese
// and Swedish; for any other language the text is left unchanged.
void SystemLanguageName(std::string &text);
