#pragma once
// Byte streams under the value readers and writers.
#include <cstddef>
#include <cstdint>
#include <climits>
#include <memory>
#include <span>
#include <string>
#include <vector>

// What lies at a path. Defaults stand in for a missing file only; a folder or
// a file that cannot be read is reported.
enum class TPathKind { Missing, Folder, File };
TPathKind PathKind(const std::string &path);
// Why the path cannot be read or replaced as a file, in the language of the
// program (UTF-8): what it is ("is a folder", "is a named pipe (FIFO)", "is a
// device", "is a socket") or why it cannot be looked at. Empty for a regular
// file and for a path where nothing is. A link is followed.
std::string NotAFileReason(const std::string &path);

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
    // All the stream's bytes, where it holds them in memory (empty else),
    // for a reader to read them in place while nothing writes the stream.
    virtual std::span<const uint8_t> HeldBytes() const { return {}; }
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
    std::span<const uint8_t> HeldBytes() const override { return data_; }
    const std::vector<uint8_t> &Bytes() const { return data_; }
private:
    std::vector<uint8_t> data_;
    int64_t pos_ = 0;
};

// Reads a block of bytes it does not own and cannot write.
class TByteViewStream : public TStream {
public:
    explicit TByteViewStream(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    size_t Read(void *buffer, size_t n) override;
    void Write(const void *buffer, size_t n) override;   // throws EWriteError
    int64_t Position() const override { return pos_; }
    void Seek(int64_t position) override;
    int64_t Size() const override { return int64_t(bytes_.size()); }
    std::span<const uint8_t> HeldBytes() const override { return bytes_; }
private:
    std::span<const uint8_t> bytes_;
    int64_t pos_ = 0;
};

// No limit on the size of a file read.
inline constexpr int64_t AnyFileSize = INT64_MAX;

// Opens a file for reading without ever waiting: only a regular file is
// opened. A folder, a pipe, a socket or a device is refused ("not a regular
// file"), and so is a file larger than maxBytes, with the limit named. Throws
// EReadError naming the file and the reason (the system's, such as
// "Permission denied"). Returns the open descriptor; size gets the file's size.
// The path is in the program's code page, as every path in memory.
int OpenRegularFile(const std::string &path, int64_t maxBytes, int64_t &size);

// The bytes of a file, mapped from the system's cache when it can (nothing
// copied, nothing cleared page by page), read otherwise.
class TFileBytes {
public:
    // Throws EReadError naming the file: missing, unreadable, not a regular
    // file or larger than maxBytes.
    TFileBytes(const std::string &path, int64_t maxBytes);
    ~TFileBytes();
    TFileBytes(const TFileBytes &) = delete;
    TFileBytes &operator=(const TFileBytes &) = delete;
    std::span<const uint8_t> Bytes() const { return mapped_ ? std::span<const uint8_t>(mapped_, size_) : read_; }

private:
    const uint8_t *mapped_ = nullptr;
    size_t size_ = 0;
    std::vector<uint8_t> read_;
};

// A file opened for reading, or created for writing. A created file is
// written to a temporary file beside its final name (a link: beside the
// file it points to), which replaces the final file on Commit(), once every
// byte is on the disk; it takes the old file's permissions. Destroying the
// stream without Commit() removes the temporary file and leaves the old file
// as it was. Errors name the file and the system's reason ("No space left on
// device").
class TFileStream : public TStream {
public:
    enum Mode { OpenRead, Create };
    // Throws EWriteError, or EReadError naming the file (also for a folder,
    // a pipe or a device, and for a file larger than maxBytes).
    TFileStream(const std::string &path, Mode mode, int64_t maxBytes = AnyFileSize);
    ~TFileStream() override;
    size_t Read(void *buffer, size_t n) override;
    void Write(const void *buffer, size_t n) override;
    int64_t Position() const override;
    void Seek(int64_t position) override;
    int64_t Size() const override;
    void Commit();   // throws EWriteError when the file cannot be put in place

    // Tests stop a save between its write and its rename: the hook is called
    // with the complete temporary file's name and the final name, before the
    // one replaces the other. Null: none (the default).
    using TCommitHook = void (*)(const std::string &temporary, const std::string &target);
    static void SetCommitHookForTests(TCommitHook hook);
private:
    void FlushOut();
    [[noreturn]] void FailWrite(const struct TStreamFault &fault, int error);

    std::string path_;
    // Reading: the file, the bytes read ahead of the reader and the reader's position.
    int in_ = -1;
    std::vector<uint8_t> ahead_;
    size_t aheadUsed_ = 0;
    int64_t inPosition_ = 0;
    // Writing: the temporary file, its name and the bytes not yet written.
    int out_ = -1;
    std::string target_, temporary_;
    std::vector<uint8_t> buffer_;
    int64_t written_ = 0;   // bytes of the file before the buffer
    bool failed_ = false;
};
