#pragma once

#include "db/Dialect.h"

namespace db {

// MongoDB has no SQL: a text holds command documents and shell calls, split by the driver. Names
// are quoted as JSON strings, and the "first rows of a table" statement is a shell find().
class MongoDialect : public Dialect {
public:
    QString quoteIdentifier(const QString& name) const override;
    // db.getCollection("<name>").find({}).limit(rows) for a name quoted by quoteIdentifier()
    // (or a bare one).
    QString limitedSelect(const QString& table, int rows) const override;
    bool supportsMultipleStatements() const override { return true; }
};

} // namespace db
