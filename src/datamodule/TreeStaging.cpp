#include "TreeStaging.h"

#include "TreePath.h"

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

db::Result<> StageRows(const db::MemTable& result,
                       const std::function<db::Result<>(const QString&)>& exec, int batchRows)
{
    int columns[4];
    const char* names[4] = {"Name", "Type", "Info", "FullName"};
    for (int i = 0; i < 4; ++i) {
        columns[i] = result.fieldIndex(QLatin1String(names[i]));
        if (columns[i] < 0)
            return db::Error::make(QStringLiteral("Field '%1' not found").arg(QLatin1String(names[i])));
    }
    const int cName = columns[0], cType = columns[1], cInfo = columns[2], cFullName = columns[3];
    const QString head =
        QStringLiteral("INSERT INTO tree_tmp (Name, FullName, Visible, Type, Expanded, Info) VALUES ");
    const QString lineEnd = QStringLiteral("),\r\n");
    auto quoted = [&](int row, int col) {
        return QString(QLatin1Char('\'') + QuotedSqlText(result.value(row, col).toString()) +
                       QLatin1Char('\''));
    };

    QString lines;
    auto flush = [&]() -> db::Result<> {
        if (lines.isEmpty())
            return {};
        lines.chop(lineEnd.size() - 1); // keep the closing parenthesis
        db::Result<> r = exec(head + lines);
        lines.clear();
        return r;
    };
    const int rows = result.rowCount();
    for (int row = 0; row < rows; ++row) {
        lines += QLatin1Char('(') + quoted(row, cName) + QLatin1String(", ") + quoted(row, cFullName) +
                 QLatin1String(", 0, ") + QString::number(result.value(row, cType).toLongLong()) +
                 QLatin1String(", 0, ") + quoted(row, cInfo) + lineEnd;
        if ((row + 1) % batchRows == 0)
            if (auto e = flush(); !e.ok())
                return e;
    }
    return flush();
}

} // namespace TreeStaging
