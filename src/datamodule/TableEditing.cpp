/*
 * Pure helpers for editing a result grid in place. They test whether a typed value changes a cell,
 * work out the record numbers a delete covers, name the table a save goes to and supply the fixed
 * question and message texts, which the caller shows and acts on.
 */
#include "TableEditing.h"

#include <algorithm>

#include "GridTexts.h"
#include "db/UpdateApplier.h"
#include "db/ValueText.h"

namespace TableEditing {

bool IsValueChange(const QVariant& old, const db::FieldDef& field, const QString& typed)
{
    // An invalid QVariant and a null one both count as NULL, so only a non-empty typed text
    // changes such a cell.
    if (!old.isValid() || old.isNull())
        return !typed.isEmpty();
    return db::ValueText::variantText(old, field) != typed;
}

QList<int> DeleteRecNos(const GridSelection& selection, bool selectedAll, int rowCount)
{
    QList<int> out;
    // With Select All the whole range 1..rowCount is returned and the individual selections are
    // ignored; a rowCount of 0 gives an empty list.
    if (selectedAll) {
        out.reserve(rowCount);
        for (int i = 1; i <= rowCount; ++i)
            out << i;
        return out;
    }
    // Rows outside 0..rowCount-1 are dropped and the rest are turned 1-based, so grid row 0
    // becomes record 1.
    const auto add = [&](int row) {
        if (row >= 0 && row < rowCount)
            out << row + 1;
    };
    for (int row : selection.SelectedRows())
        add(row);
    // A block counts only while it is marked selected and both ends have a row; its ends may come
    // in either order, hence min and max.
    if (selection.FBlockSelected && selection.FBlockSelectionStart.Y >= 0 &&
        selection.FBlockSelectionEnd.Y >= 0) {
        const int from = std::min(selection.FBlockSelectionStart.Y, selection.FBlockSelectionEnd.Y);
        const int to = std::max(selection.FBlockSelectionStart.Y, selection.FBlockSelectionEnd.Y);
        for (int row = from; row <= to; ++row)
            add(row);
    }
    for (const TCellCoord& cell : selection.SelectedCells)
        add(cell.Y);
    // The three sources overlap, so sorting and then std::unique removes repeats: selected row 2,
    // block rows 1 to 3 and a cell in row 2 give 3,2,3,4,3, returned as 2,3,4.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

QString SaveTargetTable(const db::FieldDefs& fields)
{
    return db::UpdateApplier::baseTableOf(fields);
}

bool IsCrossDbmsTableName(const QString& tableName)
{
    // Lower-casing first makes the match case-insensitive, and the marker may sit anywhere in the
    // name.
    return tableName.toLower().contains(QLatin1String("_skvo_"));
}

QString DeleteCurrentRowQuestionText()
{
    return QStringLiteral("Are you sure you want to delete current row?");
}

QString DeleteSelectedRowsQuestionText(int count)
{
    return QStringLiteral("Are you sure you want to delete %1 selected rows?").arg(count);
}

QString SaveChangesQuestionText()
{
    return QStringLiteral("Do you want to save your changes to current table?");
}

QString SaveChangesQuestionText(bool rollsBack)
{
    // The warning follows the plain question after a single space.
    return rollsBack ? SaveChangesQuestionText() : SaveChangesQuestionText() + QLatin1Char(' ') + NoRollbackWarningText();
}

QString PendingChangesQuestionText(const QString& table, bool rollsBack)
{
    const QString question = table.isEmpty()
                                 ? SaveChangesQuestionText()
                                 : QStringLiteral("Do you want to save your changes to table \"%1\"?").arg(table);
    return rollsBack ? question : question + QLatin1Char(' ') + NoRollbackWarningText();
}

QString NoRollbackWarningText()
{
    return QStringLiteral("The table cannot roll back: changes written before an error stay written.");
}

QString SavedInOpenTransactionText()
{
    return QStringLiteral("Changes saved inside the open transaction; COMMIT to keep them.");
}

QString CrossDbmsSaveRefusedText()
{
    return QStringLiteral("Cannot save changes to cross-DBMS referenced table");
}

QString NoSaveTargetHintText()
{
    return QStringLiteral("No column of this result names the table it comes from: its changes cannot be saved");
}

QString NoHostSaveText()
{
    return QStringLiteral("This result has no database connection: its changes cannot be saved or re-fetched");
}

QString NotConnectedSaveText()
{
    return QStringLiteral("Not connected: the changes cannot be saved");
}

QString NoRowsRefreshText()
{
    return QStringLiteral("The statement returned no rows this time");
}

} // namespace TableEditing
