#pragma once

#include <QDateTime>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "db/Connection.h"
#include "db/Result.h"
#include "db/ScriptEngine.h"

// One statement as it ran.
struct HistoryEntry {
    enum class Outcome { Ok = 0, Error = 1, Stopped = 2 };

    qint64 id = 0;
    QDateTime started; // UTC
    qint64 durationMs = 0;
    QString connection; // the database path it ran on ("PostgreSQL > Sales > shop")
    QString statement;  // with secrets taken out
    qint64 rows = -1;   // fetched or affected; -1 when not known
    Outcome outcome = Outcome::Ok;
    QString error;

    // A statement on `path` that has just ended after `elapsedMs`: failed with `error` (empty
    // when it succeeded) or stopped.
    static HistoryEntry ended(const QString& path, const QString& statement, qint64 elapsedMs, qint64 rows,
                              const QString& error, bool stopped);
    // The same for a statement of the script engine.
    static HistoryEntry ended(const QString& path, const db::ScriptEngine::StatementDone& done);
};

// The history of every statement run from a tab or the console runner: an SQLite file in the
// settings folder, written by a thread of its own so that a run never waits for it. Statements
// are stored with secrets scrubbed (passwords of CREATE/ALTER USER, IDENTIFIED BY, ...). The
// store keeps the newest `limit` runs. A store found damaged is moved aside and started anew. A
// write that fails (a full disk) loses those entries and is reported through `onWriteFailed`,
// called on the writer thread once until a write succeeds again.
class RunHistory {
public:
    RunHistory(QString file, int limit);
    ~RunHistory(); // writes what is waiting, then ends the thread
    RunHistory(const RunHistory&) = delete;
    RunHistory& operator=(const RunHistory&) = delete;

    static constexpr int kDefaultLimit = 100000;
    static QString fileName() { return QStringLiteral("History.db"); }

    void setLimit(int limit);
    // Set before the first record().
    std::function<void(const QString& reason)> onWriteFailed;

    // Queues a run; any thread; never waits for the disk.
    void record(HistoryEntry entry);
    // Waits until everything recorded so far has been written or has failed.
    void flush();
    // Every stored run, newest first (read on the calling thread; a damaged store was moved aside
    // by then and reads as empty).
    db::Result<QList<HistoryEntry>> load();
    // Set when the store was found damaged: where it was moved.
    QString damagedNotice() const;

    // `statement` with the secrets it names replaced by '***'.
    static QString scrub(const QString& statement);

private:
    void run();
    db::Result<> write(const QList<HistoryEntry>& batch);
    db::Result<> openForWriting();

    QString m_file;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake, m_written;
    std::deque<HistoryEntry> m_queue;
    qint64 m_queued = 0, m_done = 0;
    int m_limit;
    bool m_stop = false;
    int m_flushing = 0; // callers waiting in flush(): the writer does not wait for more
    bool m_failing = false;
    QString m_damagedNotice;
    db::ConnectionPtr m_store; // the writer thread's; reopened after a failure
    std::thread m_thread;
};

// The texts of a list of runs folded to lower case in one UTF-8 buffer, so that a plain-text
// filter is one fast scan of it rather than a comparison per run. Built once per list shown.
class HistorySearchIndex {
public:
    explicit HistorySearchIndex(const QList<HistoryEntry>& entries);
    // The runs whose statement, connection or error holds `text` (already folded: lower case).
    QList<int> containingFolded(const QString& foldedText) const;
    // The runs whose texts match `re` (^ and $ at the start and end of every line).
    QList<int> matching(const QRegularExpression& re) const;

private:
    const QList<HistoryEntry>& m_entries;
    QByteArray m_folded;
    QList<qsizetype> m_starts; // where each run's texts begin in m_folded
    // The texts as they are, one after the other, made on the first regular expression.
    mutable QString m_joined;
    mutable QList<qsizetype> m_joinedStarts;
};

// Which entries a filter lets through, as indexes into `entries`: the text (plain, or a regular
// expression) found in the statement, the connection or the error, and the connection equal to
// `connection` (ignoring case) when that is set. An invalid expression is an error. With an
// index of the same entries, plain text is looked up in it.
struct HistoryFilter {
    QString text;
    bool regex = false;
    bool caseSensitive = false;
    QString connection;

    db::Result<QList<int>> apply(const QList<HistoryEntry>& entries, const HistorySearchIndex* index = nullptr) const;
};
