#pragma once

#include "db/Error.h"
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

    MemTablePtr read(const MetaRequest& request, Error* error);

private:
    // Checks that the table or view a request names exists; sets `e` when not.
    bool tableExists(const MetaRequest& r, Error& e);

    Error tables(const MetaRequest& r, MemTable& t);
    Error tableFields(const MetaRequest& r, MemTable& t);
    Error indexes(const MetaRequest& r, MemTable& t);
    Error indexFields(const MetaRequest& r, MemTable& t);
    Error foreignKeys(const MetaRequest& r, MemTable& t);
    Error foreignKeyFields(const MetaRequest& r, MemTable& t);
    Error procedures(const MetaRequest& r, MemTable& t);
    Error procArgs(const MetaRequest& r, MemTable& t);

    MySqlConnection& m_c;
    QString m_catalog;
};

} // namespace db
