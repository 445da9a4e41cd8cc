#pragma once
// The syllables of a lyrics text that the lyrics tool places one at a time:
// each ends at its separator ("-", "_" or a blank, kept with it) and knows
// where it starts in the text.
#include <cstdint>
#include <string>
#include <vector>

struct TTextItem {
    std::string Text;
    int32_t Position = 0;   // character offset of the first character, from 0
    bool operator==(const TTextItem &) const = default;
};

class TMemoList {
public:
    void SplitText(const std::string &text);
    void SeekToPosition(int32_t position);
    std::string CurrentText() const;
    // The next or previous syllable; nullptr at either end, where the list
    // then has no current syllable (before the first: -1; past the last:
    // Count(), from where the last can be taken back).
    const TTextItem *Next();
    const TTextItem *Previous();
    // The current syllable's place in the text; start -1 without one.
    void Selection(int32_t &start, int32_t &length) const;

    int Count() const { return int(items_.size()); }
    const TTextItem &Item(int index) const { return items_.at(size_t(index)); }
    int Current = -1;

private:
    std::vector<TTextItem> items_;
};
