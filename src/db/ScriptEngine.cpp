#include "ScriptEngine.h"

#include "Query.h"
#include "ScriptSplitter.h"

namespace db {

ScriptEngine::ScriptEngine(Connection* connection) : m_connection(connection) {}

void ScriptEngine::out(const QString& line, Kind kind)
{
    if (m_output)
        m_output(line, kind);
}

QString ScriptEngine::validate(const QString& script) const
{
    if (!m_connection)
        return QStringLiteral("[Script] No connection assigned");
    return ScriptSplitter::validate(script);
}

void ScriptEngine::abort()
{
    m_aborted = true;
    if (m_connection)
        m_connection->cancel();
}

namespace {
QString rightTrimmed(QString s)
{
    while (!s.isEmpty() && s.back() == QLatin1Char(' '))
        s.chop(1);
    return s;
}

QString cell(const MemTable& t, int row, int col, int width)
{
    if (t.isNull(row, col))
        return QStringLiteral("<NULL>");
    if (isBinaryType(t.field(col).type) && !t.isKeptAside(row, col))
        return QStringLiteral("<BLOB %1 bytes>").arg(t.rawBytes(row, col).size());
    QString v = t.value(row, col).toString();
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (v.size() > width)
        v = v.left(width);
    return v;
}
} // namespace

void ScriptEngine::printTable(const MemTable& t)
{
    const int width = std::max(1, m_options.maxStringWidth);
    const int n = t.recordCount();
    // Column widths from the header and the values of the rows printed.
    QList<int> widths;
    for (int c = 0; c < t.fieldCount(); ++c) {
        int w = std::min<int>(t.field(c).name.size(), width);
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
        if ((r - 1) % std::max(1, m_options.pageSize) == 0)
            header();
        QStringList values;
        for (int c = 0; c < t.fieldCount(); ++c) {
            const QString v = cell(t, t.storedRow(r), c, width);
            values << (isNumericType(t.field(c).type) ? v.rightJustified(widths[c]) : v.leftJustified(widths[c]));
        }
        out(rightTrimmed(values.join(QLatin1Char(' '))), Kind::Data);
    }
    if (n == 0)
        header();
    out(QStringLiteral("%1 row(s) returned").arg(n), Kind::Info);
}

bool ScriptEngine::execute(const QString& script)
{
    m_aborted = false;
    m_errors = 0;
    m_commands = 0;
    if (!m_connection) {
        out(QStringLiteral("[Script] No connection assigned"), Kind::Error);
        ++m_errors;
        return false;
    }
    const bool mssql = m_connection->driverId().compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) == 0;
    ScriptSplitter splitter(QStringLiteral(";"), mssql);
    const QList<ScriptSplitter::Command> commands = splitter.split(script);
    for (const ScriptSplitter::Command& cmd : commands) {
        if (m_aborted)
            break;
        ++m_commands;
        if (m_options.echo) {
            QString echo = cmd.text;
            if (echo.size() > m_options.echoLength)
                echo = echo.left(m_options.echoLength);
            out(echo, Kind::Command);
        }
        Query q(m_connection);
        const Result<> run = q.exec(cmd.text);
        for (const QString& m : q.messages())
            out(m, Kind::Info);
        for (const Query::StatementResult& r : q.results()) {
            if (r.table)
                printTable(*r.table);
            else if (r.rowsAffected > 0)
                out(QStringLiteral("%1 row(s) affected").arg(r.rowsAffected), Kind::Info);
        }
        if (!run.ok()) {
            const Error& e = run.error();
            ++m_errors;
            if (m_aborted || e.layerCode == Error::Cancelled) {
                out(QStringLiteral("Script execution aborted"), Kind::Error);
                m_aborted = true;
                break;
            }
            out(QStringLiteral("Error at line %1: %2").arg(cmd.line).arg(e.message), Kind::Error);
            if (m_options.stopOnError)
                break;
        }
    }
    if (m_aborted && m_errors == 0)
        out(QStringLiteral("Script execution aborted"), Kind::Error);
    return m_errors == 0 && !m_aborted;
}

} // namespace db
