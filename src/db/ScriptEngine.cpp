/*
 * Runs a script item by item: run() pulls items from a ScriptReader, reports reader problems and
 * client commands as errors, hands commands to the Host, and runs each statement on the connection
 * the Host lends for it. runStatement() executes through a StatementSink that prints result sets
 * as text tables, reports affected counts and server messages, feeds COPY data from the reader,
 * and stops once abort() is set. Errors are counted and reported with their script line. The
 * running connection is kept in an atomic so abort() can cancel it from another thread.
 */
#include "ScriptEngine.h"

#include <QElapsedTimer>

#include <algorithm>

#include "SqlFamily.h"
#include "text/TextCodec.h"

namespace db {

// Receives one statement's results and hands them to the output as they come; gives a COPY
// ... FROM STDIN its data from the reader.
class ScriptEngine::StatementSink : public ResultSink {
public:
    StatementSink(ScriptEngine& engine, ScriptReader* data) : m_engine(engine), m_data(data) {}

    MemTablePtr beginResultSet(const FieldDefs& fields) override { return std::make_shared<MemTable>(fields); }
    void endResultSet(const MemTablePtr& table) override
    {
        table->finishAppend();
        // m_rows starts at -1 for unknown; taking the max with 0 turns the first count into a sum,
        // so 3 returned rows followed by 2 affected gives 5.
        m_rows = std::max<qint64>(m_rows, 0) + table->rowCount();
        m_engine.printTable(*table);
    }
    void statementDone(qint64 rowsAffected) override
    {
        // A count of -1 is left out, so m_rows stays -1 only when nothing told a count; 0 affected
        // rows is counted but not printed.
        if (rowsAffected >= 0)
            m_rows = std::max<qint64>(m_rows, 0) + rowsAffected;
        if (rowsAffected > 0)
            m_engine.out(QString::number(rowsAffected) + QStringLiteral(" row(s) affected"), Kind::Info);
    }
    void serverMessage(const QString& text) override { m_engine.out(text, Kind::Info); }
    // Lets the driver stop fetching once abort() was called on any thread.
    bool shouldStop() const override { return m_engine.m_aborted.load(); }
    Result<CopyIn> copyInData(QString& chunk) override
    {
        m_dataAsked = true;
        // m_dataAsked is already set, so even without a reader (the item carried no COPY data)
        // runStatement() knows the server entered COPY mode.
        if (!m_data)
            return CopyIn::None;
        const Result<ScriptReader::Data> data = m_data->readData(chunk);
        if (!data.ok())
            return data.error();
        return data.value() == ScriptReader::Data::Chunk ? CopyIn::Chunk : CopyIn::End;
    }
    bool copyOutRow(const QString& row) override
    {
        m_engine.out(row, Kind::Data);
        return true;
    }
    // Whether the server entered COPY mode and asked for data.
    bool dataAsked() const { return m_dataAsked; }

    // Rows returned and affected together; -1 when the statement told neither.
    qint64 rows() const { return m_rows; }

private:
    ScriptEngine& m_engine;
    ScriptReader* m_data;
    bool m_dataAsked = false;
    qint64 m_rows = -1;
};

namespace {

// Runs a script on one connection; commands are not expected (the reader has no pattern).
class SingleConnectionHost : public ScriptEngine::Host {
public:
    explicit SingleConnectionHost(Connection* c) : m_connection(c) {}
    Connection* acquireConnection() override { return m_connection; }
    // Every command is taken as done and the run goes on.
    bool runCommand(const QString&, int) override { return true; }

private:
    Connection* m_connection;
};

QString rightTrimmed(QString s)
{
    // Only spaces are removed, which drops the padding leftJustified adds at the end of a line.
    while (!s.isEmpty() && s.back() == QLatin1Char(' '))
        s.chop(1);
    return s;
}

QString cell(const MemTable& t, int row, int col, int width)
{
    if (t.isNull(row, col))
        return QStringLiteral("<NULL>");
    // Binary values print as their byte count unless kept aside, in which case they go through
    // value() like any other column.
    if (isBinaryType(t.field(col).type) && !t.isKeptAside(row, col))
        return QStringLiteral("<BLOB %1 bytes>").arg(t.rawBytes(row, col).size());
    QString v = t.value(row, col).toString();
    // Line breaks become spaces so a value cannot split a printed row; the cut to width comes
    // after this, so no cell exceeds the limit.
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (v.size() > width)
        v = v.left(width);
    return v;
}

SqlFamily familyOf(Connection* c)
{
    return c ? sqlFamilyOf(*c) : SqlFamily::Standard;
}

} // namespace

ScriptEngine::ScriptEngine(Connection* connection) : m_connection(connection) {}

void ScriptEngine::out(const QString& line, Kind kind)
{
    if (m_output)
        m_output(line, kind);
}

Result<> ScriptEngine::validate(const QString& script) const
{
    if (!m_connection)
        return Error::make(QStringLiteral("[Script] No connection assigned"));
    ScriptSource source(script);
    ScriptReader reader(source, familyOf(m_connection.load()), {});
    return ScriptReader::findProblem(reader);
}

void ScriptEngine::abort()
{
    m_aborted = true;
    if (Connection* c = m_connection.load())
        c->cancel();
}

void ScriptEngine::printTable(const MemTable& t)
{
    // A width or page size below 1 is taken as 1, which also keeps the modulus below from being
    // zero.
    const int width = std::max(1, m_options.maxStringWidth);
    const int n = t.recordCount();
    // Column widths from the header and the values of the rows printed.
    QList<int> widths;
    for (int c = 0; c < t.fieldCount(); ++c) {
        int w = std::min<int>(t.field(c).name.size(), width);
        // Rows are counted from 1 and mapped through storedRow(), as in the printing loop, so the
        // widths match what is printed: a column "ID" with values up to 12345 gets width 5.
        for (int r = 1; r <= n; ++r)
            w = std::max<int>(w, cell(t, t.storedRow(r), c, width).size());
        widths << w;
    }
    auto header = [&] {
        QStringList names, rules;
        for (int c = 0; c < t.fieldCount(); ++c) {
            names << t.field(c).name.left(width).leftJustified(widths[c]);
            rules << QString(widths[c], QLatin1Char('-'));
        }
        out(rightTrimmed(names.join(QLatin1Char(' '))), Kind::Data);
        out(rules.join(QLatin1Char(' ')), Kind::Data);
    };
    for (int r = 1; r <= n; ++r) {
        // The header comes before row 1 and then every pageSize rows: with 100, before rows 1,
        // 101, 201 and so on.
        if ((r - 1) % std::max(1, m_options.pageSize) == 0)
            header();
        QStringList values;
        for (int c = 0; c < t.fieldCount(); ++c) {
            const QString v = cell(t, t.storedRow(r), c, width);
            // Numeric columns align right, others left; rightTrimmed then drops only the padding
            // at the line's end.
            values << (isNumericType(t.field(c).type) ? v.rightJustified(widths[c]) : v.leftJustified(widths[c]));
        }
        out(rightTrimmed(values.join(QLatin1Char(' '))), Kind::Data);
    }
    // An empty result still shows its column names and rule.
    if (n == 0)
        header();
    out(QStringLiteral("%1 row(s) returned").arg(n), Kind::Info);
}

void ScriptEngine::runStatement(Connection* connection, const ScriptReader::Item& item, ScriptReader& reader)
{
    if (m_options.echo) {
        // Trailing whitespace left by the cut is removed from the echo.
        QString echo = item.text.left(m_options.echoLength);
        while (!echo.isEmpty() && echo.back().isSpace())
            echo.chop(1);
        out(echo, Kind::Command);
    }
    if (!connection) {
        ++m_errors;
        out(QStringLiteral("Error at line %1: [Script] No connection assigned").arg(item.line), Kind::Error);
        // No statement reaches a server here, so the reader is told that no COPY data follows.
        reader.noDataFollows();
        return;
    }
    // Recorded before running so a connection this statement closed can be told from one that was
    // closed already.
    const bool wasOpen = connection->isOpen();
    StatementSink sink(*this, item.copyData ? &reader : nullptr);
    QElapsedTimer timer;
    timer.start();
    const Result<> e = connection->execute(item.text, sink);
    // The hook hears of every statement that reached a connection, failed or stopped ones too,
    // before the error is counted.
    statementDone(item.text, timer.elapsed(), sink.rows(), e);
    // As the family's client does: data lines follow a COPY only when the server asked for them,
    // and literals are read from here on as the session now says.
    if (item.copyData && !sink.dataAsked())
        reader.noDataFollows();
    // A closed connection leaves the reader's backslash setting as it was.
    if (connection->isOpen())
        reader.setBackslashEscapes(connection->dialect().backslashEscapes());
    if (e.ok())
        return;
    ++m_errors;
    // Only abort() stops a run; a command the server cancelled by itself is an error like any.
    if (m_aborted)
        return;
    QString message = e.message();
    // The line of the first byte that was not UTF-8 is found by counting \n and \r separately and
    // subtracting each \r\n once: "a\r\nb\nc" before it counts 2 breaks, so 2 is added to
    // item.line.
    if (const qsizetype at = text::firstEscapedByte(item.text); at >= 0) {
        const QStringView before = QStringView(item.text).left(at);
        const int line = item.line + int(before.count(QLatin1Char('\n')) + before.count(QLatin1Char('\r')) -
                                         before.count(QLatin1String("\r\n")));
        message += QStringLiteral(" (line %1 of the script holds bytes that are not UTF-8)").arg(line);
    }
    out(QStringLiteral("Error at line %1: %2").arg(item.line).arg(message), Kind::Error);
    // Only a connection that was open before this statement and closed after it counts as lost.
    if (wasOpen && !connection->isOpen()) {
        m_connectionLost = true;
        m_endReason = QStringLiteral("The connection was lost at line %1; the script was stopped there").arg(item.line);
    }
}

void ScriptEngine::statementDone(const QString& text, qint64 elapsedMs, qint64 rows, const Result<>& outcome)
{
    if (!m_statementHook)
        return;
    StatementDone done;
    done.text = text;
    done.elapsedMs = elapsedMs;
    done.rows = rows;
    // A failure counts as stopped only when abort() was requested, and then carries no error text.
    done.stopped = !outcome.ok() && m_aborted;
    if (!outcome.ok() && !done.stopped)
        done.error = outcome.message();
    m_statementHook(done);
}

bool ScriptEngine::run(ScriptReader& reader, Host& host)
{
    m_aborted = false;
    m_errors = 0;
    m_statements = 0;
    m_connectionLost = false;
    m_endReason.clear();
    ScriptReader::Item item;
    bool ended = false;
    // m_aborted is tested before each item, so abort() takes effect once the current statement
    // returns.
    while (!m_aborted && !ended && reader.next(item)) {
        switch (item.kind) {
        // A reader problem cannot be read past, so it ends the run and its text becomes the end
        // reason.
        case ScriptReader::Item::Kind::Problem:
            ++m_errors;
            out(QStringLiteral("Error at line %1: %2").arg(item.line).arg(item.text), Kind::Error);
            m_endReason = item.text;
            ended = true;
            break;
        case ScriptReader::Item::Kind::ClientCommand:
            // The run goes on here; stopOnError is checked only after statements, so with it set
            // the run ends after the next statement instead.
            ++m_errors;
            out(QStringLiteral("Error at line %1: \"%2\" is a command of the database's own client, not SQL; "
                               "it was not run")
                    .arg(item.line)
                    .arg(item.text),
                Kind::Error);
            break;
        case ScriptReader::Item::Kind::Command: {
            if (!host.runCommand(item.text, item.line)) {
                ended = true;
                break;
            }
            // The statements after a CONNECT are read as the new database's kind writes them.
            if (Connection* c = host.acquireConnection())
                reader.setFamily(sqlFamilyOf(*c));
            // releaseConnection() is called even when acquireConnection() returned null.
            host.releaseConnection();
            break;
        }
        case ScriptReader::Item::Kind::Statement: {
            ++m_statements;
            Connection* c = host.acquireConnection();
            // The connection is visible to abort() only while this statement runs.
            m_connection = c;
            runStatement(c, item, reader);
            m_connection = nullptr;
            host.releaseConnection();
            if (m_connectionLost)
                out(m_endReason, Kind::Error);
            // The total error count is tested, so an earlier error of any kind also stops the run
            // here when stopOnError is set.
            ended = m_connectionLost || (m_errors > 0 && m_options.stopOnError);
            break;
        }
        }
    }
    if (m_aborted)
        out(QStringLiteral("Script execution aborted"), Kind::Error);
    // A command that ended the run leaves endReason empty, so ended is tested on its own.
    return m_errors == 0 && !m_aborted && m_endReason.isEmpty() && !ended;
}

bool ScriptEngine::execute(const QString& script)
{
    Connection* c = m_connection.load();
    ScriptSource source(script);
    ScriptReader reader(source, familyOf(c), {});
    SingleConnectionHost host(c);
    const bool ok = run(reader, host);
    // run() leaves m_connection null after each statement; the engine's own connection is put back
    // for later calls and abort().
    m_connection = c;
    return ok;
}

} // namespace db
