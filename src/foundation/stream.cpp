#include "foundation/stream.h"

#include "foundation/globals.h"

#include "foundation/codepage.h"
#include "foundation/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

size_t TMemoryStream::Read(void *buffer, size_t n)
{
    if (pos_ >= Size())
        return 0;
    const size_t count = std::min(n, size_t(Size() - pos_));
    std::memcpy(buffer, data_.data() + pos_, count);
    pos_ += int64_t(count);
    return count;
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
    if (position < 0)
        throw EReadError();
    pos_ = position;
}

TPathKind PathKind(const std::string &path)
{
    if (path.empty())
        return TPathKind::Missing;
    const QFileInfo info(ToQString(path));
    if (info.isDir())
        return TPathKind::Folder;
    // A dangling link is still something that a save would replace.
    return info.exists() || info.isSymLink() ? TPathKind::File : TPathKind::Missing;
}

namespace {

std::string StreamErrorText(const char *what, const std::string &path, const QString &reason)
{
    return std::string(what) + " " + path + ": " + reason.toStdString();
}

} // namespace

TFileStream::TFileStream(const std::string &path, Mode mode) : path_(path)
{
    const QString name = ToQString(path);
    if (mode == OpenRead) {
        if (PathKind(path) == TPathKind::Folder)
            ThrowCannotOpen(path, ErrorText(1207, "ist ein Ordner", {}));
        in_ = std::make_unique<QFile>(name);
        if (!in_->open(QIODevice::ReadOnly))
            ThrowCannotOpen(path, in_->errorString().toStdString());
    } else {
        // The folders under the documents folder are made by the first save into them.
        if (!DataFolder.empty() && path.compare(0, DataFolder.size(), DataFolder) == 0)
            EnsureDataFolders();
        out_ = std::make_unique<QSaveFile>(name);
        if (!out_->open(QIODevice::WriteOnly))
            throw EWriteError(StreamErrorText("Datei kann nicht erstellt werden:", path, out_->errorString()));
    }
}

// A QSaveFile destroyed without commit() removes its temporary file.
TFileStream::~TFileStream() = default;

size_t TFileStream::Read(void *buffer, size_t n)
{
    if (!in_)
        throw EReadError();
    const qint64 got = in_->read(static_cast<char *>(buffer), qint64(n));
    if (got < 0)
        throw EReadError(StreamErrorText("Lesefehler in", path_, in_->errorString()));
    return size_t(got);
}

void TFileStream::Write(const void *buffer, size_t n)
{
    if (!out_)
        throw EWriteError("Datei ist nicht zum Schreiben geöffnet: " + path_);
    if (n == 0)
        return;
    if (out_->write(static_cast<const char *>(buffer), qint64(n)) != qint64(n)) {
        const std::string text = StreamErrorText("Schreibfehler in", path_, out_->errorString());
        out_->cancelWriting();
        throw EWriteError(text);
    }
}

int64_t TFileStream::Position() const
{
    return in_ ? in_->pos() : out_->pos();
}

void TFileStream::Seek(int64_t position)
{
    const bool ok = position >= 0 && (in_ ? in_->seek(position) : out_->seek(position));
    if (!ok) {
        if (out_)
            throw EWriteError("Positionierung fehlgeschlagen in " + path_);
        throw EReadError();
    }
}

int64_t TFileStream::Size() const
{
    return in_ ? in_->size() : out_->size();
}

void TFileStream::Commit()
{
    if (!out_)
        throw EWriteError("Datei ist nicht zum Schreiben geöffnet: " + path_);
    // commit() does not look at the bytes still buffered: a failing last
    // write (a full disk) must be caught here, before the rename. It fails
    // as well after an earlier write error or cancelWriting().
    if (!out_->flush()) {
        const QString error = out_->errorString();
        out_->cancelWriting();
        out_->commit();
        throw EWriteError(StreamErrorText("Datei kann nicht gespeichert werden:", path_, error));
    }
    if (!out_->commit())
        throw EWriteError(StreamErrorText("Datei kann nicht gespeichert werden:", path_, out_->errorString()));
}
