#pragma once

#include <QString>

#include "FieldDef.h"
#include "MemTable.h"
#include "Result.h"

namespace db {

// Receives what a command text produces, in order: one call per statement result.
// Drivers call it on the thread that executes the command.
class ResultSink {
public:
    virtual ~ResultSink() = default;
    // A statement returns rows with these fields. The driver appends the rows to the returned
    // table (which must have exactly these fields) and then calls endResultSet().
    virtual MemTablePtr beginResultSet(const FieldDefs& fields) = 0;
    virtual void endResultSet(const MemTablePtr& table) { table->finishAppend(); }
    // A statement without rows finished; `rowsAffected` is -1 when the driver cannot tell.
    virtual void statementDone(qint64 rowsAffected) = 0;
    // A message the server sent while the command ran (notice, warning, PRINT output).
    virtual void serverMessage(const QString& text) = 0;
    // Polled between rows; returning true makes the driver stop fetching and cancel.
    virtual bool shouldStop() const { return false; }
    // Called between rows of a result set (after each row, or after each block of rows the
    // driver fetches at once) with the table of beginResultSet(). A sink that streams the rows
    // elsewhere takes them out here (MemTable::clearRows()), so a result of any size needs only
    // the memory of one block. Returning false stops the fetch and cancels, like shouldStop().
    virtual bool rowsFetched(MemTable& table) { return true; }

    // COPY ... FROM STDIN asks for its data: the next piece of it (lines of the COPY format with
    // their line ends) in `chunk`. End: the data is complete. None: this sink has no data for a
    // copy, which then fails. A failure: the data could not be read (its error says why).
    enum class CopyIn { Chunk, End, None };
    virtual Result<CopyIn> copyInData(QString& chunk) { return CopyIn::None; }
    // One row of COPY ... TO STDOUT as the server sends it, without its line end. False: this
    // sink takes no such rows (the command then fails).
    virtual bool copyOutRow(const QString& row) { return false; }
};

} // namespace db
