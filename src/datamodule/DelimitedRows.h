#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>

#include <vector>

#include "db/MemTable.h"

// Lines of delimited text from a table's records, for the clipboard and the text export: each
// value as db::ValueText writes it (NULL as an empty field) and, when it holds the separator, a
// double quote, a CR or an LF, put in double quotes with its inner quotes doubled (the convention
// spreadsheets and CSV readers follow, RFC 4180), so that a reader gets the same fields back.
// Reads the table only; built once per copy or export, then used for every line.
class DelimitedRows {
public:
    struct Options {
        QByteArray separator = QByteArrayLiteral("\t");
        // An empty text is written as "" so that it reads back apart from NULL (files).
        bool quoteEmpty = false;
        // Every value is followed by the separator, the last one too ("Copy Columns").
        bool trailingSeparator = false;
    };

    // `fields`: the table's fields to write, in the order written.
    DelimitedRows(const db::MemTable& table, QList<int> fields, Options options);

    // The header line without its line end: "#" first when `rowNumbers`, then `names` as given,
    // joined by the separator (and followed by it with a trailing separator).
    void appendHeader(QByteArray& out, const QStringList& names, bool rowNumbers) const;
    // One line for stored row `row` without its line end: `number` and the separator first when
    // `number` >= 0, then the values.
    void appendRow(QByteArray& out, int row, qint64 number = -1) const;

    // A field as written: quoted when it holds the separator, a double quote, a CR or an LF.
    static bool needsQuotes(QByteArrayView value, QByteArrayView separator);
    static void appendQuoted(QByteArray& out, QByteArrayView value);

private:
    // appendRow() value by value, for rows with a value kept aside.
    void appendRowByValues(QByteArray& out, int row, qint64 number) const;

    const db::MemTable& m_table;
    QList<int> m_fields;
    Options m_options;
    std::vector<bool> m_scan; // by position in m_fields: the value's text may need quotes
};
