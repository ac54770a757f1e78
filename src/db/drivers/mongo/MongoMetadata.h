#pragma once

#include <functional>

#include "db/MetadataReader.h"

struct _bson_t;

namespace db {

class MongoConnection;

// Databases as catalogs, collections and views as tables, the top-level fields of a sample of
// documents as columns (each with its most frequent type) and indexes from listIndexes.
class MongoMetadata : public MetadataReader {
public:
    explicit MongoMetadata(MongoConnection& connection);

    // Documents read to find a collection's fields.
    static constexpr int kSampleSize = 100;

protected:
    void begin(const MetaRequest& r) override;
    Result<> catalogs(const MetaRequest& r, MemTable& t) override;
    Result<> tables(const MetaRequest& r, MemTable& t) override;
    Result<> tableFields(const MetaRequest& r, MemTable& t) override;
    Result<> indexes(const MetaRequest& r, MemTable& t) override;
    Result<> indexFields(const MetaRequest& r, MemTable& t) override;

private:
    // Calls `onIndex` with every index document of r.object; fails when the collection does
    // not exist.
    Result<> listIndexes(const MetaRequest& r, const std::function<void(const _bson_t*)>& onIndex);
    Result<> collectionExists(const MetaRequest& r);

    MongoConnection& m_c;
    QString m_catalog;
};

} // namespace db
