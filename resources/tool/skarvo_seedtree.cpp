// Build tool: the shipped tree store with the demo database's objects already loaded, so that a
// first start shows them without a refresh. Loads them the way the program does, through the
// data module on a throwaway settings directory.
//   skarvo_seedtree <folder of the shipped files> <store without objects> <output store>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include "datamodule/TDM.h"

namespace {

bool copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (QFile::copy(from, to))
        return true;
    std::fprintf(stderr, "skarvo_seedtree: cannot copy %s to %s\n", qPrintable(from), qPrintable(to));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <shipped files folder> <base store> <output store>\n", argv[0]);
        return 2;
    }
    const QString shipped = QString::fromLocal8Bit(argv[1]);
    const QString base = QString::fromLocal8Bit(argv[2]);
    const QString output = QString::fromLocal8Bit(argv[3]);

    // A program folder of its own: the shipped files with the store that has no objects yet.
    QTemporaryDir program, home;
    if (!program.isValid() || !home.isValid())
        return 1;
    for (const char* f : {"Keywords.ini", "Functions.ini", "Drivers.ini", "Connections.ini", "SkarvoDemo.db"})
        if (!copyFile(QDir(shipped).filePath(QString::fromLatin1(f)), program.filePath(QString::fromLatin1(f))))
            return 1;
    if (!copyFile(base, program.filePath(QStringLiteral("skvo.db"))))
        return 1;

    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    QString failure;
    {
        TDM dm({program.path(), [&](const QString& m) { failure = m; }});
        if (!dm.DataModuleCreate()) {
            std::fprintf(stderr, "skarvo_seedtree: %s\n", qPrintable(failure));
            return 1;
        }
        // Loaded hidden: the database row stays collapsed, as after a start.
        const db::Result<> loaded =
            dm.FillTree_DB(QStringLiteral("SQLite > Demo > "), QStringLiteral("MAIN"), {true, false, false});
        if (!loaded.ok()) {
            std::fprintf(stderr, "skarvo_seedtree: loading the demo database: %s\n", qPrintable(loaded.message()));
            return 1;
        }
        const QString store = dm.SettingsDir() + QStringLiteral("skvo.db");
        dm.DataModuleDestroy();
        const QString tmp = output + QStringLiteral(".tmp");
        if (!copyFile(store, tmp))
            return 1;
        QFile::remove(output);
        if (!QFile::rename(tmp, output))
            return 1;
    }
    return 0;
}
