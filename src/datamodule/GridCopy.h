#pragma once

#include <QList>
#include <QString>

#include "GridSelection.h"
#include "db/MemTable.h"
#include "db/Result.h"

// The texts the result grid copies: tab-separated lines joined by CR LF, read straight from the
// result copy's storage in one pass, with no work per cell in the grid.
namespace GridCopy {

// A grid column as copying sees it: the field name it shows and the field's number (-1 unknown).
struct Column {
    QString name;
    int field = -1;
};

// The name as a comma-text entry: in double quotes (inner ones doubled) when it holds a blank or
// another character below 33, a comma or a double quote.
QString CommaTextName(const QString& name);

// "Copy" of the cells: the complete block first (with a header line and row numbers as asked),
// then the picked cells one per line, in the order picked, without header or numbers; with
// neither, the current cell. `columns` are the grid's columns in display order, rows are grid
// rows (record number - 1). Values as db::ValueText writes them, NULL as an empty field, not
// shortened; a value holding a Tab, CR, LF or double quote is put in double quotes with its
// quotes doubled, so that a paste gives back the same cells.
QString CellsText(db::MemTable& table, const QList<Column>& columns, const GridSelection& selection,
                  TCellCoord current, bool headers, bool rowNumbers);

// "Copy Columns": the columns `columns` (in the order selected) of every record in the copy's
// stored order, each value followed by a Tab, each line by CR LF; row numbers are the stored
// position + 1. Values are written and quoted as by CellsText().
db::Result<QString> ColumnsText(const db::MemTable& table, const QList<Column>& columns, bool headers,
                                bool rowNumbers);

struct DelimitedTextOptions {
    QString separator = QStringLiteral("\t"); // the two characters \t (any case) mean a Tab
    bool selectedOnly = false;
    QList<int> selectedRows; // grid rows (0-based, in the grid's current order)
    bool rowNumbers = false;
    bool headers = true;
};

// The delimited text of a grid ("Copy Rows"): the columns `columns` (display order) of every
// record, or with selectedOnly of the selected grid rows, in the grid's order (row numbers = grid
// row + 1), values separated by the separator and quoted as by CellsText() when they hold it,
// each line followed by CR LF; the header line holds the field names in comma-text form joined
// by the separator.
db::Result<QString> BuildDelimitedText(const db::MemTable& table, const QList<Column>& columns,
                                       const DelimitedTextOptions& options);

} // namespace GridCopy
