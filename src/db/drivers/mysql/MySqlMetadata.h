#pragma once

#include "db/MetadataReader.h"

namespace db {

class MySqlConnection;

// Answers metadata requests of a MySQL/MariaDB connection from information_schema. Catalogs are
// the server's databases; there are no schemas (the schema of a request is ignored, and a Schemas request lists none); sequences
// (MariaDB) are the generators. Object names are matched as stored.
class MySqlMetadata : public MetadataReader {
public:
    explicit MySqlMetadata(MySqlConnection& connection);

private:
    void begin(const MetaRequest& r) override;
    // Checks that the table or view a request names exists; sets `e` when not.
    bool tableExists(const MetaRequest& r, Result<>& e);

    Result<> catalogs(const MetaRequest& r, MemTable& t) override;
    Result<> tables(const MetaRequest& r, MemTable& t) override;
    Result<> tableFields(const MetaRequest& r, MemTable& t) override;
    Result<> indexes(const MetaRequest& r, MemTable& t) override;
    Result<> indexFields(const MetaRequest& r, MemTable& t) override;
    Result<> foreignKeys(const MetaRequest& r, MemTable& t) override;
    Result<> foreignKeyFields(const MetaRequest& r, MemTable& t) override;
    Result<> procedures(const MetaRequest& r, MemTable& t) override;
    Result<> procArgs(const MetaRequest& r, MemTable& t) override;
    Result<> generators(const MetaRequest& r, MemTable& t) override;

    MySqlConnection& m_c;
    QString m_catalog;
};

} // namespace db
