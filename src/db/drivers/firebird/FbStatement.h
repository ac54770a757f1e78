#pragma once

#include <QVariantList>

#include <functional>
#include <vector>

#include <ibase.h>

#include "db/Result.h"
#include "db/MemTable.h"

namespace db {

class FbConnection;

// One prepared DSQL statement of a Firebird connection, in the connection's current
// transaction: its result columns, its "?" parameters, execution, rows and rows affected.
class FbStatement {
public:
    explicit FbStatement(FbConnection& connection);
    ~FbStatement();
    FbStatement(const FbStatement&) = delete;
    FbStatement& operator=(const FbStatement&) = delete;

    Result<> prepare(const QString& sql);
    // isc_info_sql_stmt_* of the prepared statement.
    int type() const { return m_type; }
    // Whether executing gives rows (a SELECT, or a procedure with output parameters).
    bool returnsRows() const { return m_out && m_out->sqld > 0; }
    FieldDefs fields() const;
    int parameterCount() const { return m_in ? m_in->sqld : 0; }

    // Binds the values (as MemTable::value() gives them; invalid = NULL) to the parameters.
    Result<> bind(const QVariantList& values);
    Result<> execute();
    // Appends the rows to `table`; `stop` is polled between rows (true ends the fetch).
    Result<> fetchAll(MemTable& table, const std::function<bool()>& stop);
    // Rows inserted, updated and deleted by the last execution.
    qint64 rowsAffected();
    // Closes an open cursor so that the statement can run again.
    void closeCursor();

private:
    struct Slot { // storage of one XSQLVAR
        std::vector<char> data;
        short indicator = 0;
        ISC_QUAD blob{};
    };

    void allocate(XSQLDA*& da, std::vector<Slot>& slots, int count);
    void appendValue(MemTable& table, const XSQLVAR& v);
    Result<QByteArray> readBlob(const ISC_QUAD& id);
    // An array value as text: "{1, 2, 3}", "{{a, b}, {c, d}}" for two dimensions.
    Result<QString> readArray(const XSQLVAR& v, const ISC_QUAD& id);
    Result<> writeBlob(const QByteArray& bytes, ISC_QUAD* id);

    FbConnection& m_c;
    isc_stmt_handle m_stmt = 0;
    int m_type = 0;
    XSQLDA* m_out = nullptr;
    XSQLDA* m_in = nullptr;
    std::vector<Slot> m_outSlots, m_inSlots;
    std::vector<XSQLVAR> m_inDescribed; // the parameters as the server described them
    std::vector<int> m_bytesPerChar;    // per output column
    bool m_singleton = false;           // EXECUTE PROCEDURE: one row from execute2
    bool m_cursorOpen = false;
    Result<> m_blobError;
};

} // namespace db
