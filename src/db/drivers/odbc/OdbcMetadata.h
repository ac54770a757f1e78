#pragma once

#include <QStringList>

#include "db/Result.h"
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

    Result<MemTablePtr> read(const MetaRequest& request);

private:
    // The names of a request's table as the database may store it.
    QStringList spellings(const QString& name) const;
    QString pattern(const QString& name) const;
    // Finds the table a request names: its catalog, schema and stored name.
    bool findTable(const MetaRequest& r, QString* catalog, QString* schema, QString* name, Result<>& e);
    Error notFound(const QString& what, const QString& name) const;

    Result<> catalogs(MemTable& t);
    Result<> schemas(const MetaRequest& r, MemTable& t);
    Result<> tables(const MetaRequest& r, MemTable& t);
    Result<> tableFields(const MetaRequest& r, MemTable& t);
    Result<> indexes(const MetaRequest& r, MemTable& t);
    Result<> primaryKey(const MetaRequest& r, MemTable& t);
    Result<> foreignKeys(const MetaRequest& r, MemTable& t);
    Result<> procedures(const MetaRequest& r, MemTable& t);
    Result<> procArgs(const MetaRequest& r, MemTable& t);
    Result<> generators(const MetaRequest& r, MemTable& t);

    OdbcConnection& m_c;
};

} // namespace db
