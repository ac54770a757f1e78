/*
 * Finds the text of a driver's catalogue query and fills its placeholders. CatalogQueryText
 * prefers a replacement file in the settings directory and falls back to the built-in resource,
 * which exists only for the ids in kIds. FormatSqlText then walks a query text once, copying plain
 * characters and replacing each placeholder with an argument.
 */
#include "CatalogQuery.h"

#include <QFile>

#include "text/TextCodec.h"

namespace {

// Reports whether the file exists apart from its text, so a caller can tell an existing empty or
// unreadable file from a missing one; both give an empty string.
QString readText(const QString& path, bool* exists)
{
    QFile f(path);
    *exists = f.exists();
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return text::decodeFileText(f.readAll());
}

const char* const kIds[] = {"MSSQL", "PG", "MySQL", "Ora"};

} // namespace

bool HasCatalogQuery(const QString& driverId)
{
    for (const char* id : kIds)
        if (driverId.compare(QLatin1String(id), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString BuiltInCatalogQuery(const QString& driverId)
{
    if (!HasCatalogQuery(driverId))
        return {};
    bool exists = false;
    // The resource name uses the id in lower case, so "PG" and "pg" both read
    // ":/catalog/dbpg.sql".
    return readText(QStringLiteral(":/catalog/db%1.sql").arg(driverId.toLower()), &exists);
}

QString CatalogReplacementPath(const QString& settingsDir, const QString& driverId)
{
    return settingsDir + QStringLiteral("db") + driverId.toLower() + QStringLiteral(".sql");
}

QString CatalogQueryText(const QString& settingsDir, const QString& driverId)
{
    bool exists = false;
    const QString replacement = readText(CatalogReplacementPath(settingsDir, driverId), &exists);
    // An existing replacement wins even when its text is empty, so an empty file switches the
    // catalogue query off for that driver.
    return exists ? replacement : BuiltInCatalogQuery(driverId);
}

db::Result<QString> FormatSqlText(const QString& text, const QStringList& args)
{
    QString out;
    out.reserve(text.size() + 256);
    qsizetype next = 0;
    auto bad = [&](qsizetype at) {
        return db::Error::make(QStringLiteral("Format '%1' invalid or incompatible with argument list")
                                   .arg(text.mid(at, 10)));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        const qsizetype start = i;
        if (i + 1 >= text.size())
            return bad(start);
        if (text.at(i + 1) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        // Without a number, the placeholder takes the argument after the last one used. For "%1:s
        // %s" with three arguments, the first placeholder gets argument 1 and the second gets
        // argument 2.
        qsizetype index = next;
        if (text.at(j).isDigit()) {
            qsizetype k = j;
            while (k < text.size() && text.at(k).isDigit())
                ++k;
            if (k >= text.size() || text.at(k) != QLatin1Char(':'))
                return bad(start);
            index = text.mid(j, k - j).toLongLong();
            j = k + 1;
        }
        if (j >= text.size() || text.at(j).toLower() != QLatin1Char('s') || index >= args.size())
            return bad(start);
        out += args.at(index);
        next = index + 1;
        i = j;
    }
    return out;
}
