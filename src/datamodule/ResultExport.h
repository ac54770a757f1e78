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

enum class FileKind { Json, Xml, Csv, Tsv, Text, Binary };

// The kind of file `path` names, by its extension ignoring case: .json, .xml, .csv, .tsv, .txt,
// and binary for any other or none. Export writes it, import reads it.
FileKind ExportKindOf(const QString& path);
// Csv, Tsv and Text: delimited text.
bool IsDelimitedText(FileKind kind);
// The storage format of `path`: .json, .xml, binary for any other.
db::MemTableStorage::Format StorageFormatOf(const QString& path);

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

// The text options a file kind is written with: .csv a comma, .tsv a Tab, both with a header
// line and without row numbers; .txt the panel's `panel`.
TextOptions TextOptionsFor(FileKind kind, const TextOptions& panel);

// Writes the delimited text of `table` to `path`: the header line (with headers: "#" first with
// row numbers, then the column names in comma-text form, joined by the separator), then one line
// per record in the table's order (deleted records left out): the row number (the grid's: the
// record number) and the columns' values as db::ValueText writes them, separated by the
// separator, none after the last; CR LF after every line. NULL is an empty field, an empty text
// "" (as CSV writers do, so that the two read back apart); a value holding the separator, a
// double quote, a CR or an LF is put in double quotes with its quotes doubled (RFC 4180). The
// text goes out in UTF-8, or with `localeEncoding` in the locale's encoding, without a
// byte-order mark, in blocks, to a temporary file renamed over `path` at the end. True when
// written; false when `progress.stop` was raised first (no file is left behind and an old one at
// `path` stays).
db::Result<bool> WriteDelimitedText(const db::MemTable& table, const QList<GridCopy::Column>& columns,
                                    const TextOptions& options, bool localeEncoding, const QString& path,
                                    Progress& progress);

// Saves the fields `fields` (in that order; empty: all) of `table` (in its order) to `path` in a
// storage format, replacing the file at once at the end. False when `progress.stop` was raised
// before the file was written.
db::Result<bool> WriteStorage(const db::MemTable& table, db::MemTableStorage::Format format, bool pretty,
                              const QList<int>& fields, const QString& path, Progress& progress);

// A file loaded for the import: its records, and whether they are the texts of delimited text.
struct ImportFile {
    db::MemTablePtr table;
    bool text = false;
};
// Loads `path` for the import by its kind: delimited text (.csv with a comma, .tsv with a Tab,
// .txt with the panel's separator text `separator`, each unless the header line shows another;
// .txt in the locale's encoding too) or a storage format. May run on a worker thread.
db::Result<ImportFile> LoadImportFile(const QString& path, const QString& separator);

// The export of the result frame: by ExportKindOf(path), delimited text (.csv, .tsv, or .txt
// with `options` in the locale's encoding) or the storage format with `pretty`, of the columns
// `columns` in their order and the records in `table`'s order.
db::Result<bool> ExportToFile(const db::MemTable& table, const QList<GridCopy::Column>& columns,
                              const TextOptions& options, bool pretty, const QString& path,
                              Progress& progress);

} // namespace ResultExport
