#include "TDM.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ErrorText.h"
#include "NativeTreeLoader.h"
#include "RunHistory.h"
#include "SettingsDir.h"
#include "TreeLoader.h"
#include "TreeMetaReader.h"
#include "TreePath.h"
#include "db/drivers/sqlite/SqliteConnection.h"

namespace {

// A sink that only counts affected rows.
class CountSink : public db::ResultSink {
public:
    db::MemTablePtr beginResultSet(const db::FieldDefs& fields) override
    {
        return std::make_shared<db::MemTable>(fields);
    }
    void statementDone(qint64 rows) override
    {
        if (rows > 0)
            total += rows;
    }
    void serverMessage(const QString&) override {}
    qint64 total = 0;
};
} // namespace

QString LineBreak()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\r\n");
#else
    return QStringLiteral("\n");
#endif
}

TDM::TDM(Environment env)
    : m_env(std::move(env)),
      m_treeMeta(std::make_unique<TreeMetaReader>(*this)),
      m_treeLoader(std::make_unique<TreeLoader>(*this, *m_treeMeta)),
      m_nativeLoader(std::make_unique<NativeTreeLoader>(*this))
{
}

TDM::~TDM()
{
    DataModuleDestroy();
}

bool TDM::DataModuleCreate()
{
    // 1. Settings directory, application title, error-log path.
    m_settingsDir = ForceSettingsDir(ApplicationTitle());
    if (!FolderIsWritable(m_settingsDir)) {
        // Nothing could be kept there; the program works on a private copy that ends with it.
        m_workingCopy = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/skarvo-settings-XXXXXX"));
        const db::Result<> copied = m_workingCopy->isValid()
                                        ? CopyFolderContents(m_settingsDir, m_workingCopy->path())
                                        : db::Result<>(db::Error::make(m_workingCopy->errorString()));
        if (!copied.ok()) {
            if (m_env.showError)
                m_env.showError(QStringLiteral("The settings folder \"%1\" is read-only, and no copy of it could be "
                                               "made: %2")
                                    .arg(QDir::toNativeSeparators(m_settingsDir), copied.message()));
            return false;
        }
        QFile::setPermissions(m_workingCopy->path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_readOnlyNotice = ReadOnlySettingsText(m_settingsDir, m_workingCopy->path());
        m_settingsDir = m_workingCopy->path() + QLatin1Char('/');
    }
    // Files of an earlier release, or copied in by hand, may be readable by others.
    m_tightenedFiles = TightenSettingsFiles(m_settingsDir);
    QCoreApplication::setApplicationName(ApplicationTitle());
    SetErrorLogPath(m_settingsDir + QStringLiteral("skvo_error.log"));

    const QString programDir =
        m_env.programDir.endsWith(QLatin1Char('/')) ? m_env.programDir : m_env.programDir + QLatin1Char('/');
    auto ensure = [&](const QString& name, const QString& message, bool createEmpty) {
        const QString target = m_settingsDir + name;
        const QString shown = message.isEmpty() ? message : message.arg(QDir::toNativeSeparators(target));
        return EnsureSettingsFile(target, programDir + name, shown, createEmpty, m_env.showError);
    };

    // 2. The store must exist.
    if (!ensure(QStringLiteral("skvo.db"),
                QStringLiteral("File \"%1\" not found. Please reinstall the application."), false))
        return false;

    // 3. Word lists of the highlighter; 4. definition files.
    const QString hlMessage = QStringLiteral("File \"%1\" not found. Syntax highlight will not be supported.");
    ensure(QStringLiteral("Keywords.ini"), hlMessage, true);
    ensure(QStringLiteral("Functions.ini"), hlMessage, true);
    ensure(QStringLiteral("Drivers.ini"), QString(), true);
    ensure(QStringLiteral("Connections.ini"), QString(), true);
    // The demo database the shipped Connections.ini names; nothing to report when it is absent.
    ensure(QStringLiteral("SkarvoDemo.db"), QString(), false);

    // 5. Open and vacuum the store. It only caches what the servers hold: a damaged store is
    // moved aside (kept for a look) and the shipped empty one takes its place.
    const QString storePath = m_settingsDir + QStringLiteral("skvo.db");
    const auto storeFailed = [&](const db::Error& e) {
        if (m_env.showError)
            m_env.showError(QStringLiteral("Could not connect to the internal database \"%1\".%2%3%4"
                                           "Please reinstall the application")
                                .arg(QDir::toNativeSeparators(storePath), LineBreak(),
                                     NormalizeErrorText(e.message), LineBreak()));
        return false;
    };
    db::Result<> opened = OpenStore(storePath);
    if (!opened.ok() && QFileInfo(programDir + QStringLiteral("skvo.db")).isFile()) {
        const db::Result<QString> aside = MoveDamagedFileAside(storePath);
        if (aside.ok() && ensure(QStringLiteral("skvo.db"), QString(), false)) {
            const db::Error damage = opened.error();
            opened = OpenStore(storePath);
            if (opened.ok() && m_env.showError)
                m_env.showError(
                    QStringLiteral("The internal database \"%1\" was damaged (%2). It was moved to \"%3\" and "
                                   "an empty one took its place.%4The database tree starts anew from your "
                                   "connections: use Refresh on a connection to load its databases again.")
                        .arg(QDir::toNativeSeparators(storePath), NormalizeErrorText(damage.message),
                             QDir::toNativeSeparators(aside.value()), LineBreak()));
        }
    }
    if (!opened.ok())
        return storeFailed(opened.error());
    m_fdqInt.setConnection(m_intDB.get());
    m_fdqIntDBTree.setConnection(m_intDB.get());

    // The history of runs: its writer thread starts now, its size comes with the settings.
    m_history = std::make_shared<RunHistory>(m_settingsDir + RunHistory::fileName(), RunHistory::kDefaultLimit);

    // 6. The three INI files.
    m_settingsIni = std::make_unique<IniFile>(m_settingsDir + QStringLiteral("Settings.ini"));
    m_driversIni = std::make_unique<IniFile>(m_settingsDir + QStringLiteral("Drivers.ini"));
    m_connDefsIni = std::make_unique<IniFile>(m_settingsDir + QStringLiteral("Connections.ini"));

    // 7. The connection manager takes both definition files and loads them.
    m_manager.setDriverDefFile(m_driversIni->fileName());
    m_manager.setConnectionDefFile(m_connDefsIni->fileName());
    if (auto le = m_manager.load(); !le.ok())
        qWarning("%s", qPrintable(le.message()));

    // 8. The string lists are members; the driver catalogue is static.
    // 9. DBMS-kind and connection rows for every definition.
    SyncTreeWithDefinitions();

    // 10. Only DBMS kinds, connections and databases are visible after start; the first two
    // levels are expanded.
    const db::Result<int> reset = ExecIntQuery(QStringLiteral(
        "UPDATE Tree SET Visible = False, Expanded = False; "
        "UPDATE Tree SET Visible = True, Expanded = True WHERE Level IN (0, 1); "
        "UPDATE Tree SET Visible = True, Expanded = False WHERE Level = 2; "));
    if (!reset.ok())
        return storeFailed(reset.error());
    return true;
}

db::Result<> TDM::OpenStore(const QString& path)
{
    m_intDB = std::make_unique<db::SqliteConnection>(
        db::ConnectionParams{{QStringLiteral("DriverID"), QStringLiteral("SQLite")},
                             {QStringLiteral("Database"), path},
                             {QStringLiteral("LockingMode"), QStringLiteral("Normal")},
                             {QStringLiteral("Pooled"), QStringLiteral("False")}});
    db::Result<> opened = m_intDB->open();
    if (opened.ok()) {
        // Before anything writes to it: a file found damaged is kept as it was.
        CountSink sink;
        opened = m_intDB->execute(QStringLiteral("SELECT count(*) FROM Tree;"), sink);
    }
    if (opened.ok()) {
        // Stores made before the index existed get it now (once; the shipped schema has it).
        CountSink sink;
        opened = m_intDB->execute(QStringLiteral("CREATE INDEX IF NOT EXISTS Tree_Type_FullName ON Tree "
                                                 "(Type, FullName COLLATE NOCASE);"),
                                  sink);
    }
    if (opened.ok()) {
        CountSink sink;
        opened = m_intDB->execute(QStringLiteral("VACUUM;"), sink);
    }
    if (!opened.ok())
        m_intDB->close();
    return opened;
}

void TDM::DataModuleDestroy()
{
    m_history.reset(); // writes what waits
    m_fdqExt.close();
    if (m_treeExt)
        m_treeExt->close();
    m_treeExt.reset();
    m_fdqInt.close();
    m_fdqIntDBTree.close();
    if (m_intDB)
        m_intDB->close();
    m_intDB.reset();
    m_settingsIni.reset();
    m_driversIni.reset();
    m_connDefsIni.reset();
}

db::Result<> TDM::FlushSettings()
{
    if (!m_settingsIni)
        return db::Error::make(QStringLiteral("The settings are not loaded"));
    return m_settingsIni->updateFile();
}

db::Result<int> TDM::ExecIntQuery(const QString& sql)
{
    CountSink sink;
    if (auto e = m_intDB->execute(sql, sink); !e.ok())
        return e.error();
    return static_cast<int>(sink.total);
}

namespace {
// A text bound as a store value: never NULL, an empty text stays ''.
QVariant storeText(const QString& s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}
} // namespace

db::Result<int> TDM::ExecIntQuery(const QString& sql, const QVariantList& params)
{
    CountSink sink;
    if (auto e = m_intDB->execute(sql, params, sink); !e.ok())
        return e.error();
    return static_cast<int>(sink.total);
}

void TDM::AppendRecordToTree(const TreeRecord& r)
{
    static const QString sql =
        QStringLiteral("INSERT INTO Tree ('Name','Fullname','Visible','Type','Level','Expanded', "
                       "'Info') VALUES (?, ?, ?, ?, ?, ?, ?);");
    CountSink sink;
    // A failed insert leaves the row out.
    (void)m_intDB->execute(sql,
                           {storeText(r.name), storeText(r.fullName), int(r.visible), r.type, r.level,
                            int(r.expanded), storeText(r.info)},
                           sink);
}

db::Result<bool> TDM::FindTreeId(const QString& id)
{
    m_fdqInt.setParams({storeText(id)});
    const db::Result<> e = m_fdqInt.exec(QStringLiteral("SELECT * FROM Tree WHERE FullName = ? COLLATE NOCASE; "));
    m_fdqInt.setParams({});
    if (!e.ok())
        return e.error();
    const bool found = m_fdqInt.isActive() && !m_fdqInt.table()->isEmpty();
    m_fdqInt.close();
    return found;
}

db::Result<> TDM::DeleteFromTreeById(const QString& id)
{
    const QString prefix = id + TreeSep();
    // The range on FullName (same NOCASE collation) holds every row the prefix test can accept,
    // so the store's FullName index narrows the scan; the SUBSTRING test decides.
    CountSink sink;
    return m_intDB->execute(QStringLiteral("DELETE FROM Tree WHERE FullName >= ?3 COLLATE NOCASE "
                                           "AND FullName < ?4 COLLATE NOCASE "
                                           "AND SUBSTRING(FullName || ' > ', 1, ?1) = ?2 COLLATE NOCASE;"),
                            {int(prefix.toUcs4().size()), storeText(prefix), storeText(id),
                             storeText(id + QStringLiteral(" >!"))},
                            sink);
}

QString TDM::FieldValuesToList(db::Query& query, const QString& sep, bool closeQuery,
                               const QString& quotes, int fieldIndex)
{
    QString result;
    if (query.isActive()) {
        db::MemTable& t = *query.table();
        while (!t.eof()) {
            result += quotes + t.fieldValue(fieldIndex).toString() + quotes + sep;
            t.next();
        }
    }
    if (!sep.isEmpty() && result.endsWith(sep))
        result.chop(sep.size());
    if (closeQuery)
        query.close();
    return result;
}
