/*
 * Runs a Query's text through its connection with a sink that keeps every statement result in
 * order: a table for each result set, and a null-table entry carrying the count for each statement
 * without rows. exec() clears the previous run first, then takes the last such count as
 * rowsAffected and the first table as current. nextResultSet() scans forward from there.
 */
#include "Query.h"

namespace db {

namespace {
class CollectingSink : public ResultSink {
public:
    CollectingSink(std::vector<Query::StatementResult>& results, QStringList& messages,
                   const Query::RowsHook& hook)
        : m_results(results), m_messages(messages), m_hook(hook)
    {
    }
    MemTablePtr beginResultSet(const FieldDefs& fields) override
    {
        auto t = std::make_shared<MemTable>(fields);
        // endResultSet() writes the row count into back(), so it relies on this entry still being
        // the last one pushed.
        m_results.push_back({t, -1});
        if (m_hook)
            (void)m_hook(*t); // a stop it asks for is asked again between the rows
        return t;
    }
    void endResultSet(const MemTablePtr& table) override
    {
        table->finishAppend();
        table->first();
        // For a result set the recorded count is the number of rows it returned.
        m_results.back().rowsAffected = table->recordCount();
    }
    void statementDone(qint64 rowsAffected) override { m_results.push_back({nullptr, rowsAffected}); }
    void serverMessage(const QString& text) override { m_messages << text; }
    // Without a hook the fetch always continues.
    bool rowsFetched(MemTable& table) override { return !m_hook || m_hook(table); }

private:
    std::vector<Query::StatementResult>& m_results;
    QStringList& m_messages;
    // The sink lives only inside exec(), so this reference to the Query's hook never outlives it.
    const Query::RowsHook& m_hook;
};
} // namespace

Result<> Query::exec()
{
    close();
    if (!m_connection)
        return Error::make(QStringLiteral("[Query] No connection assigned"));
    CollectingSink sink(m_results, m_messages, m_rowsHook);
    // Without parameters the text may hold several statements; with them it goes through the
    // parameterized execute.
    Result<> e = m_params.isEmpty() ? m_connection->execute(m_sql, sink)
                                 : m_connection->execute(m_sql, m_params, sink);
    for (const StatementResult& r : m_results)
        if (!r.table)
            m_rowsAffected = r.rowsAffected;
    // When no entry has a table, the loop leaves m_currentIndex equal to the size, as
    // nextResultSet() does when it runs out.
    for (m_currentIndex = 0; m_currentIndex < m_results.size(); ++m_currentIndex)
        if (m_results[m_currentIndex].table) {
            m_current = m_results[m_currentIndex].table;
            break;
        }
    // Results gathered before a failure stay in place, and the first of them is current, even when
    // e is an error.
    return e;
}

Result<> Query::exec(const QString& sql)
{
    setSql(sql);
    return exec();
}

void Query::close()
{
    m_results.clear();
    m_messages.clear();
    m_current.reset();
    m_currentIndex = 0;
    m_rowsAffected = -1;
}

bool Query::nextResultSet()
{
    for (size_t i = m_currentIndex + 1; i < m_results.size(); ++i)
        if (m_results[i].table) {
            m_currentIndex = i;
            m_current = m_results[i].table;
            return true;
        }
    m_currentIndex = m_results.size();
    m_current.reset();
    return false;
}

} // namespace db
