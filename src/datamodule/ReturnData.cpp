/*
 * Finds the column of a catalogue result that holds DDL text and joins that column's remaining
 * values into one text for the editor.
 */
#include "ReturnData.h"

#include <QRegularExpression>

int ReturnDataFieldIndex(const db::FieldDefs& fields)
{
    static const QRegularExpression re(QStringLiteral("create |sql original"),
                                       QRegularExpression::CaseInsensitiveOption);
    for (int i = 0; i < fields.size(); ++i)
        if (re.match(fields[i].name).hasMatch())
            return i;
    return -1;
}

QString ReturnDataText(db::MemTable& table, int field, const QString& rowDelim)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList values;
    while (!table.eof()) {
        QString v = table.fieldValue(field).toString();
        // The alternation tries CR LF first, so an existing CR LF stays one break. For example,
        // "a\nb\r\nc" becomes "a\r\nb\r\nc".
        v.replace(lineBreak, QStringLiteral("\r\n"));
        values << v;
        table.next();
    }
    return values.join(rowDelim);
}
