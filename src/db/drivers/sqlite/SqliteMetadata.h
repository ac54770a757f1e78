#pragma once

#include "db/MetadataReader.h"

namespace db {

class SqliteConnection;

// Answers metadata requests of an SQLite connection from sqlite_master and the table pragmas.
// Catalogs are the attached databases ("MAIN" for main); there are no schemas, routines or
// generators. A rowid primary key, which has no index of its own, is listed as "PK_<table>";
// foreign keys are named "FK_<table>_<n>".
class SqliteMetadata : public MetadataReader {
public:
    explicit SqliteMetadata(SqliteConnection& connection);

private:
    void begin(const MetaRequest& r) override;
    // Fails unless the table or view a request names exists in the catalog.
    Result<> objectExists(const MetaRequest& r);
    // The number of primary key columns of the request's table.
    int primaryKeyColumns(const MetaRequest& r);

    Result<> catalogs(const MetaRequest& r, MemTable& t) override;
    Result<> tables(const MetaRequest& r, MemTable& t) override;
    Result<> tableFields(const MetaRequest& r, MemTable& t) override;
    Result<> indexes(const MetaRequest& r, MemTable& t) override;
    Result<> indexFields(const MetaRequest& r, MemTable& t) override;
    // Foreign keys or their fields (by r.kind).
    Result<> foreignKeys(const MetaRequest& r, MemTable& t) override;
    Result<> foreignKeyFields(const MetaRequest& r, MemTable& t) override { return foreignKeys(r, t); }

    SqliteConnection& m_c;
    QString m_schema;        // the database name SQL addresses ("main", an attached name)
    QString m_shownCatalog;  // the catalog the rows name
};

} // namespace db
