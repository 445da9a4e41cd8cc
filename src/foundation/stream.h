#pragma once
// Byte streams under the value readers and writers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QSaveFile;
class QFile;

// What lies at a path. Defaults stand in for a missing file only; a folder or
// a file that cannot be read is reported.
enum class TPathKind { Missing, Folder, File };
TPathKind PathKind(const std::string &path);

class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to n bytes; returns how many were read (fewer only at the end).
    virtual size_t Read(void *buffer, size_t n) = 0;
    // Writes n bytes or throws EWriteError.
    virtual void Write(const void *buffer, size_t n) = 0;
    virtual int64_t Position() const = 0;
    virtual void Seek(int64_t position) = 0;
    virtual int64_t Size() const = 0;
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}
    TMemoryStream(const uint8_t *bytes, size_t n) : data_(bytes, bytes + n) {}
    size_t Read(void *buffer, size_t n) override;
    void Write(const void *buffer, size_t n) override;
    int64_t Position() const override { return pos_; }
    void Seek(int64_t position) override;
    int64_t Size() const override { return int64_t(data_.size()); }
    const std::vector<uint8_t> &Bytes() const { return data_; }
private:
    std::vector<uint8_t> data_;
    int64_t pos_ = 0;
};

// A file opened for reading, or created for writing. A created file is
// written beside its final name and only replaces it on Commit(); destroying
// the stream without Commit() leaves the old file as it was.
class TFileStream : public TStream {
public:
    enum Mode { OpenRead, Create };
    // Throws EWriteError, or EReadError naming the file (also for a folder).
    TFileStream(const std::string &path, Mode mode);
    ~TFileStream() override;
    size_t Read(void *buffer, size_t n) override;
    void Write(const void *buffer, size_t n) override;
    int64_t Position() const override;
    void Seek(int64_t position) override;
    int64_t Size() const override;
    void Commit();   // throws EWriteError when the file cannot be put in place
private:
    std::unique_ptr<QFile> in_;
    std::unique_ptr<QSaveFile> out_;
    std::string path_;
};
