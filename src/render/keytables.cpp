/*
 * Holds the fixed tables for keys, meters, bar groupings and transpositions, and the lookups that
 * turn an index into a name, a width or a list line. Position carries the meaning in these tables:
 * the lookups calculate an index instead of searching, except for groupings, which are found by
 * numerator. Reordering a table therefore means changing the arithmetic that reads it. Bad indexes
 * yield a fallback, an empty result or an untouched output, depending on the function.
 */
#include "render/keytables.h"

#include "foundation/translate.h"

#include <array>
#include <string_view>

namespace {

struct TKeyEntry {
    const char *Name;
    int32_t Width;
};

// Names are padded to two characters. The first sixteen entries follow the key numbers used for
// painting key signatures, and 13 and 14 are both B major. Widths grow by about 25 for each sign:
// D with two sharps has 55, A with three has 80.
constexpr std::array<TKeyEntry, KeyCount> Keys = {{
    {"C ", 0},  {"C#", 184}, {"Db", 134}, {"D ", 55},  {"Eb", 80},  {"E ", 105}, {"F ", 30},
    {"F#", 159}, {"Gb", 159}, {"G ", 30},  {"Ab", 105}, {"A ", 80},  {"Bb", 55},  {"H ", 134},
    {"B ", 134}, {"Cb", 184}, {"D#", 234}, {"G#", 209}, {"A#", 259},
}};

// The order must match TimeSignatureIndex: halves from index 0, quarters from 3, eighths from 14.
constexpr std::array<TTimeSignature, TimeSignatureCount> TimeSignatures = {{
    {2, 2},  {3, 2},  {4, 2},  {1, 4},  {2, 4},  {3, 4},  {4, 4},  {5, 4}, {6, 4},
    {7, 4},  {8, 4},  {9, 4},  {10, 4}, {11, 4}, {2, 8},  {3, 8},  {4, 8}, {5, 8},
    {6, 8},  {7, 8},  {8, 8},  {9, 8},  {10, 8}, {11, 8}, {12, 8},
}};

// A line of the transposition list: a fixed text, or a translated one when
// the text id is set.
struct TTransposeLine {
    const char *Text;
    int32_t TextId;
};

// Line i stands for a shift of 24 - i semitones, so the list runs from +24 through 0 at index 24
// to -24.
constexpr std::array<TTransposeLine, TransposeLineCount> TransposeLines = {{
    {"+24 C", 0},   {"+23 Db", 0},  {"+22 D", 0},   {"", 9068},     {"+20 E", 0},   {"", 9067},
    {"+18 Gb", 0},  {"", 9066},     {"+16 Ab", 0},  {"", 9065},     {"", 9064},     {"", 9063},
    {"", 9062},     {"+11 Db", 0},  {"+10 D", 0},   {"", 9061},     {"+8  E", 0},   {"", 9060},
    {"+6  Gb", 0},  {"", 9059},     {"+4  Ab", 0},  {"", 9058},     {"", 9057},     {"+1  ", 0},
    {"", 9056},     {"-1  Db", 0},  {"", 9055},     {"", 9054},     {"-4  E", 0},   {"-5  F", 0},
    {"-6  Gb", 0},  {"-7  G", 0},   {"-8  Ab", 0},  {"-9  A", 0},   {"-10 Bb", 0},  {"", 9051},
    {"", 9053},     {"-13 Db", 0},  {"-14 D", 0},   {"-15 Eb", 0},  {"-16 E", 0},   {"-17 F", 0},
    {"-18 Gb", 0},  {"-19 G", 0},   {"-20 Ab", 0},  {"-21 A", 0},   {"-22 Bb", 0},  {"", 9050},
    {"-24 C", 0},
}};

// The groupings of each irregular meter, in the order of the choices.
struct TGroupingList {
    int32_t Numerator;
    std::array<const char *, 6> Texts;   // ends at the first nullptr
};

constexpr std::array<TGroupingList, 6> Groupings = {{
    {5, {"3-2", "2-3"}},
    {6, {"3-3", "2-2-2"}},
    {7, {"3-3-1", "3-1-3", "1-3-3", "2-2-2-1", "2-2-3", "3-2-2"}},
    {9, {"3-3-3", "4-4-1", "4-3-2"}},
    {10, {"4-4-2", "3-3-3-1"}},
    {11, {"3-3-3-2", "4-4-3"}},
}};

// Returns null for a numerator without groupings; otherwise the pointer stays valid, since the
// table is static.
const TGroupingList *GroupingsOf(int32_t numerator)
{
    for (const TGroupingList &list : Groupings)
        if (list.Numerator == numerator)
            return &list;
    return nullptr;
}

int32_t GroupingCount(const TGroupingList &list)
{
    int32_t count = 0;
    // The size test is needed because the list for 7 fills all six places and has no nullptr to
    // stop at.
    while (count < int32_t(list.Texts.size()) && list.Texts[size_t(count)])
        ++count;
    return count;
}

}  // namespace

// Leaves name unchanged for a key outside the table, and keeps the padding space that KeyNameOf
// removes.
void GetKeyName(int32_t key, int32_t, std::string &name)
{
    if (key >= 0 && key < KeyCount)
        name = Keys[size_t(key)].Name;
}

std::string KeyNameOf(int32_t key, bool noteH)
{
    constexpr int32_t BMajorH = 13, BMajorB = 14;
    // Both entries get the same name, so noteH decides, not the index. B flat stays "Bb" either
    // way.
    if (key == BMajorH || key == BMajorB)
        return noteH ? "H" : "B";
    if (key < 0 || key >= KeyCount)
        return {};
    std::string name = Keys[size_t(key)].Name;
    if (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

std::string PitchNameOf(int32_t pitch, bool noteH)
{
    static constexpr std::array<const char *, 12> Names = {"C",  "C#", "D",  "Eb", "E",  "F",
                                                           "F#", "G",  "Ab", "A",  "Bb", "B"};
    if (pitch < 0 || pitch > 127)
        return {};
    // Pitch 60 gives "C4", 59 gives "B3" or "H3", and 0 gives "C-1".
    const std::string name = pitch % 12 == 11 && noteH ? "H" : Names[size_t(pitch % 12)];
    return name + std::to_string(pitch / 12 - 1);
}

int32_t KeySignatureWidth(uint8_t key)
{
    // Codes from 16 up are cancelling naturals and take the width of the key they cancel: 19 is
    // read as 3 and gives 55.
    const int32_t value = key >= 16 ? key - 16 : key;
    return value < KeyCount ? Keys[size_t(value)].Width : 0;
}

// 2/2 gives 0, 1/4 gives 3 and 2/8 gives 14. A denominator other than 2 or 8 is counted as
// quarters. Results outside the table fall back to 5, which is 3/4.
int32_t TimeSignatureIndex(int32_t numerator, int32_t denominator)
{
    int32_t index;
    switch (denominator) {
    case 2: index = numerator - 2; break;
    case 8: index = numerator + 12; break;
    default: index = numerator + 2; break;
    }
    return index >= 0 && index < TimeSignatureCount ? index : 5;
}

TTimeSignature TimeSignatureOfIndex(int32_t index)
{
    return index >= 0 && index < TimeSignatureCount ? TimeSignatures[size_t(index)] : TTimeSignature{};
}

// Appends to lines without clearing them first.
void FillTransposeList(std::vector<std::string> &lines, bool noteH)
{
    // The key each line names, by the pitch class an instrument's C sounds at.
    static constexpr std::array<int32_t, 12> FlatKeys = {0, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13};
    constexpr int32_t BMajor = 13;
    for (size_t i = 0; i < TransposeLines.size(); ++i) {
        const TTransposeLine &line = TransposeLines[i];
        std::string text = line.TextId ? Translate(line.TextId, ".E.") : std::string(line.Text);
        const int32_t shift = 24 - int32_t(i);
        std::string prefix = (shift > 0 ? "+" : "") + std::to_string(shift);
        // Padding to four characters lines up the key names and lets the length test below tell a
        // bare "+1  " from a named line.
        prefix.resize(4, ' ');
        // The second % is needed because C++ keeps the sign of a negative dividend. A shift of +10
        // gives -10, then 2, and FlatKeys[2] is 3, the key D.
        const int32_t key = FlatKeys[size_t(((-shift) % 12 + 12) % 12)];
        // The line without a name (+1) keeps none. The language's names
        // stand where B natural is H; the international ones where it is B,
        // so that no B means both B natural and B flat.
        const bool named = line.TextId != 0 || text.size() > prefix.size();
        if (named && (!noteH || key == BMajor))
            text = prefix + KeyNameOf(key, noteH);
        lines.push_back(std::move(text));
    }
}

// The text is cleared first, so an unknown numerator or a negative choice leaves it empty. With 9
// a choice of 3 is also empty, while with 5 any choice from 1 up gives "2-3".
void GetBarGroupingText(int32_t numerator, int32_t choice, std::string &text)
{
    text.clear();
    const TGroupingList *list = GroupingsOf(numerator);
    if (!list || choice < 0)
        return;
    const int32_t count = GroupingCount(*list);
    // Two-way meters take every other choice as the second grouping.
    if (count == 2)
        text = list->Texts[choice == 0 ? 0 : 1];
    else if (choice < count)
        text = list->Texts[size_t(choice)];
}

// Only the numerator counts, so 5/4 (index 7) and 5/8 (index 17) give the same list. On false the
// list is left empty.
bool FillBarGroupingList(std::vector<std::string> &lines, int32_t timeSignatureIndex)
{
    lines.clear();
    if (timeSignatureIndex < 0 || timeSignatureIndex >= TimeSignatureCount)
        return false;
    const TGroupingList *list = GroupingsOf(TimeSignatures[size_t(timeSignatureIndex)].Numerator);
    if (!list)
        return false;
    for (int32_t i = 0; i < GroupingCount(*list); ++i)
        lines.emplace_back(list->Texts[size_t(i)]);
    return true;
}

int32_t SemitoneShiftOffset(int32_t n)
{
    // By the size of the shift, 0..24 semitones.
    static constexpr std::array<int32_t, 25> Offsets = {
        10, 10, 10, 10, 20, 30, 30, 40, 40, 50, 50, 60, 70, 80, 80, 80, 90, 100, 100, 110, 110, 120, 120, 130, 130,
    };
    // The sign is opposite to the shift: 12 gives -70 and -12 gives 70. Shifts beyond 24 either
    // way fall back to a size of 10, and 0 gives +10.
    const int32_t offset = n >= -24 && n <= 24 ? Offsets[size_t(n < 0 ? -n : n)] : 10;
    return n > 0 ? -offset : offset;
}
