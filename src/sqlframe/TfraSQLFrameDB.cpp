// TfraSQLFrame: the tab's database, its connection and the database selector.
#include "SQLFrameServices.h"
#include "TDBStateIndicator.h"
#include "TDatabaseSelector.h"
#include "datamodule/TSQLRunEngine.h"
#include "TfraSQLFrame.h"
#include "datamodule/ErrorText.h"
#include "db/DriverRegistry.h"
#include "db/LocalSql.h"

namespace {

// An internal tab's local engine: the connection, its local SQL and the table it shows. Held
// through the connection pointer (aliased), so the local SQL lives exactly as long as anyone can
// run a command on the connection.
struct TInternalEngine {
    // Declared first, so it is destroyed last by default; the destructor below releases it
    // explicitly after the local SQL that was built over it.
    std::shared_ptr<db::Connection> connection;
    std::unique_ptr<db::LocalSql> localSql;
    db::MemTablePtr table;
    // Resets the local SQL before the connection, because the local SQL was constructed over
    // *connection and must not outlive it. The table member goes after both.
    ~TInternalEngine()
    {
        localSql.reset();
        connection.reset();
    }
};

} // namespace

db::Result<> TfraSQLFrame::SetDatabase(const QString& AValue, bool ADoConnect, bool AConnectInSepThread)
{
    // Stays default-constructed when BindDatabase returns false, so it is only read once binding
    // says there is something to connect.
    TConnectTarget target;
    // Internal tabs (BindDatabase returns false) and binds without a connect end here with
    // success, after the selector and the bound path have already been updated.
    if (!BindDatabase(AValue, target) || !ADoConnect)
        return {};
    if (AConnectInSepThread) {
        // The returned success only means the connect was started. The callback just repaints the
        // indicator and selector; whether the connect worked shows in the indicator, not in this
        // result.
        m_engine->StartConnect(target, [this] {
            pbDBState->update();
            ceDatabase->update();
        });
        return {};
    }
    // Synchronous path: the caller gets the connect's own error.
    return ConnectToDB(target.baseDriver, target.connName, target.dbName);
}

bool TfraSQLFrame::BindDatabase(const QString& AValue, TConnectTarget& target)
{
    // For an internal tab, AValue is multi-line text whose lines become the selector's items, with
    // the first one selected. Returning false keeps the connection OpenInternal adopted instead of
    // connecting to a path.
    ceDatabase->clear();
    if (FInternal) {
        QString lines = AValue;
        // CRLF is normalised first so splitting on '\n' leaves no '\r' on the items: "a\r\nb"
        // gives the items "a" and "b".
        lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        ceDatabase->addItems(lines.split(QLatin1Char('\n')));
        ceDatabase->setCurrentIndex(0);
        FTablesCompletionListQuery = InternalTablesCompletionListQuery();
        return false;
    }
    // FDatabase is set before UpdateDBList so the refilled selector selects this path. The driver
    // and completion query are then derived from the same path.
    FDatabase = AValue;
    UpdateDBList(FDatabase);
    target = ConnectTargetOfPath(FDatabase);
    FBaseDriverID = target.baseDriver;
    FTablesCompletionListQuery = ::TablesCompletionListQuery(FDatabase);
    // Emitted only after every field is set, so receivers already see the new driver id and
    // completion query.
    Q_EMIT DatabaseBound(FDatabase);
    return true;
}

db::Result<> TfraSQLFrame::ConnectToDB(const QString& ABaseDriver, const QString& AConnName,
                                       const QString& ADBName)
{
    // Goes through the engine's connection object, the same one Disconnect, UpdateDBList and the
    // indicator click close.
    return m_engine->Connection().ConnectToDB(ABaseDriver, AConnName, ADBName);
}

void TfraSQLFrame::UpdateDBList(const QString& AValue)
{
    if (FInternal)
        return;
    // An empty AValue keeps whatever the selector showed across the refill.
    const QString wanted = AValue.isEmpty() ? ceDatabase->currentText() : AValue;
    // Repaints are suspended and the selector's signals are blocked for the scope below, so
    // clearing and refilling the list is not reported as a selection change.
    ceDatabase->setUpdatesEnabled(false);
    int index;
    {
        const QSignalBlocker block(ceDatabase);
        // The current index is dropped to -1 before clearing, so no item is current while the list
        // is rebuilt.
        ceDatabase->setCurrentIndex(-1);
        ceDatabase->clear();
        ceDatabase->addItems(DatabaseListItems(m_services->ActualDBList()));
        // Only an exact, case-sensitive match counts. If the wanted path is no longer listed,
        // index is -1 and the selector ends up with no current item.
        index = ceDatabase->findText(wanted, Qt::MatchExactly | Qt::MatchCaseSensitive);
        ceDatabase->setCurrentIndex(index);
    }
    ceDatabase->setUpdatesEnabled(true);
    // A database that vanished from the list must not stay connected, so the connection is closed.
    // FDatabase itself is left unchanged.
    if (index < 0)
        m_engine->Connection().Close();
}

void TfraSQLFrame::Disconnect()
{
    // Only the connection closes; the bound path and the selector stay, so a click on the
    // indicator can connect again.
    m_engine->Connection().Close();
}

db::Result<> TfraSQLFrame::OpenInternal(const db::MemTablePtr& table, const QString& connStr)
{
    // Set before anything can fail, so a failed open still leaves the tab internal: UpdateDBList
    // then does nothing, and BindDatabase treats its value as item text.
    FInternal = true;
    QString driverId;
    QStringList lines;
    // Splits on ';' into key=value parts. The DriverID part (key compared case-insensitively,
    // value trimmed) picks the driver, and every other part becomes a parameter line.
    // "DriverID=SQLite;Database=:memory:" gives driverId "SQLite" and lines ["Database=:memory:"].
    for (const QString& part : connStr.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (part.section(QLatin1Char('='), 0, 0).trimmed().compare(QLatin1String("DriverID"), Qt::CaseInsensitive) == 0)
            driverId = part.section(QLatin1Char('='), 1).trimmed();
        else
            lines << part;
    }
    // Every failure below returns its error with NormalizeErrorText applied to the message.
    const auto cleaned = [](db::Error e) {
        e.message = NormalizeErrorText(e.message);
        return e;
    };
    // Held by shared_ptr so the aliasing pointer at the end can share ownership of the whole
    // struct.
    auto engine = std::make_shared<TInternalEngine>();
    db::Result<db::ConnectionPtr> created =
        db::DriverRegistry::create(driverId, db::ConnectionParams::fromLines(lines));
    if (!created.ok())
        return cleaned(created.error());
    engine->connection = std::move(created).value();
    // On any failure from here on, the local engine is dropped when this function returns, and the
    // tab's current connection is not touched.
    if (auto e = engine->connection->open(); !e.ok())
        return cleaned(e.error());
    // A null table gives an empty MemTable, so the local SQL always has a table to expose.
    engine->table = table ? table->copy() : std::make_shared<db::MemTable>();
    // Built over *engine->connection, which is why TInternalEngine's destructor releases it first.
    engine->localSql = std::make_unique<db::LocalSql>(*engine->connection);
    if (auto e = engine->localSql->addTable(QStringLiteral("MemTable"), engine->table); !e.ok())
        return cleaned(e.error());
    // Recorded only after every step succeeded.
    m_memTable = engine->table;
    // Aliasing constructor: the pointer points at the connection but owns the whole
    // TInternalEngine. So the local SQL and the table live as long as anyone holds this connection
    // pointer.
    m_engine->Connection().Adopt(std::shared_ptr<db::Connection>(engine, engine->connection.get()));
    return {};
}

void TfraSQLFrame::DBConnStateChanged(TDBConnState state, const QString& hint)
{
    // The hint from the state change becomes the indicator's tooltip, and the selector is
    // repainted to match.
    pbDBState->SetState(state);
    pbDBState->setToolTip(hint);
    ceDatabase->update();
}

void TfraSQLFrame::pbDBStateClick()
{
    // The indicator acts as a toggle: a connected tab closes, a disconnected one connects in a
    // task to the selector's current text, and a click during a connect does nothing.
    switch (DBConnState()) {
    case dbcsConnected:
        m_engine->Connection().Close();
        break;
    case dbcsDisconnected:
        (void)SetDatabase(ceDatabase->currentText(), true, true); // the indicator shows the outcome
        break;
    case dbcsConnecting:
        break;
    }
}

void TfraSQLFrame::ceDatabasePicked(const QString& text)
{
    // Re-picking the bound path (ignoring case, e.g. "main/DB1" for "Main/db1") does nothing
    // unless the tab is disconnected, in which case it reconnects.
    if (text.compare(FDatabase, Qt::CaseInsensitive) == 0 && DBConnState() != dbcsDisconnected)
        return;
    // The flag is true only while SetDatabase runs. Because the connect is handed to a task, it is
    // cleared once the connect has started, not once it has finished.
    FSetDBInProgress = true;
    (void)SetDatabase(text, true, true); // the indicator shows the outcome
    FSetDBInProgress = false;
}
