/*
 * Provides the base Dialect's standard SQL text: identifier quoting, the rule for when a name may
 * stay unquoted, type names, comparison conditions and savepoint statements. The name methods
 * build on each other. isPlainName() relies on the virtual unquotedNameCase() and
 * isReservedWord(), and nameText() and qualifiedNameText() quote only what isPlainName() rejects.
 * A subclass therefore changes all of them by overriding those virtuals and the quote characters.
 */
#include "Dialect.h"

#include "ReservedWords.h"

namespace db {

QString Dialect::quoteIdentifier(const QString& name) const
{
    // Only the closing quote is doubled, which also works for kinds whose opening and closing
    // quotes differ. For example, a"b becomes "a""b".
    QString inner = name;
    inner.replace(closeQuote(), QString(closeQuote()) + closeQuote());
    return openQuote() + inner + closeQuote();
}

QString Dialect::quoteQualified(const QString& schema, const QString& name) const
{
    // An empty schema gives the bare quoted name, with no leading dot.
    if (schema.isEmpty())
        return quoteIdentifier(name);
    return quoteIdentifier(schema) + QLatin1Char('.') + quoteIdentifier(name);
}

bool Dialect::isReservedWord(const QString& word) const
{
    // Forwards to the free function with the kind's family, so overriding sqlFamily() alone
    // changes which words count as reserved.
    return db::isReservedWord(sqlFamily(), word);
}

namespace {

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// An identifier any kind reads without quotes, ignoring case: ASCII letters, digits, "_" and "$",
// not starting with a digit or "$" (nor with "_" when `underscoreFirst` is false).
bool isIdentifierShape(const QString& name, bool underscoreFirst)
{
    if (name.isEmpty())
        return false;
    const QChar first = name.front();
    // The name must start with a letter, or with '_' where that is allowed; digits and '$' may
    // appear only later.
    if (!isAsciiLetter(first) && !(underscoreFirst && first == QLatin1Char('_')))
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (!isAsciiLetter(c) && !(u >= '0' && u <= '9') && u != '_' && u != '$')
            return false;
    }
    return true;
}

} // namespace

bool Dialect::isPlainName(const QString& name) const
{
    const NameCase folding = unquotedNameCase();
    // The kinds that fold to upper case (Firebird, Oracle, DB2) want a letter first.
    if (!isIdentifierShape(name, folding != NameCase::Upper))
        return false;
    // With lower-case folding, "Users" would be read as users, so it fails here and gets quoted;
    // "users" passes.
    if (folding == NameCase::Lower && name != name.toLower())
        return false;
    if (folding == NameCase::Upper && name != name.toUpper())
        return false;
    // When the folding is unknown, a mixed-case name such as "MyTable" is quoted, while a name all
    // in one case passes.
    if (folding == NameCase::Unknown && name != name.toLower() && name != name.toUpper())
        return false;
    // A reserved word is quoted even when its shape would allow it plain; "select", for example,
    // fails in every kind.
    return !isReservedWord(name);
}

QString Dialect::nameText(const QString& name) const
{
    return isPlainName(name) ? name : quoteIdentifier(name);
}

QString Dialect::qualifiedNameText(const QString& schema, const QString& name) const
{
    if (schema.isEmpty())
        return nameText(name);
    return nameText(schema) + QLatin1Char('.') + nameText(name);
}

QString Dialect::unquotedMeaning(const QString& name) const
{
    const NameCase folding = unquotedNameCase();
    // A name that needs quotes is returned unfolded. Reserved words are not checked here and are
    // folded like any other name.
    if (!isIdentifierShape(name, folding != NameCase::Upper))
        return name;
    switch (folding) {
    case NameCase::Lower:
        return name.toLower();
    case NameCase::Upper:
        return name.toUpper();
    default:
        return name;
    }
}

QString Dialect::limitedSelect(const QString& table, int rows) const
{
    // `table` is inserted exactly as given; any quoting it needs has to be done by the caller.
    return QStringLiteral("SELECT * FROM %1 LIMIT %2").arg(table).arg(rows);
}

const TypeNameTable& Dialect::typeNames() const
{
    using R = TypeNameRule;
    using F = FieldType;
    // A function-local static, built on the first call and shared by every dialect that does not
    // override typeNames(). The sized and precision forms are listed ahead of the plain VARCHAR
    // and NUMERIC entries for the same field types.
    static const TypeNameTable names{
        {
            {{F::Boolean}, "BOOLEAN"},
            {{F::Smallint, F::Shortint, F::Byte}, "SMALLINT"},
            {{F::Integer, F::Word, F::AutoInc}, "INTEGER"},
            {{F::Largeint, F::LongWord}, "BIGINT"},
            {{F::Float, F::Extended, F::Currency}, "DOUBLE PRECISION"},
            {{F::Single}, "REAL"},
            {{F::BCD, F::FMTBcd}, "NUMERIC(%1,%2)", R::Precision},
            {{F::BCD, F::FMTBcd}, "NUMERIC"},
            {{F::Date}, "DATE"},
            {{F::Time}, "TIME"},
            {{F::DateTime, F::TimeStamp, F::OraTimeStamp}, "TIMESTAMP"},
            {{F::String, F::WideString, F::FixedChar, F::FixedWideChar}, "VARCHAR(%1)", R::Sized},
            {{F::String, F::WideString, F::FixedChar, F::FixedWideChar}, "VARCHAR(4000)"},
        },
        QStringLiteral("CLOB"), QStringLiteral("BLOB")};
    return names;
}

QString Dialect::columnType(const FieldDef& field) const
{
    return typeNames().columnType(field);
}

QString Dialect::nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const
{
    // %1 and %2 each appear twice, so ("a", "?") becomes "(a = ? OR (a IS NULL AND ? IS NULL))". A
    // positional placeholder therefore needs its value bound twice.
    return QStringLiteral("(%1 = %2 OR (%1 IS NULL AND %2 IS NULL))").arg(quotedColumn, placeholder);
}

QString Dialect::readValueEquals(const FieldDef& field, const QString& quotedColumn) const
{
    // An empty result tells the caller that the column's value cannot be checked in SQL.
    switch (field.type) {
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::TypedBinary:
    case FieldType::OraBlob:
    case FieldType::Memo:
    case FieldType::WideMemo:
    case FieldType::FmtMemo:
    case FieldType::OraClob:
        return {};
    default:
        return quotedColumn + QStringLiteral(" = ?");
    }
}

QString Dialect::savepointSql(const QString& name) const
{
    // The name is appended as it is, with no quoting.
    return QStringLiteral("SAVEPOINT ") + name;
}

QString Dialect::releaseSavepointSql(const QString& name) const
{
    return QStringLiteral("RELEASE SAVEPOINT ") + name;
}

QString Dialect::rollbackToSavepointSql(const QString& name) const
{
    return QStringLiteral("ROLLBACK TO SAVEPOINT ") + name;
}

QString Dialect::temporaryTableName(const QDateTime& now) const
{
    // The local time to the millisecond gives fifteen digits after the prefix.
    return QStringLiteral("_skvo_") + now.toString(QStringLiteral("yyMMddHHmmsszzz"));
}

QString Dialect::quoteString(const QString& value) const
{
    QString inner = value;
    // Only single quotes are doubled, so it's becomes 'it''s'; backslashes are left as they are.
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

} // namespace db
