/*
 * Reads the build tree's test-servers/servers.ini line by line and collects the key=value pairs of
 * the section whose header matches `name`, ignoring case. It returns them as a filled BenchServer
 * only when that section says started=1; otherwise it returns the default, with started false.
 */
#include "BenchServer.h"

#include <QFile>

BenchServer benchServer(const QString& name)
{
    BenchServer s;
    QFile f(QStringLiteral(SKARVO_BUILD_DIR "/test-servers/servers.ini"));
    if (!f.open(QIODevice::ReadOnly))
        return s;
    QMap<QString, QString> values;
    bool inSection = false;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // Each header switches the section on or off; keys are trimmed and lower-cased, and a
        // value is everything after the first '=', so "password=a=b" gives "a=b".
        if (line.startsWith(QLatin1Char('[')))
            inSection = line.compare(QLatin1Char('[') + name + QLatin1Char(']'), Qt::CaseInsensitive) == 0;
        else if (inSection && line.contains(QLatin1Char('=')))
            values.insert(line.section(QLatin1Char('='), 0, 0).trimmed().toLower(),
                          line.section(QLatin1Char('='), 1).trimmed());
    }
    if (values.value(QStringLiteral("started")) != QLatin1String("1"))
        return s;
    s.started = true;
    s.host = values.value(QStringLiteral("host"));
    s.port = values.value(QStringLiteral("port")).toInt();
    s.user = values.value(QStringLiteral("user"));
    s.password = values.value(QStringLiteral("password"));
    s.database = values.value(QStringLiteral("database"));
    s.values = values;
    return s;
}
