#pragma once

#include "db/Dialect.h"

namespace db {

// MongoDB has no SQL: a text holds command documents and shell calls, split by the driver.
class MongoDialect : public Dialect {
public:
    bool supportsMultipleStatements() const override { return true; }
};

} // namespace db
