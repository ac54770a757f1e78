/*
 * Reads and rebuilds " > "-joined tree paths: a name by position, a path cut to a level, a
 * bracketed SQL reference, or the schema name. Every positional reader goes through splitPath, so
 * a line break inside a name splits it as a separator does.
 */
#include "TreePath.h"

#include <QStringList>

#include "text/TableReferences.h"

namespace {
// Splits like assigning text to a string list: line breaks separate, a trailing one adds no line.
QStringList splitPath(const QString& path)
{
    QString text = path;
    // The separator becomes a line break before CR and CRLF are normalised, so all three end a
    // name the same way.
    text.replace(TreeSep(), QStringLiteral("\n"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    // For example, "A > B > " becomes "A\nB\n", which splits into A, B and an empty name; the
    // empty trailing name is dropped.
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}
} // namespace

QString QuotedSqlText(const QString& text)
{
    QString result = text;
    result.replace(QLatin1Char('\''), QLatin1String("''"));
    return result;
}

QString PathSegment(int index, const QString& path)
{
    const QStringList names = splitPath(path);
    return index >= 0 && index < names.size() ? names[index] : QString();
}

QString CutIdToLevel(const QString& id, int level, const QString& sep)
{
    if (level < 0)
        return {};
    const QStringList names = id.split(sep);
    if (names.size() < level + 1)
        return {};
    return names.mid(0, level + 1).join(sep);
}

QString TreeFullNameToPath(const QString& fullName)
{
    // For example, a path with names at positions 0 to 5 gives "[n0].[n1].[n2].[n3].[n5]". Empty
    // positions add neither a name nor a dot.
    static const int positions[] = {0, 1, 2, 3, 5, 7, 8};
    QString result;
    for (int pos : positions) {
        const QString name = PathSegment(pos, fullName);
        if (!name.isEmpty())
            result += TableReferenceElement(name) + QLatin1Char('.');
    }
    if (result.endsWith(QLatin1Char('.')))
        result.chop(1);
    return result;
}

QString SchemaOfPath(const QString& path)
{
    // Text without " > " is taken as a bare schema name.
    const QString schema = path.contains(TreeSep()) ? PathSegment(3, path) : path;
    if (schema.compare(NoSchema(), Qt::CaseInsensitive) == 0)
        return {};
    return schema;
}
