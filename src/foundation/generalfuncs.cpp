/*
 * Formats times and numbers, tests points and rectangles, takes file names apart, and reads and
 * writes bits and bit fields. The functions keep no state between calls. Setting a bit goes
 * through SetBitOf for every width, and bit fields go through ValidField and FieldMask, so the
 * range rules sit in one place. The path functions work on the text alone, except DriveState and
 * IsDirectory, which ask the file system.
 */
#include "foundation/generalfuncs.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/textfuncs.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// The width is a minimum: 7 with width 3 gives "007", while 1234 with width 2 stays "1234". A
// minus sign would use up one of the places, so MsToTimeText passes the magnitude and adds the
// sign itself.
std::string Padded(int64_t value, int width)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
    return buffer;
}

bool IsDriveLetterPath(std::string_view path)
{
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}

// Climbs from the cleaned absolute path until something exists. When only "/media/usb" exists,
// "/media/usb/new/song" gives "/media/usb". The comparison with the parent ends the loop if a step
// leads nowhere.
QString NearestExistingPath(const QString &path)
{
    QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    while (!info.exists() && !info.isRoot()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            break;
        info = QFileInfo(parent);
    }
    return info.absoluteFilePath();
}

// A shift by a number outside the width is undefined, so this test has to come before each shift
// by n.
template <class T> bool ValidBit(int32_t n)
{
    return n >= 0 && n < int32_t(sizeof(T) * 8);
}

// Works on the unsigned form, so the top bit of an int32_t is handled like the others. Value 5
// with bit 1 set gives 7, and with bit 0 cleared gives 4.
template <class T> void SetBitOf(T &value, int32_t n, bool state)
{
    if (!ValidBit<T>(n))
        return;
    using U = std::make_unsigned_t<T>;
    const U mask = U(U(1) << n);
    value = T(state ? U(U(value) | mask) : U(U(value) & U(~mask)));
}

// Bits 4 to 7 give four ones moved up by 4, 0xF0. The shift is done in 32 bits, so the full range
// 0 to 15 still gives 0xFFFF. The range must have passed ValidField.
uint16_t FieldMask(int32_t low, int32_t high)
{
    return uint16_t(((1u << (high - low + 1)) - 1) << low);
}

bool ValidField(int32_t low, int32_t high)
{
    return low >= 0 && high < 16 && low <= high;
}

} // namespace

// ---- Time and numbers -------------------------------------------------------

std::string MsToTimeText(int32_t ms)
{
    // Widened before std::abs, because the smallest int32_t has no positive counterpart in 32
    // bits. For -1500 the result is "-00:01:500 ".
    const int64_t magnitude = std::abs(int64_t(ms));
    const std::string sign = ms < 0 ? "-" : "";
    return sign + Padded(magnitude / 60000, 2) + ":" + Padded(magnitude % 60000 / 1000, 2) + ":" +
           Padded(magnitude % 1000, 3) + " ";
}

std::string GroupThousands(int32_t value)
{
    const std::string digits = std::to_string(std::abs(int64_t(value)));
    std::string result;
    // The first group takes the digits left over: one of seven digits, but three of six, so that
    // no empty group with a stray "'" comes first.
    const size_t head = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    result = digits.substr(0, head);
    for (size_t i = head; i < digits.size(); i += 3)
        result += "'" + digits.substr(i, 3);
    return value < 0 ? "-" + result : result;
}

std::string FormatRealText(std::string_view text, int32_t decimals, bool asReal)
{
    if (!asReal)
        return CleanNumberText(text);
    const std::string plain = RemoveBlanks(text);
    double value = 0;
    const char *first = plain.data();
    const char *last = first + plain.size();
    // from_chars accepts a leading minus but no plus, so a plus is stepped over.
    if (!plain.empty() && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    // The whole text has to be used up: "1e3" stops at the "e" in fixed format and is refused.
    // from_chars also reads "inf" and "nan", which the last test turns away.
    if (plain.empty() || error != std::errc() || end != last || !std::isfinite(value))
        throw EConvertError(NoRealText(CodePageToUtf8(plain)));
    // The largest double has 309 digits before the point; with a sign, the point and at most 30
    // decimals the text still fits.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(decimals, 0, 30), value);
    std::string result = buffer;
    std::replace(result.begin(), result.end(), '.', LocaleDecimalSeparator());
    return result;
}

double SinDegrees(double degrees)
{
    return std::sin(degrees * std::numbers::pi / 180.0);
}

void SwapInt(int32_t &a, int32_t &b)
{
    std::swap(a, b);
}

void FillBoolsTrue(TBoolArray &values)
{
    values.fill(true);
}

bool RunDll(std::string_view, std::string_view, std::string_view, bool, int32_t)
{
    return false;
}

// ---- Rectangles and points ----------------------------------------------------

void InitRect(TRect &rect, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    rect = {left, top, right, bottom};
}

void SetRectValues(int32_t left, int32_t top, int32_t right, int32_t bottom, TRect &rect)
{
    rect = {left, top, right, bottom};
}

void ClearRect(TRect &rect)
{
    rect = {};
}

bool PointInRect(const TRect &rect, int32_t x, int32_t y)
{
    return rect.Left <= x && x <= rect.Right && rect.Top <= y && y < rect.Bottom;
}

bool PointInRectangle(const TRect &rect, int32_t x, int32_t y)
{
    return PointInRect(rect, x, y);
}

// The sums are formed in 64 bits, so a position near the int32_t limit cannot overflow. Left 10
// with width 5 holds x from 10 to 15, but top 10 with height 5 holds y from 10 to 14.
bool PointInSizedRect(const TRect &rect, int32_t x, int32_t y)
{
    return rect.Left <= x && int64_t(x) <= int64_t(rect.Left) + rect.Right && rect.Top <= y &&
           int64_t(y) < int64_t(rect.Top) + rect.Bottom;
}

bool RectsOverlap(int32_t left1, int32_t top1, int32_t right1, int32_t bottom1, int32_t left2, int32_t top2,
                  int32_t right2, int32_t bottom2)
{
    return left1 < right2 && left2 < right1 && top1 < bottom2 && top2 < bottom1;
}

bool MovedBeyond(int32_t tolerance, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // Each axis is judged by itself: with tolerance 3 a move by (3, 3) stays within, a move by (4,
    // 0) does not. The differences are 64-bit, so distant points do not overflow.
    return std::abs(int64_t(x1) - x0) > tolerance || std::abs(int64_t(y1) - y0) > tolerance;
}

// ---- Drives, folders and file names ------------------------------------------

int32_t DriveState(std::string_view path)
{
    // Decided before Qt is asked, which would take "c:\songs" here for a relative name and judge
    // the volume of the current folder.
    if (path.empty() || IsDriveLetterPath(path))
        return 1;
    const QStorageInfo storage(NearestExistingPath(ToQString(path)));
    if (!storage.isValid() || !storage.isReady())
        return 1;
    return QFileInfo(storage.rootPath()).isReadable() ? 0 : 2;
}

bool IsDirectory(std::string_view path)
{
    return !path.empty() && QFileInfo(ToQString(path)).isDir();
}

std::string RemoveFileExt(std::string_view fileName)
{
    const size_t point = fileName.rfind('.');
    const size_t slash = fileName.rfind('/');
    // A point before the last "/" belongs to a folder: "/a.b/song" stays whole, while
    // "song.tar.gz" becomes "song.tar".
    if (point == std::string_view::npos || (slash != std::string_view::npos && slash > point))
        return std::string(fileName);
    return std::string(fileName.substr(0, point));
}

std::string StripPath(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void SplitFileName(std::string &path, std::string &name)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        name = path;
        return;
    }
    // The name is taken before the path is cut, so the two arguments must be different strings.
    // "/b.mid" leaves an empty path.
    name = path.substr(slash + 1);
    path.erase(slash);
}

void CopyToCharArray(std::string_view text, int32_t start, int32_t count, std::span<char> array)
{
    if (array.empty())
        return;
    // A start below 1 counts as 1. The test of count below comes before its cast, since a negative
    // count would turn into a huge size.
    const size_t from = size_t(std::max(start, 1) - 1);
    const std::string_view part =
        from < text.size() && count > 0 ? text.substr(from, size_t(count)) : std::string_view();
    // One place is kept for the zero byte: "ABCDEFG" from 3 with count 4 gives "CDEF", but only
    // "CDE" in an array of four.
    const size_t n = std::min(part.size(), array.size() - 1);
    std::copy_n(part.begin(), n, array.begin());
    array[n] = '\0';
}

std::string LoadModuleString(const TStringModule *module, int32_t id)
{
    std::string text;
    if (!module || !module->FindString(id, text))
        return {};
    if (text.size() > 255)
        text.resize(255);
    return text;
}

// ---- Bits ---------------------------------------------------------------------

bool IsBitSet(uint32_t value, int32_t n)
{
    return ValidBit<uint32_t>(n) && ((value >> n) & 1u) != 0;
}

// As a bit outside the width reads as clear, asking for bit 40 to be false gives true.
bool BitIs(uint32_t value, int32_t n, bool state)
{
    return IsBitSet(value, n) == state;
}

void SetBit(uint32_t &value, int32_t n, bool state)
{
    SetBitOf(value, n, state);
}

void SetBit(int32_t &value, int32_t n, bool state)
{
    SetBitOf(value, n, state);
}

void SetBitB(uint32_t &value, int32_t n, bool state)
{
    SetBitOf(value, n, state);
}

void SetBitB(int32_t &value, int32_t n, bool state)
{
    SetBitOf(value, n, state);
}

bool WordBitIs(uint16_t value, int32_t n, bool state)
{
    const bool set = ValidBit<uint16_t>(n) && ((value >> n) & 1u) != 0;
    return set == state;
}

void SetWordBit(uint16_t &value, int32_t n, bool state)
{
    SetBitOf(value, n, state);
}

// Bits 4 to 7 of 0x1234 give 3.
uint16_t GetBitField(uint16_t value, int32_t low, int32_t high)
{
    if (!ValidField(low, high))
        return 0;
    return uint16_t((value & FieldMask(low, high)) >> low);
}

void SetBitField(uint16_t &value, int32_t low, int32_t high, uint16_t field)
{
    if (!ValidField(low, high))
        return;
    const uint16_t mask = FieldMask(low, high);
    // The mask also cuts a field that is too wide: 0x1F put into bits 4 to 7 of 0x1234 gives
    // 0x12F4, and bit 8 is not disturbed.
    value = uint16_t((value & ~mask) | ((uint32_t(field) << low) & mask));
}

// ---- System language ------------------------------------------------------------

void SystemLanguageName(std::string &text)
{
    const char *name = nullptr;
    switch (QLocale().language()) {
    case QLocale::Danish: name = "Dänisch"; break;
    case QLocale::German: name = "Deutsch"; break;
    case QLocale::English: name = "Englisch"; break;
    case QLocale::Spanish: name = "Spanischh"; break;
    case QLocale::Finnish: name = "Finnisch"; break;
    case QLocale::French: name = "Französich"; break;
    case QLocale::Italian: name = "Italienisch"; break;
    case QLocale::Japanese: name = "Japanisch"; break;
    case QLocale::Dutch: name = "Flämisch"; break;
    case QLocale::NorwegianBokmal:
    case QLocale::NorwegianNynorsk: name = "Norwegisch"; break;
    case QLocale::Portuguese: name = "Protugiesisch"; break;
    case QLocale::Swedish: name = "Schwedisch"; break;
    default: return;
    }
    // The names above are UTF-8 literals, so they are converted for the code-page texts. Other
    // languages have returned by now, which keeps name from being null here.
    text = Utf8ToCodePage(name);
}
