#pragma once

#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "OdbcDialect.h"
#include "OdbcFetcher.h"
#include "db/CommandWatchdog.h"
#include "db/Connection.h"

namespace db {

class OdbcConnectionString;

// A connection through unixODBC: the generic "ODBC" driver, and the kinds reached through ODBC
// ("MSSQL", "Ora", "DB2", "Infx", "MSAcc", "TData", "ASA", "ADS"), each with its dialect.
//
// Parameters: ODBCDriver (the installed ODBC driver's name, or the path of its library),
// DataSource (a defined data source; wins over ODBCDriver), ODBCAdvanced ("KEY=value;..." added
// to the connection string last), Server, Port, Database (written as the kind's driver expects
// them), User_Name, Password, LoginTimeout (seconds; the connection's login time-out wins). A kind
// without ODBCDriver and DataSource uses the first installed driver its dialect names; a missing
// driver or data source is an error saying which, and how to name another one.
//
// A text goes to the driver as it is (whether several statements are allowed is the driver's
// affair); every result set (SQLMoreResults) and row count reaches the sink in order, and
// informational diagnostics (PRINT output, notices) become server messages. cancel() and the
// command time-out call SQLCancel from a watchdog thread. Error messages start with "[ODBC]",
// followed by the driver's own bracketed origin ("[ODBC][FreeTDS][SQL Server]...").
//
// A driver that only reads (MDBTools on Access files) gets no statement that changes data or
// tables: those are refused naming the limit (readOnlyReason()), and errors of statements its SQL
// cannot parse say what it understands.
class OdbcConnection : public Connection {
public:
    explicit OdbcConnection(ConnectionParams params, QString driverId = QStringLiteral("ODBC"));
    ~OdbcConnection() override;

    QString tag() const override { return QStringLiteral("[ODBC]"); }
    void cancel() override;
    QString clientVersion() const override;
    QString serverVersion() const override { return m_dbmsVersion; }
    const Dialect& dialect() const override { return *m_dialect; }
    QString currentCatalog() const override;
    Result<MemTablePtr> metadata(const MetaRequest& request) override;
    Result<> startTransaction() override;
    Result<> commit() override;
    Result<> rollback() override;
    // The driver's autocommit attribute is off, or the kind's probe (Dialect::transactionProbeSql)
    // finds the server inside a transaction: ODBC itself cannot learn of a transaction a
    // statement began.
    bool sessionInTransaction() override;
    QString readOnlyReason() const override { return m_readOnlyReason; }

    // The database behind the connection (known for a kind; read from the driver when open).
    OdbcFamily family() const { return m_family; }
    // The ODBC driver's file name and its DBMS name as the driver reports them (while open).
    QString driverName() const { return m_driverName; }
    QString dbmsName() const { return m_dbmsName; }
    // The escape character of catalog search patterns (SQL_SEARCH_PATTERN_ESCAPE), often "\\".
    QString searchPatternEscape() const { return m_searchEscape; }

    // The connection string the parameters give, or the error that opening would report (a
    // missing driver or data source, malformed ODBCAdvanced). `driverName` receives the ODBC
    // driver chosen (empty for a data source).
    Result<> buildConnectionString(OdbcConnectionString* out, QString* driverName) const;

    // Runs `call` (a catalog function or SQL of the layer's own) on a new statement and gives
    // every row of its result to `onRow`, values as text (NULL as a null QString). Obeys the
    // command time-out and cancel().
    Result<> catalogRows(const std::function<short(void* stmt)>& call,
                      const std::function<void(const QStringList&)>& onRow);

protected:
    Result<> doInsertRows(const QString& quotedTable, const QStringList& quotedColumns,
                       const MemTable& source, const QList<int>& sourceColumns, int firstRecNo,
                       int count) override;
    Result<> doOpen() override;
    void doClose() override;
    Result<> doExecute(const QString& sql, const QVariantList* params, ResultSink& sink) override;

private:
    struct Diagnostics {
        QStringList messages; // informational records, cleaned for the message pane
        QString error;        // the error records, as the driver wrote them
        QString sqlState;
        int nativeCode = 0;
    };
    Diagnostics diagnostics(short handleType, void* handle) const;
    Error errorFrom(const Diagnostics& d, const QString& fallback) const;
    Error handleError(short handleType, void* handle, const QString& fallback) const;
    // Allocates a statement that cancel() and the watchdog reach; freed by endStatement().
    Result<> beginStatement(void** stmt);
    void endStatement(void* stmt);
    void interrupt();
    // The error of a stopped command; `outcome` (what the command gave) lends its codes.
    Error stoppedError(const Result<>& outcome) const;
    Result<> bindParameters(void* stmt, const QVariantList& values,
                         std::vector<std::vector<char>>& buffers, std::vector<long>& indicators);
    Result<> setAutocommit(bool on);

    void* m_dbc = nullptr;
    std::unique_ptr<OdbcDialect> m_dialect;
    OdbcFamily m_family = OdbcFamily::Other;
    QString m_driverName, m_driverVersion, m_dbmsName, m_dbmsVersion, m_searchEscape;
    QString m_readOnlyReason, m_sqlSubsetNote; // the driver's limits (while open)
    QString m_driverNames; // the registered name and SQL_DRIVER_NAME of the driver (while open)
    unsigned int m_getData = 0;
    OdbcFetcher::Options m_fetchOptions;
    bool m_describeParams = false;

    mutable std::mutex m_stmtMutex; // guards m_stmt against cancel() from another thread
    void* m_stmt = nullptr;         // the statement running now, null when idle
    std::atomic<bool> m_executing{false};
    CommandWatchdog m_watchdog;
};

} // namespace db
