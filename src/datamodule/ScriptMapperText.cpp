/*
 * Turns pasted spreadsheet text into named columns and fills a compiled template once per row to
 * build a script. ParsePastedTable takes field names from the header line; ScriptTemplate::compile
 * splits the template into literal pieces, each followed by a field index; generate calls appendTo
 * per row with a cell appender, either the caller's callback or AppendMemTableCell reading a
 * MemTable. Compiling comes first, so an unknown placeholder yields an error and no text at all.
 */
#include "ScriptMapperText.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include "db/MemTable.h"

QString ScriptMapperFieldName(const QString& headerCell)
{
    // The default QLocale decides the upper-casing, so the same header can give different names
    // under different locales.
    QString name = QLocale().toUpper(headerCell);
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return name;
}

PastedTable ParsePastedTable(const QString& text)
{
    PastedTable t;
    if (text.trimmed().isEmpty())
        return t;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = text.split(lineBreak);
    const QStringList header = lines.first().split(QLatin1Char('\t'));
    QSet<QString> used;
    for (const QString& cell : header) {
        const QString base = ScriptMapperFieldName(cell);
        QString name = base;
        // Uniqueness is tested on case-folded names: the header "id TAB ID TAB Id" gives ID, ID_2,
        // ID_3.
        for (int n = 2; used.contains(name.toCaseFolded()); ++n)
            name = base + QStringLiteral("_%1").arg(n);
        used.insert(name.toCaseFolded());
        t.fields << name;
    }
    const qsizetype columns = t.fields.size();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        QStringList cells = lines[i].split(QLatin1Char('\t'));
        // Padding with empty strings and dropping extra cells gives every row exactly `columns`
        // cells.
        cells.resize(columns);
        t.rows << cells;
    }
    return t;
}

db::Result<ScriptTemplate> ScriptTemplate::compile(const QString& text, const QStringList& fields)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{\\$(\\w+)\\}"),
                                                QRegularExpression::CaseInsensitiveOption |
                                                    QRegularExpression::UseUnicodePropertiesOption);
    ScriptTemplate t;
    qsizetype at = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        int field = -1;
        // The first field whose name matches ignoring case wins.
        for (int f = 0; f < fields.size() && field < 0; ++f)
            if (fields[f].compare(name, Qt::CaseInsensitive) == 0)
                field = f;
        if (field < 0)
            return db::Error{QStringLiteral("Unknown placeholder %1: no pasted column has this name")
                                 .arg(m.captured(0))};
        // Each piece holds the literal before this placeholder plus its field.
        t.m_pieces.append({text.mid(at, m.capturedStart() - at), field});
        at = m.capturedEnd();
    }
    // The trailing literal has no field, so a template without placeholders compiles to one piece,
    // which is what hasPlaceholders tests.
    t.m_pieces.append({text.mid(at), -1});
    return t;
}

bool ScriptTemplate::hasPlaceholders() const
{
    return m_pieces.size() > 1;
}

namespace {

template <typename Cell>
db::Result<QString> generate(const QString& templ, const QStringList& fields, int rowCount, Cell&& cell,
                             const std::function<bool(int done)>& progress)
{
    const db::Result<ScriptTemplate> t = ScriptTemplate::compile(templ, fields);
    if (!t.ok())
        return t.error();
    const ScriptTemplate& compiled = t.value();
    QString out;
    // The capacity is a guess of the template length plus 16 per row; the cast to qsizetype keeps
    // the product from overflowing int.
    out.reserve(qsizetype(rowCount) * (templ.size() + 16));
    constexpr int kStep = 2000;
    for (int r = 0; r < rowCount; ++r) {
        compiled.appendTo(out, [&](QString& o, int f) { cell(o, r, f); });
        // Progress is checked after rows 2000, 4000 and so on; a false answer drops all text built
        // so far and returns an empty string, not an error.
        if (progress && (r + 1) % kStep == 0 && !progress(r + 1))
            return QString();
    }
    return out;
}

} // namespace

db::Result<QString> GenerateScript(const QString& templ, const QStringList& fields, int rowCount,
                                   const ScriptCellAppender& cell,
                                   const std::function<bool(int done)>& progress)
{
    return generate(templ, fields, rowCount, cell, progress);
}

db::Result<QString> GenerateScript(const QString& templ, const QStringList& fields, const db::MemTable& table,
                                   const std::function<bool(int done)>& progress)
{
    // MemTable records are 1-based while generate counts rows from 0, hence row + 1.
    return generate(templ, fields, table.recordCount(),
                    [&table](QString& out, int row, int field) { AppendMemTableCell(out, table, row + 1, field); },
                    progress);
}

void AppendMemTableCell(QString& out, const db::MemTable& table, int recNo, int field)
{
    const int row = table.storedRow(recNo);
    // Non-text fields and cells kept aside go through textValue; a null cell appends nothing.
    if (db::storageKindOf(table.field(field).type) != db::StorageKind::Text || table.isKeptAside(row, field)) {
        if (!table.isNull(row, field))
            out += table.textValue(row, field);
        return;
    }
    const QByteArrayView utf8 = table.rawBytes(row, field);
    if (utf8.isEmpty())
        return;
    // Most pasted cells are ASCII: widened at once.
    bool ascii = true;
    for (const char ch : utf8)
        if (static_cast<unsigned char>(ch) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        // Bytes below 0x80 are the same in Latin-1, so they widen one to one without a decoder.
        out.append(QLatin1StringView(utf8.data(), utf8.size()));
        return;
    }
    // UTF-16 never needs more units than UTF-8 has bytes: decode in place, then cut to size.
    const qsizetype at = out.size();
    out.resize(at + utf8.size());
    // A new decoder for each cell means no partial sequence carries from one cell into the next.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QChar* end = decoder.appendToBuffer(out.data() + at, utf8);
    out.truncate(end - out.constData());
}

QString ScriptMapperNoDataText()
{
    return QStringLiteral("Paste data from the clipboard first: there are no columns for the template's placeholders.");
}
