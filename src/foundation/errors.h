#pragma once
// Exceptions of the program. Messages are UTF-8, in the language of the
// program (the German text where no language is loaded).
#include <cstdint>
#include <stdexcept>
#include <string>

// The language text of an id (the German default given as UTF-8) with %1,
// %2, %3 replaced by the arguments, as UTF-8.
std::string ErrorText(int32_t id, const char *germanUtf8, const std::string &a1, const std::string &a2 = {},
                      const std::string &a3 = {});

// Messages that several readers and checks share, in the language of the
// program (UTF-8).
std::string TrackNumberRangeText(const std::string &value);   // a track number outside 1..64
std::string TooManyEntriesText(size_t count);                 // a list longer than its count field holds
std::string ListIndexText(int64_t index);                     // an index past a list's end
std::string NoIntegerText(const std::string &textUtf8);       // a text that is no whole number
std::string NoRealText(const std::string &textUtf8);          // a text that is no decimal number
std::string OutOfRangeText(const std::string &value);         // a value outside its field's range
std::string TickOverflowText(const std::string &value);       // tick arithmetic that overflows

class SonaviaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // True once the message names the file and the place where reading stopped.
    bool Located() const { return located_; }
    void MarkLocated() { located_ = true; }
private:
    bool located_ = false;
};

// Reading past the end of a stream.
class EReadError : public SonaviaError {
public:
    EReadError() : SonaviaError(ErrorText(1223, "Stream-Lesefehler", {})) {}
    explicit EReadError(const std::string &msg) : SonaviaError(msg) {}
};

// An unexpected tag where a value of a given kind is required.
class EInvalidValue : public SonaviaError {
public:
    EInvalidValue() : SonaviaError(ErrorText(1222, "Ungültiger Eigenschaftswert", {})) {}
    explicit EInvalidValue(const std::string &msg) : SonaviaError(msg) {}
};

// A file that cannot be created, written or renamed into place.
class EWriteError : public SonaviaError {
public:
    using SonaviaError::SonaviaError;
};

// A text that is not a valid number after cleaning.
class EConvertError : public SonaviaError {
public:
    using SonaviaError::SonaviaError;
};

// A value outside the range of the field that receives it; checked
// tick, bar and offset arithmetic that overflows.
class ERangeError : public SonaviaError {
public:
    using SonaviaError::SonaviaError;
};

// The one exception the program raises itself: the data folder cannot be created.
class EDataFolderError : public SonaviaError {
public:
    using SonaviaError::SonaviaError;
};

// Called inside a catch block: throws the error being handled again, of the
// same kind, with the file and the byte offset (or the line, from 1) where
// reading stopped added to its text in the language of the program. An
// error that already names its place, and errors that are not read errors,
// travel on unchanged.
[[noreturn]] void RethrowAtByte(const std::string &path, int64_t offset);
[[noreturn]] void RethrowAtLine(const std::string &path, int line);
// A file that is a folder or cannot be opened: the open error naming it.
[[noreturn]] void ThrowCannotOpen(const std::string &path, const std::string &reason);
// Throws a new error of kind E (its own text) at that place.
template <class E> [[noreturn]] void ThrowAtByte(const std::string &path, int64_t offset)
{
    try {
        throw E();
    } catch (const SonaviaError &) {
        RethrowAtByte(path, offset);
    }
}
template <class E> [[noreturn]] void ThrowAtLine(const std::string &path, int line)
{
    try {
        throw E();
    } catch (const SonaviaError &) {
        RethrowAtLine(path, line);
    }
}
