/*
 * Builds a SELECT statement for a tree item from its stored column names. SelectScriptApplies
 * decides which item types get one. SelectScriptColumns reads the names from the store's Tree
 * table, and SelectScriptText formats them with the dialect of the item's base driver.
 */
#include "SelectScript.h"

#include "TreePath.h"
#include "TreeRecord.h"
#include "db/DriverRegistry.h"
#include "db/MemTable.h"
#include "db/Query.h"

bool SelectScriptApplies(int itemType)
{
    switch (itemType) {
    case TreeType::Table:
    case TreeType::View:
    case TreeType::LocalTempTable:
    case 8:
    case TreeType::ExternalTable:
    case TreeType::MaterializedView:
        return true;
    default:
        return false;
    }
}

QString SelectScriptText(const TTreeItem& item, const QStringList& columns)
{
    const db::Dialect& dialect = db::DriverRegistry::dialectOf(item.BaseDriverID);
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("SELECT") + crlf;
    if (columns.isEmpty())
        text += QStringLiteral("\t*");
    // The comma and CR LF go only between columns: two columns give TAB first "," CR LF TAB
    // second, each name as dialect.nameText writes it, then CR LF "FROM ".
    for (qsizetype i = 0; i < columns.size(); ++i)
        text += QLatin1Char('\t') + dialect.nameText(columns[i]) +
                (i + 1 < columns.size() ? QStringLiteral(",") + crlf : QString());
    text += crlf + QStringLiteral("FROM ");
    // Both the NoSchema() marker (in any case) and an empty schema give an empty schema to
    // qualifiedNameText, which then writes the bare name.
    const bool noSchema = item.Schema.compare(NoSchema(), Qt::CaseInsensitive) == 0 || item.Schema.isEmpty();
    text += dialect.qualifiedNameText(noSchema ? QString() : item.Schema, item.Name);
    return text;
}

db::Result<QStringList> SelectScriptColumns(db::Query& store, const QString& itemFullName)
{
    // The prefix is the item's full name, the separator, "Columns" and the separator again. SUBSTR
    // over its length matches, ignoring case, only rows below that category, and rowid order keeps
    // the order the rows were stored in.
    const QString prefix = itemFullName + TreeSep() + QStringLiteral("Columns") + TreeSep();
    store.setParams({int(prefix.size()), prefix, int(TreeType::Column), int(TreeType::ViewColumn)});
    const db::Result<> e = store.exec(QStringLiteral(
         "SELECT Name FROM Tree WHERE SUBSTR(FullName, 1, ?) = ? COLLATE NOCASE AND Type IN (?, ?) ORDER BY rowid;"));
    // The parameters are cleared before the error check, so the shared store is left without them
    // on both paths.
    store.setParams({});
    if (!e.ok())
        return e.error();
    QStringList names;
    const db::MemTablePtr t = store.table();
    for (int r = 0; t && r < t->rowCount(); ++r)
        names << t->textValue(r, 0);
    // The names are copied out of the result table before the store is closed.
    store.close();
    return names;
}
