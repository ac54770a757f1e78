#pragma once

#include <QStringList>

#include "db/Error.h"
#include "db/MemTable.h"
#include "db/MetaKind.h"

namespace db {

class OdbcConnection;

// Answers metadata requests of an ODBC connection with the ODBC catalog functions (SQLTables,
// SQLColumns, SQLStatistics, SQLPrimaryKeys, SQLForeignKeys, SQLProcedures,
// SQLProcedureColumns); sequences, which ODBC has no function for, with the catalogue SQL of the
// database behind the driver. Object names are matched exactly as given, then in lower and in
// upper case (the folding of unquoted names); names in search patterns are escaped, and rows are
// kept only when their names match exactly.
class OdbcMetadata {
public:
    explicit OdbcMetadata(OdbcConnection& connection) : m_c(connection) {}

    MemTablePtr read(const MetaRequest& request, Error* error);

private:
    // The names of a request's table as the database may store it.
    QStringList spellings(const QString& name) const;
    QString pattern(const QString& name) const;
    // Finds the table a request names: its catalog, schema and stored name.
    bool findTable(const MetaRequest& r, QString* catalog, QString* schema, QString* name, Error& e);
    Error notFound(const QString& what, const QString& name) const;

    Error catalogs(MemTable& t);
    Error schemas(const MetaRequest& r, MemTable& t);
    Error tables(const MetaRequest& r, MemTable& t);
    Error tableFields(const MetaRequest& r, MemTable& t);
    Error indexes(const MetaRequest& r, MemTable& t);
    Error primaryKey(const MetaRequest& r, MemTable& t);
    Error foreignKeys(const MetaRequest& r, MemTable& t);
    Error procedures(const MetaRequest& r, MemTable& t);
    Error procArgs(const MetaRequest& r, MemTable& t);
    Error generators(const MetaRequest& r, MemTable& t);

    OdbcConnection& m_c;
};

} // namespace db
