/*
 * Helpers used before a script runs: reader options that make the command pattern produce items,
 * the SQL family of a tree path, a check that rejects text holding a NUL character, and the text
 * for a refused script. The NUL check on a device takes one of two paths. When the first four
 * bytes carry a byte-order mark, the device is decoded through db::ScriptSource and its characters
 * are searched. Otherwise raw bytes are searched in 1 MiB chunks, with newlines counted so the
 * error can name the line.
 */
#include "ScriptPrecheck.h"

#include <QIODevice>
#include <QStringConverter>

#include <algorithm>
#include <cstring>

#include "DriverCatalog.h"
#include "SqlCommands.h"
#include "TreePath.h"

// Only the command expression is set; every other reader option keeps its default.
db::ScriptReader::Options ScriptRunReaderOptions()
{
    db::ScriptReader::Options options;
    options.command = SKVOCommandExpression();
    return options;
}

db::SqlFamily SqlFamilyOfPath(const QString& path,
                              const std::function<QString(const QString& connection)>& baseDriverOfConnection)
{
    // Segment 0 of the path is the DBMS display name. SQLite is decided by that name alone,
    // without asking for the connection's driver.
    const QString dbms = PathSegment(0, path);
    if (dbms.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        return db::SqlFamily::SQLite;
    QString driver = baseDriverOfConnection ? baseDriverOfConnection(PathSegment(1, path)) : QString();
    if (driver.isEmpty())
        driver = RDBMSNameToDriverID(dbms);
    return db::sqlFamilyOfDriverId(driver);
}

db::Result<> CheckNoNulCharacter(QIODevice& device)
{
    constexpr qint64 kChunk = 1 << 20;
    // peek() leaves the position at 0, so the bytes looked at here are read again by whichever
    // loop follows.
    device.seek(0);
    const QByteArray head = device.peek(4);
    if (QStringConverter::encodingForData(head)) {
        // UTF-16 and UTF-32 hold zero bytes: their characters are looked at.
        db::ScriptSource source(&device, kChunk);
        QString text;
        int line = 1;
        while (source.read(text)) {
            const qsizetype at = text.indexOf(QChar(0));
            if (at >= 0)
                return db::Error::make(
                    db::ScriptReader::nulCharacterText(line + int(QStringView(text).left(at).count(QLatin1Char('\n')))));
            line += int(text.count(QLatin1Char('\n')));
            text.clear();
        }
        return {};
    }
    // Without a byte-order mark (UTF-8 or the locale's encoding) a zero byte is a NUL character.
    int line = 1;
    for (;;) {
        const QByteArray bytes = device.read(kChunk);
        // An empty read ends the scan with success.
        if (bytes.isEmpty())
            return {};
        const char* data = bytes.constData();
        const char* end = data + bytes.size();
        const char* nul = static_cast<const char*>(std::memchr(data, 0, size_t(bytes.size())));
        // Newlines are counted only up to the NUL (or the chunk end), so the count carries over
        // from chunk to chunk and stops at the right line.
        line += int(std::count(data, nul ? nul : end, '\n'));
        if (nul)
            return db::Error::make(db::ScriptReader::nulCharacterText(line));
    }
}

db::Result<> CheckNoNulCharacter(const QString& text)
{
    const qsizetype at = text.indexOf(QChar(0));
    if (at < 0)
        return {};
    return db::Error::make(
        db::ScriptReader::nulCharacterText(1 + int(QStringView(text).left(at).count(QLatin1Char('\n')))));
}

QString ScriptNotRunText(const QString& problem)
{
    return QStringLiteral("The script cannot be run: %1. Nothing was run.").arg(problem);
}
