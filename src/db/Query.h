#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <vector>

#include "Connection.h"

namespace db {

// A command on a connection whose results are all fetched into memory: every result set of the
// text as a MemTable, every row count, and the server's messages. The first result set is
// current after exec(); nextResultSet() moves on.
class Query {
public:
    struct StatementResult {
        MemTablePtr table;       // null for a statement without rows
        qint64 rowsAffected = -1;
    };

    explicit Query(Connection* connection = nullptr) : m_connection(connection) {}

    void setConnection(Connection* c) { m_connection = c; }
    Connection* connection() const { return m_connection; }
    void setSql(const QString& sql) { m_sql = sql; }
    const QString& sql() const { return m_sql; }
    // Positional "?" parameters; empty means the text runs as is (and may hold several
    // statements).
    void setParams(const QVariantList& params) { m_params = params; }
    // Called on the thread that runs exec() when a result set begins (its table still empty) and
    // between its rows (after each row or each block of rows the driver fetches at once) with the
    // table being filled; the hook may take a
    // snapshot of it (MemTable::snapshot()) for another thread. Returning false stops the fetch;
    // the rows fetched so far stay. Kept across exec() calls.
    using RowsHook = std::function<bool(const MemTable& table)>;
    void setRowsHook(RowsHook hook) { m_rowsHook = std::move(hook); }

    // Runs the text; results gathered before an error stay available.
    db::Result<> exec();
    // Runs `sql` (shortcut for setSql + exec).
    db::Result<> exec(const QString& sql);
    void close();

    // The current result set, null when the text returned no rows at all.
    const MemTablePtr& table() const { return m_current; }
    bool isActive() const { return m_current != nullptr; }
    // Moves to the next result set; false when there is none.
    bool nextResultSet();
    // Row count of the last statement that did not return rows, -1 when there was none.
    qint64 rowsAffected() const { return m_rowsAffected; }
    const std::vector<StatementResult>& results() const { return m_results; }
    const QStringList& messages() const { return m_messages; }

    // Cursor shortcuts on the current result set (eof() is true without one).
    bool eof() const { return !m_current || m_current->eof(); }
    void next()
    {
        if (m_current)
            m_current->next();
    }
    QVariant value(int col) const { return m_current ? m_current->fieldValue(col) : QVariant(); }
    QVariant value(const QString& name) const
    {
        return m_current ? m_current->fieldValue(name) : QVariant();
    }

private:
    Connection* m_connection = nullptr;
    QString m_sql;
    QVariantList m_params;
    RowsHook m_rowsHook;
    std::vector<StatementResult> m_results;
    size_t m_currentIndex = 0;
    MemTablePtr m_current;
    qint64 m_rowsAffected = -1;
    QStringList m_messages;
};

} // namespace db
