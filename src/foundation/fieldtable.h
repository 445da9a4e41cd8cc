#pragma once
// Records described once. A record lists its fields in one table of TField
// rows: the member, its key in the key=value text form and a rule for how
// each form stores it. Generic functions drive every form from that table:
//
//   WriteFields / ReadFields      the binary form, rows in table order
//   WriteFieldKeys                text lines "prefix + key + value"
//   ReadFieldKeys                 every key found in one text line
//   CopyFields / ClearFields      copy from another record, reset to zero
//
// Rows stand in the order of the binary form. The text form writes numbers
// in decimal, flags as TRUE / FALSE and texts quoted, and leaves out a value
// that equals its default unless the rule says Always. It writes the rows by
// TextGroup (0 first), each group in table order, for records whose text
// order differs from the binary one. A row with an empty key has no text
// form, a row with fbNone no binary form. A form that holds only part of the
// record (an older layout that ends early) takes part of the table:
// FieldsBefore. What a table cannot say (a field split over two places, a
// list inside the record, fix-ups after reading) stays written out beside it.
//
//   using N = TNotenAttribut;
//   constexpr TField<N> NoteFields[] = {
//       {" Header=", &N::Header, {.Range = frZero, .Min = 0, .Max = 14}},   // a rule: designated initializers
//       {" ChgDir=", &N::ChgDir},
//       {" xDelta=", &N::xDelta, {.TextGroup = 1}},
//   };
//   void N::ReadKindData(ValueReader &reader) { ReadFields(reader, *this, NoteFields); }
//   void N::WriteKindText(Lines &lines, const std::string &prefix) const
//   {
//       WriteFieldKeys(lines, prefix, *this, NoteFields);
//   }
#include "foundation/errors.h"
#include "foundation/textfuncs.h"
#include "foundation/woxlist.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

// How the binary form stores a field.
enum TFieldBinary : uint8_t {
    fbRaw,         // the member's own width, little-endian (bool as a 0/1 byte); a text as a tagged string
    fbTagged,      // a tagged value (integer, boolean or text) of the value encoding
    fbFileInt,     // an integer of the file's integer width (2 or 4 bytes)
    fbVersioned,   // a text by the file's string layout (entry 18): tagged, or old string / character array
    fbNone,        // not in the binary form
};

// What the readers do with a number outside Min..Max. The binary reader
// checks a number as the member holds it, for frThrow rows only.
enum TFieldRange : uint8_t {
    frAny,     // no check: the number as it stands (for 32-bit members)
    frZero,    // the value becomes 0
    frKeep,    // the value stays
    frThrow,   // ERangeError
};

// Everything about a field beyond its key and member; every part has a default.
struct TFieldRule {
    TFieldBinary Binary = fbRaw;
    TFieldRange Range = frAny;
    int32_t Min = std::numeric_limits<int32_t>::min();   // of the text value; also limited by the member's type
    int32_t Max = std::numeric_limits<int32_t>::max();
    int32_t Default = 0;       // the text form leaves the value out when it equals this (texts: when empty)
    bool Always = false;       // the text form writes the value even then
    bool TriState = false;     // a byte 0 unset, 1 false, 2 true: text "FALSE" / "TRUE"
    uint8_t TextGroup = 0;
    uint16_t Chars = 0;        // fbVersioned in the old layout: a character array of this size (0: an old string)
};

template <class R> struct TField {
    using Member = std::variant<bool R::*, uint8_t R::*, int8_t R::*, uint16_t R::*, int32_t R::*, std::string R::*>;

    constexpr TField(std::string_view key, Member member, TFieldRule rule = {}) : Key(key), Field(member), Rule(rule)
    {
    }

    std::string_view Key;   // with its separators, e.g. " Header=" or "DevName="
    Member Field;
    TFieldRule Rule;
};

namespace fieldtable_detail {

template <class T> constexpr int64_t TypeMin() { return int64_t(std::numeric_limits<T>::min()); }
template <class T> constexpr int64_t TypeMax() { return int64_t(std::numeric_limits<T>::max()); }

// The work on one value, for each member type of TField (fieldtable.cpp):
// compiled once there instead of in every source with a table.
template <class T> void WriteValue(ValueWriter &writer, const T &value, TFieldBinary binary, int chars);
template <class T> void ReadValue(ValueReader &reader, T &value, TFieldBinary binary, int chars);
// The binary form's value against the row's range (see TFieldRange).
template <class T> void CheckRange(const T &value, std::string_view key, const TFieldRule &rule);
template <class T> std::string ValueText(const T &value, const TFieldRule &rule);
template <class T> bool IsDefault(const T &value, const TFieldRule &rule);
template <class T> void ReadKey(std::string_view line, std::string_view key, T &value, const TFieldRule &rule);
// The line "prefix + key + value", left out when the value is its default
// and the rule does not say Always.
template <class T>
void WriteKey(std::vector<std::string> &lines, const std::string &prefix, std::string_view key, const T &value,
              const TFieldRule &rule);

} // namespace fieldtable_detail

// Calls fn with the row's member pointer, typed: a switch on the member's
// kind in place of std::visit, whose machinery costs every record type far
// more to compile.
template <class R, class Fn> void VisitField(const TField<R> &f, Fn &&fn)
{
    using Member = typename TField<R>::Member;
    static_assert(std::variant_size_v<Member> == 6, "VisitField names every member kind");
    const Member &m = f.Field;
    switch (m.index()) {
    case 0: fn(*std::get_if<0>(&m)); break;
    case 1: fn(*std::get_if<1>(&m)); break;
    case 2: fn(*std::get_if<2>(&m)); break;
    case 3: fn(*std::get_if<3>(&m)); break;
    case 4: fn(*std::get_if<4>(&m)); break;
    case 5: fn(*std::get_if<5>(&m)); break;
    }
}

// The tables are taken as spans of the record's rows (arrays convert).
template <class R> using TFields = std::span<const TField<std::type_identity_t<R>>>;

// The rows before the row of that key: the part an older layout holds.
template <class R, size_t N> constexpr std::span<const TField<R>> FieldsBefore(const TField<R> (&table)[N],
                                                                               std::string_view key)
{
    size_t n = 0;
    while (n < N && table[n].Key != key)
        ++n;
    return std::span<const TField<R>>(table, n);
}

template <class R> void WriteFields(ValueWriter &writer, const R &record, TFields<R> fields)
{
    using namespace fieldtable_detail;
    for (const TField<R> &f : fields)
        if (f.Rule.Binary != fbNone)
            VisitField(f, [&](auto member) { WriteValue(writer, record.*member, f.Rule.Binary, f.Rule.Chars); });
}

template <class R> void ReadFields(ValueReader &reader, R &record, TFields<R> fields)
{
    using namespace fieldtable_detail;
    for (const TField<R> &f : fields)
        if (f.Rule.Binary != fbNone)
            VisitField(f, [&](auto member) {
                ReadValue(reader, record.*member, f.Rule.Binary, f.Rule.Chars);
                CheckRange(record.*member, f.Key, f.Rule);
            });
}

// Every field of the rows against its range, as the binary reader checks a
// value it reads: for readers that take a record's values by hand.
template <class R> void CheckFields(const R &record, TFields<R> fields)
{
    using namespace fieldtable_detail;
    for (const TField<R> &f : fields)
        VisitField(f, [&](auto member) { CheckRange(record.*member, f.Key, f.Rule); });
}

// One line "prefix + key + value" per field of the text form whose value is
// not its default (or that is written always), group by group.
template <class R>
void WriteFieldKeys(std::vector<std::string> &lines, const std::string &prefix, const R &record,
                    TFields<R> fields)
{
    uint8_t groups = 0;
    for (const TField<R> &f : fields)
        groups = std::max<uint8_t>(groups, uint8_t(f.Rule.TextGroup + 1));
    for (uint8_t group = 0; group < groups; ++group) {
        for (const TField<R> &f : fields) {
            if (f.Key.empty() || f.Rule.TextGroup != group)
                continue;
            VisitField(f, [&](auto member) {
                fieldtable_detail::WriteKey(lines, prefix, f.Key, record.*member, f.Rule);
            });
        }
    }
}

// Takes the value of every field whose key the line holds; the others stay.
template <class R> void ReadFieldKeys(std::string_view line, R &record, TFields<R> fields)
{
    for (const TField<R> &f : fields)
        if (!f.Key.empty() && line.find(f.Key) != std::string_view::npos)
            VisitField(f,
                       [&](auto member) { fieldtable_detail::ReadKey(line, f.Key, record.*member, f.Rule); });
}

template <class R> void CopyFields(R &record, const R &source, TFields<R> fields)
{
    for (const TField<R> &f : fields)
        VisitField(f, [&](auto member) { record.*member = source.*member; });
}

// Every field of the rows to 0, false or empty.
template <class R> void ClearFields(R &record, TFields<R> fields)
{
    for (const TField<R> &f : fields)
        VisitField(f, [&](auto member) { record.*member = {}; });
}
