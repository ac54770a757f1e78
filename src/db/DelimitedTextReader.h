#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "MemTable.h"
#include "Result.h"

namespace db {

// Reads delimited text (CSV, tab-separated and the like) into a table of text fields named by
// the header line: files this program writes and those of psql's \copy ... CSV HEADER, the
// mariadb client's batch output, the sqlite3 shell's -csv -header output and spreadsheets.
//
//  - UTF-8, with or without a byte-order mark; CR LF, LF or CR line ends.
//  - A field in double quotes may hold separators, line breaks and quotes (doubled); a quote
//    inside an unquoted field is an ordinary character.
//  - An unquoted empty field and an unquoted \N are NULL; a quoted empty field ("") is an empty
//    text.
//  - A line with fewer fields than the header leaves the rest NULL; empty lines are skipped.
// A malformed file gives one error naming its line and no table: a quoted field that is not
// closed, a line with more fields than the header, bytes that are not UTF-8 (unless the locale's
// encoding is allowed for them, see Options).
class DelimitedTextReader {
public:
    struct Options {
        // The separator; empty, or with `sniff` when the header line does not hold it: the one of
        // ',', Tab, ';' and '|' found most often in the header line outside quotes (a comma when
        // there is none).
        QByteArray separator;
        bool sniff = false;
        // Text that is not UTF-8 is read in the locale's encoding when that is not UTF-8 (files
        // this program writes in it); otherwise such text is an error.
        bool localeEncoding = false;
    };

    static Result<MemTablePtr> read(QByteArrayView data, const Options& options);
    // Reads the file at `path` (mapped, not copied, while it is read).
    static Result<MemTablePtr> load(const QString& path, const Options& options);

    // The separator `read` finds in `headerLine` (see Options::separator).
    static QByteArray sniffSeparator(QByteArrayView headerLine);
};

} // namespace db
