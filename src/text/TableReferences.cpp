#include "TableReferences.h"

#include <QRegularExpression>

QString TableReferencePattern()
{
    return QStringLiteral(
        "@@@\\[([^\\]]+)\\]\\.\\[([^\\]]+)\\]\\.\\[([^\\]]+)\\]\\.\\[([^\\]]+)\\]\\.\\[([^\\]]+)\\]");
}

QList<TableReference> FindTableReferences(const QString& sql)
{
    static const QRegularExpression pattern(TableReferencePattern(),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    QList<TableReference> found;
    if (!sql.contains(QLatin1String("@@@")))
        return found;
    for (auto it = pattern.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        TableReference r;
        r.start = m.capturedStart(0);
        r.length = m.capturedLength(0);
        r.text = m.captured(0);
        r.dbms = m.captured(1);
        r.connection = m.captured(2);
        r.database = m.captured(3);
        r.schema = m.captured(4);
        r.table = m.captured(5);
        found << r;
    }
    return found;
}

QString ReplaceKeepingLength(const QString& sql, qsizetype start, qsizetype length, const QString& name)
{
    Q_ASSERT(name.size() <= length);
    QString out = sql;
    out.replace(start, length, name.leftJustified(length, QLatin1Char(' ')));
    return out;
}

QString QuoteWhenNotPlain(const QString& name, QChar open, QChar close)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (plain.match(name).hasMatch())
        return name;
    QString inner = name;
    inner.replace(close, QString(close) + close);
    return open + inner + close;
}
