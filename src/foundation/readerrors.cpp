// The place of a read error: file and byte offset or line, in the language
// of the program.
#include "foundation/codepage.h"
#include "foundation/errors.h"
#include "foundation/translate.h"

namespace {

// Text ids of the added place; the defaults are the German texts.
constexpr int32_t AtByteText = 1204;     // "%1 (Datei %2, Byte %3)"
constexpr int32_t AtLineText = 1205;     // "%1 (Datei %2, Zeile %3)"
constexpr int32_t CannotOpenText = 1206; // "Datei kann nicht geöffnet werden: %1: %2"

// E is the concrete class, so handlers for that class still catch the new error. The mark set
// before the throw stops outer callers from adding a second place.
template <class E> [[noreturn]] void ThrowLocated(const std::string &message)
{
    E located(message);
    located.MarkLocated();
    throw located;
}

// Must run inside a catch handler: the bare throw picks up the current exception, and without one
// the program terminates. Exceptions not derived from SonaviaError pass through unchanged.
[[noreturn]] void RethrowWithPlace(int32_t id, const char *german, const std::string &path, int64_t where)
{
    try {
        throw;
    } catch (const SonaviaError &e) {
        // An error that already has its place keeps the innermost one, and write and data folder
        // errors are passed on as they are.
        if (e.Located() || dynamic_cast<const EWriteError *>(&e) || dynamic_cast<const EDataFolderError *>(&e))
            throw;
        const std::string message = ErrorText(id, german, e.what(), CodePageToUtf8(path), std::to_string(where));
        // The class is chosen by the first test that matches. Any other class falls through to
        // plain SonaviaError, so an error class that callers catch by type needs its own branch
        // here.
        if (dynamic_cast<const EReadError *>(&e))
            ThrowLocated<EReadError>(message);
        if (dynamic_cast<const EInvalidValue *>(&e))
            ThrowLocated<EInvalidValue>(message);
        if (dynamic_cast<const EConvertError *>(&e))
            ThrowLocated<EConvertError>(message);
        if (dynamic_cast<const ERangeError *>(&e))
            ThrowLocated<ERangeError>(message);
        ThrowLocated<SonaviaError>(message);
    }
}

} // namespace

std::string ErrorText(int32_t id, const char *germanUtf8, const std::string &a1, const std::string &a2,
                      const std::string &a3)
{
    // Translate works in the code page, so the default text is converted on the way in and the
    // result back to UTF-8.
    const std::string pattern = CodePageToUtf8(Translate(id, Utf8ToCodePage(germanUtf8)));
    const std::string *args[] = {&a1, &a2, &a3};
    std::string text;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // One pass over the pattern, so a "%2" inside an argument stays literal. A lone "%" at the
        // end or a "%4" is copied as it stands.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '3') {
            text += *args[pattern[i + 1] - '1'];
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

void RethrowAtByte(const std::string &path, int64_t offset)
{
    RethrowWithPlace(AtByteText, "%1 (Datei %2, Byte %3)", path, offset);
}

void RethrowAtLine(const std::string &path, int line)
{
    RethrowWithPlace(AtLineText, "%1 (Datei %2, Zeile %3)", path, line);
}

void ThrowCannotOpen(const std::string &path, const std::string &reason)
{
    // Marked as located at once, since the message already names the file; reason is inserted
    // without conversion.
    ThrowLocated<EReadError>(
        ErrorText(CannotOpenText, "Datei kann nicht geöffnet werden: %1: %2", CodePageToUtf8(path), reason));
}

std::string TrackNumberRangeText(const std::string &value)
{
    return ErrorText(14200, "Spurnummer außerhalb von 1..64: %1", value);
}

std::string TooManyEntriesText(size_t count)
{
    return ErrorText(14201, "Zu viele Einträge in einer Liste: %1", std::to_string(count));
}

std::string ListIndexText(int64_t index)
{
    return ErrorText(14202, "Listenindex überschreitet das Maximum (%1)", std::to_string(index));
}

std::string NoIntegerText(const std::string &textUtf8)
{
    return ErrorText(14203, "'%1' ist kein gültiger Integerwert", textUtf8);
}

std::string NoRealText(const std::string &textUtf8)
{
    return ErrorText(14204, "'%1' ist kein gültiger Gleitkommawert", textUtf8);
}

std::string OutOfRangeText(const std::string &value)
{
    // The text is only built here and the caller throws it, as RoundToInt does.
    return ErrorText(14205, "Wert außerhalb des Bereichs: %1", value);
}

std::string TickOverflowText(const std::string &value)
{
    return ErrorText(14206, "Tick-Überlauf: %1", value);
}
