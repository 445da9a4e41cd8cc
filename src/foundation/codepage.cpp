#include "foundation/codepage.h"

#include "foundation/textservices.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>
#include <mutex>
#include <unordered_map>

namespace {

// A single-byte code page is held as two tables, built once (Windows-1252
// from its own table, any other through the converters); a multi-byte one
// (GBK) goes through the converters each time.
struct CodePageState {
    std::string name;
    bool singleByte = true;
    std::array<char16_t, 256> toUnicode{};
    std::unordered_map<char16_t, uint8_t> fromUnicode;
};

std::mutex stateMutex;

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves undefined keep
// their value, as C1 controls. From 0xA0 on it is Latin-1.
constexpr std::array<char16_t, 32> Windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::shared_ptr<const CodePageState> BuildState(const char *codecName)
{
    auto state = std::make_shared<CodePageState>();
    state->name = codecName;
    if (std::strcmp(codecName, "windows-1252") == 0) {
        for (int b = 0; b < 256; ++b)
            state->toUnicode[size_t(b)] = b >= 0x80 && b < 0xA0 ? Windows1252High[size_t(b - 0x80)] : char16_t(b);
    } else {
        std::string all(256, '\0');
        for (int b = 0; b < 256; ++b)
            all[size_t(b)] = char(b);
        bool valid = false;
        const std::u16string text = DecodeWithCodec(codecName, all, valid);
        // Without the converter the bytes are taken as Latin-1.
        state->singleByte = !valid || text.size() == 256;
        for (int b = 0; b < 256; ++b) {
            char16_t c = !valid ? char16_t(b) : state->singleByte ? text[size_t(b)] : char16_t(b < 0x80 ? b : 0xFFFD);
            if (c == 0xFFFD)
                c = char16_t(b);   // undefined bytes keep their value, as C1 controls
            state->toUnicode[size_t(b)] = c;
        }
    }
    for (int b = 255; b >= 0; --b)
        state->fromUnicode[state->toUnicode[size_t(b)]] = uint8_t(b);
    return state;
}

std::shared_ptr<const CodePageState> &StateRef()
{
    static std::shared_ptr<const CodePageState> state = BuildState("windows-1252");
    return state;
}

std::shared_ptr<const CodePageState> State()
{
    std::lock_guard lock(stateMutex);
    return StateRef();
}

// Length of the UTF-8 sequence of a character outside ASCII at i (overlong
// forms, surrogates and code points past U+10FFFF are none); 0 for none.
size_t WideSequenceAt(std::string_view s, size_t i)
{
    const uint8_t lead = uint8_t(s[i]);
    size_t n = 0;
    uint32_t cp = 0, least = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        n = 2, cp = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        n = 3, cp = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        n = 4, cp = lead & 0x07, least = 0x10000;
    else
        return 0;
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        const uint8_t b = uint8_t(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (b & 0x3F);
    }
    return cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? 0 : n;
}

// Length of a marked character at i (the mark and its UTF-8 bytes); 0 when
// none starts there.
size_t MarkedAt(std::string_view s, size_t i)
{
    if (s[i] != ForeignMark || i + 1 >= s.size())
        return 0;
    const size_t n = WideSequenceAt(s, i + 1);
    return n == 0 ? 0 : n + 1;
}

// Calls run(bytes) for each stretch of code-page bytes and marked(utf8) for
// each marked character, in order.
template <typename Run, typename Marked>
void ForEachPiece(std::string_view text, Run run, Marked marked)
{
    size_t start = 0;
    for (size_t i = text.find(ForeignMark); i != std::string_view::npos; i = text.find(ForeignMark, i)) {
        const size_t n = MarkedAt(text, i);
        if (n == 0) {
            ++i;
            continue;
        }
        if (i > start)
            run(text.substr(start, i - start));
        marked(text.substr(i + 1, n - 1));
        i += n;
        start = i;
    }
    if (start < text.size())
        run(text.substr(start));
}

// The code-page bytes as UTF-16.
std::u16string DecodeCodePage(const CodePageState &state, std::string_view text)
{
    if (!state.singleByte && !IsAscii(text)) {
        bool valid = false;
        return DecodeWithCodec(state.name.c_str(), text, valid);
    }
    std::u16string out(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = state.toUnicode[uint8_t(text[i])];
    return out;
}

// U+FFFD stands for a character already lost: it is kept as '?'.
void AppendMarked(std::string &out, char32_t c)
{
    if (c == 0xFFFD) {
        out += '?';
        return;
    }
    out += ForeignMark;
    AppendUtf8(out, c);
}

// The code point at i (a surrogate pair taken whole); a lone surrogate is
// U+FFFD. Advances i past it.
char32_t CodePointAt(std::u16string_view text, size_t &i)
{
    const char16_t c = text[i++];
    if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        return char32_t(0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00));
    return c >= 0xD800 && c <= 0xDFFF ? char32_t(0xFFFD) : char32_t(c);
}

std::string EncodeMultiByte(const CodePageState &state, std::u16string_view text)
{
    const auto encode = [&](std::u16string_view piece) { return EncodeWithCodec(state.name.c_str(), piece); };
    const auto decodesTo = [&](const std::string &bytes, std::u16string_view piece) {
        bool valid = false;
        return DecodeWithCodec(state.name.c_str(), bytes, valid) == piece;
    };
    const std::string whole = encode(text);
    if (decodesTo(whole, text))
        return whole;
    // One character at a time: what does not come back is marked.
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t from = i;
        const char32_t c = CodePointAt(text, i);
        const std::u16string_view one = text.substr(from, i - from);
        const std::string bytes = encode(one);
        if (decodesTo(bytes, one))
            out += bytes;
        else
            AppendMarked(out, c);
    }
    return out;
}

// UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
void AppendUtf16AsUtf8(std::string &out, std::u16string_view text)
{
    for (size_t i = 0; i < text.size();)
        AppendUtf8(out, CodePointAt(text, i));
}

// UTF-8 as UTF-16, as Qt reads it: a byte order mark at the start is
// dropped; each byte that starts no valid sequence (a stray continuation
// byte, a cut, overlong or surrogate sequence, one past U+10FFFF) becomes one
// U+FFFD, and reading goes on with the next byte.
std::u16string Utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = s.starts_with("\xEF\xBB\xBF") ? 3 : 0; i < s.size();) {
        const uint8_t lead = uint8_t(s[i]);
        if (lead < 0x80) {
            out += char16_t(lead);
            ++i;
            continue;
        }
        const size_t n = WideSequenceAt(s, i);
        if (n == 0) {
            out += char16_t(0xFFFD);
            ++i;
            continue;
        }
        char32_t c = lead & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
        for (size_t k = 1; k < n; ++k)
            c = c << 6 | (uint8_t(s[i + k]) & 0x3F);
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
        i += n;
    }
    return out;
}

std::string EncodeUtf16(const CodePageState &state, std::u16string_view text)
{
    if (!state.singleByte)
        return EncodeMultiByte(state, text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            out += char(unit);
            ++i;
            continue;
        }
        const auto it = state.fromUnicode.find(unit);
        if (it != state.fromUnicode.end() && (unit < 0xD800 || unit > 0xDFFF)) {
            out += char(it->second);
            ++i;
            continue;
        }
        AppendMarked(out, CodePointAt(text, i));
    }
    return out;
}

} // namespace

void AppendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void SetCodePage(const char *codecName)
{
    auto state = BuildState(codecName);
    std::lock_guard lock(stateMutex);
    StateRef() = std::move(state);
}

const char *CurrentCodePage()
{
    static thread_local std::shared_ptr<const CodePageState> held;
    held = State();
    return held->name.c_str();
}

QString ToQString(std::string_view text)
{
    if (IsAscii(text))
        return QString::fromLatin1(text.data(), qsizetype(text.size()));
    const auto state = State();
    const auto decoded = [&](std::string_view run) {
        const std::u16string utf16 = DecodeCodePage(*state, run);
        return QString::fromUtf16(utf16.data(), qsizetype(utf16.size()));
    };
    if (text.find(ForeignMark) == std::string_view::npos)
        return decoded(text);
    QString out;
    ForEachPiece(
        text, [&](std::string_view run) { out += decoded(run); },
        [&](std::string_view utf8) { out += QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); });
    return out;
}

std::string FromQString(const QString &text)
{
    return Utf16ToCodePage(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size())));
}

bool IsAscii(std::string_view text)
{
    // Eight bytes at a time: whole song files pass through here.
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080u)
            return false;
    }
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    return true;
}

std::string CodePageToUtf8(std::string_view text)
{
    if (IsAscii(text))
        return std::string(text);
    const auto state = State();
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    ForEachPiece(
        text, [&](std::string_view run) { AppendUtf16AsUtf8(out, DecodeCodePage(*state, run)); },
        [&](std::string_view utf8) { out += utf8; });
    return out;
}

std::string Utf8ToCodePage(std::string_view utf8)
{
    if (IsAscii(utf8))
        return std::string(utf8);
    return Utf16ToCodePage(Utf8ToUtf16(utf8));
}

std::string Utf16ToCodePage(std::u16string_view text)
{
    bool ascii = true;
    for (char16_t c : text)
        ascii = ascii && c < 0x80;
    if (ascii)
        return std::string(text.begin(), text.end());
    const auto state = State();
    return EncodeUtf16(*state, text);
}

std::string ForeignCharacters(std::string_view text)
{
    std::string found;
    std::vector<std::string_view> seen;
    ForEachPiece(
        text, [](std::string_view) {},
        [&](std::string_view utf8) {
            if (std::find(seen.begin(), seen.end(), utf8) == seen.end()) {
                seen.push_back(utf8);
                found += utf8;
            }
        });
    return found;
}

std::string FirstBytesWhole(std::string text, size_t limit)
{
    while (text.size() > limit)
        DropLastCharacter(text);
    return text;
}

std::string WithoutForeignCharacters(std::string_view text)
{
    if (text.find(ForeignMark) == std::string_view::npos)
        return std::string(text);
    std::string out;
    ForEachPiece(
        text, [&](std::string_view run) { out += run; }, [&](std::string_view) { out += '?'; });
    return out;
}

void DropLastCharacter(std::string &text)
{
    if (text.empty())
        return;
    // A marked character is the mark and at most four bytes.
    const size_t from = text.size() > 5 ? text.size() - 5 : 0;
    const size_t mark = text.find(ForeignMark, from);
    if (mark != std::string::npos && MarkedAt(text, mark) == text.size() - mark)
        text.resize(mark);
    else
        text.pop_back();
}
