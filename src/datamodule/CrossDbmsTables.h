#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>

#include "db/Connection.h"
#include "db/Query.h"

struct TableReference;

// The tables of other connections a statement of a SQL tab names: each reference
// "@@@[DBMS].[connection].[database].[schema].[table]" is copied in full into the tab's database
// under a temporary name, the reference in the statement text is replaced by that name (padded
// with blanks, so the text keeps its length), the statement runs there, and the temporary tables
// are dropped afterwards.
//
// One object per tab, shared by the tab and its run's worker. TransferTablesForQuery and
// DropTempTables run on the thread that holds the tab's connection (one at a time);
// CancelCopy() may be called from any thread.
class CrossDbmsTables {
public:
    // Opens a connection for a reference (DBMS display name, connection definition, database);
    // a failure's message is the statement's error as it stands.
    using Opener = std::function<db::Result<db::ConnectionPtr>(const QString& dbms, const QString& connName,
                                                               const QString& dbName)>;
    // The rows copied so far of the reference being read; false stops the copy.
    using Progress = std::function<bool(const QString& reference, qint64 rows)>;

    explicit CrossDbmsTables(Opener opener) : m_opener(std::move(opener)) {}

    // FDBatchMoveProgress: consulted after every block a copy writes and a few times a second
    // while the source is busy.
    void SetProgress(Progress progress) { m_progress = std::move(progress); }
    // Rows per block of a copy.
    void SetBatchSize(int rows) { m_batchSize = rows; }

    // Resolves every reference in the query's SQL text into a copy on `connection` (the tab's)
    // and rewrites the text. A statement without references is not touched (and nothing is
    // dropped before it). A failure's message is the text for the "Messages" tab; the query's
    // text is then unchanged and the copies made before it wait for the next clean-up. A stop
    // (the progress said so, or CancelCopy) ends with success, the text unchanged and Stopped().
    db::Result<> TransferTablesForQuery(db::Query& AQuery, db::Connection& connection);
    // Whether the last TransferTablesForQuery ended because of a stop.
    bool Stopped() const { return m_stopped; }

    // A new temporary table name for a table in `connection`'s database: "_skvo_" and the local
    // time as yymmddhhnnsszzz (21 characters), "##" before it for SQL Server (23). Names are
    // unique within the process: two names asked for within one millisecond get consecutive
    // times.
    static QString GetTempTablename(const db::Connection& connection);
    // The name as the statement text must write it: quoted for kinds whose plain names must
    // start with a letter (Firebird, Oracle, DB2), as it is elsewhere.
    static QString TempTableText(const db::Connection& connection, const QString& name);
    // The source statement of a reference's copy: its schema (none for "NO_SCHEMA") and table,
    // each written by `source`'s dialect (db::Dialect::nameText: quoted unless plain), so that it
    // names exactly the object the reference spells, whatever the name holds.
    static QString SourceSelect(const db::Dialect& source, const QString& schema, const QString& table);
    // SourceSelect, then, when a name as written differs from what it means written without
    // quotes (a "my_table" that a server folding to upper case stores as MY_TABLE), the statement
    // for that meaning: a reference typed by hand names a table as the user would write it in
    // SQL. The copy tries them in order while the table is not found.
    static QStringList SourceSelects(const db::Dialect& source, const QString& schema, const QString& table);
    // The progress line of a run while a reference is copied.
    static QString CopyProgressText(const QString& reference, qint64 rows);

    // Drops the temporary tables still listed, on `connection`. A table that no longer exists
    // counts as dropped; any other failure keeps the name for the next clean-up.
    void DropTempTables(db::Connection& connection);
    QStringList FGarbageTables() const;

    // Interrupts the source read of the copy running now, if any. Any thread.
    void CancelCopy();

private:
    db::Result<> copyTable(const TableReference& ref, const QString& name, db::Connection& target);

    Opener m_opener;
    Progress m_progress;
    int m_batchSize = 10000;
    bool m_stopped = false;
    mutable std::mutex m_mutex;
    QStringList m_garbage;           // guarded by m_mutex
    db::Connection* m_source = nullptr; // guarded by m_mutex: the source being read now
    std::atomic<bool> m_cancel{false};
};
