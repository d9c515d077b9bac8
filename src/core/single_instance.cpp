#include "core/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace corvalo {

namespace {
const QByteArray raiseLine = QByteArrayLiteral("raise\n");
const QByteArray raisedLine = QByteArrayLiteral("raised\n");

// Whether anything may listen on the socket at `path`: false when a plain connection is
// refused or finds no socket, which a killed copy's socket file and a missing one do at
// once. Asked on every start before the window shows, without QLocalSocket, whose first
// use runs about 0.4 MB of Qt Network's code that a start finding no other copy never
// needs. Elsewhere, and when it cannot tell, it says maybe.
bool mayListen(const QString &path)
{
#if defined(Q_OS_UNIX)
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (name.size() >= qsizetype(sizeof address.sun_path))
        return true;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (socket < 0)
        return true;
    ::fcntl(socket, F_SETFD, FD_CLOEXEC);
    const bool connected = ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    const bool noOne = !connected && (errno == ECONNREFUSED || errno == ENOENT);
    ::close(socket);
    return !noOne;
#else
    Q_UNUSED(path);
    return true;
#endif
}
} // namespace

SingleInstance::SingleInstance(QString folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : runtime;
}

QString SingleInstance::socketPath() const
{
    return m_folder + QStringLiteral("/corvalo-instance.socket");
}

bool SingleInstance::claim()
{
    QDir().mkpath(m_folder);
    m_lock = std::make_unique<QLockFile>(m_folder + QStringLiteral("/corvalo-instance.lock"));
    // Held for the program's life: a lock is stale only when its process is gone.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0) && m_lock->error() == QLockFile::LockFailedError) {
        // A first copy runs; it may not listen yet. It is the one to resume the work
        // whether or not it answers.
        askFirstCopy(connectMilliseconds);
        return false;
    }
    // The lock is this copy's, or no lock can be made here: a copy that still answers
    // on the socket is the first (one whose lock went), else the socket is a killed
    // copy's and is taken over.
    if (mayListen(socketPath()) && askFirstCopy(0))
        return false;
    listen();
    return true;
}

bool SingleInstance::askFirstCopy(int milliseconds) const
{
    const QDeadlineTimer deadline(milliseconds);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(answerMilliseconds))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    socket.write(raiseLine);
    if (!socket.waitForBytesWritten(answerMilliseconds))
        return false;
    // The answer says the window came forward; a first copy busy beyond the wait still
    // gets the request.
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(answerMilliseconds))
        answer += socket.readAll();
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen()
{
    // Only after a failed connection: the socket file is a killed copy's.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath()))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine(64) == raiseLine) {
                    Q_EMIT raiseRequested();
                    socket->write(raisedLine);
                }
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

} // namespace corvalo
