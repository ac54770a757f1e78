/*
 * Registers the program as the desktop's handler of SQL files for the current user. Associate()
 * writes the desktop entry and the icon under the data home. It then runs xdg-mime and
 * update-desktop-database with XDG_DATA_HOME set to that same directory, so the tools work where
 * the files went. Each helper returns a db::Result, and a failure stops the chain.
 */
#include "FileAssociation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {

// Quotes an argument of the desktop entry's Exec key (the Desktop Entry Specification's rules).
QString execArgument(const QString& arg)
{
    // Any of these characters makes the argument quoted; inside the quotes only ", `, $ and
    // backslash are escaped. E.g. /a b\c becomes "/a b\\c", and the replace below then doubles
    // that to four backslashes.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = false;
    for (const QChar c : arg)
        quote = quote || reserved.contains(c);
    if (!quote)
        return arg;
    QString out = QStringLiteral("\"");
    for (const QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    // In a desktop file's string value every backslash is itself escaped once more.
    out.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return out;
}

db::Result<> runTool(const QString& program, const QStringList& args, const QString& dataHome)
{
    // Starting is given 10 s and the run 30 s; a tool still running is then killed and waited for
    // up to 1 s before the error is returned.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return db::Error{QStringLiteral("%1: %2").arg(program, p.errorString())};
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(1000);
        return db::Error{QStringLiteral("%1 did not finish").arg(program)};
    }
    // A crash or a nonzero exit gives the exit code and, when there is any, the tool's trimmed
    // standard error.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return db::Error{QStringLiteral("%1 failed (exit code %2)%3")
                             .arg(program)
                             .arg(p.exitCode())
                             .arg(err.isEmpty() ? QString() : QStringLiteral(": ") + err)};
    }
    return {};
}

db::Result<> writeFile(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return db::Error{QStringLiteral("Could not create the folder of \"%1\"").arg(path)};
    QFile f(path);
    // A short write counts as a failure, and Truncate drops any longer earlier content.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        return db::Error{QStringLiteral("Could not write \"%1\": %2").arg(path, f.errorString())};
    return {};
}

} // namespace

QString SqlFileAssociation::DesktopEntryText(const QString& executable)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Skarvo\n"
                          "GenericName=SQL Client\n"
                          "Comment=Browse databases and run SQL\n"
                          "Exec=%1 %f\n"
                          "Icon=skarvo\n"
                          "Terminal=false\n"
                          "Categories=Development;Database;\n"
                          "MimeType=application/sql;text/x-sql;\n")
        .arg(execArgument(executable));
}

QString SqlFileAssociation::EffectiveDataHome() const
{
    if (!dataHome.isEmpty())
        return dataHome;
    const QString env = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules require.
    if (!env.isEmpty() && QDir::isAbsolutePath(env))
        return env;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

db::Result<> SqlFileAssociation::Associate() const
{
    const QString home = EffectiveDataHome();
    const QString applications = home + QStringLiteral("/applications");
    // The entry is written before xdg-mime runs, since that command names it only by its file
    // name.
    if (db::Result<> w = writeFile(applications + QLatin1Char('/') + QLatin1String(kDesktopFile),
                                   DesktopEntryText(executable).toUtf8());
        !w.ok())
        return w;
    if (!iconFile.isEmpty() && QFileInfo(iconFile).isFile()) {
        QFile icon(iconFile);
        if (!icon.open(QIODevice::ReadOnly))
            return db::Error{QStringLiteral("Could not read \"%1\": %2").arg(iconFile, icon.errorString())};
        // The icon goes into the hicolor theme as skarvo.svg, the name the entry's Icon key gives.
        if (db::Result<> w = writeFile(home + QStringLiteral("/icons/hicolor/scalable/apps/skarvo.svg"), icon.readAll());
            !w.ok())
            return w;
    }
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return db::Error{QStringLiteral("xdg-mime was not found (package xdg-utils)")};
    if (db::Result<> r = runTool(xdgMime, {QStringLiteral("default"), QLatin1String(kDesktopFile),
                                           QLatin1String(kMimeType)}, home);
        !r.ok())
        return r;
    // A missing update-desktop-database ends with success; when it is found, its result is the
    // result of the whole call.
    const QString updateDb = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (!updateDb.isEmpty())
        return runTool(updateDb, {applications}, home);
    return {};
}
