#include "shell/main/singleinstance.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace {

constexpr const char *SocketName = "sonavia.socket";
constexpr const char *LockName = "sonavia.lock";

// Reads one message of a connection as its bytes arrive; a message over the
// limit or a connection that stalls is dropped.
class TPathReader : public QObject {
public:
    TPathReader(QLocalSocket *socket, TSingleInstance *owner) : QObject(socket), socket_(socket), owner_(owner)
    {
        connect(socket, &QLocalSocket::readyRead, this, &TPathReader::Read);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        startTimer(5000);
    }

private:
    void Read()
    {
        buffer_ += socket_->readAll();
        if (length_ < 0 && buffer_.size() >= 4) {
            QDataStream stream(buffer_.left(4));
            qint32 length = 0;
            stream >> length;
            buffer_.remove(0, 4);
            if (length < 0 || length > TSingleInstance::MaxPathBytes) {
                socket_->abort();
                return;
            }
            length_ = length;
        }
        if (length_ >= 0 && buffer_.size() >= length_) {
            const QString path = QString::fromUtf8(buffer_.left(length_));
            length_ = -2;   // done
            socket_->write("k");
            socket_->flush();
            socket_->disconnectFromServer();
            emit owner_->PathReceived(path);
        }
    }
    void timerEvent(QTimerEvent *) override
    {
        if (length_ != -2)
            socket_->abort();
    }

    QLocalSocket *socket_;
    TSingleInstance *owner_;
    QByteArray buffer_;
    qint32 length_ = -1;
};

} // namespace

QString InstanceFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/sonavia-%1").arg(getuid());
    return folder;
}

TSingleInstance::TSingleInstance(const QString &folder) : folder_(folder.isEmpty() ? InstanceFolder() : folder)
{
}

TSingleInstance::~TSingleInstance()
{
    if (server_)
        server_->close();
}

QString TSingleInstance::SocketPath() const
{
    return folder_ + QLatin1Char('/') + QLatin1String(SocketName);
}

bool TSingleInstance::Claim()
{
    QDir().mkpath(folder_);
    // A folder someone else owns could hold a socket of theirs: then this
    // program runs on its own, without taking hand-overs.
    if (QFileInfo(folder_).ownerId() != getuid()) {
        qWarning("sonavia: %s belongs to another user; files of later starts cannot be handed over",
                 qPrintable(folder_));
        return true;
    }
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The lock is held only while deciding: the socket itself tells later
    // starts that a program runs.
    lock_ = std::make_unique<QLockFile>(folder_ + QLatin1Char('/') + QLatin1String(LockName));
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(10000))
        return false;
    {
        QLocalSocket probe;
        probe.connectToServer(SocketPath());
        if (probe.waitForConnected(1000)) {
            probe.disconnectFromServer();
            lock_->unlock();
            return false;
        }
    }
    // Nobody answers: a program that ended without closing its socket.
    QLocalServer::removeServer(SocketPath());
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_.get(), &QLocalServer::newConnection, this, &TSingleInstance::AcceptConnection);
    const bool listening = server_->listen(SocketPath());
    lock_->unlock();
    if (!listening)
        qWarning("sonavia: cannot listen on %s: %s", qPrintable(SocketPath()), qPrintable(server_->errorString()));
    return true;
}

void TSingleInstance::AcceptConnection()
{
    while (QLocalSocket *socket = server_->nextPendingConnection())
        new TPathReader(socket, this);
}

bool TSingleInstance::SendToRunning(const QString &path, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    const QByteArray bytes = path.isEmpty() ? QByteArray() : QFileInfo(path).absoluteFilePath().toUtf8();
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << qint32(bytes.size());
    message += bytes;
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // Wait for the receipt, so the message is read before this process ends.
    socket.waitForReadyRead(timeoutMs);
    socket.disconnectFromServer();
    return true;
}
