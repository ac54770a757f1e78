/*
 * Test support for the tree loader. TreeModule writes driver and connection definitions into an
 * isolated settings directory, builds the data module over them and empties the Tree table; tests
 * then read Tree back as flat strings or counts. FakeServer stands in for a database: a
 * FakeConnection registered for a driver id logs every open, command and metadata request into the
 * server and answers through the server's callbacks. catalogueTable and deliver build and hand
 * over result sets for those callbacks. The registered factory keeps a reference to its server, so
 * the server must outlive every connection it makes.
 */
#include "TestEnv.h"
#include "TreeFixture.h"

#include <gtest/gtest.h>

#include "db/Dialect.h"
#include "db/DriverRegistry.h"
#include "db/MetaTables.h"
#include "db/Query.h"

TreeModule::TreeModule(const QByteArray& connections, const QByteArray& drivers)
{
    // Both definition files are written before the data module is created.
    writeFile(iso.settingsDir() + "Drivers.ini", drivers);
    writeFile(iso.settingsDir() + "Connections.ini", connections);
    // Errors the module reports through its environment are collected in `errors`; the callback
    // captures this object, which owns `dm` and so outlives it.
    dm = std::make_unique<TDM>(TDM::Environment{binDir(), [this](const QString& m) { errors << m; }});
    EXPECT_TRUE(dm->DataModuleCreate());
    (void)// Start from an empty tree: the definition rows of the start are not what a test looks at.
    dm->ExecIntQuery("DELETE FROM Tree");
}

QStringList TreeModule::rows(const QString& path)
{
    db::Query& q = dm->fdqInt();
    // Each row becomes one '|'-joined string. A null Info shows as "<null>", so it stays distinct
    // from an empty Info, which shows as nothing after the last bar.
    QString sql = "SELECT FullName || '|' || Type || '|' || Level || '|' || Visible || '|' || Expanded || "
                  "'|' || COALESCE(Info, '<null>') FROM Tree";
    // Matches the node itself or anything under "path > ". Quotes are doubled for the literal; for
    // LIKE, backslash, % and _ are also escaped, so a name such as "50%2 off" matches only itself.
    if (!path.isEmpty())
        sql += QString(" WHERE FullName = '%1' OR FullName LIKE '%2 > %%' ESCAPE '\\'")
                   .arg(QString(path).replace("'", "''"),
                        QString(path).replace("'", "''").replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_"));
    // A fixed order makes the result comparable with a literal list.
    sql += " ORDER BY FullName, Type, Info";
    EXPECT_OK(q.exec(sql));
    QStringList out;
    for (; !q.eof(); q.next())
        out << q.value(0).toString();
    // The module's shared internal query is closed so that the next helper call can run on it.
    q.close();
    return out;
}

int TreeModule::count(const QString& where)
{
    db::Query& q = dm->fdqInt();
    // `where` is pasted in as SQL; callers pass a condition, and "1" counts every row.
    EXPECT_OK(q.exec("SELECT count(*) FROM Tree WHERE " + where));
    const int n = q.value(0).toInt();
    q.close();
    return n;
}

namespace {

// Forwards everything to its FakeServer: each call is first appended to the server's log, then
// answered by the server's callback if one is set, else by a default.
class FakeConnection : public db::Connection {
public:
    FakeConnection(FakeServer& server, const QString& id, const db::ConnectionParams& p)
        : Connection(id, p), m_server(server)
    {
    }
    void cancel() override {}
    QString clientVersion() const override { return "fake"; }
    QString serverVersion() const override { return "fake"; }
    const db::Dialect& dialect() const override { return m_dialect; }
    db::Result<db::MemTablePtr> metadata(const db::MetaRequest& request) override
    {
        m_server.requests << request;
        if (m_server.onMetadata)
            return m_server.onMetadata(request);
        return db::makeMetaTable(request.kind);
    }

protected:
    db::Result<> doOpen() override
    {
        // The database is logged before the error check, so failed opens are recorded too.
        m_server.openedDatabases << params().value("Database");
        if (!m_server.openError.isEmpty())
            return makeError(m_server.openError);
        return {};
    }
    void doClose() override {}
    db::Result<> doExecute(const QString& sql, const QVariantList*, db::ResultSink& sink) override
    {
        m_server.executed << sql;
        if (m_server.onExecute)
            return m_server.onExecute(sql, sink);
        // Without a callback the statement is finished without any result set.
        sink.statementDone(0);
        return {};
    }

private:
    FakeServer& m_server;
    db::Dialect m_dialect;
};

} // namespace

// Clears the logs and callbacks; the driver registration made by install() stays.
void FakeServer::reset()
{
    executed.clear();
    requests.clear();
    openedDatabases.clear();
    openError.clear();
    onExecute = nullptr;
    onMetadata = nullptr;
}

void FakeServer::install(const QString& driverId)
{
    // Each connection the registry creates for this id gets a reference to this server.
    db::DriverRegistry::registerDriver(driverId, [this](const QString& id, const db::ConnectionParams& p) {
        return db::ConnectionPtr(new FakeConnection(*this, id, p));
    });
}

// Always four columns: missing trailing values become null, and values past the fourth are
// ignored. {"T", 4} gives Name "T", Type 4, Info and FullName null.
db::MemTablePtr catalogueTable(const QList<QVariantList>& rows)
{
    db::FieldDefs f;
    f << db::FieldDef{"Name", db::FieldType::WideString} << db::FieldDef{"Type", db::FieldType::Integer}
      << db::FieldDef{"Info", db::FieldType::WideString} << db::FieldDef{"FullName", db::FieldType::WideString};
    auto t = std::make_shared<db::MemTable>(f);
    for (const QVariantList& r : rows) {
        t->beginRow();
        for (int c = 0; c < 4; ++c)
            t->addValue(c < r.size() ? r[c] : QVariant());
        t->endRow();
    }
    t->finishAppend();
    return t;
}

void deliver(const db::MemTable& table, db::ResultSink& sink)
{
    // Rows are copied into the table the sink supplies, not into `table`, and that table is handed
    // back through endResultSet.
    db::MemTablePtr t = sink.beginResultSet(table.fields());
    for (int row = 0; row < table.rowCount(); ++row) {
        t->beginRow();
        for (int c = 0; c < table.fieldCount(); ++c)
            t->addValue(table.value(row, c));
        t->endRow();
    }
    sink.endResultSet(t);
}
