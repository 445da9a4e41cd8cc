#pragma once
// One running program per user. The first start listens on a local socket in
// the user's runtime folder (user access only); a later start sends it the
// file named on its command line and ends. A lock file beside the socket
// makes two starts at the same moment agree on which one runs; a socket left
// by a program that died is taken over.
//
// Message: a 32-bit big-endian length, then the absolute path in UTF-8.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr qint32 MaxPathBytes = 64 * 1024;

    // folder: where socket and lock file live; empty: the runtime folder.
    explicit TSingleInstance(const QString &folder = QString());
    ~TSingleInstance() override;

    // True when this process is the one that runs: it then listens. False
    // when another one runs; SendToRunning then hands it the path.
    bool Claim();
    // Sends the path (made absolute; empty: nothing but the knock) to the
    // running program; false when none answered.
    bool SendToRunning(const QString &path, int timeoutMs = 3000);

    QString SocketPath() const;
    bool Listening() const { return server_ && server_->isListening(); }

signals:
    // A path another start handed over (absolute; empty for a start without one).
    void PathReceived(const QString &path);

private:
    void AcceptConnection();

    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

// The folder of the socket: $XDG_RUNTIME_DIR, else a folder of the user's
// own under the temporary folder.
QString InstanceFolder();
