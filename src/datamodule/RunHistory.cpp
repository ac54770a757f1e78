#include "RunHistory.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "ErrorText.h"
#include "SettingsFiles.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"

namespace {

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS runs (id INTEGER PRIMARY KEY, started TEXT NOT NULL, duration_ms INTEGER NOT NULL, "
    "connection TEXT NOT NULL, statement TEXT NOT NULL, rows INTEGER, outcome INTEGER NOT NULL, error TEXT)";

class DiscardSink : public db::ResultSink {
public:
    db::MemTablePtr beginResultSet(const db::FieldDefs& fields) override
    {
        return std::make_shared<db::MemTable>(fields);
    }
    void statementDone(qint64) override {}
    void serverMessage(const QString&) override {}
};

db::Result<db::ConnectionPtr> openStore(const QString& file)
{
    db::Result<db::ConnectionPtr> c = db::DriverRegistry::create(
        QStringLiteral("SQLite"), {{QStringLiteral("Database"), file}, {QStringLiteral("OpenMode"), QStringLiteral("CreateUTF8")}});
    if (!c.ok())
        return c;
    if (db::Result<> e = c.value()->open(); !e.ok())
        return e.error();
    DiscardSink sink;
    // A rollback journal: a write that fails (a full disk) leaves what was committed before whole,
    // which a write-ahead log did not. No sync per commit: the history must not slow a script
    // down, and a store left damaged by a crash is moved aside and started anew.
    for (const char* sql : {"PRAGMA journal_mode = DELETE", "PRAGMA synchronous = OFF", kSchema,
                            "SELECT count(*) FROM runs"})
        if (db::Result<> e = c.value()->execute(QString::fromLatin1(sql), sink); !e.ok())
            return e.error();
    return c;
}

} // namespace

HistoryEntry HistoryEntry::ended(const QString& path, const QString& statement, qint64 elapsedMs, qint64 rows,
                                 const QString& error, bool stopped)
{
    HistoryEntry e;
    e.started = QDateTime::currentDateTimeUtc().addMSecs(-elapsedMs);
    e.durationMs = elapsedMs;
    e.connection = path;
    e.statement = statement;
    e.rows = rows;
    e.outcome = stopped ? Outcome::Stopped : (error.isEmpty() ? Outcome::Ok : Outcome::Error);
    e.error = error;
    return e;
}

HistoryEntry HistoryEntry::ended(const QString& path, const db::ScriptEngine::StatementDone& done)
{
    return ended(path, done.text, done.elapsedMs, done.rows, done.error, done.stopped);
}

RunHistory::RunHistory(QString file, int limit) : m_file(std::move(file)), m_limit(std::max(limit, 1))
{
    m_thread = std::thread([this] { run(); });
}

RunHistory::~RunHistory()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void RunHistory::setLimit(int limit)
{
    std::lock_guard lock(m_mutex);
    m_limit = std::max(limit, 1);
}

void RunHistory::record(HistoryEntry entry)
{
    // Secrets are taken out on the writer's thread: the run goes on at once.
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(entry));
        ++m_queued;
    }
    m_wake.notify_one();
}

void RunHistory::flush()
{
    std::unique_lock lock(m_mutex);
    const qint64 target = m_queued;
    ++m_flushing;
    m_wake.notify_all();
    m_written.wait(lock, [&] { return m_done >= target; });
    --m_flushing;
}

QString RunHistory::damagedNotice() const
{
    std::lock_guard lock(m_mutex);
    return m_damagedNotice;
}

namespace {
constexpr size_t kBatchRows = 5000; // the writer starts at once when this many wait
}

void RunHistory::run()
{
    for (;;) {
        QList<HistoryEntry> batch;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
            // A script of quick statements becomes one transaction every moment rather than one
            // per statement: the store's commit costs more than a statement's row.
            m_wake.wait_for(lock, std::chrono::milliseconds(250),
                            [&] { return m_stop || m_flushing > 0 || m_queue.size() >= kBatchRows; });
            if (m_queue.empty() && m_stop) {
                if (m_store)
                    m_store->close();
                m_store.reset();
                return;
            }
            while (!m_queue.empty()) {
                batch.append(std::move(m_queue.front()));
                m_queue.pop_front();
            }
        }
        const db::Result<> written = write(batch);
        {
            std::lock_guard lock(m_mutex);
            m_done += batch.size();
        }
        m_written.notify_all();
        if (!written.ok() && !m_failing && onWriteFailed)
            onWriteFailed(NormalizeErrorText(written.message()));
        m_failing = !written.ok();
    }
}

db::Result<> RunHistory::openForWriting()
{
    if (m_store && m_store->isOpen())
        return {};
    db::Result<db::ConnectionPtr> opened = openStore(m_file);
    if (!opened.ok() && QFileInfo::exists(m_file)) {
        // The file is there but is no store: kept aside, and a new one takes its place.
        const db::Result<QString> aside = MoveDamagedFileAside(m_file);
        if (!aside.ok())
            return opened.error();
        QFile::remove(m_file + QStringLiteral("-wal"));
        QFile::remove(m_file + QStringLiteral("-shm"));
        {
            std::lock_guard lock(m_mutex);
            m_damagedNotice = QStringLiteral("The history of runs \"%1\" was damaged; it was moved to \"%2\" and a new "
                                             "one was started.")
                                  .arg(QDir::toNativeSeparators(m_file), QDir::toNativeSeparators(aside.value()));
        }
        opened = openStore(m_file);
    }
    if (!opened.ok())
        return opened.error();
    m_store = std::move(opened).value();
    return {};
}

db::Result<> RunHistory::write(const QList<HistoryEntry>& batch)
{
    if (db::Result<> e = openForWriting(); !e.ok())
        return e;
    // Any failure closes the store, so that the next batch starts from the file as it is then.
    struct CloseOnFailure {
        db::ConnectionPtr& store;
        bool ok = false;
        ~CloseOnFailure()
        {
            if (!ok && store) {
                (void)store->rollback();
                store->close();
                store.reset();
            }
        }
    } guard{m_store};
    db::Connection& c = *m_store;
    DiscardSink sink;
    if (db::Result<> e = c.startTransaction(); !e.ok())
        return e;
    // Rows go in a hundred per statement.
    constexpr qsizetype kPerInsert = 100;
    for (qsizetype from = 0; from < batch.size(); from += kPerInsert) {
        const qsizetype n = std::min(kPerInsert, batch.size() - from);
        QString sql = QStringLiteral("INSERT INTO runs (started, duration_ms, connection, statement, rows, outcome, "
                                     "error) VALUES ");
        QVariantList params;
        params.reserve(n * 7);
        for (qsizetype i = 0; i < n; ++i) {
            const HistoryEntry& e = batch[from + i];
            sql += i == 0 ? QStringLiteral("(?, ?, ?, ?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?, ?, ?, ?)");
            const QString error = scrub(e.error);
            params << e.started.toUTC().toString(Qt::ISODateWithMs) << e.durationMs << e.connection
                   << scrub(e.statement) << (e.rows < 0 ? QVariant() : QVariant(e.rows)) << int(e.outcome)
                   << (error.isEmpty() ? QVariant() : QVariant(error));
        }
        if (const db::Result<> inserted = c.execute(sql, params, sink); !inserted.ok())
            return inserted;
    }
    int limit;
    {
        std::lock_guard lock(m_mutex);
        limit = m_limit;
    }
    // The oldest go once there are more than the limit.
    if (db::Result<> e = c.execute(QStringLiteral("DELETE FROM runs WHERE id <= (SELECT max(id) FROM runs) - ?"),
                                   {limit}, sink);
        !e.ok())
        return e;
    db::Result<> committed = c.commit();
    guard.ok = committed.ok();
    return committed;
}

db::Result<QList<HistoryEntry>> RunHistory::load()
{
    flush();
    if (!QFileInfo::exists(m_file))
        return QList<HistoryEntry>{};
    db::Result<db::ConnectionPtr> opened = openStore(m_file);
    if (!opened.ok())
        return opened.error();
    db::Query q(opened.value().get());
    if (db::Result<> e = q.exec(QStringLiteral("SELECT id, started, duration_ms, connection, statement, rows, outcome, "
                                               "error FROM runs ORDER BY id DESC"));
        !e.ok())
        return e.error();
    QList<HistoryEntry> entries;
    const db::MemTablePtr t = q.table();
    entries.reserve(t->rowCount());
    for (int r = 0; r < t->rowCount(); ++r) {
        HistoryEntry e;
        e.id = t->value(r, 0).toLongLong();
        e.started = QDateTime::fromString(t->textValue(r, 1), Qt::ISODateWithMs);
        e.durationMs = t->value(r, 2).toLongLong();
        e.connection = t->textValue(r, 3);
        e.statement = t->textValue(r, 4);
        e.rows = t->value(r, 5).isValid() && !t->value(r, 5).isNull() ? t->value(r, 5).toLongLong() : -1;
        e.outcome = HistoryEntry::Outcome(t->value(r, 6).toInt());
        e.error = t->textValue(r, 7);
        entries.append(std::move(e));
    }
    return entries;
}

QString RunHistory::scrub(const QString& statement)
{
    // A literal: '...' with '' inside, or "..." with "" inside.
    static const QString literal = QStringLiteral("('(?:[^']|'')*'|\"(?:[^\"]|\"\")*\")");
    static const QList<QRegularExpression> rules{
        // PASSWORD 'x', PASSWORD = 'x', PASSWORD('x'), ENCRYPTED PASSWORD 'x'
        QRegularExpression(QStringLiteral("(\\bPASSWORD\\s*(?:=\\s*)?(?:\\(\\s*)?)") + literal,
                           QRegularExpression::CaseInsensitiveOption),
        // IDENTIFIED BY 'x', IDENTIFIED WITH plugin BY 'x', IDENTIFIED BY PASSWORD 'hash'
        QRegularExpression(QStringLiteral("(\\bIDENTIFIED\\s+(?:WITH\\s+\\S+\\s+)?(?:BY|AS)\\s+(?:PASSWORD\\s+)?)") +
                               literal,
                           QRegularExpression::CaseInsensitiveOption),
        // Oracle's IDENTIFIED BY secret, without quotes
        QRegularExpression(QStringLiteral("(\\bIDENTIFIED\\s+BY\\s+)(?!'|\")(\\S+?)(?=[\\s;]|$)"),
                           QRegularExpression::CaseInsensitiveOption),
    };
    // Most statements name no secret: two quick looks decide that.
    if (!statement.contains(QLatin1String("PASSWORD"), Qt::CaseInsensitive) &&
        !statement.contains(QLatin1String("IDENTIFIED"), Qt::CaseInsensitive))
        return statement;
    QString s = statement;
    for (const QRegularExpression& rule : rules)
        s.replace(rule, QStringLiteral("\\1'***'"));
    return s;
}

namespace {

// `text` as the expression engine takes it: valid UTF-16 (a byte a script kept is a lone
// surrogate, which the engine refuses; it becomes U+FFFD here, for searching only).
QString searchable(const QString& text)
{
    return text.isValidUtf16() ? text : QString::fromUtf8(text.toUtf8());
}

} // namespace

HistorySearchIndex::HistorySearchIndex(const QList<HistoryEntry>& entries) : m_entries(entries)
{
    m_starts.reserve(entries.size() + 1);
    for (const HistoryEntry& e : entries) {
        m_starts.append(m_folded.size());
        // A line feed between the texts: a needle without one never spans two of them.
        m_folded += QString(e.statement + QLatin1Char('\n') + e.connection + QLatin1Char('\n') + e.error + QLatin1Char('\n'))
                        .toCaseFolded()
                        .toUtf8();
    }
    m_starts.append(m_folded.size());
}

QList<int> HistorySearchIndex::containingFolded(const QString& foldedText) const
{
    QList<int> out;
    const QByteArray needle = foldedText.toUtf8();
    if (needle.isEmpty())
        return out;
    const char* const begin = m_folded.constData();
    const char* const end = begin + m_folded.size();
    const char* at = begin;
    while (at < end) {
        const void* hit = ::memmem(at, size_t(end - at), needle.constData(), size_t(needle.size()));
        if (!hit)
            break;
        const qsizetype offset = static_cast<const char*>(hit) - begin;
        const int run = int(std::upper_bound(m_starts.begin(), m_starts.end(), offset) - m_starts.begin()) - 1;
        out.append(run);
        at = begin + m_starts[run + 1]; // the next run
    }
    return out;
}

QList<int> HistorySearchIndex::matching(const QRegularExpression& re) const
{
    if (m_joinedStarts.isEmpty()) {
        m_joinedStarts.reserve(m_entries.size() + 1);
        for (const HistoryEntry& e : m_entries) {
            m_joinedStarts.append(m_joined.size());
            const QString texts = e.statement + QLatin1Char('\n') + e.connection + QLatin1Char('\n') + e.error + QLatin1Char('\n');
            // The expression engine is told not to check the text each time: it must be valid.
            m_joined += searchable(texts);
        }
        m_joinedStarts.append(m_joined.size());
    }
    QList<int> out;
    qsizetype at = 0;
    while (at < m_joined.size()) {
        // Without the check, a match from an offset costs what it reads, not the whole text.
        const QRegularExpressionMatch m = re.match(m_joined, at, QRegularExpression::NormalMatch,
                                                   QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!m.hasMatch())
            break;
        const qsizetype offset = m.capturedStart();
        int run = int(std::upper_bound(m_joinedStarts.begin(), m_joinedStarts.end(), offset) - m_joinedStarts.begin()) - 1;
        run = std::clamp(run, 0, int(m_entries.size()) - 1);
        out.append(run);
        at = m_joinedStarts[run + 1];
    }
    return out;
}

db::Result<QList<int>> HistoryFilter::apply(const QList<HistoryEntry>& entries, const HistorySearchIndex* index) const
{
    QRegularExpression re;
    if (regex && !text.isEmpty()) {
        re = QRegularExpression(text, caseSensitive ? QRegularExpression::NoPatternOption
                                                     : QRegularExpression::CaseInsensitiveOption);
        if (!re.isValid())
            return db::Error::make(QStringLiteral("Invalid regular expression: %1").arg(re.errorString()));
        re.optimize();
    }
    // ^ and $ hold at the start and end of every line.
    QRegularExpression lines = re;
    if (regex) {
        lines.setPatternOptions(re.patternOptions() | QRegularExpression::MultilineOption);
        lines.optimize();
    }
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const auto matches = [&](const HistoryEntry& e) {
        if (!connection.isEmpty() && e.connection.compare(connection, Qt::CaseInsensitive) != 0)
            return false;
        if (text.isEmpty())
            return true;
        const auto found = [&](const QString& field) {
            if (!regex)
                return field.contains(text, cs);
            return lines.match(searchable(field)).hasMatch();
        };
        return found(e.statement) || found(e.connection) || found(e.error);
    };
    QList<int> out;
    if (index && !text.isEmpty()) {
        // The index finds the runs; a case-sensitive text, and an expression (whose match in
        // the joined texts may reach into the next run's), is checked again in each of them.
        const QList<int> found = regex ? index->matching(lines) : index->containingFolded(text.toCaseFolded());
        for (int i : found) {
            const HistoryEntry& e = entries[i];
            if (!connection.isEmpty() && e.connection.compare(connection, Qt::CaseInsensitive) != 0)
                continue;
            if ((regex || caseSensitive) && !matches(e))
                continue;
            out.append(i);
        }
        return out;
    }
    for (int i = 0; i < entries.size(); ++i)
        if (matches(entries[i]))
            out.append(i);
    return out;
}
