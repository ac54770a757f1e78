#pragma once

#include <QList>
#include <QString>

#include <atomic>

#include "GridCopy.h"
#include "db/MemTable.h"
#include "db/MemTableStorage.h"
#include "db/Result.h"

// Writing a result to a file (JSON, XML, binary dataset storage or delimited text) and the file
// kinds and dialog filters of the result frame's export and import. Widget-free; the writers
// read the table only, so they may run on a worker thread over a table nobody changes meanwhile
// (a snapshot of the shown one).
namespace ResultExport {

enum class FileKind { Json, Xml, Text, Binary };

// The kind an export writes to `path`, by its extension ignoring case: .json, .xml, .txt, and
// binary for any other or none.
FileKind ExportKindOf(const QString& path);
// The storage format an import reads from `path`: .json, .xml, binary for any other (.txt too).
db::MemTableStorage::Format ImportFormatOf(const QString& path);

// The dialogs' filters as written in the program's "Name|pattern|Name|pattern" form.
QString ExportFilter();
QString ImportFilter();
// Such a filter in a file dialog's form: "Name (pattern);;Name (pattern)" (a name that already
// shows its pattern in brackets stays as it is; patterns separated by ';' become blank-separated).
QString FileDialogFilter(const QString& filter);
// The extension a name typed without one gets: the binary format's.
QString ExportDefaultSuffix();

// Work shared between a running export or import and the thread that watches it.
struct Progress {
    std::atomic<qint64> done{0};  // records written or appended
    std::atomic<qint64> total{0}; // records to do, 0 while unknown
    std::atomic<bool> stop{false};
};

struct TextOptions {
    QString separator = QStringLiteral("\\t"); // the two characters \t (any case) mean a Tab
    bool headers = true;
    bool rowNumbers = false;
};

// The separator a separator text stands for: a Tab for \t or \T, the text itself otherwise.
QString SeparatorOf(const QString& text);

// A field of delimited text as a reader can split it back: in double quotes, inner ones doubled,
// when it holds the separator, a double quote, a CR or an LF; as it stands otherwise.
QByteArray QuotedField(const QByteArray& utf8, const QByteArray& separator);

// Writes the delimited text of `table` to `path`: the header line (with headers: "#" first with
// row numbers, then the column names in comma-text form, joined by the separator), then one line
// per record in stored order (deleted records left out): the row number (stored position + 1)
// and every column's value in the local SQL engine's text form (NULL empty), each followed by
// the separator; CR LF after every line. Values are quoted as QuotedField() says. The text goes
// out in the locale's encoding without a byte-order mark, in blocks, to a temporary file renamed
// over `path` at the end. True when written; false when `progress.stop` was raised first (no
// file is left behind and an old one at `path` stays).
db::Result<bool> WriteDelimitedText(const db::MemTable& table, const QList<GridCopy::Column>& columns,
                                    const TextOptions& options, const QString& path, Progress& progress);

// Saves `table` (in its order) to `path` in a storage format, replacing the file at once at the
// end. False when `progress.stop` was raised before the file was written.
db::Result<bool> WriteStorage(const db::MemTable& table, db::MemTableStorage::Format format, bool pretty,
                              const QString& path, Progress& progress);

// The export of the result frame: by ExportKindOf(path), delimited text with `options` or the
// storage format with `pretty`.
db::Result<bool> ExportToFile(const db::MemTable& table, const QList<GridCopy::Column>& columns,
                              const TextOptions& options, bool pretty, const QString& path,
                              Progress& progress);

} // namespace ResultExport
