#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

IsolatedSettings::IsolatedSettings()
    : m_oldXdg(qgetenv("XDG_CONFIG_HOME")), m_oldHome(qgetenv("HOME")),
      m_hadXdg(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")),
      m_hadHome(qEnvironmentVariableIsSet("HOME"))
{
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
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
