#pragma once

#include "db/Dialect.h"

namespace db {

class SqliteDialect : public Dialect {
public:
    const TypeNameTable& typeNames() const override;
    QString nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const override;
    // Every value compares with "=" (a result reads exactly what is stored, text and bytes
    // alike) but REAL values, which compare at the 15 digits of SQLite's own text of them.
    QString readValueEquals(const FieldDef& field, const QString& quotedColumn) const override;
    SqlFamily sqlFamily() const override { return SqlFamily::SQLite; }
    QString scratchTableCreate() const override { return QStringLiteral("CREATE TEMP TABLE"); }
};

} // namespace db
