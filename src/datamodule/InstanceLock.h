#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLockFile;

// One windowed program per settings folder. Two programs on one folder would both name new tabs
// "Query<N>", write the same automatic files and rewrite each other's list of open tabs, so the
// first start holds a lock file in the folder and listens on a local socket; a later start hands
// the files of its command line to the first one and ends.
//
// The lock is released when the object is destroyed; a process that died (even by kill -9)
// leaves a stale lock that the next start takes over. UI thread only.
class InstanceLock : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First,      // this process holds the lock; filesReceived() reports later starts
        HandedOver, // another process holds it and took `files`; this one should end
        Unlocked,   // the lock could not be taken (a read-only folder); going on without it
        Refused,    // another process holds it but does not answer; see message()
    };

    explicit InstanceLock(QObject* parent = nullptr);
    ~InstanceLock() override;

    // `settingsDir` is the folder the program works in; `files` are absolute paths to open.
    Outcome acquire(const QString& settingsDir, const QStringList& files);
    // What went wrong for Unlocked and Refused.
    QString message() const { return m_message; }
    // The local socket's name for `settingsDir` (one per user and folder).
    static QString serverName(const QString& settingsDir);

Q_SIGNALS:
    // A later start asked this one to come to the front and open `files` (possibly none).
    void filesReceived(const QStringList& files);

private:
    bool handOver(const QString& name, const QStringList& files);
    void listen(const QString& name);

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    QString m_message;
};
