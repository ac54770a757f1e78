#include "TreeStaging.h"


namespace TreeStaging {

QString DropText()
{
    return QStringLiteral("DROP TABLE IF EXISTS tree_tmp;");
}

QString CreateText()
{
    return QStringLiteral(
        "CREATE TABLE tree_tmp(Name TEXT, FullName TEXT, Visible INT, Type INT, Level INT, "
        "Expanded INT, Info TEXT, repl_id TEXT); CREATE INDEX idx_repl_id ON tree_tmp(repl_id); ");
}

QString PostProcessText()
{
    // The category's name is the last name of the parent path: the characters of the path
    // after its last ">" (a category word never holds one). The set of characters trimmed from
    // the right leaves ">" out, so a ">" inside an object's name does not end the cut early.
    return QStringLiteral(
        "UPDATE tree_tmp SET repl_id = SUBSTR(FullName, 1, LENGTH(FullName) - LENGTH(Name) - 3); "
        "INSERT INTO tree_tmp "
        "SELECT DISTINCT LTRIM(SUBSTR(repl_id, LENGTH(RTRIM(repl_id, "
        "REPLACE(REPLACE(repl_id, ' > ', ''), '>', ''))) + 1, LENGTH(repl_id))) AS Name, "
        "repl_id AS FullName, 0, -1, Level, 0, "
        "' (' || (SELECT cnt FROM (SELECT repl_id, count(*) AS cnt FROM tree_tmp GROUP BY repl_id) "
        "AS q WHERE q.repl_id = tree_tmp.repl_id) || ')' AS Info, repl_id "
        "FROM tree_tmp WHERE Type > 3 AND not (Type IN (28, 29)); "
        "UPDATE tree_tmp SET Level = (LENGTH(FullName) - LENGTH(REPLACE(FullName, ' > ', ''))) / "
        "LENGTH(' > '); "
        "DELETE FROM tree_tmp WHERE COALESCE(tree_tmp.FullName, '') = ''; ");
}

QString CopyText()
{
    return QStringLiteral(
        "INSERT INTO Tree SELECT Name, FullName, Visible, Type, Level, Expanded, Info FROM tree_tmp");
}

namespace {

// A text as the staging table stores it: NULL becomes the empty text.
QVariant stagedText(const QVariant& value)
{
    const QString s = value.toString();
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

// The INSERT of `rows` staged rows, four parameters each: Name, FullName, Type, Info.
QString insertText(int rows)
{
    QString sql = QStringLiteral("INSERT INTO tree_tmp (Name, FullName, Visible, Type, Expanded, Info) VALUES ");
    const QString line = QStringLiteral("(?, ?, 0, ?, 0, ?),\r\n");
    sql.reserve(sql.size() + line.size() * rows);
    for (int i = 0; i < rows; ++i)
        sql += line;
    sql.chop(3); // keep the closing parenthesis
    return sql;
}

} // namespace

db::Result<> StageRows(const db::MemTable& result, const Exec& exec, int batchRows)
{
    int columns[4];
    const char* names[4] = {"Name", "Type", "Info", "FullName"};
    for (int i = 0; i < 4; ++i) {
        columns[i] = result.fieldIndex(QLatin1String(names[i]));
        if (columns[i] < 0)
            return db::Error::make(QStringLiteral("Field '%1' not found").arg(QLatin1String(names[i])));
    }
    const int cName = columns[0], cType = columns[1], cInfo = columns[2], cFullName = columns[3];
    const QString fullBatch = insertText(batchRows);
    QVariantList params;
    params.reserve(4 * batchRows);
    const int rows = result.rowCount();
    for (int row = 0; row < rows; ++row) {
        params << stagedText(result.value(row, cName)) << stagedText(result.value(row, cFullName))
               << result.value(row, cType).toLongLong() << stagedText(result.value(row, cInfo));
        if ((row + 1) % batchRows == 0) {
            if (auto e = exec(fullBatch, params); !e.ok())
                return e;
            params.clear();
        }
    }
    if (params.isEmpty())
        return {};
    return exec(insertText(int(params.size() / 4)), params);
}

} // namespace TreeStaging
