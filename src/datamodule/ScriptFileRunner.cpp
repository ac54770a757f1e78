// The console script runner.
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <memory>

#include "ConsoleRoad.h"
#include "ErrorText.h"
#include "RunHistory.h"
#include "ScriptPrecheck.h"
#include "Settings.h"
#include "SettingsDir.h"
#include "SettingsFiles.h"
#include "SqlCommands.h"
#include "TreePath.h"
#include "db/ConnectionManager.h"
#include "db/ScriptEngine.h"
#include "text/IniFile.h"
#include "text/TextCodec.h"

namespace {

// The runner's single connection, moved from database to database by CONNECT.
class RunnerConnection {
public:
    RunnerConnection(db::ConnectionManager& manager, int loginTimeout, int commandTimeout)
        : m_manager(manager), m_loginTimeout(loginTimeout), m_commandTimeout(commandTimeout)
    {
    }

    // Connects to tree path `path`; a failure carries the cleaned error text.
    db::Result<> connect(const QString& path)
    {
        if (m_conn)
            m_conn->close();
        const QString connName = PathSegment(1, path);
        const QString base = m_manager.baseDriverOfConnection(connName);
        const QString dbName = PathSegment(2, path);
        // The database rule reads the DBMS name of the path for SQLite, as a tab does.
        const QString kind = PathSegment(0, path).compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0
                                 ? QStringLiteral("SQLite")
                                 : base;
        db::Result<db::ConnectionPtr> c =
            m_manager.createConnection(connName, db::ConnectionManager::databaseOverride(kind, dbName));
        if (!c.ok())
            return db::Error::make(NormalizeErrorText(c.message()));
        c.value()->setLoginTimeout(m_loginTimeout);
        c.value()->setCommandTimeout(m_commandTimeout);
        if (auto e = c.value()->open(); !e.ok())
            return db::Error::make(NormalizeErrorText(e.message()));
        m_conn = std::move(c).value();
        m_path = path;
        return {};
    }

    db::Connection* get() const { return m_conn.get(); }
    // The path of the connection statements run on now.
    const QString& path() const { return m_path; }
    void close()
    {
        if (m_conn)
            m_conn->close();
    }

private:
    db::ConnectionManager& m_manager;
    int m_loginTimeout;
    int m_commandTimeout;
    db::ConnectionPtr m_conn;
    QString m_path;
};

// The runner's side of a run: statements go to the current connection, CONNECT moves it, every
// other command ends the run.
class RunnerHost : public db::ScriptEngine::Host {
public:
    RunnerHost(RunnerConnection& conn, QTextStream& out) : m_conn(conn), m_out(out) {}

    db::Connection* acquireConnection() override { return m_conn.get(); }

    bool runCommand(const QString& text, int line) override
    {
        QStringList tokens = CommandTokens(CommandText(text));
        if (tokens.isEmpty()) {
            m_endText = QStringLiteral("Empty command");
            return false;
        }
        tokens << QString() << QString();
        if (tokens[0].compare(QLatin1String("CONNECT"), Qt::CaseInsensitive) != 0) {
            m_endText = QStringLiteral("Unknow command: \"%1\"").arg(tokens[0]);
            return false;
        }
        const QString path = tokens[1].trimmed();
        if (path.isEmpty()) {
            m_endText = QStringLiteral("No parameters supplied");
            return false;
        }
        if (const db::Result<> connected = m_conn.connect(path); connected.ok()) {
            m_out << QStringLiteral("Successfully connected to \"%1\"\r\n").arg(path) << Qt::endl;
        } else {
            m_connectError = connected.message();
            m_out << QStringLiteral("Error at line %1: %2").arg(line).arg(m_connectError) << Qt::endl;
        }
        return true;
    }

    // The message of a command that ended the run, empty when none did.
    const QString& endText() const { return m_endText; }
    // The error of the last CONNECT that failed, empty when none did.
    const QString& connectError() const { return m_connectError; }

private:
    RunnerConnection& m_conn;
    QTextStream& m_out;
    QString m_endText;
    QString m_connectError;
};

} // namespace

ScriptRunResult DoRunScriptFile(const QString& fileName, const QString& databasePath, QTextStream& out,
                                const QString& encoding)
{
    ScriptRunResult result;
    if (fileName.isEmpty()) {
        result.text = QStringLiteral("Empty file name is not allowed");
        return result;
    }
    if (!encoding.isEmpty() && !db::ScriptSource::knowsEncoding(encoding)) {
        result.text = QStringLiteral("Unknown encoding \"%1\"").arg(encoding);
        return result;
    }
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly)) {
        result.text = QStringLiteral("File \"%1\" not found").arg(fileName);
        return result;
    }

    try {
        const QString settingsDir = ForceSettingsDir(ApplicationTitle());
        db::ConnectionManager manager;
        manager.setDriverDefFile(settingsDir + QStringLiteral("Drivers.ini"));
        manager.setConnectionDefFile(settingsDir + QStringLiteral("Connections.ini"));
        if (auto e = manager.load(); !e.ok()) {
            result.text = NormalizeErrorText(e.message());
            return result;
        }
        const IniFile settings(settingsDir + QStringLiteral("Settings.ini"));
        const int loginTimeout = static_cast<int>(std::clamp<qint64>(
            settings.readInteger(QStringLiteral("Options"), QStringLiteral("ConnTO"), 20), Settings::kConnTOMin,
            Settings::kConnTOMax));
        const int commandTimeout = static_cast<int>(std::min<qint64>(
            std::clamp<qint64>(settings.readInteger(QStringLiteral("Options"), QStringLiteral("QueryExecTO"), 3600),
                               Settings::kQueryExecTOMin, Settings::kQueryExecTOMax),
            INT_MAX));

        // A NUL character is never SQL (a binary file, UTF-16 text without a byte-order mark):
        // such a file runs not at all. The file is read as a stream.
        if (const db::Result<> noNul = CheckNoNulCharacter(file); !noNul.ok()) {
            result.text = ScriptNotRunText(noNul.message());
            return result;
        }
        if (!file.seek(0)) {
            result.text = QStringLiteral("The file could not be read: %1").arg(file.errorString());
            return result;
        }
        // The script is read as the database of the path writes it, statement by statement while
        // it runs; the first item is read before connecting.
        db::ScriptSource source(&file, 1 << 20, encoding);
        db::ScriptReader reader(source,
                                SqlFamilyOfPath(databasePath, [&manager](const QString& c) {
                                    return manager.baseDriverOfConnection(c);
                                }),
                                ScriptRunReaderOptions());
        const db::ScriptReader::Item* first = reader.peek();
        if (!first) {
            result.success = !source.failed();
            result.text = source.failed() ? QStringLiteral("The file could not be read: %1").arg(source.errorText())
                                          : QStringLiteral("Empty SQL text");
            return result;
        }
        if (first->kind == db::ScriptReader::Item::Kind::Problem) {
            result.text = ScriptNotRunText(first->text);
            return result;
        }

        RunnerConnection conn(manager, loginTimeout, commandTimeout);
        if (const db::Result<> connected = conn.connect(databasePath); !connected.ok()) {
            result.text = connected.message();
            return result;
        }

        db::ScriptEngine engine;
        engine.options().echo = true;
        engine.options().echoLength = 200;
        engine.options().maxStringWidth = 30;
        engine.options().pageSize = 100;
        // A statement's echo goes out before the statement runs, together with the output of the
        // one before: what finished is on the console (also after Ctrl+C), and a statement that
        // does not finish can be seen. Bytes that are not text are shown as U+FFFD.
        engine.setOutput([&](const QString& line, db::ScriptEngine::Kind kind) {
            out << NormalizeErrorText(text::hasInvalidUnits(line) ? text::withInvalidUnitsShown(line) : line) << '\n';
            if (kind == db::ScriptEngine::Kind::Command)
                out.flush();
        });

        // The statements join the history of runs the windows keep, in the same store.
        std::unique_ptr<RunHistory> history;
        if (FolderIsWritable(settingsDir))
            history = std::make_unique<RunHistory>(
                settingsDir + RunHistory::fileName(),
                int(std::clamp<qint64>(settings.readInteger(QStringLiteral("Options"), QStringLiteral("HistorySize"),
                                                            RunHistory::kDefaultLimit),
                                       Settings::kHistorySizeMin, Settings::kHistorySizeMax)));
        if (history)
            engine.setStatementHook([&](const db::ScriptEngine::StatementDone& d) {
                history->record(HistoryEntry::ended(conn.path(), d));
            });

        RunnerHost host(conn, out);
        reader.setFamily(db::sqlFamilyOf(*conn.get()));
        const bool clean = engine.run(reader, host);
        out << QStringLiteral("%1 statement(s) run, %2 failed").arg(engine.statementCount()).arg(engine.errorCount())
            << Qt::endl;
        conn.close();

        // Exit code 1 only when every statement and every CONNECT succeeded.
        result.success = clean && host.endText().isEmpty() && host.connectError().isEmpty() && !source.failed();
        if (source.failed())
            out << QStringLiteral("The file could not be read to its end: %1").arg(source.errorText()) << Qt::endl;
        if (!host.endText().isEmpty())
            result.text = host.endText();
        else if (!engine.endReason().isEmpty())
            result.text = NormalizeErrorText(engine.endReason());
        else
            result.text = host.connectError();
    } catch (const std::exception& e) {
        result.text = NormalizeErrorText(QString::fromLocal8Bit(e.what()));
        result.success = false;
    }
    return result;
}
