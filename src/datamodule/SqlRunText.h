#pragma once

#include <QString>
#include <QStringList>

#include "db/SqlFamily.h"

// Run modes of a SQL tab.
enum TSQLRunMode {
    rmNormal, // statements cut at the delimiter, one result set each, rows shared for editing
    rmBatch,  // cut at script commands only; every result set of a piece is shown as a copy
    rmScript, // cut at script commands only; each piece runs through the script engine
};

// The statements a run executes, script commands as items of their own, read as `family`
// writes them. Normal mode cuts at `delimiter` (at commands only when it is empty); Batch and
// Script mode cut at commands only.
QStringList RunStatementList(const QString& text, TSQLRunMode mode, const QString& delimiter,
                             db::SqlFamily family = db::SqlFamily::Standard);

// The table a statement deletes every row of: "DELETE FROM <word>" at the end of the statement,
// semicolons aside (case-insensitive, not anchored at the start). Empty when the statement is no
// such delete (a WHERE clause or a schema-qualified name does not match).
QString DeleteAllTableName(const QString& statement);

// The statement as the hint of its result frame: leading blanks and control characters removed,
// at most the first 1000 characters.
QString StatementHintText(const QString& statement);
