#include "foundation/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>
#include <mutex>
#include <unordered_map>

namespace {

// A single-byte code page is held as two tables, built once through Qt's
// converters; a multi-byte one (GBK) goes through the converters each time.
struct CodePageState {
    std::string name;
    bool singleByte = true;
    std::array<char16_t, 256> toUnicode{};
    std::unordered_map<char16_t, uint8_t> fromUnicode;
};

std::mutex stateMutex;

std::shared_ptr<const CodePageState> BuildState(const char *codecName)
{
    auto state = std::make_shared<CodePageState>();
    state->name = codecName;
    QStringDecoder decoder(codecName, QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) {
        // Without the converter the bytes are taken as Latin-1.
        for (int b = 0; b < 256; ++b)
            state->toUnicode[size_t(b)] = char16_t(b);
    } else {
        QByteArray all(256, '\0');
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        const QString text = decoder.decode(all);
        state->singleByte = text.size() == 256;
        for (int b = 0; b < 256; ++b) {
            char16_t c = state->singleByte ? char16_t(text[b].unicode()) : char16_t(b < 0x80 ? b : 0xFFFD);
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

QString DecodeCodePage(const CodePageState &state, std::string_view text)
{
    if (IsAscii(text))
        return QString::fromLatin1(text.data(), qsizetype(text.size()));
    if (!state.singleByte) {
        QStringDecoder decoder(state.name.c_str(), QStringConverter::Flag::Stateless);
        return decoder.decode(QByteArrayView(text.data(), qsizetype(text.size())));
    }
    QString out(qsizetype(text.size()), Qt::Uninitialized);
    for (size_t i = 0; i < text.size(); ++i)
        out[qsizetype(i)] = QChar(state.toUnicode[uint8_t(text[i])]);
    return out;
}

// U+FFFD stands for a character already lost: it is kept as '?'.
void AppendMarked(std::string &out, char32_t c)
{
    if (c == 0xFFFD) {
        out += '?';
        return;
    }
    const QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8();
    out += ForeignMark;
    out.append(utf8.constData(), size_t(utf8.size()));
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
    const auto encode = [&](std::u16string_view piece) -> QByteArray {
        QStringEncoder encoder(state.name.c_str(), QStringConverter::Flag::Stateless);
        return encoder.encode(QStringView(piece.data(), qsizetype(piece.size())));
    };
    const auto decodesTo = [&](const QByteArray &bytes, std::u16string_view piece) {
        QStringDecoder decoder(state.name.c_str(), QStringConverter::Flag::Stateless);
        const QString back = decoder.decode(bytes);
        return QStringView(back) == QStringView(piece.data(), qsizetype(piece.size()));
    };
    const QByteArray whole = encode(text);
    if (decodesTo(whole, text))
        return std::string(whole.constData(), size_t(whole.size()));
    // One character at a time: what does not come back is marked.
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t from = i;
        const char32_t c = CodePointAt(text, i);
        const std::u16string_view one = text.substr(from, i - from);
        const QByteArray bytes = encode(one);
        if (decodesTo(bytes, one))
            out.append(bytes.constData(), size_t(bytes.size()));
        else
            AppendMarked(out, c);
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
    if (text.find(ForeignMark) == std::string_view::npos)
        return DecodeCodePage(*state, text);
    QString out;
    ForEachPiece(
        text, [&](std::string_view run) { out += DecodeCodePage(*state, run); },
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
    const QByteArray utf8 = ToQString(text).toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

std::string Utf8ToCodePage(std::string_view utf8)
{
    if (IsAscii(utf8))
        return std::string(utf8);
    return FromQString(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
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
