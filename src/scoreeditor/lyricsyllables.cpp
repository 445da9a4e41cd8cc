/*
 * Cuts a lyrics text into syllables that keep their separator and their offset, then walks them
 * with one shared index, Current. SplitText must run first and leaves no syllable current;
 * SeekToPosition sets one, and Next, Previous, CurrentText and Selection work from it.
 */
#include "scoreeditor/lyricsyllables.h"

#include <algorithm>

void TMemoList::SplitText(const std::string &text)
{
    items_.clear();
    Current = -1;
    const size_t n = text.size();
    size_t consumed = 0;
    while (consumed < n) {
        size_t i = consumed;
        while (i < n && text[i] == ' ')
            ++i;
        const std::string rest = text.substr(i);
        const size_t blank = rest.find(' '), hyphen = rest.find('-'), under = rest.find('_');
        size_t k;   // the syllable's length, separator included
        if (hyphen != std::string::npos || under != std::string::npos) {
            // A missing separator is npos, the largest value, so min picks the one present.
            // "Hal-lo du" gives "Hal-" at 0, "lo " at 4 and "du" at 7.
            k = std::min(hyphen, under) + 1;
            if (blank != std::string::npos && blank + 1 <= k)
                k = blank + 1;
        } else {
            k = blank != std::string::npos ? blank + 1 : rest.size();
        }
        items_.push_back({rest.substr(0, k), int32_t(i)});
        consumed = i + k;
        if (k == 0)
            break;   // blanks only: one empty syllable after them
    }
}

void TMemoList::SeekToPosition(int32_t position)
{
    // Both ends count, so an offset between two syllables finds the earlier one.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Position <= position && position <= items_[i].Position + int32_t(items_[i].Text.size())) {
            Current = int(i);
            return;
        }
    Current = items_.empty() ? -1 : 0;
}

std::string TMemoList::CurrentText() const
{
    return Current >= 0 && Current < Count() ? items_[size_t(Current)].Text : std::string();
}

const TTextItem *TMemoList::Next()
{
    if (Current < 0 || Current >= Count())
        return nullptr;
    // Past the last syllable the list keeps its end: Previous gives the last again.
    if (++Current >= Count())
        return nullptr;
    return &items_[size_t(Current)];
}

const TTextItem *TMemoList::Previous()
{
    if (Current < 0)
        return nullptr;
    // From -1 neither Next nor Previous moves again; a new seek is needed.
    --Current;
    return Current >= 0 && Current < Count() ? &items_[size_t(Current)] : nullptr;
}

void TMemoList::Selection(int32_t &start, int32_t &length) const
{
    if (Current < 0 || Current >= Count()) {
        // length stays untouched here, so test start first.
        start = -1;
        return;
    }
    start = items_[size_t(Current)].Position;
    length = int32_t(items_[size_t(Current)].Text.size());
}
