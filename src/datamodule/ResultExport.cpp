#include "ResultExport.h"

#include <QFileInfo>
#include <QStringConverter>

#include <cstring>

#include "db/LocalSql.h"
#include "text/AtomicFileWriter.h"

namespace ResultExport {

namespace {

constexpr qsizetype kBlockSize = 1 << 20;

db::Error writeError(const QString& path, const QString& failure)
{
    return db::Error::make(QStringLiteral("Cannot write \"%1\": %2").arg(path, failure));
}

bool needsQuotes(const char* data, qsizetype size, const QByteArray& separator)
{
    const QByteArrayView v(data, size);
    if (std::memchr(data, '"', size_t(size)) || std::memchr(data, '\n', size_t(size)) ||
        std::memchr(data, '\r', size_t(size)))
        return true;
    return !separator.isEmpty() && v.indexOf(separator) >= 0;
}

void appendQuoted(QByteArray& out, const char* data, qsizetype size)
{
    out += '"';
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == '"')
            out += '"';
        out += data[i];
    }
    out += '"';
}

// Sends UTF-8 blocks to the file, re-encoded when the locale's encoding is not UTF-8.
class BlockSink {
public:
    explicit BlockSink(text::AtomicFileWriter& writer) : m_writer(writer), m_encoder(QStringConverter::System)
    {
        m_utf8 = !m_encoder.isValid() || QByteArray(m_encoder.name()).compare("UTF-8", Qt::CaseInsensitive) == 0;
    }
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
    const QString ext = QFileInfo(path).suffix();
    if (ext.compare(QLatin1String("json"), Qt::CaseInsensitive) == 0)
        return FileKind::Json;
    if (ext.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0)
        return FileKind::Xml;
    if (ext.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0)
        return FileKind::Text;
    return FileKind::Binary;
}

db::MemTableStorage::Format ImportFormatOf(const QString& path)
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
    return QStringLiteral("JSON Files (*.json)|*.json|XML Files (*.xml)|*.xml|Text Files (*.txt)|*.txt|"
                          "Binary Files (*.bin)|*.bin|All Files (*.*)|*.*");
}

QString ImportFilter()
{
    return QStringLiteral("JSON Files (*.json)|*.json|XML Files (*.xml)|*.xml|Binary Files (*.bin)|*.bin");
}

QString FileDialogFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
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
    return text.compare(QStringLiteral("\\t"), Qt::CaseInsensitive) == 0 ? QStringLiteral("\t") : text;
}

QByteArray QuotedField(const QByteArray& utf8, const QByteArray& separator)
{
    if (!needsQuotes(utf8.constData(), utf8.size(), separator))
        return utf8;
    QByteArray out;
    appendQuoted(out, utf8.constData(), utf8.size());
    return out;
}

db::Result<bool> WriteDelimitedText(const db::MemTable& table, const QList<GridCopy::Column>& columns,
                                    const TextOptions& o, const QString& path, Progress& progress)
{
    const QByteArray sep = SeparatorOf(o.separator).toUtf8();
    for (const GridCopy::Column& c : columns)
        if (c.field < 0 || c.field >= table.fieldCount())
            return db::Error::make(QStringLiteral("Field \"%1\" not found").arg(c.name));

    text::AtomicFileWriter writer;
    if (const QString failure = writer.open(path); !failure.isEmpty())
        return writeError(path, failure);
    BlockSink sink(writer);

    QByteArray block;
    block.reserve(kBlockSize + 4096);
    if (o.headers) {
        QList<QByteArray> names;
        if (o.rowNumbers)
            names << QByteArrayLiteral("#");
        for (const GridCopy::Column& c : columns) {
            const QString name = GridCopy::CommaTextName(c.name);
            names << (name.startsWith(QLatin1Char('"')) ? name.toUtf8() : QuotedField(name.toUtf8(), sep));
        }
        block += names.join(sep);
        block += "\r\n";
    }

    const int slots = table.recordSlotCount();
    progress.total = slots;
    for (int record = 0; record < slots; ++record) {
        if (table.statusOfRecord(record) == db::UpdateStatus::Deleted)
            continue;
        const int row = table.rowOfRecord(record);
        if (o.rowNumbers) {
            block += QByteArray::number(record + 1);
            block += sep;
        }
        for (const GridCopy::Column& c : columns) {
            const qsizetype start = block.size();
            db::LocalSql::appendValueText(block, table, row, c.field);
            if (needsQuotes(block.constData() + start, block.size() - start, sep)) {
                const QByteArray value = block.mid(start);
                block.truncate(start);
                appendQuoted(block, value.constData(), value.size());
            }
            block += sep;
        }
        block += "\r\n";
        if (block.size() >= kBlockSize) {
            if (progress.stop)
                return false; // the writer removes its temporary file
            if (const QString failure = sink.write(block); !failure.isEmpty())
                return writeError(path, failure);
            block.clear();
            progress.done = record + 1;
        }
    }
    if (progress.stop)
        return false;
    if (const QString failure = sink.write(block); !failure.isEmpty())
        return writeError(path, failure);
    if (const QString failure = writer.commit(); !failure.isEmpty())
        return writeError(path, failure);
    progress.done = slots;
    return true;
}

db::Result<bool> WriteStorage(const db::MemTable& table, db::MemTableStorage::Format format, bool pretty,
                              const QString& path, Progress& progress)
{
    progress.total = table.recordCount();
    const QByteArray bytes = db::MemTableStorage::toBytes(table, format, pretty);
    if (progress.stop)
        return false;
    text::AtomicFileWriter writer;
    if (const QString failure = writer.open(path); !failure.isEmpty())
        return writeError(path, failure);
    // In blocks, so that a stop still ends a long write.
    for (qsizetype at = 0; at < bytes.size(); at += kBlockSize) {
        if (progress.stop)
            return false;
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
    switch (ExportKindOf(path)) {
    case FileKind::Text:
        return WriteDelimitedText(table, columns, options, path, progress);
    case FileKind::Json:
        return WriteStorage(table, db::MemTableStorage::Format::Json, pretty, path, progress);
    case FileKind::Xml:
        return WriteStorage(table, db::MemTableStorage::Format::Xml, pretty, path, progress);
    case FileKind::Binary:
        break;
    }
    return WriteStorage(table, db::MemTableStorage::Format::Binary, pretty, path, progress);
}

} // namespace ResultExport
