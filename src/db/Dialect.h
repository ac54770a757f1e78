#pragma once

#include <QDateTime>
#include <QString>

#include "FieldDef.h"
#include "SqlFamily.h"
#include "TypeNameTable.h"

namespace db {

// SQL differences between database kinds that the layer and the program build text with.
// The base class speaks standard SQL with double-quoted identifiers.
class Dialect {
public:
    virtual ~Dialect() = default;

    // Identifier quoting: `name` wrapped in the quote characters, inner closing quotes doubled.
    virtual QString quoteIdentifier(const QString& name) const;
    virtual QChar openQuote() const { return QLatin1Char('"'); }
    virtual QChar closeQuote() const { return QLatin1Char('"'); }
    // A possibly dotted name (schema.table) with each part quoted.
    QString quoteQualified(const QString& schema, const QString& name) const;

    // How the kind reads a name written without quotes: as written (compared with or without
    // regard to case, but never changed), folded to lower or upper case first, or not known (a
    // source behind a generic driver: a name in mixed case is then quoted, which any folding
    // kind needs and the others accept).
    enum class NameCase { AsWritten, Lower, Upper, Unknown };
    virtual NameCase unquotedNameCase() const { return NameCase::AsWritten; }
    // Whether `word` (any case) is reserved in the kind's SQL (see isReservedWord(SqlFamily, ...)).
    virtual bool isReservedWord(const QString& word) const;
    // Whether `name`, written without quotes, names exactly `name`: ASCII letters, digits, "_"
    // and "$", starting with a letter (or "_" where the kind allows it), in the case the kind
    // folds unquoted names to (all in one case when that is not known), and not a reserved word.
    bool isPlainName(const QString& name) const;
    // `name` as generated SQL writes it: unchanged when it is plain, else quoteIdentifier().
    // Plain names stay unquoted so that ordinary statements read as a person would write them.
    QString nameText(const QString& name) const;
    // "schema.name" with both parts written by nameText(); the name alone for an empty schema.
    QString qualifiedNameText(const QString& schema, const QString& name) const;
    // The stored name that `name`, written without quotes, stands for: folded as the kind folds
    // unquoted names; `name` itself when it could not be written without quotes.
    QString unquotedMeaning(const QString& name) const;

    // "SELECT ... LIMIT n" or the kind's equivalent, for a bare table name.
    virtual QString limitedSelect(const QString& table, int rows) const;

    // Column type for CREATE TABLE that holds values of `field` without loss.
    QString columnType(const FieldDef& field) const;
    // The kind's column types by field type (see TypeNameTable).
    virtual const TypeNameTable& typeNames() const;

    // A WHERE condition that is true when column `quotedColumn` equals the `placeholder` value,
    // NULL matching NULL.
    virtual QString nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const;

    // A WHERE condition, holding one "?" for the value, that is true when column `quotedColumn`
    // (described by `field`) still holds the value a result read from it; empty when the kind
    // cannot compare such values in SQL. The base class compares with "=" every type but
    // the large objects (long text, BLOB), which standard SQL cannot compare.
    virtual QString readValueEquals(const FieldDef& field, const QString& quotedColumn) const;

    // Statements that set the savepoint `name` (a plain identifier), release it and roll back to
    // it (the savepoint stays). The release is empty where the kind keeps savepoints until the
    // transaction ends; all three are empty where the kind has no savepoints.
    virtual QString savepointSql(const QString& name) const;
    virtual QString releaseSavepointSql(const QString& name) const;
    virtual QString rollbackToSavepointSql(const QString& name) const;

    // A query whose one value is true (non-zero) when the session runs inside a transaction, for
    // connections whose client library cannot tell (ODBC); empty when the kind has none.
    virtual QString transactionProbeSql() const { return {}; }

    // A literal for a text value ('...' with quotes doubled).
    virtual QString quoteString(const QString& value) const;

    // Name of a table that holds a copy of another connection's table while a statement runs:
    // "_skvo_" and the local time `now` as yymmddhhnnsszzz, with the kind's prefix for temporary
    // tables where it has one. A bare name: SQL text of kinds whose plain names must start with
    // a letter (Firebird, Oracle, DB2) needs it through quoteIdentifier().
    virtual QString temporaryTableName(const QDateTime& now) const;
    // How a statement creating such a table begins: "CREATE TABLE", or the kind's temporary table
    // where that keeps the copy out of the user's database and its file (SQLite: the
    // connection's temporary schema, which unqualified names find first).
    virtual QString scratchTableCreate() const { return QStringLiteral("CREATE TABLE"); }

    // The name a new table, column or index gets when a caller gives `name`: kinds that fold
    // unquoted names to upper case store a name of lower-case letters, digits and underscores
    // (starting with a letter) in upper case, so that unquoted SQL finds the object. Other names,
    // and every name in the other kinds, stay as they are.
    virtual QString storedName(const QString& name) const { return name; }

    // Whether several statements may be sent in one execute call.
    virtual bool supportsMultipleStatements() const { return true; }

    // How the kind's scripts are written (see SqlFamily).
    virtual SqlFamily sqlFamily() const { return SqlFamily::Standard; }
    // Whether a backslash escapes the next character in a string literal of the session now.
    virtual bool backslashEscapes() const { return false; }
};

} // namespace db
