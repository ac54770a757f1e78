/*
 * Maps a file's extension to an export or import kind and storage format, turns the program's
 * "Name|pattern" filters into file-dialog filters, and writes a MemTable as delimited text or
 * through MemTableStorage. ExportToFile picks the writer by extension. Each writer opens an
 * AtomicFileWriter, writes blocks and commits; any return before the commit leaves the file at the
 * path as it was. Progress is shared with the watching thread: total is set first, done moves
 * forward after each written block, and stop is checked only between blocks. LoadImportFile reads
 * the same kinds back.
 */
#include "ResultExport.h"

#include <QFileInfo>
#include <QStringConverter>

#include <cstring>

#include "DelimitedRows.h"
#include "db/DelimitedTextReader.h"
#include "text/AtomicFileWriter.h"

namespace ResultExport {

namespace {

// One MiB: the delimited writer flushes once its buffer reaches this, and the JSON writer asks for
// chunks of this size.
constexpr qsizetype kBlockSize = 1 << 20;

db::Error writeError(const QString& path, const QString& failure)
{
    return db::Error::make(QStringLiteral("Cannot write \"%1\": %2").arg(path, failure));
}

// Sends UTF-8 blocks to the file, re-encoded when it is to be in the locale's encoding and that
// is not UTF-8.
class BlockSink {
public:
    // Blocks pass through unchanged when the locale encoding is not asked for, when the system
    // encoder is invalid, or when its name is UTF-8 in any case.
    BlockSink(text::AtomicFileWriter& writer, bool localeEncoding)
        : m_writer(writer), m_encoder(QStringConverter::System)
    {
        m_utf8 = !localeEncoding || !m_encoder.isValid() ||
                 QByteArray(m_encoder.name()).compare("UTF-8", Qt::CaseInsensitive) == 0;
    }
    // Returns the writer's failure text, empty on success. Re-encoding works block by block; the
    // delimited writer only hands over blocks ending in CR LF, so no UTF-8 sequence is split
    // between two calls.
    QString write(const QByteArray& utf8)
    {
        if (m_utf8)
            return m_writer.write(utf8);
        const QByteArray encoded = m_encoder.encode(QString::fromUtf8(utf8));
        return m_writer.write(encoded);
    }

private:
    text::AtomicFileWriter& m_writer;
    QStringEncoder m_encoder;
    bool m_utf8 = true;
};

} // namespace

FileKind ExportKindOf(const QString& path)
{
    // suffix() takes the text after the last dot, so "a.tar.CSV" is Csv and a name without a dot
    // is Binary.
    const QString ext = QFileInfo(path).suffix();
    if (ext.compare(QLatin1String("json"), Qt::CaseInsensitive) == 0)
        return FileKind::Json;
    if (ext.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0)
        return FileKind::Xml;
    if (ext.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return FileKind::Csv;
    if (ext.compare(QLatin1String("tsv"), Qt::CaseInsensitive) == 0)
        return FileKind::Tsv;
    if (ext.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0)
        return FileKind::Text;
    return FileKind::Binary;
}

bool IsDelimitedText(FileKind kind)
{
    return kind == FileKind::Csv || kind == FileKind::Tsv || kind == FileKind::Text;
}

// Csv, Tsv and Text also fall to Binary here, so callers check IsDelimitedText first.
db::MemTableStorage::Format StorageFormatOf(const QString& path)
{
    switch (ExportKindOf(path)) {
    case FileKind::Json:
        return db::MemTableStorage::Format::Json;
    case FileKind::Xml:
        return db::MemTableStorage::Format::Xml;
    default:
        return db::MemTableStorage::Format::Binary;
    }
}

QString ExportFilter()
{
    // Name and pattern alternate between bars; the export's list ends with an all-files pair that
    // the import's lacks.
    return QStringLiteral("JSON Files (*.json)|*.json|XML Files (*.xml)|*.xml|CSV Files (*.csv)|*.csv|"
                          "TSV Files (*.tsv)|*.tsv|Text Files (*.txt)|*.txt|Binary Files (*.bin)|*.bin|"
                          "All Files (*.*)|*.*");
}

QString ImportFilter()
{
    return QStringLiteral("JSON Files (*.json)|*.json|XML Files (*.xml)|*.xml|CSV Files (*.csv)|*.csv|"
                          "TSV Files (*.tsv)|*.tsv|Text Files (*.txt)|*.txt|Binary Files (*.bin)|*.bin");
}

QString FileDialogFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Walks the parts in pairs; an odd last part without a pattern is dropped. E.g.
    // "Pics|*.png;*.jpg" becomes "Pics (*.png *.jpg)", and "CSV Files (*.csv)|*.csv" stays "CSV
    // Files (*.csv)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << (name.endsWith(QLatin1Char('(') + patterns + QLatin1Char(')'))
                    ? name
                    : name + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return out.join(QStringLiteral(";;"));
}

QString ExportDefaultSuffix()
{
    return QStringLiteral("bin");
}

QString SeparatorOf(const QString& text)
{
    // The comparison ignores case, so both "\t" and "\T" give a Tab; any other text, even empty,
    // is used as it is.
    return text.compare(QStringLiteral("\\t"), Qt::CaseInsensitive) == 0 ? QStringLiteral("\t") : text;
}

TextOptions TextOptionsFor(FileKind kind, const TextOptions& panel)
{
    TextOptions o = panel;
    // Text and the storage kinds keep the panel's options unchanged.
    if (kind == FileKind::Csv || kind == FileKind::Tsv) {
        o.separator = kind == FileKind::Csv ? QStringLiteral(",") : QStringLiteral("\t");
        o.headers = true;
        o.rowNumbers = false;
    }
    return o;
}

db::Result<bool> WriteDelimitedText(const db::MemTable& table, const QList<GridCopy::Column>& columns,
                                    const TextOptions& o, bool localeEncoding, const QString& path,
                                    Progress& progress)
{
    QList<int> fields;
    QStringList names;
    // All columns are checked before the file is opened, so a bad field index fails without
    // touching the path.
    for (const GridCopy::Column& c : columns) {
        if (c.field < 0 || c.field >= table.fieldCount())
            return db::Error::make(QStringLiteral("Field \"%1\" not found").arg(c.name));
        fields << c.field;
        names << c.name;
    }
    DelimitedRows::Options rowOptions;
    rowOptions.separator = SeparatorOf(o.separator).toUtf8();
    // Asks for empty texts to be written as "" so that they stay apart from NULL, which is written
    // as nothing.
    rowOptions.quoteEmpty = true;
    const DelimitedRows rows(table, fields, rowOptions);

    text::AtomicFileWriter writer;
    if (const QString failure = writer.open(path); !failure.isEmpty())
        return writeError(path, failure);
    BlockSink sink(writer, localeEncoding);

    QByteArray block;
    // The extra room holds the row that pushes the buffer past the block size.
    block.reserve(kBlockSize + 4096);
    if (o.headers) {
        // Names in comma-text form (a blank, comma or quote puts a name in quotes), quoted as
        // values are when they hold the separator.
        QStringList header;
        for (const QString& name : std::as_const(names)) {
            const QString comma = GridCopy::CommaTextName(name);
            // E.g. with the separator ";" the name "a;b" has no blank, comma or quote, so its
            // comma text is bare; it needs quotes for the separator and is quoted here instead.
            if (comma.startsWith(QLatin1Char('"')) || !DelimitedRows::needsQuotes(name.toUtf8(), rowOptions.separator)) {
                header << comma;
            } else {
                QByteArray quoted;
                DelimitedRows::appendQuoted(quoted, name.toUtf8());
                header << QString::fromUtf8(quoted);
            }
        }
        rows.appendHeader(block, header, o.rowNumbers);
        block += "\r\n";
    }

    // The records in the table's order (the grid's), deleted ones left out; row numbers are the
    // grid's (a deleted record keeps its row there until the changes are saved).
    const int count = table.recordCount();
    // The total counts deleted records too, and done is reported as a record number, so both run
    // on the same scale.
    progress.total = count;
    for (int recNo = 1; recNo <= count; ++recNo) {
        if (table.updateStatus(recNo) == db::UpdateStatus::Deleted)
            continue;
        rows.appendRow(block, table.storedRow(recNo), o.rowNumbers ? recNo : -1);
        block += "\r\n";
        // The size check comes only after a whole row and its CR LF, so a block never ends inside
        // a row; a stop is therefore noticed only at a flush or after the loop.
        if (block.size() >= kBlockSize) {
            // Returning before commit() is what keeps the old file, per the writer's comment.
            if (progress.stop)
                return false; // the writer removes its temporary file
            if (const QString failure = sink.write(block); !failure.isEmpty())
                return writeError(path, failure);
            block.clear();
            // Done stays put between flushes, so for an export smaller than one block it jumps
            // from 0 to the total.
            progress.done = recNo;
        }
    }
    if (progress.stop)
        return false;
    if (const QString failure = sink.write(block); !failure.isEmpty())
        return writeError(path, failure);
    // The commit is what replaces the file at the path; a failure here still leaves no new file.
    if (const QString failure = writer.commit(); !failure.isEmpty())
        return writeError(path, failure);
    progress.done = count;
    return true;
}

db::Result<bool> WriteStorage(const db::MemTable& table, db::MemTableStorage::Format format, bool pretty,
                              const QList<int>& fields, const QString& path, Progress& progress)
{
    progress.total = table.recordCount();
    if (format == db::MemTableStorage::Format::Json) {
        // Streamed in blocks: no copy of the whole text in memory, and a stop ends it early.
        text::AtomicFileWriter writer;
        if (const QString failure = writer.open(path); !failure.isEmpty())
            return writeError(path, failure);
        QString failure;
        const bool written =
            db::MemTableStorage::writeJson(table, pretty, fields, kBlockSize, [&](QByteArrayView text, int done) {
                if (progress.stop)
                    return false;
                failure = writer.write(text.data(), text.size());
                progress.done = done;
                return failure.isEmpty();
            });
        // Checked before `written`, because writeJson returns false both when stopped and when a
        // write failed; only the failure text tells the two apart.
        if (!failure.isEmpty())
            return writeError(path, failure);
        if (!written)
            return false; // stopped; the writer removes its temporary file
        if (const QString committed = writer.commit(); !committed.isEmpty())
            return writeError(path, committed);
        progress.done = progress.total.load();
        return true;
    }
    // XML and binary are serialized whole in memory first; a stop raised meanwhile is noticed only
    // once the bytes are ready.
    const QByteArray bytes = db::MemTableStorage::toBytes(table, format, pretty, fields);
    if (progress.stop)
        return false;
    text::AtomicFileWriter writer;
    if (const QString failure = writer.open(path); !failure.isEmpty())
        return writeError(path, failure);
    // In blocks, so that a stop still ends a long write.
    for (qsizetype at = 0; at < bytes.size(); at += kBlockSize) {
        if (progress.stop)
            return false;
        // The last block is shorter: e.g. 2.5 MiB go out as 1, 1 and 0.5 MiB, with a stop check
        // before each.
        if (const QString failure = writer.write(bytes.constData() + at, std::min(kBlockSize, bytes.size() - at));
            !failure.isEmpty())
            return writeError(path, failure);
    }
    if (const QString failure = writer.commit(); !failure.isEmpty())
        return writeError(path, failure);
    progress.done = progress.total.load();
    return true;
}

db::Result<bool> ExportToFile(const db::MemTable& table, const QList<GridCopy::Column>& columns,
                              const TextOptions& options, bool pretty, const QString& path, Progress& progress)
{
    // Only .txt is written in the locale's encoding; .csv and .tsv always go out in UTF-8.
    const FileKind kind = ExportKindOf(path);
    if (IsDelimitedText(kind))
        return WriteDelimitedText(table, columns, TextOptionsFor(kind, options), kind == FileKind::Text, path,
                                  progress);
    QList<int> fields;
    for (const GridCopy::Column& c : columns) {
        // The same field check as the delimited writer, so an unknown column fails before any file
        // work.
        if (c.field < 0 || c.field >= table.fieldCount())
            return db::Error::make(QStringLiteral("Field \"%1\" not found").arg(c.name));
        fields << c.field;
    }
    return WriteStorage(table, StorageFormatOf(path), pretty, fields, path, progress);
}

db::Result<ImportFile> LoadImportFile(const QString& path, const QString& separator)
{
    const FileKind kind = ExportKindOf(path);
    if (!IsDelimitedText(kind)) {
        // JSON, XML and binary come back as a typed table, so `text` is false and values are not
        // parsed again.
        db::Result<db::MemTablePtr> table = db::MemTableStorage::load(path, StorageFormatOf(path));
        if (!table.ok())
            return table.error();
        return ImportFile{table.value(), false};
    }
    db::DelimitedTextReader::Options o;
    o.separator = kind == FileKind::Csv   ? QByteArrayLiteral(",")
                  : kind == FileKind::Tsv ? QByteArrayLiteral("\t")
                                          : SeparatorOf(separator).toUtf8();
    // Only .tsv keeps its Tab without sniffing the header line; .csv and .txt may turn out to use
    // another separator.
    o.sniff = kind != FileKind::Tsv;
    o.localeEncoding = kind == FileKind::Text;
    db::Result<db::MemTablePtr> table = db::DelimitedTextReader::load(path, o);
    if (!table.ok())
        return table.error();
    return ImportFile{table.value(), true};
}

} // namespace ResultExport
