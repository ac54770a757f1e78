/*
 * Copies the tables of other connections that a SQL tab's statement names into the tab's database
 * before the statement runs. TransferTablesForQuery first drops what the last run left. Then, for
 * each distinct reference, it makes a unique temporary name, writes that name into the text at the
 * reference's place, lists it as garbage, and has copyTable stream the source rows over with
 * db::BatchMove. m_mutex guards the garbage list and the source being read, so that CancelCopy on
 * another thread can interrupt the read. m_cancel and m_stopped carry a stop back out of the copy
 * loop.
 */
#include "CrossDbmsTables.h"

#include <QDateTime>
#include <QLocale>

#include "ErrorText.h"
#include "db/BatchMove.h"
#include "db/SqlFamily.h"
#include "text/TableReferences.h"

namespace {

// The local time now, later than every time this function gave before in this process.
QDateTime UniqueNow()
{
    // The state is process-wide and kept under a mutex, so names asked for at once by different
    // tabs' workers still differ.
    static std::mutex mutex;
    static qint64 last = 0;
    std::lock_guard lock(mutex);
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Example: two calls within millisecond 1000 give 1000 and 1001; a clock set back also
    // continues from the last value given.
    if (now <= last)
        now = last + 1;
    last = now;
    return QDateTime::fromMSecsSinceEpoch(now);
}

// The sink for the DROP statements: a result set goes into a table nobody reads, and counts and
// server messages are dropped.
class DiscardSink : public db::ResultSink {
public:
    db::MemTablePtr beginResultSet(const db::FieldDefs& f) override { return std::make_shared<db::MemTable>(f); }
    void statementDone(qint64) override {}
    void serverMessage(const QString&) override {}
};

QString WithErrorCode(const QString& message)
{
    return NormalizeErrorText(message) + AddErrorCode(ErrCodeCrossDbmsTable);
}

// Whether a DROP failed because the table is not there (any more).
bool IsMissingTable(const db::Error& e)
{
    static const char* const kMarks[] = {"does not exist", "no such table", "unknown table",
                                         "doesn't exist", "table unknown", "invalid object name"};
    // A state or native code that identifies a missing table decides at once; otherwise the
    // message is searched for any of the marks, ignoring case.
    if (e.sqlState == QLatin1String("42P01") || e.sqlState == QLatin1String("42S02") ||
        e.nativeCode == 1051 /* MySQL: unknown table */)
        return true;
    for (const char* mark : kMarks)
        if (e.message.contains(QLatin1String(mark), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

QString CrossDbmsTables::GetTempTablename(const db::Connection& connection)
{
    return connection.dialect().temporaryTableName(UniqueNow());
}

QString CrossDbmsTables::TempTableText(const db::Connection& connection, const QString& name)
{
    const db::SqlFamily family = db::sqlFamilyOf(connection);
    // Firebird, Oracle and DB2 (matched by driver id, not by family) get the name quoted by the
    // dialect; every other kind takes it as is.
    if (family == db::SqlFamily::Firebird || family == db::SqlFamily::Oracle ||
        connection.driverId().compare(QLatin1String("DB2"), Qt::CaseInsensitive) == 0)
        return connection.dialect().quoteIdentifier(name);
    return name;
}

QString CrossDbmsTables::SourceSelect(const db::Dialect& source, const QString& schema, const QString& table)
{
    // "NO_SCHEMA" in any case means the reference has no schema, so the name is written
    // unqualified.
    const bool noSchema = schema.compare(QLatin1String("NO_SCHEMA"), Qt::CaseInsensitive) == 0;
    return QStringLiteral("SELECT * FROM ") + source.qualifiedNameText(noSchema ? QString() : schema, table);
}

QStringList CrossDbmsTables::SourceSelects(const db::Dialect& source, const QString& schema, const QString& table)
{
    const bool noSchema = schema.compare(QLatin1String("NO_SCHEMA"), Qt::CaseInsensitive) == 0;
    QStringList selects{SourceSelect(source, schema, table)};
    // The folded form keeps a NO_SCHEMA schema as it is, since SourceSelect drops it anyway. It is
    // added only when its text differs, so the list holds one or two statements.
    const QString folded = SourceSelect(source, noSchema ? schema : source.unquotedMeaning(schema),
                                        source.unquotedMeaning(table));
    if (folded != selects.first())
        selects << folded;
    return selects;
}

QString CrossDbmsTables::CopyProgressText(const QString& reference, qint64 rows)
{
    // Any comma in the formatted count is replaced by a blank.
    return QStringLiteral("Copying %1: %2 rows").arg(reference, QLocale::c().toString(rows).replace(QLatin1Char(','), QLatin1Char(' ')));
}

QStringList CrossDbmsTables::FGarbageTables() const
{
    // Returns a copy taken under the lock, since the list may change on another thread.
    std::lock_guard lock(m_mutex);
    return m_garbage;
}

void CrossDbmsTables::CancelCopy()
{
    // The flag is set before the lock is taken, so a copy whose source is not yet registered still
    // sees it at its next check in copyTable or in the progress callback.
    m_cancel = true;
    std::lock_guard lock(m_mutex);
    if (m_source)
        m_source->cancel();
}

void CrossDbmsTables::DropTempTables(db::Connection& connection)
{
    // The list is copied and the lock released before the drops, so slow statements do not block
    // CancelCopy or FGarbageTables.
    QStringList names;
    {
        std::lock_guard lock(m_mutex);
        if (m_garbage.isEmpty())
            return;
        names = m_garbage;
    }
    QStringList failed;
    for (const QString& name : std::as_const(names)) {
        DiscardSink sink;
        const db::Result<> e = connection.execute(QStringLiteral("DROP TABLE ") + name + QStringLiteral("; "), sink);
        // A table that is already gone counts as dropped; any other failure keeps the name.
        if (!e.ok() && !IsMissingTable(e.error()))
            failed << name;
    }
    std::lock_guard lock(m_mutex);
    // Names added meanwhile (none while one thread holds the connection) are kept too.
    QStringList keep = failed;
    // The new list is the failed names plus any name not in the snapshot, so names dropped
    // successfully leave it.
    for (const QString& n : std::as_const(m_garbage))
        if (!names.contains(n))
            keep << n;
    m_garbage = keep;
}

db::Result<> CrossDbmsTables::TransferTablesForQuery(db::Query& AQuery, db::Connection& connection)
{
    // Both flags are reset for each run, so an earlier stop does not end this one.
    m_stopped = false;
    m_cancel = false;
    QString s = AQuery.sql();
    const QList<TableReference> refs = FindTableReferences(s);
    if (refs.isEmpty())
        return {};
    // The tables left by the last run are dropped before new ones are made on the same connection.
    DropTempTables(connection);

    QHash<QString, QString> seen; // reference text -> temporary name as written in the text
    for (const TableReference& ref : refs) {
        // A reference repeated in the text reuses the first copy's text and is not copied again.
        const auto known = seen.constFind(ref.text);
        const bool isNew = known == seen.constEnd();
        const QString name = isNew ? GetTempTablename(connection) : QString();
        const QString text = isNew ? TempTableText(connection, name) : known.value();
        // The name must fit in the reference's place, because ReplaceKeepingLength keeps the text
        // length and so keeps the start of each later reference valid; for example, a 21-character
        // name cannot replace a 15-character reference.
        if (ref.text.size() < text.size())
            return db::Error::make(WithErrorCode(QStringLiteral("\"%1\" cannot be shorter than %2 symbols")
                                                     .arg(ref.text)
                                                     .arg(text.size())));
        s = ReplaceKeepingLength(s, ref.start, ref.length, text);
        if (!isNew)
            continue;
        seen.insert(ref.text, text);
        {
            std::lock_guard lock(m_mutex);
            // The name is listed before the copy starts, so a copy that fails or stops half-way is
            // still dropped at the next clean-up. The name is kept in the form the text writes it,
            // which the DROP then uses.
            m_garbage << text;
        }
        if (auto e = copyTable(ref, name, connection); !e.ok())
            return e;
        if (m_stopped)
            return {};
    }
    // The query gets the rewritten text only after every reference has been copied.
    AQuery.setSql(s);
    return {};
}

db::Result<> CrossDbmsTables::copyTable(const TableReference& ref, const QString& name, db::Connection& target)
{
    db::Result<db::ConnectionPtr> opened = m_opener(ref.dbms, ref.connection, ref.database);
    if (!opened.ok())
        return opened.error();
    db::ConnectionPtr source = std::move(opened.value());
    {
        std::lock_guard lock(m_mutex);
        // Registering the source lets CancelCopy interrupt its read. Release clears it under the
        // lock on every return path, and it is destroyed before `source`, which is declared
        // earlier.
        m_source = source.get();
    }
    struct Release {
        CrossDbmsTables& self;
        ~Release()
        {
            std::lock_guard lock(self.m_mutex);
            self.m_source = nullptr;
        }
    } release{*this};
    // This is checked after registration, so a cancel that came before the source was registered
    // still stops the copy here.
    if (m_cancel) {
        m_stopped = true;
        return {};
    }

    const bool noSchema = ref.schema.compare(QLatin1String("NO_SCHEMA"), Qt::CaseInsensitive) == 0;
    const db::Dialect& d = source->dialect();
    const QStringList selects = SourceSelects(d, ref.schema, ref.table);
    db::Result<qint64> moved = qint64(0);
    // Each pass tries one statement of SourceSelects. Success, or any failure other than a missing
    // table, ends the loop, so the second statement runs only when the table was not found as
    // written.
    for (qsizetype i = 0; i < selects.size(); ++i) {
        // The first statement names the table as written; the second as written without quotes.
        const QString schema = noSchema ? QString() : (i == 0 ? ref.schema : d.unquotedMeaning(ref.schema));
        const QString table = i == 0 ? ref.table : d.unquotedMeaning(ref.table);
        db::BatchMove move(*source, target);
        move.setSourceSql(selects[i]);
        move.setSourceTable(schema, table);
        move.setTargetTable(name);
        move.setTemporaryTarget(true);
        move.setBatchSize(m_batchSize);
        // BatchMove calls this. A cancel, or a false from the run's progress, marks a stop and
        // returns false, which ends the move.
        move.setProgress([&](qint64 rows) {
            if (m_cancel.load() || (m_progress && !m_progress(ref.text, rows))) {
                m_stopped = true;
                return false;
            }
            return true;
        });
        moved = move.execute();
        // Checked again after the move, because a cancel may come after the last progress call.
        if (m_cancel.load())
            m_stopped = true;
        if (m_stopped)
            return {};
        if (moved.ok() || !IsMissingTable(moved.error()))
            break;
    }
    if (!moved.ok())
        return db::Error::make(WithErrorCode(moved.message()), moved.error().nativeCode, moved.error().sqlState);
    return {};
}
