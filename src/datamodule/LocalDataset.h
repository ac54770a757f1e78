#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "db/Connection.h"
#include "db/LocalSql.h"
#include "db/MemTable.h"

// A result copy as local SQL sees it: an in-memory SQLite connection on which the table is
// visible under one name. Nothing is opened until a command asks for the connection, so showing
// a result costs no SQLite work; the first connection() opens the engine and registers the table.
class LocalDataset {
public:
    explicit LocalDataset(QString name = QStringLiteral("fdmtQuery"));
    ~LocalDataset();
    LocalDataset(const LocalDataset&) = delete;
    LocalDataset& operator=(const LocalDataset&) = delete;

    const QString& name() const { return m_name; }
    const db::MemTablePtr& table() const { return m_table; }
    // Shows `table` under the name from now on (re-registered at once when the engine is open).
    db::Result<> setTable(db::MemTablePtr table);

    // The open connection with the table registered, opened on first use.
    db::Result<db::Connection*> connection();
    bool isOpen() const;
    // Closes the engine; the next connection() opens it again.
    void close();
    // "DriverID=SQLite;Database=:memory:": how another tab reaches an engine of this kind.
    QString connectionString() const;

    // The SQL column names of the table's fields, by field number; each double-quoted.
    QStringList quotedColumnNames() const;

private:
    QString m_name;
    db::MemTablePtr m_table;
    db::ConnectionPtr m_connection;
    std::unique_ptr<db::LocalSql> m_localSql;
};

// `name` in double quotes, inner double quotes doubled.
QString QuotedSqlName(const QString& name);
// `text` as an SQL string literal, apostrophes doubled.
QString SqlTextLiteral(const QString& text);
