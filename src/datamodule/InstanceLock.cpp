#include "InstanceLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include "SettingsFiles.h"

#include <unistd.h>

namespace {

constexpr int kAnswerWaitMs = 5000;
// A request is the file paths, each followed by a line feed, then an empty line.
const QByteArray kEnd = "\n\n";

QString lockPath(const QString& settingsDir)
{
    return QDir(settingsDir).filePath(QStringLiteral("skarvo.lock"));
}

} // namespace

InstanceLock::InstanceLock(QObject* parent) : QObject(parent) {}

InstanceLock::~InstanceLock()
{
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

QString InstanceLock::serverName(const QString& settingsDir)
{
    const QByteArray key = QDir::cleanPath(QDir(settingsDir).absolutePath()).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("skarvo-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

InstanceLock::Outcome InstanceLock::acquire(const QString& settingsDir, const QStringList& files)
{
    const QString name = serverName(settingsDir);
    // Nothing is written into a read-only folder, so two programs on it cannot clash; a lock
    // left there by a program that died could not be taken over either.
    if (!FolderIsWritable(settingsDir)) {
        m_message = QStringLiteral("The settings folder \"%1\" is read-only; another start of the program on it "
                                   "is not detected.")
                        .arg(QDir::toNativeSeparators(settingsDir));
        return Outcome::Unlocked;
    }
    m_lock = std::make_unique<QLockFile>(lockPath(settingsDir));
    // A live holder keeps it; the lock of a dead process is stale at once.
    m_lock->setStaleLockTime(0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_lock->tryLock(0)) {
            // The folder's files are the user's alone; the lock file is made with the umask's mode.
            QFile::setPermissions(lockPath(settingsDir), QFile::ReadOwner | QFile::WriteOwner);
            listen(name);
            return Outcome::First;
        }
        if (m_lock->error() != QLockFile::LockFailedError) {
            m_message = QStringLiteral("The settings folder \"%1\" cannot be locked: it may be read-only. "
                                       "Another start of the program on it is not detected.")
                            .arg(QDir::toNativeSeparators(settingsDir));
            m_lock.reset();
            return Outcome::Unlocked;
        }
        if (handOver(name, files)) {
            m_lock.reset();
            return Outcome::HandedOver;
        }
        // The holder may have ended between the two steps; try once more.
    }
    qint64 pid = 0;
    QString host, app;
    m_lock->getLockInfo(&pid, &host, &app);
    m_message = QStringLiteral("The program is already running on the settings folder \"%1\" (process %2), "
                               "but it does not answer. Close it and start again.")
                    .arg(QDir::toNativeSeparators(settingsDir))
                    .arg(pid);
    m_lock.reset();
    return Outcome::Refused;
}

bool InstanceLock::handOver(const QString& name, const QStringList& files)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kAnswerWaitMs))
        return false;
    QByteArray request;
    for (const QString& f : files)
        request += f.toUtf8() + '\n';
    request += '\n';
    socket.write(request);
    if (!socket.waitForBytesWritten(kAnswerWaitMs))
        return false;
    // The first process answers once it has taken the request.
    if (!socket.waitForReadyRead(kAnswerWaitMs))
        return false;
    return socket.readAll().startsWith("ok");
}

void InstanceLock::listen(const QString& name)
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a process that died is in the way.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name))
        return;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = m_server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                QByteArray buffer = client->property("skarvoRequest").toByteArray() + client->readAll();
                const bool complete = buffer == "\n" || buffer.endsWith(kEnd);
                client->setProperty("skarvoRequest", buffer);
                if (!complete)
                    return;
                QStringList files;
                for (const QByteArray& line : buffer.split('\n'))
                    if (!line.isEmpty())
                        files << QString::fromUtf8(line);
                client->write("ok\n");
                client->flush();
                Q_EMIT filesReceived(files);
            });
        }
    });
}
