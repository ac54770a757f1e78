#pragma once

#include "db/Dialect.h"

namespace db {

class SqliteDialect : public Dialect {
public:
    const TypeNameTable& typeNames() const override;
    QString nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const override;
    SqlFamily sqlFamily() const override { return SqlFamily::SQLite; }
    QString scratchTableCreate() const override { return QStringLiteral("CREATE TEMP TABLE"); }
};

} // namespace db
