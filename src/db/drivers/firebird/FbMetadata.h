#pragma once

#include <QStringList>

#include "db/Result.h"
#include "db/MemTable.h"
#include "db/MetaKind.h"

namespace db {

class FbConnection;

// Answers metadata requests of a Firebird connection from the RDB$ system tables. A database is
// its only catalog (named by the connection's Database parameter) and has no schemas; generators
// are the sequences; procedures include Firebird 3's PSQL functions and packaged routines
// (PACK_NAME). Object names are matched as given, then in upper case (the folding of unquoted
// names). System objects are left out unless a request asks for them.
class FbMetadata {
public:
    explicit FbMetadata(FbConnection& connection) : m_c(connection) {}

    Result<MemTablePtr> read(const MetaRequest& request);

private:
    bool firebird3() const;
    // The stored name of the relation a request names; false (with `e`) when there is none.
    bool findRelation(const QString& object, QString* name, Result<>& e);
    Result<> rows(const QString& sql, const QVariantList& params, MemTablePtr* out);

    Result<> tables(const MetaRequest& r, MemTable& t);
    Result<> tableFields(const MetaRequest& r, MemTable& t);
    Result<> indexes(const MetaRequest& r, MemTable& t);
    Result<> foreignKeys(const MetaRequest& r, MemTable& t);
    Result<> procedures(const MetaRequest& r, MemTable& t);
    Result<> procArgs(const MetaRequest& r, MemTable& t);
    Result<> generators(const MetaRequest& r, MemTable& t);

    FbConnection& m_c;
    QString m_catalog;
};

} // namespace db
