#pragma once

#include "db/Dialect.h"

namespace db {

// Firebird, InterBase and IBLite: double-quoted names stored in upper case when plain, FIRST
// (Firebird) or ROWS (InterBase) row limits, IS NOT DISTINCT FROM, and the server's types for
// tables a batch move creates. Texts may hold several statements: the connection splits them.
class FbDialect : public Dialect {
public:
    enum class Variant { Firebird, InterBase };
    explicit FbDialect(Variant variant = Variant::Firebird) : m_variant(variant) {}

    QString limitedSelect(const QString& table, int rows) const override;
    const TypeNameTable& typeNames() const override;
    QString nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const override;
    QString storedName(const QString& name) const override;
    // Text and binary BLOBs compare with "=" as well (by content), arrays not at all; parameters
    // carry the column's own type, so a FLOAT finds the stored FLOAT.
    QString readValueEquals(const FieldDef& field, const QString& quotedColumn) const override;
    SqlFamily sqlFamily() const override { return SqlFamily::Firebird; }
    NameCase unquotedNameCase() const override { return NameCase::Upper; }

private:
    Variant m_variant;
};

} // namespace db
