#include "foundation/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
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

bool IsAscii(std::string_view text)
{
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

std::string EncodeMultiByte(const CodePageState &state, const QString &text)
{
    QStringEncoder encoder(state.name.c_str(), QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    return std::string(bytes.constData(), size_t(bytes.size()));
}

std::string EncodeUtf16(const CodePageState &state, std::u16string_view text)
{
    if (!state.singleByte)
        return EncodeMultiByte(state, QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size())));
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out += '?';   // a character outside the BMP is never in a single-byte page
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        const auto it = state.fromUnicode.find(c);
        out += it == state.fromUnicode.end() ? '?' : char(it->second);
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
    if (!state->singleByte) {
        QStringDecoder decoder(state->name.c_str(), QStringConverter::Flag::Stateless);
        return decoder.decode(QByteArrayView(text.data(), qsizetype(text.size())));
    }
    QString out(qsizetype(text.size()), Qt::Uninitialized);
    for (size_t i = 0; i < text.size(); ++i)
        out[qsizetype(i)] = QChar(state->toUnicode[uint8_t(text[i])]);
    return out;
}

std::string FromQString(const QString &text)
{
    return Utf16ToCodePage(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size())));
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
