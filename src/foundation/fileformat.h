#pragma once
// The layout state of one binary file: which string form, integer and real
// widths and record versions its reader or writer uses. Every ValueReader and
// ValueWriter carries its own copy, so two files read or written one after
// the other, or at the same time on two threads, never disturb each other.
#include <array>
#include <cstdint>

// Entries 0..31 the layout versions of the record kinds, 32 a flag byte, 33 spare.
using TVersionTable = std::array<uint8_t, 34>;

// The tables new headers of types 2 and 3 carry.
inline constexpr TVersionTable DefaultVersionTable2 = {3, 3, 6, 7, 1, 3, 1, 2, 1, 1, 2, 2, 1, 1,
                                                       1, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr TVersionTable DefaultVersionTable3 = {3, 3, 7, 8, 1, 5, 1, 3, 1, 1, 3, 3, 1, 1,
                                                       3, 4, 3, 2, 2, 1, 1, 0, 0, 0, 0, 0, 0};
// The table of the layouts this program writes (headers of types 4 and 5).
inline constexpr TVersionTable CurrentVersionTable = {3, 3, 9, 9, 1, 5, 1, 3, 1, 1, 3, 3, 1, 1,
                                                      3, 5, 3, 2, 2, 1, 1, 0, 1, 1, 1, 2, 1};

struct TFileFormat {
    // 2 the old layout (character arrays, length-word strings); 3, 4, 5 the
    // current layouts (tagged strings). Writers choose the string form by it.
    int16_t StringFormat = 5;
    int16_t IntWidth = 4;     // bytes of a versioned integer: 2 or 4
    int16_t RealWidth = 8;    // a versioned real: 6 (48-bit real) or 8 (tagged extended)
    uint16_t HeaderType = 5;  // the header type of the file read
    // Readers test the entries of the file read; writers consult entry 10 and
    // writing a header patches entries 10, 18 and 19.
    TVersionTable Versions = CurrentVersionTable;

    // The string format and both widths of that format: 2 gives 2-byte
    // integers and 6-byte reals, any other 4 and 8.
    void SetFileFormat(int16_t format)
    {
        StringFormat = format;
        IntWidth = format == 2 ? 2 : 4;
        RealWidth = format == 2 ? 6 : 8;
    }
    // The current layout with the string form and widths of format.
    static TFileFormat Of(int16_t format)
    {
        TFileFormat result;
        result.SetFileFormat(format);
        return result;
    }
    bool operator==(const TFileFormat &) const = default;
};
