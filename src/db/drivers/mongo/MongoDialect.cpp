/*
 * Quotes collection names as JSON-style strings, with backslashes before each double quote and
 * backslash, and builds a shell find() for previews. For example, a"b becomes "a\"b".
 * limitedSelect takes a name that is already quoted as it stands.
 */
#include "MongoDialect.h"

namespace db {

QString MongoDialect::quoteIdentifier(const QString& name) const
{
    QString out = QStringLiteral("\"");
    for (const QChar c : name) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}

QString MongoDialect::limitedSelect(const QString& table, int rows) const
{
    // A name counts as quoted only when it is at least two characters long and both begins and
    // ends with a double quote.
    const bool quoted = table.size() >= 2 && table.startsWith(QLatin1Char('"')) && table.endsWith(QLatin1Char('"'));
    return QStringLiteral("db.getCollection(%1).find({}).limit(%2)")
        .arg(quoted ? table : quoteIdentifier(table))
        .arg(rows);
}

} // namespace db
