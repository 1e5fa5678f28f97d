/*
 * Lets one process per lock file run at a time and lets another process ask it to quit. acquire()
 * takes the lock file first and only then listens on the local socket; RequestQuit() sends "quit"
 * there and waits for "ok", which the holder writes before it emits quitRequested().
 */
#include "platform/instancelock.h"

#include <QDir>
#include <QLocalSocket>

namespace {
QString LockPath(const QString &name, const QString &folder)
{
    return QDir(folder.isEmpty() ? QDir::tempPath() : folder).filePath(name + QStringLiteral(".lock"));
}
} // namespace

InstanceLock::InstanceLock(QString name, QString folder, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_folder(std::move(folder))
{
}

InstanceLock::~InstanceLock()
{
    // The socket closes while the lock is still held, since the next holder may listen on the same
    // name as soon as the lock is free.
    m_server.close();
    if (m_lock && m_held)
        m_lock->unlock();
}

QString InstanceLock::lockFilePath() const
{
    return LockPath(m_name, m_folder);
}

bool InstanceLock::acquire()
{
    if (m_held)
        return true;
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    m_lock->setStaleLockTime(0); // only a lock whose process is gone is stale
    if (!m_lock->tryLock(0))
        return false;
    m_held = true;
    // Must come after the lock is taken: before that, the socket could belong to the running
    // holder.
    QLocalServer::removeServer(m_name); // a socket left behind by a crashed run
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(m_name)) {
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                    if (socket->readAll().trimmed() == "quit") {
                        socket->write("ok\n");
                        // Pushes the answer out before the signal, whose receiver may end the
                        // program.
                        socket->flush();
                        emit quitRequested();
                    }
                });
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    return true;
}

qint64 InstanceLock::HolderPid(const QString &name, const QString &folder)
{
    QLockFile lock(LockPath(name, folder));
    qint64 pid = 0;
    QString host, app;
    return lock.getLockInfo(&pid, &host, &app) ? pid : 0;
}

bool InstanceLock::RequestQuit(const QString &name, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    // Each of the three waits may take timeoutMs, so 5000 can mean 15 seconds in all.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write("quit\n");
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    return socket.waitForReadyRead(timeoutMs) && socket.readAll().startsWith("ok");
}
