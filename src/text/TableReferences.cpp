/*
 * Finds, builds and rewrites references to tables of other connections. The pattern captures five
 * bracketed elements, FindTableReferences reads each capture with its "]]" turned back into "]",
 * and TableReferenceElement doubles "]" again when writing one. ReplaceKeepingLength swaps a
 * reference for a blank-padded name so that later offsets stay valid.
 */
#include "TableReferences.h"

#include <QRegularExpression>

QString TableReferencePattern()
{
    // An element: characters other than "]", and "]]" for a "]" of the name. Possessive, so that
    // "]]" is never taken apart to end an element early (the splitter reads it the same way).
    const QString element = QStringLiteral("\\[((?:[^\\]]|\\]\\])++)\\]");
    // The result is "@@@" followed by the element five times, joined by "\.", so capture groups 1
    // to 5 are the five elements in order.
    return QStringLiteral("@@@") + QStringList(5, element).join(QStringLiteral("\\."));
}

QString TableReferenceElement(const QString& name)
{
    QString inner = name;
    inner.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + inner + QLatin1Char(']');
}

namespace {

QString element(const QRegularExpressionMatch& m, int group)
{
    return m.captured(group).replace(QLatin1String("]]"), QLatin1String("]"));
}

} // namespace

QList<TableReference> FindTableReferences(const QString& sql)
{
    static const QRegularExpression pattern(TableReferencePattern(),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    QList<TableReference> found;
    // Text without "@@@" cannot match, so the regular expression is skipped.
    if (!sql.contains(QLatin1String("@@@")))
        return found;
    for (auto it = pattern.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        TableReference r;
        r.start = m.capturedStart(0);
        r.length = m.capturedLength(0);
        r.text = m.captured(0);
        r.dbms = element(m, 1);
        r.connection = element(m, 2);
        r.database = element(m, 3);
        r.schema = element(m, 4);
        r.table = element(m, 5);
        found << r;
    }
    return found;
}

QString ReplaceKeepingLength(const QString& sql, qsizetype start, qsizetype length, const QString& name)
{
    Q_ASSERT(name.size() <= length);
    QString out = sql;
    // leftJustified pads `name` with blanks to exactly `length`: "t" into 5 becomes "t    ", so
    // the string keeps its size.
    out.replace(start, length, name.leftJustified(length, QLatin1Char(' ')));
    return out;
}
