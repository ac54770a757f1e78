#include "GridCopy.h"

#include <algorithm>

#include "GridTexts.h"
#include "LocalDataset.h"
#include "db/Query.h"

namespace GridCopy {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString cellText(db::MemTable& table, int row, int field)
{
    if (field < 0 || field >= table.fieldCount() || !table.setRecNo(row + 1))
        return {};
    return FieldValueText(table.fieldValue(field));
}

// The SQL expression of one line: every column's value (NULL as empty) followed by `separator`,
// built by the local engine's DelimitedLine in one pass.
QString lineExpression(const QStringList& sqlNames, const QString& separator)
{
    if (sqlNames.isEmpty())
        return QStringLiteral("''");
    return QStringLiteral("DelimitedLine(%1, %2)").arg(SqlTextLiteral(separator), sqlNames.join(QStringLiteral(", ")));
}

QString headerLine(const QList<Column>& columns, bool rowNumbers, const QString& separator)
{
    QStringList names;
    if (rowNumbers)
        names << QStringLiteral("#");
    for (const Column& c : columns)
        names << CommaTextName(c.name);
    return names.join(separator) + kCrLf;
}

// SQL names of the columns' fields; an error for a column without a field.
db::Result<QStringList> sqlNames(LocalDataset& dataset, const QList<Column>& columns)
{
    const QStringList all = dataset.quotedColumnNames();
    QStringList names;
    for (const Column& c : columns) {
        if (c.field < 0 || c.field >= all.size())
            return db::Error::make(QStringLiteral("Field \"%1\" not found").arg(c.name));
        names << all[c.field];
    }
    return names;
}

void appendUtf8(QByteArray& out, const db::MemTable& t, int row, int col)
{
    if (t.isNull(row, col))
        return;
    if (t.isKeptAside(row, col)) {
        out += t.textValue(row, col).toUtf8();
        return;
    }
    const QByteArrayView raw = t.rawBytes(row, col);
    if (!raw.isEmpty())
        out.append(raw.data(), raw.size());
    else
        out += t.textValue(row, col).toUtf8();
}

} // namespace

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
    QString r;
    if (sel.FBlockSelected) {
        const int x0 = std::max(0, std::min(sel.FBlockSelectionStart.X, sel.FBlockSelectionEnd.X));
        const int x1 = std::min(cols - 1, std::max(sel.FBlockSelectionStart.X, sel.FBlockSelectionEnd.X));
        const int y0 = std::max(0, std::min(sel.FBlockSelectionStart.Y, sel.FBlockSelectionEnd.Y));
        const int y1 = std::min(table.recordCount() - 1,
                                std::max(sel.FBlockSelectionStart.Y, sel.FBlockSelectionEnd.Y));
        QStringList lines;
        if (headers) {
            QStringList names;
            if (rowNumbers)
                names << QStringLiteral("#");
            for (int x = x0; x <= x1; ++x)
                names << columns[x].name;
            lines << names.join(QLatin1Char('\t'));
        }
        for (int y = y0; y <= y1; ++y) {
            QStringList values;
            if (rowNumbers)
                values << QString::number(y + 1);
            for (int x = x0; x <= x1; ++x)
                values << cellText(table, y, fieldAt(x));
            lines << values.join(QLatin1Char('\t'));
        }
        r = lines.join(kCrLf);
    }
    if (!sel.SelectedCells.isEmpty()) {
        QStringList lines;
        for (const TCellCoord& c : sel.SelectedCells)
            lines << cellText(table, c.Y, fieldAt(c.X));
        if (!r.isEmpty())
            r += kCrLf;
        r += lines.join(kCrLf);
    }
    if (r.isEmpty() && current.Y >= 0)
        r = cellText(table, current.Y, fieldAt(current.X));
    return r;
}

db::Result<QString> ColumnsText(LocalDataset& dataset, const QList<Column>& columns, bool headers,
                                bool rowNumbers)
{
    db::Result<db::Connection*> connection = dataset.connection();
    if (!connection.ok())
        return connection.error();
    db::Result<QStringList> names = sqlNames(dataset, columns);
    if (!names.ok())
        return names.error();
    const QString tab = QStringLiteral("\t");
    QString x = lineExpression(names.value(), tab);
    if (rowNumbers)
        x = QStringLiteral("(rowid + 1)||%1||").arg(SqlTextLiteral(tab)) + x;
    db::Query q(connection.value());
    if (auto run = q.exec(QStringLiteral("SELECT %1 AS field1 FROM %2").arg(x, QuotedSqlName(dataset.name())));
        !run.ok())
        return run.error();
    QByteArray out;
    if (headers)
        out += headerLine(columns, rowNumbers, tab).toUtf8();
    if (const db::MemTablePtr& t = q.table()) {
        for (int row = 0; row < t->rowCount(); ++row) {
            appendUtf8(out, *t, row, 0);
            out += "\r\n";
        }
    }
    return QString::fromUtf8(out);
}

db::Result<QString> BuildDelimitedText(LocalDataset& dataset, const QList<Column>& columns,
                                       const DelimitedTextOptions& o)
{
    const QString sep = o.separator.compare(QStringLiteral("\\t"), Qt::CaseInsensitive) == 0
                            ? QStringLiteral("\t")
                            : o.separator;
    db::Result<db::Connection*> connection = dataset.connection();
    if (!connection.ok())
        return connection.error();
    const db::MemTablePtr table = dataset.table();
    if (!table)
        return db::Error::make(QStringLiteral("No dataset"));
    db::Result<QStringList> names = sqlNames(dataset, columns);
    if (!names.ok())
        return names.error();

    // The selected grid rows in the grid's order, and the records they show.
    QList<int> rows;
    if (o.selectedOnly) {
        rows = o.selectedRows;
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](int r) { return r < 0 || r >= table->recordCount(); }),
                   rows.end());
    }
    db::Query q(connection.value());
    // Every record in the stored order: the engine joins the lines too, so the text leaves it as
    // one value (a text too long for one value falls back to line by line).
    const bool storedOrder = !o.selectedOnly || (table->sortSpec().isEmpty() && rows.size() == table->recordCount());
    if (storedOrder) {
        QStringList values = names.value();
        if (o.rowNumbers)
            values.prepend(QStringLiteral("rowid + 1"));
        const QString joined = QStringLiteral("SELECT group_concat(%1, char(13, 10)) FROM %2")
                                   .arg(lineExpression(values, sep), QuotedSqlName(dataset.name()));
        if (q.exec(joined).ok() && q.table() && q.table()->rowCount() == 1) {
            QString text = o.headers ? headerLine(columns, o.rowNumbers, sep) : QString();
            const db::MemTable& t = *q.table();
            if (!t.isNull(0, 0)) {
                const QByteArrayView raw = t.rawBytes(0, 0);
                text += raw.isEmpty() ? t.textValue(0, 0) : QString::fromUtf8(raw.data(), raw.size());
                text += kCrLf;
            }
            return text;
        }
    }
    QString sql = QStringLiteral("SELECT rowid, %1 AS field1 FROM %2")
                      .arg(lineExpression(names.value(), sep), QuotedSqlName(dataset.name()));
    if (o.selectedOnly && rows.size() < table->recordCount()) {
        QStringList ids;
        ids.reserve(rows.size());
        for (int r : rows)
            ids << QString::number(table->recordIndex(r + 1));
        sql += QStringLiteral(" WHERE rowid IN (%1)").arg(ids.join(QLatin1Char(',')));
    }
    if (auto run = q.exec(sql); !run.ok())
        return run.error();
    const db::MemTablePtr lines = q.table();

    QByteArray out;
    if (o.headers)
        out += headerLine(columns, o.rowNumbers, sep).toUtf8();
    const QByteArray sepUtf8 = sep.toUtf8();
    if (!lines)
        return QString::fromUtf8(out);
    // One allocation for the whole text: the lines, their numbers and line ends.
    qsizetype size = out.size();
    for (int i = 0; i < lines->rowCount(); ++i)
        size += lines->rawBytes(i, 1).size() + 2 + (o.rowNumbers ? 11 + sepUtf8.size() : 0);
    out.reserve(size);
    const bool shownInStoredOrder = o.selectedOnly && table->sortSpec().isEmpty() &&
                                    rows.size() == lines->rowCount();
    if (shownInStoredOrder) {
        // Every record is selected and the grid shows the stored order.
        for (int i = 0; i < lines->rowCount(); ++i) {
            if (o.rowNumbers) {
                out += QByteArray::number(i + 1);
                out += sepUtf8;
            }
            appendUtf8(out, *lines, i, 1);
            out += "\r\n";
        }
        return QString::fromUtf8(out);
    }
    if (!o.selectedOnly) {
        for (int i = 0; i < lines->rowCount(); ++i) {
            if (o.rowNumbers) {
                out += QByteArray::number(lines->intValue(i, 0) + 1);
                out += sepUtf8;
            }
            appendUtf8(out, *lines, i, 1);
            out += "\r\n";
        }
        return QString::fromUtf8(out);
    }
    // Lines come in stored order; they are written in the grid's order.
    std::vector<int> lineOfRecord(size_t(table->recordSlotCount()), -1);
    for (int i = 0; i < lines->rowCount(); ++i) {
        const qint64 id = lines->intValue(i, 0);
        if (id >= 0 && id < qint64(lineOfRecord.size()))
            lineOfRecord[size_t(id)] = i;
    }
    for (int r : std::as_const(rows)) {
        const int record = table->recordIndex(r + 1);
        const int line = record >= 0 && record < int(lineOfRecord.size()) ? lineOfRecord[size_t(record)] : -1;
        if (line < 0)
            continue;
        if (o.rowNumbers) {
            out += QByteArray::number(r + 1);
            out += sepUtf8;
        }
        appendUtf8(out, *lines, line, 1);
        out += "\r\n";
    }
    return QString::fromUtf8(out);
}

} // namespace GridCopy
