/*
 * Answers the text code's questions about code pages, normal form and decimal point through Qt.
 * Each call builds its own converter and returns a copy, so no state passes from one call to the
 * next.
 */
#include "foundation/textservices.h"

#include <QLocale>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

__attribute__((weak)) std::u16string DecodeWithCodec(const char *codec, std::string_view bytes, bool &valid)
{
    // Stateless: an incomplete sequence at the end is not held back for a later call.
    QStringDecoder decoder(codec, QStringConverter::Flag::Stateless);
    valid = decoder.isValid();
    if (!valid)
        return {};
    const QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
}

__attribute__((weak)) std::string EncodeWithCodec(const char *codec, std::u16string_view text)
{
    QStringEncoder encoder(codec, QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(QStringView(text.data(), qsizetype(text.size())));
    return std::string(bytes.constData(), size_t(bytes.size()));
}

__attribute__((weak)) std::string NormalizeNfc(std::string_view utf8)
{
    const QByteArray bytes =
        QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).normalized(QString::NormalizationForm_C).toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

__attribute__((weak)) char SystemDecimalPoint()
{
    // Qt's default locale decides; a separator other than the comma counts as a point.
    return QLocale().decimalPoint() == QLatin1String(",") ? ',' : '.';
}
