#pragma once

#include "OdbcMetadata.h"

namespace db {

// The catalog of an Access file read through the MDBTools ODBC driver, whose catalog functions
// fall short: SQLColumns gives no sizes and calls every column NOT NULL, and there is nothing to
// list for indexes, keys or routines (after SQLStatistics, a fetch crashes the driver). Column
// sizes come from the description of an empty result of the table instead; a column counts as
// nullable unless it is a Yes/No column (Access keeps those NOT NULL), since the driver cannot
// tell a required column.
class MdbToolsMetadata : public OdbcMetadata {
public:
    using OdbcMetadata::OdbcMetadata;

protected:
    Result<> tableFields(const MetaRequest& r, MemTable& t) override;
    Result<> indexes(const MetaRequest& r, MemTable& t) override;
    Result<> foreignKeys(const MetaRequest& r, MemTable& t) override;
    Result<> procedures(const MetaRequest& r, MemTable& t) override;
    Result<> procArgs(const MetaRequest& r, MemTable& t) override;
};

} // namespace db
