/*
 * Sets up a test's surroundings. IsolatedSettings points XDG_CONFIG_HOME and HOME at its temporary
 * folder and puts them back when it is destroyed. The path helpers join build-time folder macros
 * with relative paths, and testServer reads one section of the test-server ini file. FileSizeLimit
 * lowers the process's file-size limit for its lifetime.
 */
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>

// Whether each variable was set is kept apart from its value, so an unset variable is unset again
// rather than restored as empty.
IsolatedSettings::IsolatedSettings()
    : m_oldXdg(qgetenv("XDG_CONFIG_HOME")), m_oldHome(qgetenv("HOME")),
      m_hadXdg(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")),
      m_hadHome(qEnvironmentVariableIsSet("HOME"))
{
    // m_dir is a member and is built before this body runs, so its folder already exists here.
    qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
    qputenv("HOME", m_dir.path().toLocal8Bit());
}

IsolatedSettings::~IsolatedSettings()
{
    if (m_hadXdg)
        qputenv("XDG_CONFIG_HOME", m_oldXdg);
    else
        qunsetenv("XDG_CONFIG_HOME");
    if (m_hadHome)
        qputenv("HOME", m_oldHome);
    else
        qunsetenv("HOME");
}

QString IsolatedSettings::settingsDir() const
{
    return m_dir.path() + QStringLiteral("/Skarvo 32bit/");
}

QString binDir()
{
    return QStringLiteral(SKARVO_BIN_DIR);
}

QString sourcePath(const QString& relative)
{
    return QStringLiteral(SKARVO_SOURCE_DIR) + QLatin1Char('/') + relative;
}

QString corpusPath(const QString& relative)
{
    return QDir::cleanPath(QStringLiteral(SKARVO_CORPUS_DIR) + QLatin1Char('/') + relative);
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    // A failure to create the folder or write the file is not reported and the path is returned
    // either way, so a caller checks the result by reading the file back.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString TestServer::value(const QString& key) const
{
    // Keys are stored in lower case, so the lookup ignores the case of key.
    return all.value(key.toLower());
}

TestServer testServer(const QString& name)
{
    TestServer s;
    QFile f(QStringLiteral(SKARVO_BUILD_DIR "/test-servers/servers.ini"));
    // Without the file every field keeps its default, and started stays false.
    if (!f.open(QIODevice::ReadOnly))
        return s;
    QString section;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // "[postgres]" becomes "postgres": the first and last characters are dropped.
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq > 0 skips lines with no "=" and lines that start with one; section names compare
        // without regard to case.
        if (eq > 0 && section.compare(name, Qt::CaseInsensitive) == 0)
            s.all.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    // Only the exact value "1" counts as started.
    s.started = s.all.value(QStringLiteral("started")) == QLatin1String("1");
    s.host = s.all.value(QStringLiteral("host"));
    // A missing or non-numeric port gives 0.
    s.port = s.all.value(QStringLiteral("port")).toInt();
    s.user = s.all.value(QStringLiteral("user"));
    s.password = s.all.value(QStringLiteral("password"));
    s.database = s.all.value(QStringLiteral("database"));
    s.socket = s.all.value(QStringLiteral("socket"));
    return s;
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the test
    // process.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    m_oldSoft = old.rlim_cur;
    m_oldHard = old.rlim_max;
    // Only the soft limit is lowered; the hard limit stays, so the destructor can raise the soft
    // one back.
    rlimit limited{static_cast<rlim_t>(bytes), old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit old{static_cast<rlim_t>(m_oldSoft), static_cast<rlim_t>(m_oldHard)};
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, m_oldHandler);
}
