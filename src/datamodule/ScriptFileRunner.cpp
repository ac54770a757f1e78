// The console script runner.
#include <QFile>
#include <QFileInfo>

#include "ConsoleRoad.h"
#include "ErrorText.h"
#include "SettingsDir.h"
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
    RunnerConnection(db::ConnectionManager& manager, int loginTimeout)
        : m_manager(manager), m_loginTimeout(loginTimeout)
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
        if (auto e = c.value()->open(); !e.ok())
            return db::Error::make(NormalizeErrorText(e.message()));
        m_conn = std::move(c).value();
        return {};
    }

    db::Connection* get() const { return m_conn.get(); }
    void close()
    {
        if (m_conn)
            m_conn->close();
    }

private:
    db::ConnectionManager& m_manager;
    int m_loginTimeout;
    db::ConnectionPtr m_conn;
};

} // namespace

ScriptRunResult DoRunScriptFile(const QString& fileName, const QString& databasePath, QTextStream& out)
{
    ScriptRunResult result;
    if (fileName.isEmpty()) {
        result.text = QStringLiteral("Empty file name is not allowed");
        return result;
    }
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly)) {
        result.text = QStringLiteral("File \"%1\" not found").arg(fileName);
        return result;
    }
    const QStringList pieces = SplitCommandText(text::decodeFileText(file.readAll()), QString());
    file.close();
    if (pieces.isEmpty()) {
        result.success = true;
        result.text = QStringLiteral("Empty SQL text");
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
            settings.readInteger(QStringLiteral("Options"), QStringLiteral("ConnTO"), 20), 1, 1200));

        RunnerConnection conn(manager, loginTimeout);
        if (auto e = conn.connect(databasePath); !e.ok()) {
            result.text = e.message();
            return result;
        }

        db::ScriptEngine engine(conn.get());
        engine.options().echo = true;
        engine.options().echoLength = 200;
        engine.options().maxStringWidth = 30;
        engine.options().pageSize = 100;
        engine.setOutput([&](const QString& line, db::ScriptEngine::Kind) {
            out << NormalizeErrorText(line) << Qt::endl;
        });

        for (const QString& piece : pieces) {
            if (TextIsSKVOCommand(piece)) {
                QStringList tokens = CommandTokens(CommandText(piece));
                if (tokens.isEmpty()) {
                    result.text = QStringLiteral("Empty command");
                    conn.close();
                    return result;
                }
                tokens << QString() << QString();
                if (tokens[0].compare(QLatin1String("CONNECT"), Qt::CaseInsensitive) != 0) {
                    result.text = QStringLiteral("Unknow command: \"%1\"").arg(tokens[0]);
                    conn.close();
                    return result;
                }
                const QString path = tokens[1].trimmed();
                if (path.isEmpty()) {
                    result.text = QStringLiteral("No parameters supplied");
                    conn.close();
                    return result;
                }
                if (auto e = conn.connect(path); e.ok())
                    out << QStringLiteral("Successfully connected to \"%1\"\r\n").arg(path) << Qt::endl;
                else
                    result.text = e.message();
                engine.setConnection(conn.get());
                continue;
            }
            const QString problem = engine.validate(piece);
            if (!problem.isEmpty()) {
                result.text = NormalizeErrorText(problem);
                conn.close();
                return result;
            }
            engine.execute(piece);
        }
        result.success = true;
        conn.close();
    } catch (const std::exception& e) {
        result.text = NormalizeErrorText(QString::fromLocal8Bit(e.what()));
        result.success = false;
    }
    return result;
}
