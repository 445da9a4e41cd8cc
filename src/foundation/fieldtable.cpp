/*
 * Carries one record member between memory and its stored forms, the binary stream and the
 * key=value text. The functions branch on the member's type at compile time and on the row's rule
 * at run time. The header's table loops call in here row by row: reading binary runs ReadValue and
 * then CheckRange, while the text side goes through WriteKey and ReadKey. Nothing is kept between
 * calls; the position lives in the reader or writer, so the order of the rows is the layout.
 */
#include "foundation/fieldtable.h"

#include "foundation/codepage.h"

#include <charconv>

namespace fieldtable_detail {

// Must choose the same form as ReadValue for a given row: the stream has no field names, so one
// differing width would shift every field after it. Rows with fbNone are filtered out by the
// callers; one passed in here would be written raw.
template <class T> void WriteValue(ValueWriter &writer, const T &value, TFieldBinary binary, int chars)
{
    if constexpr (std::is_same_v<T, std::string>) {
        if (binary == fbVersioned && chars > 0)
            WriteFormatString(writer, value, chars);
        else if (binary == fbVersioned)
            WriteVersionedString(writer, value);
        else
            writer.WriteString(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        // A flag has two forms only: whatever is not fbTagged, fbFileInt included, becomes a
        // single byte.
        if (binary == fbTagged)
            writer.WriteBoolean(value);
        else
            writer.WriteByte(value ? 1 : 0);
    } else if (binary == fbTagged) {
        writer.WriteInteger(int32_t(value));
    } else if (binary == fbFileInt) {
        WriteVersionedInt(writer, int32_t(value));
    } else if constexpr (sizeof(T) == 1) {
        // Sign survives the cast: an int8_t of -1 goes out as byte 255, and the cast back to
        // int8_t in ReadValue gives -1 again.
        writer.WriteByte(uint8_t(value));
    } else if constexpr (sizeof(T) == 2) {
        writer.WriteWord(uint16_t(value));
    } else {
        writer.WriteInt32Raw(int32_t(value));
    }
}

// Stores the value before anything checks it, so when CheckRange throws afterwards the member
// already holds the refused number.
template <class T> void ReadValue(ValueReader &reader, T &value, TFieldBinary binary, int chars)
{
    if constexpr (std::is_same_v<T, std::string>) {
        // The string layout comes from the version table of the file being read, not from the row,
        // so one table serves old and new files.
        const int layout = reader.Format().Versions[18];
        if (binary != fbVersioned)
            value = reader.ReadString();
        else
            value = chars > 0 ? ReadFormatString(reader, layout, chars) : ReadVersionedString(reader, layout);
    } else if constexpr (std::is_same_v<T, bool>) {
        value = binary == fbTagged ? reader.ReadBoolean() : reader.ReadByte() != 0;
    } else if (binary == fbTagged) {
        // The narrowing comes before the range check: a 300 read into a uint8_t member is held as
        // 44, and 44 is what CheckRange sees.
        value = T(reader.ReadInteger());
    } else if (binary == fbFileInt) {
        value = T(ReadFileWidthInt(reader));
    } else if constexpr (sizeof(T) == 1) {
        value = T(reader.ReadByte());
    } else if constexpr (sizeof(T) == 2) {
        value = T(reader.ReadWord());
    } else {
        value = T(reader.ReadInt32Raw());
    }
}

// "The value -2 of TaktNum lies outside 0..9999", in the language of the program.
std::string OutsideText(int64_t number, std::string_view key, int64_t lo, int64_t hi)
{
    // Strips the key to a bare name for the message: " Header=" becomes "Header". A key of blanks
    // only is erased whole, hence the test for empty before back().
    std::string name(key);
    name.erase(0, name.find_first_not_of(' '));
    if (!name.empty() && name.back() == '=')
        name.pop_back();
    return ErrorText(14198, "Wert %1 von %2 liegt außerhalb von %3", std::to_string(number), CodePageToUtf8(name),
                     std::to_string(lo) + ".." + std::to_string(hi));
}

template <class T> void CheckRange(const T &value, std::string_view key, const TFieldRule &rule)
{
    // Strings and flags have no range, so for them the body compiles to nothing and a frThrow rule
    // has no effect.
    if constexpr (!std::is_same_v<T, std::string> && !std::is_same_v<T, bool>) {
        if (rule.Range != frThrow)
            return;
        // The tighter of rule and type wins: Min -5 and Max 300 on a uint8_t member give 0..255.
        // Working in int64_t keeps signed and unsigned members comparable.
        const int64_t lo = std::max<int64_t>(rule.Min, TypeMin<T>());
        const int64_t hi = std::min<int64_t>(rule.Max, TypeMax<T>());
        const int64_t number = int64_t(value);
        if (number < lo || number > hi)
            throw ERangeError(OutsideText(number, key, lo, hi));
    }
}

// WriteKey formats plain numbers itself and comes here for strings, flags and tri-state bytes.
template <class T> std::string ValueText(const T &value, const TFieldRule &rule)
{
    if constexpr (std::is_same_v<T, std::string>)
        return QuotedText(value);
    else if constexpr (std::is_same_v<T, bool>)
        return BoolText(value);
    else if (rule.TriState)
        return TriStateText(value);
    else
        return std::to_string(int64_t(value));
}

// A value left out of the text is not restored by ReadFieldKeys, which leaves members without a
// key untouched. The record must therefore hold its defaults before its text is read.
template <class T> bool IsDefault(const T &value, const TFieldRule &rule)
{
    if constexpr (std::is_same_v<T, std::string>)
        return value.empty();
    else if (rule.TriState)
        return int64_t(value) != 1 && int64_t(value) != 2;   // only a set state has a text
    else
        return int64_t(value) == rule.Default;
}

template <class T> void ReadKey(std::string_view line, std::string_view key, T &value, const TFieldRule &rule)
{
    if constexpr (std::is_same_v<T, std::string>) {
        value = KeyQuotedText(line, key);
    } else if constexpr (std::is_same_v<T, bool>) {
        value = KeyBool(line, key);
    } else if (rule.TriState) {
        value = T(KeyTriState(line, key));
    } else {
        const int64_t lo = std::max<int64_t>(rule.Min, TypeMin<T>());
        const int64_t hi = std::min<int64_t>(rule.Max, TypeMax<T>());
        // The frZero rows read as KeyIntRange reads (the text before the
        // key counts), the others as KeyInt.
        const int64_t number =
            rule.Range == frZero ? KeyIntRange(line, key, INT32_MIN, INT32_MAX, 0) : KeyInt(line, key);
        // A number the member cannot hold is refused whatever the rule.
        const bool fits = number >= TypeMin<T>() && number <= TypeMax<T>();
        // With a range of 0..14 a text value of 20 is stored as 0, while 300 for a uint8_t member
        // does not fit and goes on to the throw below. The 0 is stored even where Min..Max
        // excludes it.
        if (fits && rule.Range == frZero) {
            value = number >= lo && number <= hi ? T(number) : T(0);
            return;
        }
        // A frKeep number that fits the member but lies outside the range takes neither branch, so
        // the old value stays. The error names the limits that were broken: the row's, or the
        // type's when the member cannot hold the number.
        if (fits && (rule.Range == frAny || (number >= lo && number <= hi)))
            value = T(number);
        else if (rule.Range == frThrow || !fits)
            throw ERangeError(OutsideText(number, key, fits ? lo : TypeMin<T>(), fits ? hi : TypeMax<T>()));
    }
}

template <class T>
void WriteKey(std::vector<std::string> &lines, const std::string &prefix, std::string_view key, const T &value,
              const TFieldRule &rule)
{
    if (!rule.Always && IsDefault(value, rule))
        return;
    // The line built in one piece: records write their keys by the thousand.
    std::string line;
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        if (!rule.TriState) {
            // The longest int64_t takes 20 characters with its sign, so to_chars cannot run out of
            // room. It writes no terminator; the length comes from the end pointer.
            char digits[24];
            const char *end = std::to_chars(digits, digits + sizeof digits, int64_t(value)).ptr;
            line.reserve(prefix.size() + key.size() + size_t(end - digits));
            line.append(prefix).append(key).append(digits, size_t(end - digits));
            lines.push_back(std::move(line));
            return;
        }
    }
    const std::string text = ValueText(value, rule);
    line.reserve(prefix.size() + key.size() + text.size());
    line.append(prefix).append(key).append(text);
    lines.push_back(std::move(line));
}

// Every member type a TField row can name.
#define SONAVIA_FIELD_TYPE(T)                                                                                       \
    template void WriteValue(ValueWriter &, const T &, TFieldBinary, int);                                        \
    template void ReadValue(ValueReader &, T &, TFieldBinary, int);                                               \
    template void CheckRange(const T &, std::string_view, const TFieldRule &);                                    \
    template std::string ValueText(const T &, const TFieldRule &);                                                \
    template bool IsDefault(const T &, const TFieldRule &);                                                       \
    template void ReadKey(std::string_view, std::string_view, T &, const TFieldRule &);                           \
    template void WriteKey(std::vector<std::string> &, const std::string &, std::string_view, const T &,           \
                           const TFieldRule &);
// The template bodies exist only in this source, so each alternative of TField's variant needs its
// line here to link. A new member type also needs a case in VisitField.
SONAVIA_FIELD_TYPE(bool)
SONAVIA_FIELD_TYPE(uint8_t)
SONAVIA_FIELD_TYPE(int8_t)
SONAVIA_FIELD_TYPE(uint16_t)
SONAVIA_FIELD_TYPE(int32_t)
SONAVIA_FIELD_TYPE(std::string)
#undef SONAVIA_FIELD_TYPE

} // namespace fieldtable_detail
