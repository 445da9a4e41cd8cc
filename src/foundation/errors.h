#pragma once
// Exceptions of the program. Messages are UTF-8; read errors keep the
// program's own German texts, which stored files and users know.
#include <stdexcept>
#include <string>

class SonaviaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reading past the end of a stream.
class EReadError : public SonaviaError {
public:
    EReadError() : SonaviaError("Stream-Lesefehler") {}
    explicit EReadError(const std::string &msg) : SonaviaError(msg) {}
};

// An unexpected tag where a value of a given kind is required.
class EInvalidValue : public SonaviaError {
public:
    EInvalidValue() : SonaviaError("Ungültiger Eigenschaftswert") {}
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
