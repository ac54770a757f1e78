#pragma once

#include <QStringList>

#include "db/MetadataReader.h"

namespace db {

class PgConnection;

// Answers metadata requests of a PostgreSQL connection from the system catalogs. Catalogs are
// the server's databases, schemas its namespaces; sequences are the generators. Object names are
// matched as stored, then in lower case (the server's folding of unquoted names). System schemas
// are left out unless a request names one or asks for system objects.
class PgMetadata : public MetadataReader {
public:
    explicit PgMetadata(PgConnection& connection);

private:
    void begin(const MetaRequest& r) override;
    // The schema condition on namespace alias `n`, adding its parameter to `args`.
    QString schemaCondition(const MetaRequest& r, QStringList& args) const;
    // Finds the relation a request names; false (with `e` set) when there is none.
    bool findRelation(const MetaRequest& r, QString* oid, QString* schema, QString* name, Result<>& e);

    Result<> catalogs(const MetaRequest& r, MemTable& t) override;
    Result<> schemas(const MetaRequest& r, MemTable& t) override;
    Result<> tables(const MetaRequest& r, MemTable& t) override;
    Result<> tableFields(const MetaRequest& r, MemTable& t) override;
    Result<> indexes(const MetaRequest& r, MemTable& t) override;
    Result<> indexFields(const MetaRequest& r, MemTable& t) override;
    Result<> foreignKeys(const MetaRequest& r, MemTable& t) override;
    Result<> foreignKeyFields(const MetaRequest& r, MemTable& t) override;
    Result<> procedures(const MetaRequest& r, MemTable& t) override;
    Result<> procArgs(const MetaRequest& r, MemTable& t) override;
    Result<> generators(const MetaRequest& r, MemTable& t) override;

    PgConnection& m_c;
    QString m_catalog;
};

} // namespace db
