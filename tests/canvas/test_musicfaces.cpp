/*
 * Checks how music fonts are recognised by name, that the test fonts really hold their glyphs, and
 * how one-byte music codes become characters. A code is moved up by 0xF000, the place where these
 * fonts keep their symbols.
 */
#include "platform/canvas/musicfaces.h"
#include "support/renderfixtures.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include <utility>

TEST(MusicFaces, MusicFacesAreKnownByNameInAnyCase)
{
    for (const char *face :
         {"Vanto6", "Vanto6 Symbole", "Vanto5a Chords", "Vanto6 Noten", "Vanto6 Harmonika", "Vanto6 Veldo", "vanto6"})
        EXPECT_TRUE(IsMusicFace(face)) << face;
    // The whole name has to match: a trailing space or a missing digit is enough to fail.
    for (const char *face : {"Arial", "Vanto", "Vanto6 ", "Times New Roman", ""})
        EXPECT_FALSE(IsMusicFace(face)) << face;
}

TEST(MusicFaces, EveryFaceIsInstalledWithItsGlyphs)
{
    ASSERT_TRUE(RegisterTestFonts());
    // One mapped code of each face: treble clef, segno, sharp sign, staccato,
    // circled 1 and a letter.
    const std::pair<const char *, uint8_t> glyphs[] = {
        {"Vanto6", 61}, {"Vanto6 Symbole", 100}, {"Vanto5a Chords", 35},
        {"Vanto6 Noten", 71}, {"Vanto6 Harmonika", 33}, {"Vanto6 Veldo", 65},
    };
    for (const auto &[face, code] : glyphs) {
        const QFont font = MakeCanvasFont(face);
        // QFontInfo names the font really used, so a substitute for a missing face fails here.
        EXPECT_EQ(QFontInfo(font).family(), face);
        EXPECT_TRUE(QFontMetrics(font).inFont(QChar(char16_t(0xF000 + code)))) << face << " " << int(code);
    }
}

TEST(MusicFaces, MusicFontCodesMapToThePrivateUseArea)
{
    EXPECT_EQ(MusicFontChar(71).unicode(), 0xF047);
    // The byte 0xFF must be taken as unsigned; as a signed -1 it would give 0xEFFF.
    EXPECT_EQ(MusicFontText("\x46\xFF"), QString(QChar(0xF046)) + QChar(0xF0FF));
}
