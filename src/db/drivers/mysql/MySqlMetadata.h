#pragma once

#include "db/Result.h"
#include "db/MemTable.h"
#include "db/MetaKind.h"

namespace db {

class MySqlConnection;

// Answers metadata requests of a MySQL/MariaDB connection from information_schema. Catalogs are
// the server's databases; there are no schemas (the schema of a request is ignored); sequences
// (MariaDB) are the generators. Object names are matched as stored.
class MySqlMetadata {
public:
    explicit MySqlMetadata(MySqlConnection& connection) : m_c(connection) {}

    Result<MemTablePtr> read(const MetaRequest& request);

private:
    // Checks that the table or view a request names exists; sets `e` when not.
    bool tableExists(const MetaRequest& r, Result<>& e);

    Result<> tables(const MetaRequest& r, MemTable& t);
    Result<> tableFields(const MetaRequest& r, MemTable& t);
    Result<> indexes(const MetaRequest& r, MemTable& t);
    Result<> indexFields(const MetaRequest& r, MemTable& t);
    Result<> foreignKeys(const MetaRequest& r, MemTable& t);
    Result<> foreignKeyFields(const MetaRequest& r, MemTable& t);
    Result<> procedures(const MetaRequest& r, MemTable& t);
    Result<> procArgs(const MetaRequest& r, MemTable& t);

    MySqlConnection& m_c;
    QString m_catalog;
};

} // namespace db
