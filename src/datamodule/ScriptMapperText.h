#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "db/Result.h"

namespace db {
class MemTable;
}

// The script mapper's text work: tabular text pasted from a spreadsheet (TAB between cells,
// first line = column names) and a template whose placeholders {$NAME} stand for a row's values.

struct PastedTable {
    QStringList fields;        // one per column, distinct ignoring case
    QList<QStringList> rows;   // each exactly fields.size() cells
};

// The field name of a header cell: upper case in the user's locale, blanks as "_".
QString ScriptMapperFieldName(const QString& headerCell);

// Splits pasted text: column count = TABs in line 0 + 1; a repeated name gets "_2", "_3", ...;
// blank lines are skipped; short lines get empty cells, extra cells are dropped. Empty when the
// text is blank.
PastedTable ParsePastedTable(const QString& text);

// A template split once into literal text and the columns its placeholders name (ignoring
// case), so that a row is filled in one pass: a value that itself holds "{$...}" stays as it is.
class ScriptTemplate {
public:
    // Fails with "Unknown placeholder {$NAME}: no pasted column has this name" for a
    // placeholder that names no field.
    static db::Result<ScriptTemplate> compile(const QString& text, const QStringList& fields);

    // Appends the template filled with one row's values; `append(out, field)` appends a cell.
    template <typename Append>
    void appendTo(QString& out, Append&& append) const
    {
        for (const Piece& p : m_pieces) {
            out += p.literal;
            if (p.field >= 0)
                append(out, p.field);
        }
    }
    bool hasPlaceholders() const;

private:
    struct Piece {
        QString literal;
        int field = -1; // after the literal; -1 for none
    };
    QList<Piece> m_pieces;
};

// Appends one cell's value to `out`.
using ScriptCellAppender = std::function<void(QString& out, int row, int field)>;

// The text of Generate: the template once per row, nothing between rows. `progress(done)` is
// called every few thousand rows; returning false stops and gives an empty text.
db::Result<QString> GenerateScript(const QString& templ, const QStringList& fields, int rowCount,
                                   const ScriptCellAppender& cell,
                                   const std::function<bool(int done)>& progress = {});

// The same over the records of a table in its order (cells as AppendMemTableCell gives them).
db::Result<QString> GenerateScript(const QString& templ, const QStringList& fields, const db::MemTable& table,
                                   const std::function<bool(int done)>& progress = {});

// Appends the text of record `recNo` (1-based, in the table's order), field `field`, decoding the
// stored UTF-8 straight into `out`.
void AppendMemTableCell(QString& out, const db::MemTable& table, int recNo, int field);

// Texts of the mapper's messages.
QString ScriptMapperNoDataText();
