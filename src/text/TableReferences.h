#pragma once

#include <QList>
#include <QString>

// A reference to a table of another registered connection inside a statement:
// "@@@[DBMS].[connection].[database].[schema].[table]". An element ends only at its closing
// bracket, whatever it holds (";", quotes, line breaks); a "]" inside an element is written
// twice ("[a]]b]" is the element "a]b"), as SQL Server writes it inside a bracketed name.
struct TableReference {
    qsizetype start = 0;  // position of the first "@" in the statement (UTF-16 units)
    qsizetype length = 0; // length of the whole reference text
    QString text;         // the reference as written
    // The elements, each with its doubled "]" read as one.
    QString dbms;         // the DBMS display name (first element of a tree path)
    QString connection;   // a connection definition's name
    QString database;     // "NO_DB_NAME" for a connection without databases
    QString schema;       // "NO_SCHEMA" for a database without schemas
    QString table;
};

// The pattern of a reference: three at-signs, five bracketed elements joined by dots, an element
// holding no single closing bracket (matched ignoring case, "." matching line breaks).
QString TableReferencePattern();

// `name` as a bracketed element of a reference: "[" + name with each "]" doubled + "]".
QString TableReferenceElement(const QString& name);

// Every reference in `sql`, in text order. Quotes and comments are not looked into: a reference
// counts wherever it is written.
QList<TableReference> FindTableReferences(const QString& sql);

// `sql` with `length` characters from `start` replaced by `name` padded with blanks, so that the
// text keeps its length and the positions of later references stay valid. `name` must not be
// longer than `length`.
QString ReplaceKeepingLength(const QString& sql, qsizetype start, qsizetype length, const QString& name);
