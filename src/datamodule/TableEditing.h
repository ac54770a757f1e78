#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include "GridSelection.h"
#include "db/FieldDef.h"

// Decisions of editing a result in place, without widgets.
namespace TableEditing {

// Whether typing `typed` into a cell of field `field` holding `old` changes it: an empty text typed
// over NULL and a text equal to the value's own text (db::ValueText) are no change.
bool IsValueChange(const QVariant& old, const db::FieldDef& field, const QString& typed);

// The records (1-based, ascending, each once) a delete takes: every row when "Select All" is in
// force, otherwise the selected rows, the rows of a complete block and the rows of the picked
// cells. Empty when nothing is selected (the current row is then asked about).
QList<int> DeleteRecNos(const GridSelection& selection, bool selectedAll, int rowCount);

// The table the changes of a result with `fields` are written to ("schema.table" or "table"),
// empty when no writable field names a base table.
QString SaveTargetTable(const db::FieldDefs& fields);

// True when `tableName` (a base table, a statement) refers to a temporary table of a cross-DBMS
// query, which cannot be written back.
bool IsCrossDbmsTableName(const QString& tableName);

// The texts of editing.
QString DeleteCurrentRowQuestionText();
QString DeleteSelectedRowsQuestionText(int count);
QString SaveChangesQuestionText();
// The save question, with the warning of a table that cannot roll back when `rollsBack` is false.
QString SaveChangesQuestionText(bool rollsBack);
// Asked before pending changes of a result would be lost (a re-run, closing the tab or the
// program, closing the result): Yes saves, No discards, Cancel keeps everything as it is.
// `table` is the table the changes go to (empty when none is known).
QString PendingChangesQuestionText(const QString& table, bool rollsBack);
// "The table cannot roll back: ...": the warning added to a question before such a save.
QString NoRollbackWarningText();
// The tab's message after a save inside a transaction the session had open.
QString SavedInOpenTransactionText();
QString CrossDbmsSaveRefusedText();
QString NoSaveTargetHintText();
QString NoHostSaveText();
QString NotConnectedSaveText();
QString NoRowsRefreshText();

} // namespace TableEditing
