#pragma once
// The comparison of the text lines of records with a field table.
#include "foundation/fieldtable.h"
#include "song/events/textcompare.h"

#include <algorithm>
#include <cstdint>

// The lines WriteFieldKeys writes for a and b with one prefix, line by line:
// Differ at the first line of a key whose value reads otherwise; Unknown
// where a key stands in one and not the other, as the lines after it no
// longer face each other.
template <class R> TTextVerdict CompareFieldKeys(const R &a, const R &b, TFields<R> fields)
{
    uint8_t groups = 0;
    for (const TField<R> &f : fields)
        groups = std::max<uint8_t>(groups, uint8_t(f.Rule.TextGroup + 1));
    for (uint8_t group = 0; group < groups; ++group)
        for (const TField<R> &f : fields) {
            if (f.Key.empty() || f.Rule.TextGroup != group)
                continue;
            TTextVerdict verdict = TTextVerdict::Same;
            VisitField(f, [&](auto member) {
                const auto &x = a.*member;
                const auto &y = b.*member;
                const bool xShown = f.Rule.Always || !fieldtable_detail::IsDefault(x, f.Rule);
                const bool yShown = f.Rule.Always || !fieldtable_detail::IsDefault(y, f.Rule);
                if (xShown != yShown)
                    verdict = TTextVerdict::Unknown;
                else if (xShown && !(x == y) &&
                         fieldtable_detail::ValueText(x, f.Rule) != fieldtable_detail::ValueText(y, f.Rule))
                    verdict = TTextVerdict::Differ;
            });
            if (verdict != TTextVerdict::Same)
                return verdict;
        }
    return TTextVerdict::Same;
}
