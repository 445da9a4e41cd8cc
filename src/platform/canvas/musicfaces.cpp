/*
 * Decides by name whether a face is a music face, and from that sets up its font; text for such a
 * face goes through MusicFontText, which maps bytes to private-use characters.
 */
#include "platform/canvas/musicfaces.h"

#include "foundation/codepage.h"

#include <array>
#include <cctype>

namespace {

constexpr std::array<std::string_view, 6> MusicFaces = {
    "Vanto6", "Vanto6 Symbole", "Vanto5a Chords", "Vanto6 Noten", "Vanto6 Harmonika", "Vanto6 Veldo",
};

bool SameFaceName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // The casts keep bytes from 0x80 up from reaching tolower as negative values, which is
    // undefined behaviour.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i])))
            return false;
    return true;
}

}  // namespace

bool IsMusicFace(std::string_view face)
{
    for (std::string_view music : MusicFaces)
        if (SameFaceName(face, music))
            return true;
    return false;
}

QFont MakeCanvasFont(std::string_view face)
{
    QFont font(ToQString(face));
    if (IsMusicFace(face)) {
        font.setStyleStrategy(QFont::NoFontMerging);
        font.setHintingPreference(QFont::PreferNoHinting);
        // Kerning would shift glyphs away from their plain advances.
        font.setKerning(false);
    }
    return font;
}

QString MusicFontText(std::string_view codes)
{
    QString text;
    text.reserve(qsizetype(codes.size()));
    for (char code : codes)
        text += MusicFontChar(uint8_t(code));
    return text;
}
