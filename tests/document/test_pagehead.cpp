// The page head of a score made from a MIDI file: which comment lines are
// labels still waiting for their values, and a file text's HTML character
// references read as their characters.
#include "document/pagehead.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileHead, LabelsWithoutTheirValues)
{
    const struct {
        const char *Text;
        bool Bare;
    } cases[] = {{"Tempo:", true},         {"  Tempo:  ", true},         {"Words and Music by", true},
                 {"Text und Musik von", true}, {"Tempo: 90", false},     {"Words and Music by J. Doe", false},
                 {"", false},               {"Allegro", false},           {"Standby", false}};
    for (const auto &c : cases)
        EXPECT_EQ(IsBareHeadLabel(c.Text), c.Bare) << "\"" << c.Text << "\"";
}

TEST(FileHead, HtmlCharacterReferencesAreReadAsTheirCharacters)
{
    const struct {
        const char *Text, *Read;
    } cases[] = {
        {"&copy; 2026", "\xC2\xA9 2026"},
        {"&lt;a&gt; &amp; &quot;b&quot; &apos;c&apos;", "<a> & \"b\" 'c'"},
        {"&#169; &#xA9; &#XA9;", "\xC2\xA9 \xC2\xA9 \xC2\xA9"},
        {"&trade;&reg;", "\xE2\x84\xA2\xC2\xAE"},
        {"&amp;lt;", "&lt;"},   // read once
        {"AT&T; R&B & co", "AT&T; R&B & co"},
        {"&unknown; &#; &#xZZ; &#0; &#55296; &#1114112; &", "&unknown; &#; &#xZZ; &#0; &#55296; &#1114112; &"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WithHtmlEntitiesDecoded(c.Text), c.Read) << c.Text;
}

}   // namespace
