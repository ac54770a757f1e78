/*
 * Picks the column type name for a field when tables are created. Rules are tried in order, and
 * the first one whose type list holds the field's type and whose size or precision check passes is
 * written out with its pattern filled in. Otherwise the field's storage kind picks a default name.
 * withRules copies the table with extra rules placed ahead of its own.
 */
#include "TypeNameTable.h"

#include "FieldType.h"

namespace db {

TypeNameTable::TypeNameTable(std::initializer_list<TypeNameRule> rules, QString text, QString binary,
                             QString integer, QString real)
    : m_rules(rules), m_text(std::move(text)), m_binary(std::move(binary)),
      m_integer(std::move(integer)), m_real(std::move(real))
{
}

TypeNameTable TypeNameTable::withRules(std::initializer_list<TypeNameRule> rules, QString binary) const
{
    TypeNameTable t = *this;
    t.m_rules = QList<TypeNameRule>(rules) + m_rules;
    t.m_binary = std::move(binary);
    return t;
}

bool TypeNameTable::fits(const TypeNameRule& rule, const FieldDef& f)
{
    switch (rule.fit) {
    case TypeNameRule::Always:
        return true;
    case TypeNameRule::Sized:
        // An unlimited or unknown (zero) size never fits, so such fields fall to a later line or
        // to the default.
        return f.size > 0 && f.size < FieldDef::kUnlimited && (rule.limit == 0 || f.size <= rule.limit);
    case TypeNameRule::Precision:
        return f.precision > 0 && (rule.limit == 0 || f.precision <= rule.limit) &&
               (rule.scaleLimit == 0 || f.scale <= rule.scaleLimit);
    }
    return false;
}

QString TypeNameTable::written(const TypeNameRule& rule, const FieldDef& f)
{
    const QString name = QLatin1String(rule.name);
    switch (rule.fit) {
    case TypeNameRule::Always:
        return name;
    case TypeNameRule::Sized:
        // Example: the pattern "VARCHAR(%1)" with size 10 and sizeFactor 4 gives "VARCHAR(40)".
        return name.arg(qint64(f.size) * rule.sizeFactor);
    case TypeNameRule::Precision:
        // Example: "NUMERIC(%1,%2)" with precision 10, precisionExtra 0 and scale 2 gives
        // "NUMERIC(10,2)".
        return name.arg(f.precision + rule.precisionExtra).arg(f.scale);
    }
    return name;
}

QString TypeNameTable::columnType(const FieldDef& f) const
{
    for (const TypeNameRule& rule : m_rules)
        if (rule.types.contains(f.type) && fits(rule, f))
            return written(rule, f);
    switch (storageKindOf(f.type)) {
    case StorageKind::Bytes:
        return m_binary;
    case StorageKind::Int:
        return m_integer.isEmpty() ? m_text : m_integer;
    case StorageKind::Double:
        return m_real.isEmpty() ? m_text : m_real;
    case StorageKind::Text:
        break;
    }
    return m_text;
}

} // namespace db
