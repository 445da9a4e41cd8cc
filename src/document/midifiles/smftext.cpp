#include "document/midifiles/smftext.h"

#include "foundation/codepage.h"
#include "foundation/textservices.h"

#include <algorithm>

namespace {

// Length of the UTF-8 sequence at i, 0 when it is not a valid one (overlong
// forms, surrogates and code points past U+10FFFF are not).
size_t Utf8SequenceAt(std::string_view s, size_t i)
{
    const auto byte = [&](size_t k) { return uint8_t(s[k]); };
    const uint8_t b = byte(i);
    size_t n = 0;
    uint32_t cp = 0, least = 0;
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF)
        n = 2, cp = b & 0x1F, least = 0x80;
    else if (b >= 0xE0 && b <= 0xEF)
        n = 3, cp = b & 0x0F, least = 0x800;
    else if (b >= 0xF0 && b <= 0xF4)
        n = 4, cp = b & 0x07, least = 0x10000;
    else
        return 0;
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (byte(i + k) & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// True when no character of the valid UTF-8 text can change in Unicode
// normalisation form C: every one lies where no character decomposes and
// none combines with the one before it (Latin up to U+02FF, Cyrillic
// without its combining marks, general punctuation from U+2002, currency
// signs, box drawing to arrows with the music signs U+266D to U+266F, CJK
// ideographs). Other text goes through the normalisation.
bool InNormalFormC(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8SequenceAt(text, i);
        if (n == 0)
            return false;
        char32_t c = n == 1 ? char32_t(uint8_t(text[i])) : char32_t(uint8_t(text[i]) & (0x7F >> n));
        for (size_t k = 1; k < n; ++k)
            c = c << 6 | (uint8_t(text[i + k]) & 0x3F);
        i += n;
        const bool stable = c < 0x300 || (c >= 0x400 && c <= 0x482) || (c >= 0x48A && c <= 0x4FF) ||
                            (c >= 0x2002 && c <= 0x206F) || (c >= 0x20A0 && c <= 0x20CF) ||
                            (c >= 0x2500 && c <= 0x27FF) || (c >= 0x4E00 && c <= 0x9FFF);
        if (!stable)
            return false;
    }
    return true;
}

}   // namespace

bool IsUtf8Text(std::string_view bytes)
{
    bool ascii = true;
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = Utf8SequenceAt(bytes, i);
        if (n == 0)
            return false;
        ascii = ascii && n == 1;
        i += n;
    }
    return !ascii;
}

TMidiText MidiTextToCodePage(const uint8_t *data, size_t length)
{
    while (length > 0 && data[length - 1] == 0)
        --length;
    std::string_view bytes(reinterpret_cast<const char *>(data), length);
    TMidiText result;
    if (!IsUtf8Text(bytes)) {
        result.Text = std::string(bytes);
        return result;
    }
    result.Utf8 = true;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    result.Text = Utf8ToCodePage(InNormalFormC(bytes) ? std::string(bytes) : NormalizeNfc(bytes));
    return result;
}

std::string CodePageToMidiText(std::string_view text)
{
    return IsUtf8Text(text) || !ForeignCharacters(text).empty() ? CodePageToUtf8(text) : std::string(text);
}
