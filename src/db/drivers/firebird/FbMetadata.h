#pragma once

#include <QStringList>

#include "db/MetadataReader.h"

namespace db {

class FbConnection;

// Answers metadata requests of a Firebird connection from the RDB$ system tables. A database is
// its only catalog (named by the connection's Database parameter) and has no schemas; generators
// are the sequences; procedures include Firebird 3's PSQL functions and packaged routines
// (PACK_NAME). Object names are matched as given, then in upper case (the folding of unquoted
// names). System objects are left out unless a request asks for them.
class FbMetadata : public MetadataReader {
public:
    explicit FbMetadata(FbConnection& connection);

private:
    void begin(const MetaRequest& r) override;
    bool firebird3() const;
    // The stored name of the relation a request names; false (with `e`) when there is none.
    bool findRelation(const QString& object, QString* name, Result<>& e);
    Result<> rows(const QString& sql, const QVariantList& params, MemTablePtr* out);

    Result<> catalogs(const MetaRequest& r, MemTable& t) override;
    Result<> tables(const MetaRequest& r, MemTable& t) override;
    Result<> tableFields(const MetaRequest& r, MemTable& t) override;
    // Indexes and their fields, of every index or the primary key (by r.kind).
    Result<> indexes(const MetaRequest& r, MemTable& t) override;
    Result<> indexFields(const MetaRequest& r, MemTable& t) override { return indexes(r, t); }
    // Foreign keys or their fields (by r.kind).
    Result<> foreignKeys(const MetaRequest& r, MemTable& t) override;
    Result<> foreignKeyFields(const MetaRequest& r, MemTable& t) override { return foreignKeys(r, t); }
    Result<> procedures(const MetaRequest& r, MemTable& t) override;
    Result<> procArgs(const MetaRequest& r, MemTable& t) override;
    Result<> generators(const MetaRequest& r, MemTable& t) override;

    FbConnection& m_c;
    QString m_catalog;
};

} // namespace db
