// Key, pitch and transposition names as the user names B natural: "H" or "B".
#include "render/keytables.h"

#include <gtest/gtest.h>

TEST(KeyNames, EveryKeyByBothNamesOfB)
{
    const char *names[] = {"C", "C#", "Db", "D", "Eb", "E", "F", "F#", "Gb", "G",
                           "Ab", "A", "Bb", "?", "?", "Cb", "D#", "G#", "A#"};
    for (const bool noteH : {true, false})
        for (int32_t key = 0; key < KeyCount; ++key) {
            const std::string name = key == 13 || key == 14 ? (noteH ? "H" : "B") : names[key];
            EXPECT_EQ(KeyNameOf(key, noteH), name) << key << " H " << noteH;
        }
    for (int32_t key : {-1, 19, 255})
        EXPECT_EQ(KeyNameOf(key, true), "") << key;
    EXPECT_EQ(PitchNameOf(59, true), "H3");
    EXPECT_EQ(PitchNameOf(71, false), "B4");
    EXPECT_EQ(PitchNameOf(70, true), "Bb4");
}

// Without a language file the translated lines stay as the translation gives
// them where B natural is H, except the lines of B natural; where it is B every
// named line is built, so the list never calls B flat "B" (the German name)
// beside B natural "B".
TEST(KeyNames, TheTransposeListNamesBNaturalAsTheUserDoes)
{
    const struct {
        size_t line;
        const char *h, *b;
    } cases[] = {
        {0, "+24 C", "+24 C"},   {1, "+23 Db", "+23 Db"}, {3, ".E.", "+21 Eb"},   {10, ".E.", "+14 Bb"},
        {11, "+13 H", "+13 B"},    {22, ".E.", "+2  Bb"},   {23, "+1  ", "+1  "},   {24, ".E.", "0   C"},
        {34, "-10 Bb", "-10 Bb"}, {35, "-11 H", "-11 B"},   {47, "-23 H", "-23 B"},   {48, "-24 C", "-24 C"},
    };
    std::vector<std::string> h, b;
    FillTransposeList(h, true);
    FillTransposeList(b, false);
    ASSERT_EQ(h.size(), size_t(TransposeLineCount));
    ASSERT_EQ(b.size(), size_t(TransposeLineCount));
    for (const auto &c : cases) {
        EXPECT_EQ(h[c.line], c.h) << c.line;
        EXPECT_EQ(b[c.line], c.b) << c.line;
    }
}
