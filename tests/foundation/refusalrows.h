#pragma once
// The rows every reader's refusal table runs: files a reader must refuse with
// an error that names the file, loading nothing and leaving the file as it is.
#include "foundation/errors.h"
#include "foundation/stream.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

enum class Fault {
    WrongMagic,
    WrongKind,
    UnknownHeaderType,
    NegativeCount,
    CountBeyondFile,
    EmptyFile,
    Folder,
    Unreadable,
};

inline constexpr Fault AllFaults[] = {Fault::WrongMagic,    Fault::WrongKind,       Fault::UnknownHeaderType,
                                      Fault::NegativeCount, Fault::CountBeyondFile, Fault::EmptyFile,
                                      Fault::Folder,        Fault::Unreadable};

inline const char *FaultName(Fault fault)
{
    switch (fault) {
    case Fault::WrongMagic: return "wrong magic word";
    case Fault::WrongKind: return "wrong file kind";
    case Fault::UnknownHeaderType: return "unknown header type";
    case Fault::NegativeCount: return "negative count";
    case Fault::CountBeyondFile: return "count larger than the file";
    case Fault::EmptyFile: return "empty file";
    case Fault::Folder: return "folder";
    case Fault::Unreadable: return "unreadable file";
    }
    return "?";
}

// Test names of the rows of a parameterized table.
inline std::string FaultParamName(const ::testing::TestParamInfo<Fault> &info)
{
    std::string name;
    bool upper = true;
    for (const char *c = FaultName(info.param); *c; ++c) {
        if (*c == ' ') {
            upper = true;
            continue;
        }
        name += upper ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
        upper = false;
    }
    return name;
}

using ByteVector = std::vector<uint8_t>;

inline ByteVector FileBytesAt(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return ByteVector(data.begin(), data.end());
}

inline void PutFileBytes(const std::string &path, const ByteVector &bytes)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
}

inline ByteVector WithWord(ByteVector bytes, size_t at, uint16_t word)
{
    bytes.at(at) = uint8_t(word);
    bytes.at(at + 1) = uint8_t(word >> 8);
    return bytes;
}

// The offset of the first occurrence of pattern at or after from.
inline size_t FindBytes(const ByteVector &bytes, const ByteVector &pattern, size_t from = 0)
{
    for (size_t i = from; i + pattern.size() <= bytes.size(); ++i)
        if (std::equal(pattern.begin(), pattern.end(), bytes.begin() + long(i)))
            return i;
    ADD_FAILURE() << "pattern not found";
    return 0;
}

// Runs one row: puts the fault at path (the bytes of a byte fault, a folder,
// or the good bytes made unreadable), loads it, and expects an error naming
// the file with the file left as it was. check runs after the failed load
// (to see that nothing was loaded or saved). Returns false for a row that
// cannot run here (an unreadable file for root).
inline bool RunRefusalRow(Fault fault, const std::string &path, const ByteVector &bytes,
                          const std::function<void(const std::string &)> &load,
                          const std::function<void()> &check = {})
{
    SCOPED_TRACE(FaultName(fault));
    if (fault == Fault::Folder) {
        EXPECT_TRUE(QDir().mkpath(QString::fromStdString(path)));
    } else {
        PutFileBytes(path, bytes);
        if (fault == Fault::Unreadable) {
            if (geteuid() == 0)
                return false;
            QFile::setPermissions(QString::fromStdString(path), QFileDevice::Permissions());
        }
    }
    std::string message;
    try {
        load(path);
        ADD_FAILURE() << "loaded without an error";
    } catch (const SonaviaError &e) {
        message = e.what();
    }
    EXPECT_NE(message.find(path), std::string::npos) << "names the file: " << message;
    if (check)
        check();
    if (fault == Fault::Folder) {
        EXPECT_TRUE(QFileInfo(QString::fromStdString(path)).isDir());
        return true;
    }
    if (fault == Fault::Unreadable)
        QFile::setPermissions(QString::fromStdString(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(FileBytesAt(path), bytes) << "the file is left as it was";
    return true;
}
