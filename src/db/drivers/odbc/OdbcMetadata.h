#pragma once

#include <QStringList>

#include "db/MetadataReader.h"

namespace db {

class OdbcConnection;

// Answers metadata requests of an ODBC connection with the ODBC catalog functions (SQLTables,
// SQLColumns, SQLStatistics, SQLPrimaryKeys, SQLForeignKeys, SQLProcedures,
// SQLProcedureColumns); sequences, which ODBC has no function for, with the catalogue SQL of the
// database behind the driver. Object names are matched exactly as given, then in lower and in
// upper case (the folding of unquoted names); names in search patterns are escaped, and rows are
// kept only when their names match exactly.
class OdbcMetadata : public MetadataReader {
public:
    explicit OdbcMetadata(OdbcConnection& connection);

protected:
    // The names of a request's table as the database may store it.
    QStringList spellings(const QString& name) const;
    QString pattern(const QString& name) const;
    // Finds the table a request names: its catalog, schema and stored name.
    bool findTable(const MetaRequest& r, QString* catalog, QString* schema, QString* name, Result<>& e);

    Result<> catalogs(const MetaRequest& r, MemTable& t) override;
    Result<> schemas(const MetaRequest& r, MemTable& t) override;
    Result<> tables(const MetaRequest& r, MemTable& t) override;
    Result<> tableFields(const MetaRequest& r, MemTable& t) override;
    // Indexes and primary keys, with their fields or without (by r.kind): SQLStatistics or
    // SQLPrimaryKeys.
    Result<> indexes(const MetaRequest& r, MemTable& t) override;
    Result<> indexFields(const MetaRequest& r, MemTable& t) override { return indexes(r, t); }
    Result<> statistics(const MetaRequest& r, MemTable& t);
    Result<> primaryKey(const MetaRequest& r, MemTable& t);
    // Foreign keys or their fields (by r.kind).
    Result<> foreignKeys(const MetaRequest& r, MemTable& t) override;
    Result<> foreignKeyFields(const MetaRequest& r, MemTable& t) override { return foreignKeys(r, t); }
    Result<> procedures(const MetaRequest& r, MemTable& t) override;
    Result<> procArgs(const MetaRequest& r, MemTable& t) override;
    Result<> generators(const MetaRequest& r, MemTable& t) override;

    OdbcConnection& m_c;

private:
};

} // namespace db
