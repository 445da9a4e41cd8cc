#pragma once
// Key matching of the score layout's text forms. A quoted text runs from the
// "='" that opens it to the end of its line, so a key is taken only where it
// stands before that quote: a title holding "Ti1=" or " Lyrics=TRUE" never
// sets those fields. Several keys may still share one line.
#include "foundation/fieldtable.h"
#include "song/events/ticklist.h"

#include <string>
#include <string_view>
#include <vector>

// What the readers of the layout records accept, in both forms: page units
// (600 per inch) of a paper side, a margin, a height or an offset; bar
// numbers and counts within the song.
inline constexpr int32_t MaxPageUnits = 60000;

// Where the key starts in the line, outside a quoted text; npos when absent.
inline size_t KeyPosition(std::string_view line, std::string_view key)
{
    const size_t quote = line.find("='");
    const size_t limit = quote == std::string_view::npos ? line.size() : quote + 1;
    const size_t pos = line.find(key);
    return pos != std::string_view::npos && pos + key.size() <= limit ? pos : std::string_view::npos;
}

inline bool HasKey(std::string_view line, std::string_view key)
{
    return KeyPosition(line, key) != std::string_view::npos;
}

// The line from the key on, for the key readers; empty when absent.
inline std::string_view FromKey(std::string_view line, std::string_view key)
{
    const size_t pos = KeyPosition(line, key);
    return pos == std::string_view::npos ? std::string_view() : line.substr(pos);
}

// ReadFieldKeys with the keys matched outside quoted texts.
template <class R> void ReadLayoutKeys(std::string_view line, R &record, TFields<R> fields)
{
    // The keys are looked for before the quote only, found once per line.
    const size_t quote = line.find("='");
    const std::string_view head = line.substr(0, quote == std::string_view::npos ? line.size() : quote + 1);
    for (const TField<R> &f : fields) {
        if (f.Key.empty())
            continue;
        const size_t pos = head.find(f.Key);
        if (pos != std::string_view::npos)
            VisitField(f, [&](auto member) {
                fieldtable_detail::ReadKey(line.substr(pos), f.Key, record.*member, f.Rule);
            });
    }
}

// WriteFieldKeys for the text groups first..last only, for records whose
// text form has lines of their own between the groups.
template <class R>
void WriteFieldKeyGroups(std::vector<std::string> &lines, const std::string &prefix, const R &record,
                         TFields<R> fields, uint8_t first, uint8_t last)
{
    for (unsigned group = first; group <= last; ++group) {
        for (const TField<R> &f : fields) {
            if (f.Key.empty() || f.Rule.TextGroup != group)
                continue;
            VisitField(f, [&](auto member) {
                fieldtable_detail::WriteKey(lines, prefix, f.Key, record.*member, f.Rule);
            });
        }
    }
}

// The rows from the row of key from up to (without) the row of key to; to
// empty: up to the end.
template <class R, size_t N>
constexpr std::span<const TField<R>> FieldsBetween(const TField<R> (&table)[N], std::string_view from,
                                                   std::string_view to)
{
    size_t a = 0;
    while (a < N && table[a].Key != from)
        ++a;
    size_t b = a;
    while (b < N && (to.empty() || table[b].Key != to))
        ++b;
    return std::span<const TField<R>>(table + a, b - a);
}

// ReadLayoutKeys for the text groups first..last only.
template <class R>
void ReadLayoutKeyGroups(std::string_view line, R &record, TFields<R> fields, uint8_t first, uint8_t last)
{
    for (const TField<R> &f : fields) {
        if (f.Key.empty() || f.Rule.TextGroup < first || f.Rule.TextGroup > last)
            continue;
        const std::string_view rest = FromKey(line, f.Key);
        if (!rest.empty())
            VisitField(f,
                       [&](auto member) { fieldtable_detail::ReadKey(rest, f.Key, record.*member, f.Rule); });
    }
}
