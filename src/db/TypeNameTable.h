#pragma once

#include <QList>
#include <QString>

#include <initializer_list>

#include "FieldDef.h"

namespace db {

// One line of a type-name table: the column type for values of `types`. `name` is the type,
// or a pattern whose %1 is the size (or precision) and %2 the scale. A line with a limit applies
// only to values that fit it; the next line for the same types says what wider values get.
struct TypeNameRule {
    enum Fit {
        Always,    // every value
        Sized,     // a known size (not unlimited) of at most `limit` (any when 0)
        Precision, // a known precision of at most `limit` and a scale of at most `scaleLimit`
                   // (either: any when 0)
    };
    QList<FieldType> types;
    const char* name;
    Fit fit = Always;
    int limit = 0;
    int scaleLimit = 0;
    int sizeFactor = 1;     // %1 is the size times this (bytes per character of UTF-8)
    int precisionExtra = 0; // %1 is the precision plus this
};

// The column types a database kind creates tables with (Dialect::columnType): the first line
// that names the field's type and fits its size wins; a type no line takes gets the name of
// its storage kind (binary, text, or the integer and floating-point names where given, text
// otherwise).
class TypeNameTable {
public:
    TypeNameTable(std::initializer_list<TypeNameRule> rules, QString text, QString binary,
                  QString integer = {}, QString real = {});
    // The same table with `rules` tried before its own lines.
    TypeNameTable withRules(std::initializer_list<TypeNameRule> rules, QString binary) const;

    QString columnType(const FieldDef& field) const;

private:
    static bool fits(const TypeNameRule& rule, const FieldDef& field);
    static QString written(const TypeNameRule& rule, const FieldDef& field);

    QList<TypeNameRule> m_rules;
    QString m_text, m_binary, m_integer, m_real;
};

} // namespace db
