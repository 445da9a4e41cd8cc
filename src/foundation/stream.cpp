#include "foundation/stream.h"

#include "foundation/globals.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Reads from bytes held in memory at the position, which moves on.
size_t ReadHeldBytes(std::span<const uint8_t> bytes, int64_t &pos, void *buffer, size_t n)
{
    if (pos >= int64_t(bytes.size()))
        return 0;
    const size_t count = std::min(n, size_t(int64_t(bytes.size()) - pos));
    std::memcpy(buffer, bytes.data() + pos, count);
    pos += int64_t(count);
    return count;
}

void SeekHeldBytes(int64_t &pos, int64_t position)
{
    if (position < 0)
        throw EReadError();
    pos = position;
}

} // namespace

size_t TMemoryStream::Read(void *buffer, size_t n)
{
    return ReadHeldBytes(data_, pos_, buffer, n);
}

void TMemoryStream::Write(const void *buffer, size_t n)
{
    if (n == 0)
        return;
    const size_t end = size_t(pos_) + n;
    if (end > data_.size())
        data_.resize(end);
    std::memcpy(data_.data() + pos_, buffer, n);
    pos_ = int64_t(end);
}

void TMemoryStream::Seek(int64_t position)
{
    SeekHeldBytes(pos_, position);
}

size_t TByteViewStream::Read(void *buffer, size_t n)
{
    return ReadHeldBytes(bytes_, pos_, buffer, n);
}

void TByteViewStream::Write(const void *, size_t)
{
    throw EWriteError(ErrorText(14227, "Datei ist nicht zum Schreiben geöffnet: %1", "-"));
}

void TByteViewStream::Seek(int64_t position)
{
    SeekHeldBytes(pos_, position);
}

namespace {

// The name the system knows the path by: its characters in UTF-8.
std::string NativeName(const std::string &path) { return CodePageToUtf8(path); }

} // namespace

TPathKind PathKind(const std::string &path)
{
    if (path.empty())
        return TPathKind::Missing;
    const std::string name = NativeName(path);
    struct stat info {};
    if (::stat(name.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? TPathKind::Folder : TPathKind::File;
    // A dangling link is still something that a save would replace.
    return ::lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode) ? TPathKind::File : TPathKind::Missing;
}

// A fault of a file stream: the text id of its message, with the path (%1)
// and the reason (%2), and its German default.
struct TStreamFault {
    int32_t Id;
    const char *German;
};

namespace {

constexpr TStreamFault CannotCreate{1218, "Datei kann nicht erstellt werden: %1: %2"};
constexpr TStreamFault CannotSave{1219, "Datei kann nicht gespeichert werden: %1: %2"};
constexpr TStreamFault WriteFault{1220, "Schreibfehler in %1: %2"};
constexpr TStreamFault ReadFault{1221, "Lesefehler in %1: %2"};

std::string StreamErrorText(const TStreamFault &fault, const std::string &path, const std::string &reason)
{
    return ErrorText(fault.Id, fault.German, CodePageToUtf8(path), reason);
}

std::string SystemReason(int error) { return std::strerror(error); }

// Text ids of the reasons the program gives itself.
constexpr int32_t FolderText = 1207;
constexpr int32_t NotRegularText = 1209;
constexpr int32_t TooLargeText = 1214;
constexpr int32_t PipeText = 1215;
constexpr int32_t DeviceText = 1216;
constexpr int32_t SocketText = 1217;

// What a path of this mode is when it is no regular file; empty for one.
std::string KindReason(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return ErrorText(FolderText, "ist ein Ordner", {});
    if (S_ISFIFO(mode))
        return ErrorText(PipeText, "ist eine benannte Pipe (FIFO)", {});
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return ErrorText(DeviceText, "ist ein Gerät", {});
    if (S_ISSOCK(mode))
        return ErrorText(SocketText, "ist ein Socket", {});
    return ErrorText(NotRegularText, "ist keine reguläre Datei", {});
}

std::string Megabytes(int64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); }

// Why a file of this kind and size is not read; empty when it is read.
std::string RefusalReason(const struct stat &info, int64_t maxBytes)
{
    if (std::string kind = KindReason(info.st_mode); !kind.empty())
        return kind;
    if (int64_t(info.st_size) > maxBytes)
        return ErrorText(TooLargeText, "ist %1 MB groß; gelesen werden Dateien bis %2 MB", Megabytes(info.st_size),
                         Megabytes(maxBytes));
    return {};
}

} // namespace

std::string NotAFileReason(const std::string &path)
{
    struct stat info {};
    if (::stat(NativeName(path).c_str(), &info) != 0)
        return errno == ENOENT ? std::string() : SystemReason(errno);
    return KindReason(info.st_mode);
}

int OpenRegularFile(const std::string &path, int64_t maxBytes, int64_t &size)
{
    size = 0;
    const std::string name = NativeName(path);
    // Looked at before it is opened: opening a pipe waits for a writer.
    struct stat info {};
    if (name.empty() || ::stat(name.c_str(), &info) != 0)
        ThrowCannotOpen(path, SystemReason(name.empty() ? ENOENT : errno));
    std::string reason = RefusalReason(info, maxBytes);
    if (!reason.empty())
        ThrowCannotOpen(path, reason);
    // Opened without waiting all the same, and looked at again: the path may
    // have changed in between.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        ThrowCannotOpen(path, SystemReason(errno));
    if (::fstat(fd, &info) != 0 || !(reason = RefusalReason(info, maxBytes)).empty()) {
        const int error = errno;
        ::close(fd);
        ThrowCannotOpen(path, reason.empty() ? SystemReason(error) : reason);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    size = int64_t(info.st_size);
    return fd;
}

TFileBytes::TFileBytes(const std::string &path, int64_t maxBytes)
{
    int64_t size = 0;
    const int fd = OpenRegularFile(path, maxBytes, size);
    if (size > 0) {
        void *map = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (map != MAP_FAILED) {
            mapped_ = static_cast<const uint8_t *>(map);
            size_ = size_t(size);
        } else {
            read_.resize(size_t(size));
            size_t got = 0;
            while (got < read_.size()) {
                const ssize_t n = ::read(fd, read_.data() + got, read_.size() - got);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                got += size_t(n);
            }
            read_.resize(got);
        }
    }
    ::close(fd);
}

TFileBytes::~TFileBytes()
{
    if (mapped_)
        ::munmap(const_cast<uint8_t *>(mapped_), size_);
}

namespace {

constexpr size_t WriteBufferBytes = 64 * 1024;
constexpr size_t ReadAheadBytes = 64 * 1024;

TFileStream::TCommitHook commitHook = nullptr;

// The file a save replaces: a link is followed, so that it stays a link.
// A relative link's target is taken from the link's folder; empty when the
// link cannot be read.
std::string SaveTarget(const std::string &path)
{
    const std::string name = NativeName(path);
    struct stat info {};
    if (name.empty() || ::lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    std::error_code error;
    std::filesystem::path target = std::filesystem::read_symlink(name, error);
    if (error || target.empty())
        return {};
    if (target.is_relative()) {
        const std::filesystem::path link = std::filesystem::absolute(name, error);
        if (error)
            return {};
        target = link.parent_path() / target;
    }
    std::string clean = target.lexically_normal().string();
    if (clean.size() > 1 && clean.back() == '/')
        clean.pop_back();
    return Utf8ToCodePage(clean);
}

} // namespace

TFileStream::TFileStream(const std::string &path, Mode mode, int64_t maxBytes) : path_(path)
{
    if (mode == OpenRead) {
        int64_t size = 0;
        in_ = OpenRegularFile(path, maxBytes, size);
        return;
    }
    // A folder of the songs or the data folder is made by the first file saved into it.
    for (const std::string *folder : {&SongsFolder, &DataFolder})
        if (!folder->empty() && path.compare(0, folder->size(), *folder) == 0) {
            EnsureFolderOfFile(path);
            break;
        }
    target_ = SaveTarget(path);
    // A pipe, a device or a folder in place of the file is never replaced.
    if (const std::string reason = NotAFileReason(target_); !reason.empty())
        throw EWriteError(StreamErrorText(CannotCreate, path, reason));
    // The permissions of the file replaced, or those of a new file.
    const std::string final = NativeName(target_);
    struct stat old {};
    mode_t permissions = 0;
    if (::stat(final.c_str(), &old) == 0) {
        permissions = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(022);
        ::umask(mask);
        permissions = 0666 & ~mask;
    }
    // A file without a name until it is complete: a process killed while
    // writing leaves nothing behind. Where the file system cannot make one,
    // a named temporary file.
    const size_t slash = final.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : final.substr(0, slash);
    out_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, permissions);
    if (out_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::string name = final + ".XXXXXX";
        out_ = ::mkostemp(name.data(), O_CLOEXEC);
        temporary_ = name;
    }
    if (out_ < 0)
        throw EWriteError(StreamErrorText(CannotCreate, path, SystemReason(errno)));
    ::fchmod(out_, permissions);
}

TFileStream::~TFileStream()
{
    if (in_ >= 0)
        ::close(in_);
    if (out_ >= 0) {
        ::close(out_);
        if (!temporary_.empty())
            ::unlink(temporary_.c_str());
    }
}

void TFileStream::FailWrite(const TStreamFault &fault, int error)
{
    failed_ = true;
    buffer_.clear();
    throw EWriteError(StreamErrorText(fault, path_, SystemReason(error)));
}

namespace {

// Writes the bytes whole, counting them into written; the system's error
// when a write fails (ENOSPC when it writes nothing), else 0.
int WriteWhole(int fd, const uint8_t *data, size_t left, int64_t &written)
{
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        data += n;
        left -= size_t(n);
        written += n;
    }
    return 0;
}

} // namespace

void TFileStream::FlushOut()
{
    if (const int error = WriteWhole(out_, buffer_.data(), buffer_.size(), written_))
        FailWrite(WriteFault, error);
    buffer_.clear();
}

size_t TFileStream::Read(void *buffer, size_t n)
{
    if (in_ < 0)
        throw EReadError();
    auto *out = static_cast<uint8_t *>(buffer);
    size_t done = 0;
    while (done < n) {
        if (aheadUsed_ < ahead_.size()) {
            const size_t take = std::min(n - done, ahead_.size() - aheadUsed_);
            std::memcpy(out + done, ahead_.data() + aheadUsed_, take);
            aheadUsed_ += take;
            done += take;
            continue;
        }
        // Small reads (a reader's single values) are served from a block
        // read ahead; a large one goes straight into the caller's buffer.
        const bool direct = n - done >= ReadAheadBytes;
        if (!direct)
            ahead_.resize(ReadAheadBytes);
        aheadUsed_ = 0;
        const ssize_t got = ::read(in_, direct ? out + done : ahead_.data(), direct ? n - done : ReadAheadBytes);
        const int error = errno;
        if (!direct)
            ahead_.resize(got > 0 ? size_t(got) : 0);
        if (got < 0 && error == EINTR)
            continue;
        if (got < 0)
            throw EReadError(StreamErrorText(ReadFault, path_, SystemReason(error)));
        if (got == 0)
            break;
        if (direct)
            done += size_t(got);
    }
    inPosition_ += int64_t(done);
    return done;
}

void TFileStream::Write(const void *buffer, size_t n)
{
    if (out_ < 0 || failed_)
        throw EWriteError(ErrorText(14227, "Datei ist nicht zum Schreiben geöffnet: %1", CodePageToUtf8(path_)));
    if (n == 0)
        return;
    const auto *bytes = static_cast<const uint8_t *>(buffer);
    if (buffer_.size() + n > WriteBufferBytes) {
        FlushOut();
        if (n > WriteBufferBytes) {   // straight from the caller's bytes
            if (const int error = WriteWhole(out_, bytes, n, written_))
                FailWrite(WriteFault, error);
            return;
        }
    }
    if (buffer_.capacity() == 0)   // taken when a write first needs it
        buffer_.reserve(WriteBufferBytes);
    buffer_.insert(buffer_.end(), bytes, bytes + n);
}

int64_t TFileStream::Position() const
{
    return in_ >= 0 ? inPosition_ : written_ + int64_t(buffer_.size());
}

void TFileStream::Seek(int64_t position)
{
    if (in_ >= 0) {
        if (position < 0 || ::lseek(in_, position, SEEK_SET) < 0)
            throw EReadError();
        ahead_.clear();
        aheadUsed_ = 0;
        inPosition_ = position;
        return;
    }
    if (out_ < 0 || failed_)
        throw EWriteError(ErrorText(14227, "Datei ist nicht zum Schreiben geöffnet: %1", CodePageToUtf8(path_)));
    FlushOut();
    if (position < 0 || ::lseek(out_, position, SEEK_SET) < 0)
        throw EWriteError(ErrorText(14278, "Positionierung fehlgeschlagen in %1", CodePageToUtf8(path_)));
    written_ = position;
}

int64_t TFileStream::Size() const
{
    struct stat info {};
    if (in_ >= 0)
        return ::fstat(in_, &info) == 0 ? int64_t(info.st_size) : 0;
    if (out_ < 0 || ::fstat(out_, &info) != 0)
        return 0;
    return std::max<int64_t>(info.st_size, written_ + int64_t(buffer_.size()));
}

void TFileStream::SetCommitHookForTests(TCommitHook hook)
{
    commitHook = hook;
}

void TFileStream::Commit()
{
    if (out_ < 0 || failed_)
        throw EWriteError(ErrorText(14227, "Datei ist nicht zum Schreiben geöffnet: %1", CodePageToUtf8(path_)));
    FlushOut();
    // Every byte on the disk before the name moves: a crash leaves the old
    // file or the new one, never a cut one.
    if (::fsync(out_) != 0)
        FailWrite(CannotSave, errno);
    const std::string final = NativeName(target_);
    int error = 0;
    if (temporary_.empty()) {
        // The nameless file gets a name of its own beside the final one,
        // which it then replaces in one step.
        const std::string self = "/proc/self/fd/" + std::to_string(out_);
        for (int attempt = 0; attempt < 100 && temporary_.empty(); ++attempt) {
            const std::string name = final + "." + std::to_string(::getpid()) + "-" +
                                     std::to_string(attempt) + ".tmp";
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                temporary_ = name;
            else if (errno != EEXIST)
                break;
        }
        if (temporary_.empty())
            error = errno ? errno : EEXIST;
    }
    if (error == 0 && ::close(out_) != 0)
        error = errno;
    else if (error != 0)
        ::close(out_);
    out_ = -1;
    if (error == 0 && commitHook)
        commitHook(temporary_, target_);
    if (error == 0 && ::rename(temporary_.c_str(), final.c_str()) != 0)
        error = errno;
    if (error != 0) {
        if (!temporary_.empty())
            ::unlink(temporary_.c_str());
        failed_ = true;
        throw EWriteError(StreamErrorText(CannotSave, path_, SystemReason(error)));
    }
}
