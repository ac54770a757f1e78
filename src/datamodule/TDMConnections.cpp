// The data module's connection registry: opening connections by definition and keeping the
// tree's top two levels in step with the definition files.
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

#include "ErrorText.h"
#include "TDM.h"
#include "TreePath.h"
#include "text/RegexSearch.h"
#include "text/TextCodec.h"

namespace {

// The layer's error `cause` with the message the connection commands show.
db::Error connectFailure(const QString& connName, const db::Error& cause, const QString& message)
{
    // Everything of `cause` is kept except its message, so callers can still test the layer's own
    // error code.
    db::Error e = cause;
    e.message = QStringLiteral("Could not establish connection \"%1\":%2%3").arg(connName, LineBreak(), message);
    return e;
}

QString readWholeFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file yields an empty text, from which no section pairs are read, so
    // the tree sync then adds nothing for that file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return text::decodeFileText(f.readAll());
}

// Pairs of (section name, value of the first `key` line after it), in file order.
QList<QPair<QString, QString>> lazySectionPairs(const QString& text, const QString& key)
{
    // Lazy matching with dot-all pairs each section header with the nearest following key line,
    // case-insensitively; e.g. "[Sales]\nServer=x\nDriverID=Ora" gives ("Sales", "Ora"), the value
    // ending at its line's end without the newline.
    const QRegularExpression re = text::compileRegex(
        QStringLiteral("\\[(.*?)\\].*?^%1=(.*?)$").arg(key),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption |
            QRegularExpression::DotMatchesEverythingOption);
    QList<QPair<QString, QString>> pairs;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        pairs.append({m.captured(1), m.captured(2)});
    }
    return pairs;
}

bool isProbeError(const db::Error& e)
{
    // The layer's bracketed tags come first; the client library's own text follows.
    static const QRegularExpression tags(QStringLiteral("^(\\[[^\\]]*\\]\\s*)+"));
    QString text = e.message;
    // E.g. "[A] [B] Invalid class typecast" loses both tags and leading spaces, leaving exactly
    // the probe text, so this returns true.
    text.remove(tags);
    return text.trimmed().compare(QLatin1String("Invalid class typecast"), Qt::CaseInsensitive) == 0;
}

} // namespace

db::Result<> TDM::ReConnect(const QString& baseDriver, const QString& connName, const QString& dbName)
{
    // The base driver is read from the connection's own definition instead of this argument.
    Q_UNUSED(baseDriver);
    // The query and old connection are closed and the query detached before the old connection is
    // released, so m_fdqExt never refers to a freed connection.
    m_fdqExt.close();
    if (m_treeExt)
        m_treeExt->close();
    m_treeExt.reset();
    m_fdqExt.setConnection(nullptr);
    const QString base = m_manager.baseDriverOfConnection(connName);
    db::Result<db::ConnectionPtr> created =
        m_manager.createConnection(connName, db::ConnectionManager::databaseOverride(base, dbName));
    // On this failure m_treeExt stays empty and the query has no connection.
    if (!created.ok())
        return connectFailure(connName, created.error(), NormalizeErrorText(created.message()));
    m_treeExt = std::move(created).value();
    m_fdqExt.setConnection(m_treeExt.get());
    // If opening fails, m_treeExt is kept and attached to the query, but closed.
    if (auto e = OpenWithProbeRetry(*m_treeExt); !e.ok())
        return connectFailure(connName, e.error(), NormalizeErrorText(e.message()));
    return {};
}

void TDM::CloseTreeConnection()
{
    m_fdqExt.close();
    if (m_treeExt)
        m_treeExt->close();
}

db::Result<db::ConnectionPtr> TDM::CreateConnection(const QString& baseDriver, const QString& connName,
                                                    const QString& dbName)
{
    Q_UNUSED(baseDriver);
    const QString base = m_manager.baseDriverOfConnection(connName);
    db::Result<db::ConnectionPtr> c =
        m_manager.createConnection(connName, db::ConnectionManager::databaseOverride(base, dbName));
    // Unlike ReConnect, the message is not normalized but gets the cross-DBMS error code appended,
    // and opening makes no probe retry; on success the caller gets an open connection.
    if (!c.ok())
        return connectFailure(connName, c.error(), c.message() + AddErrorCode(ErrCodeCrossDbmsConnect));
    if (auto e = c.value()->open(); !e.ok())
        return connectFailure(connName, e.error(), e.message() + AddErrorCode(ErrCodeCrossDbmsConnect));
    return c;
}

void TDM::TryConnectUnexistingConnection(db::Connection& conn)
{
    // The restore guard's destructor puts these saved parameters back on every exit, so the
    // connection keeps its own definition after the probe.
    const db::ConnectionParams saved = conn.params();
    struct Restore {
        db::Connection& c;
        const db::ConnectionParams& p;
        ~Restore() { c.setParams(p); }
    } restore{conn, saved};
    conn.close();
    conn.setParams(db::ConnectionParams{{QStringLiteral("DriverID"), QStringLiteral("Ora")},
                                        {QStringLiteral("Server"), QSysInfo::machineHostName()},
                                        {QStringLiteral("User_name"), QStringLiteral("SkarvoTest")},
                                        {QStringLiteral("Password"), QStringLiteral("Trumbelo7Quisnak")}});
    (void)conn.open(); // only the attempt matters
    // Closed before the restore guard runs, so the caller's reopen starts from a closed connection
    // with its own parameters again.
    conn.close();
}

db::Result<> TDM::OpenWithProbeRetry(db::Connection& conn)
{
    db::Result<> e = conn.open();
    // Only the probe error leads to the single retry; the second open's result is returned as it
    // is, even if it fails the same way.
    if (!e.ok() && isProbeError(e.error())) {
        TryConnectUnexistingConnection(conn);
        e = conn.open();
    }
    return e;
}

void TDM::SyncTreeWithDefinitions()
{
    const auto driverPairs = lazySectionPairs(readWholeFile(m_manager.driverDefFile()),
                                              QStringLiteral("BaseDriverID"));
    const auto connPairs = lazySectionPairs(readWholeFile(m_manager.connectionDefFile()),
                                            QStringLiteral("DriverID"));
    for (const auto& [section, driverValue] : connPairs) {
        const QString driver = driverValue.trimmed();
        // The DriverID is mapped directly first; if that gives no name, the driver definition
        // section of that name (any case) supplies its BaseDriverID, e.g. DriverID=MyOra with
        // [MyOra] BaseDriverID=Ora is mapped through Ora.
        QString display = DriverIDToRDBMSName(driver);
        if (display.isEmpty())
            for (const auto& [driverDef, base] : driverPairs)
                if (driverDef.compare(driver, Qt::CaseInsensitive) == 0) {
                    display = DriverIDToRDBMSName(base.trimmed());
                    break;
                }
        // A connection whose driver maps to no DBMS name gets no tree nodes.
        if (display.isEmpty())
            continue;
        const QString name = section.trimmed();
        const QString path = display + TreeSep() + name;
        // The DBMS node (level 0) and then the connection node (level 1) are each appended only
        // when their lookup succeeds and finds nothing; a failed lookup appends nothing and is
        // logged below.
        const db::Result<bool> hasKind = FindTreeId(display);
        if (hasKind.ok() && !hasKind.value())
            AppendRecordToTree({display, display, true, TreeType::Dbms, 0, true, QString()});
        const db::Result<bool> hasConnection = FindTreeId(path);
        if (hasConnection.ok() && !hasConnection.value())
            AppendRecordToTree({name, path, true, TreeType::Connection, 1, true, QString()});
        for (const db::Result<bool>* r : {&hasKind, &hasConnection})
            if (!r->ok())
                qWarning("%s", qPrintable(r->message()));
    }
}
