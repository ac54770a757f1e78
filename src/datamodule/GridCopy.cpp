/*
 * Builds the clipboard and export texts of the result grid from the in-memory table. Each builder
 * resolves grid columns to field numbers and walks rows either by record number, which moves the
 * table's current record, or by stored slot. It appends each value as db::ValueText writes it,
 * quoting values that hold the separator, a quote or a line break. CellsText lays out the block,
 * picked cells and current cell itself. ColumnsText and BuildDelimitedText hand rows and headers
 * to DelimitedRows.
 */
#include "GridCopy.h"

#include <algorithm>

#include "DelimitedRows.h"
#include "db/ValueText.h"

namespace GridCopy {

namespace {

// A field of the clipboard's tab-separated text: quoted when it holds a Tab, CR, LF or quote.
void appendClipboardField(QByteArray& out, QByteArrayView text)
{
    if (DelimitedRows::needsQuotes(text, "\t"))
        DelimitedRows::appendQuoted(out, text);
    else
        out.append(text.data(), text.size());
}

// Writes nothing for a column without a field or a row outside the table, so such a cell becomes
// an empty field in its line. setRecNo serves only as the range check; the value is read from that
// record's stored row.
void appendCell(QByteArray& out, db::MemTable& table, int row, int field)
{
    if (field < 0 || field >= table.fieldCount() || !table.setRecNo(row + 1))
        return;
    QByteArray text;
    db::ValueText::append(text, table, table.storedRow(row + 1), field);
    appendClipboardField(out, text);
}

QStringList headerNames(const QList<Column>& columns)
{
    QStringList names;
    for (const Column& c : columns)
        names << CommaTextName(c.name);
    return names;
}

// The columns' fields; an error for a column without one.
db::Result<QList<int>> fieldsOf(const db::MemTable& table, const QList<Column>& columns)
{
    QList<int> fields;
    for (const Column& c : columns) {
        if (c.field < 0 || c.field >= table.fieldCount())
            return db::Error::make(QStringLiteral("Field \"%1\" not found").arg(c.name));
        fields << c.field;
    }
    return fields;
}

} // namespace

// An empty name is quoted too, so it still shows as an entry. For example, a"b becomes "a""b",
// while Id stays as it is.
QString CommaTextName(const QString& name)
{
    bool quote = name.isEmpty();
    for (QChar ch : name) {
        if (ch.unicode() < 33 || ch == QLatin1Char(',') || ch == QLatin1Char('"')) {
            quote = true;
            break;
        }
    }
    if (!quote)
        return name;
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString CellsText(db::MemTable& table, const QList<Column>& columns, const GridSelection& sel,
                  TCellCoord current, bool headers, bool rowNumbers)
{
    const int cols = int(columns.size());
    const auto fieldAt = [&](int x) { return x >= 0 && x < cols ? columns[x].field : -1; };
    QByteArray r;
    if (sel.FBlockSelected) {
        // The block's corners may come in either order, so each axis is sorted and clipped to the
        // columns and records. For example, X from 3 to 1 over 2 columns gives x0 = 1 and x1 = 1.
        // An empty grid leaves x1 or y1 below the start, and the loops write no cells.
        const int x0 = std::max(0, std::min(sel.FBlockSelectionStart.X, sel.FBlockSelectionEnd.X));
        const int x1 = std::min(cols - 1, std::max(sel.FBlockSelectionStart.X, sel.FBlockSelectionEnd.X));
        const int y0 = std::max(0, std::min(sel.FBlockSelectionStart.Y, sel.FBlockSelectionEnd.Y));
        const int y1 = std::min(table.recordCount() - 1,
                                std::max(sel.FBlockSelectionStart.Y, sel.FBlockSelectionEnd.Y));
        bool firstLine = true;
        // Puts CR LF before every line but the first, so the block ends without a trailing break.
        auto lineEnd = [&] {
            if (!firstLine)
                r += "\r\n";
            firstLine = false;
        };
        if (headers) {
            lineEnd();
            if (rowNumbers)
                r += "#\t";
            for (int x = x0; x <= x1; ++x) {
                if (x > x0)
                    r += '\t';
                // Header cells use the raw column name quoted like a value, not the comma-text
                // form.
                appendClipboardField(r, columns[x].name.toUtf8());
            }
        }
        for (int y = y0; y <= y1; ++y) {
            lineEnd();
            if (rowNumbers) {
                r += QByteArray::number(y + 1);
                r += '\t';
            }
            for (int x = x0; x <= x1; ++x) {
                if (x > x0)
                    r += '\t';
                appendCell(r, table, y, fieldAt(x));
            }
        }
    }
    if (!sel.SelectedCells.isEmpty()) {
        bool first = true;
        for (const TCellCoord& c : sel.SelectedCells) {
            // A picked cell starts a new line when the block wrote anything, or when another
            // picked cell came before it, even one that wrote nothing.
            if (!r.isEmpty() || !first)
                r += "\r\n";
            first = false;
            appendCell(r, table, c.Y, fieldAt(c.X));
        }
    }
    // The current cell is copied only when the block and the picked cells produced no text at all.
    if (r.isEmpty() && current.Y >= 0)
        appendCell(r, table, current.Y, fieldAt(current.X));
    return QString::fromUtf8(r);
}

db::Result<QString> ColumnsText(const db::MemTable& table, const QList<Column>& columns, bool headers,
                                bool rowNumbers)
{
    db::Result<QList<int>> fields = fieldsOf(table, columns);
    if (!fields.ok())
        return fields.error();
    DelimitedRows::Options options;
    options.trailingSeparator = true;
    const DelimitedRows rows(table, fields.value(), options);
    QByteArray out;
    if (headers) {
        // The names are written as the lines' layout has it: each followed by nothing but the
        // Tab between them.
        QStringList names = headerNames(columns);
        if (rowNumbers)
            names.prepend(QStringLiteral("#"));
        out += names.join(QLatin1Char('\t')).toUtf8();
        out += "\r\n";
    }
    // Every record in the copy's stored order; row numbers are the stored position + 1.
    const int slots = table.recordSlotCount();
    // A rough size guess to cut reallocations: 1000 slots of 3 columns reserve 44,000 bytes.
    out.reserve(out.size() + qsizetype(slots) * (8 + 12 * columns.size()));
    // Walks storage slots rather than grid rows and skips deleted records. Numbers come from the
    // slot, so a deleted slot leaves a gap in the numbering.
    for (int record = 0; record < slots; ++record) {
        if (table.statusOfRecord(record) == db::UpdateStatus::Deleted)
            continue;
        rows.appendRow(out, table.rowOfRecord(record), rowNumbers ? record + 1 : -1);
        out += "\r\n";
    }
    return QString::fromUtf8(out);
}

db::Result<QString> BuildDelimitedText(const db::MemTable& table, const QList<Column>& columns,
                                       const DelimitedTextOptions& o)
{
    // Only the two-character text \t, in any case, becomes a real Tab; any other separator is used
    // as given.
    const QString sep = o.separator.compare(QStringLiteral("\\t"), Qt::CaseInsensitive) == 0
                            ? QStringLiteral("\t")
                            : o.separator;
    db::Result<QList<int>> fields = fieldsOf(table, columns);
    if (!fields.ok())
        return fields.error();
    DelimitedRows::Options options;
    options.separator = sep.toUtf8();
    const DelimitedRows rows(table, fields.value(), options);

    // The grid rows to write, in the grid's order.
    QList<int> gridRows;
    // Selected rows are sorted, duplicates are dropped and rows outside the grid are removed: {5,
    // 2, 5, -1} over 4 records leaves {2}.
    if (o.selectedOnly) {
        gridRows = o.selectedRows;
        std::sort(gridRows.begin(), gridRows.end());
        gridRows.erase(std::unique(gridRows.begin(), gridRows.end()), gridRows.end());
        gridRows.erase(std::remove_if(gridRows.begin(), gridRows.end(),
                                      [&](int r) { return r < 0 || r >= table.recordCount(); }),
                       gridRows.end());
    }
    const int count = o.selectedOnly ? int(gridRows.size()) : table.recordCount();
    QByteArray out;
    if (o.headers) {
        rows.appendHeader(out, headerNames(columns), o.rowNumbers);
        out += "\r\n";
    }
    out.reserve(out.size() + qsizetype(count) * (8 + 12 * columns.size()));
    for (int i = 0; i < count; ++i) {
        const int gridRow = o.selectedOnly ? gridRows[i] : i;
        const int recNo = gridRow + 1;
        // Deleted records are skipped but keep their place in the numbering, because numbers come
        // from the grid row.
        if (table.updateStatus(recNo) == db::UpdateStatus::Deleted)
            continue;
        rows.appendRow(out, table.storedRow(recNo), o.rowNumbers ? gridRow + 1 : -1);
        out += "\r\n";
    }
    return QString::fromUtf8(out);
}

} // namespace GridCopy
