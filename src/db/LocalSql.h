#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

#include "Result.h"
#include "MemTable.h"

struct sqlite3;

namespace db {

class Connection;

// Shows in-memory tables to SQL on an SQLite connection, each under a name, as virtual tables of
// the connection's "temp" schema. A table reads the live MemTable: its records in record order
// (deleted records left out), rowid = the record index (0-based), values with their SQLite types
// (numbers as numbers, exact decimals as their text under the collation DECIMALTEXT, which
// compares them as numbers, dates and times as ISO text, bytes as blobs). Column names are the
// fields' names (a repeated name gets "_1", "_2", ...). The connection also gets the function
// RecordText(table, rowid, separator, field, ...): the text of each named field (by number) of a
// record as ValueText writes it (NULL as empty), each followed by the separator, one line built
// in one pass.
class LocalSql {
public:
    // `connection` must be an SQLite connection; it must outlive this object.
    explicit LocalSql(Connection& connection);
    ~LocalSql();
    LocalSql(const LocalSql&) = delete;
    LocalSql& operator=(const LocalSql&) = delete;

    // Makes `table` visible as `name` (replacing a table of that name). The connection must be
    // open.
    Result<> addTable(const QString& name, MemTablePtr table);
    void removeTable(const QString& name);
    void clear();
    MemTablePtr table(const QString& name) const;
    // The SQL column names of `table`'s fields, by field number (unnamed fields are "COLUMNn",
    // a repeated name gets "_1", "_2", ...).
    static QStringList columnNames(const MemTable& table);
    // Internal: the table registered under `name` for the virtual-table module.
    MemTablePtr lookup(const QString& name) const;

private:
    Result<> ensureModule();

    Connection& m_connection;
    sqlite3* m_moduleHandle = nullptr; // the handle the module is registered on
    QString m_moduleName;
    QHash<QString, MemTablePtr> m_tables; // key: name in lower case
    QHash<QString, QString> m_names;      // lower case -> name as given
};

} // namespace db
