#pragma once

#include <QMetaType>
#include <QtCore/qnamespace.h>
#include <QString>

#include "db/MemTable.h"

// What the result grid paints for one cell: read by the value-needed handler, handed to the
// draw handler.
struct TCellVal {
    QString Value;            // text to show
    quint8 UpdateStatus = 0;  // 0 unchanged, 1 modified, 2 inserted, 3 deleted
    bool IsError = false;     // reading the value failed
    bool IsNull = false;
    bool IsBinary = false;
};
Q_DECLARE_METATYPE(TCellVal)

// Model roles of a result's cells: the TCellVal a cell paints, and the one width fitting measures
// (its text cut to a thousand characters).
inline constexpr int kCellValRole = Qt::UserRole + 1;
inline constexpr int kMeasureCellValRole = Qt::UserRole + 2;

// Display texts are cut to this many characters in the grids.
inline constexpr int kGridTextLimit = 100000;
// ... and to this many in the flow-cells view.
inline constexpr int kFlowTextLimit = 300;

// The text shown for binary values.
QString BinaryDataText();

// Moves `table` to record `row` + 1 and reads field `field` of it. Never throws: a missing
// record or field gives IsError with the value "ERROR". A value of a binary field, and a byte
// value held by any other field, gives IsBinary with "BINARY DATA"; NULL gives IsNull with an
// empty value; anything else the display text limited to `limit` characters.
TCellVal ReadCellVal(db::MemTable& table, int row, int field, int limit = kGridTextLimit);

// The field of `table` a grid column shows: `hint` (the field the column was built from) when it
// still carries `fieldname` (ignoring case), otherwise the first field of that name; -1 when
// there is none. The hint keeps columns of equally named fields (a join's two "id" columns) on
// their own fields.
int ColumnFieldIndex(const db::MemTable& table, const QString& fieldname, int hint);

// The text of the current record's field `field` as a cell shows it (binary values as
// "BINARY DATA", NULL as empty), limited to `limit` characters; what width fitting measures.
QString CurrentFieldDisplayText(const db::MemTable& table, int field, int limit);
