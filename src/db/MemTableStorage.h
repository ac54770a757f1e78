#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include "Result.h"
#include "MemTable.h"

namespace db {

// Saves and loads a MemTable with its field definitions and rows in three formats:
//  - JSON: {"format": "skarvo-dataset", "version": 1, "fields": [{"name", "type", "size",
//    "precision", "scale", "nullable", "readOnly"}...], "rows": [[v, ...], ...]} — numbers as
//    numbers (integers beyond 2^53 as strings), text as strings, bytes as base64 strings, dates
//    and times as ISO strings, NULL as null;
//  - XML: <dataset format="skarvo-dataset" version="1"><fields><field .../></fields><rows>
//    <r><v>...</v><v null="1"/></r>...</rows></dataset>, values as text (bytes, and text XML
//    cannot hold, base64 with enc="base64");
//  - binary: a compact versioned format ("SKVODS" magic), fastest to save and load.
// What is saved: the records in the table's order, deleted records left out, current values.
// Loading builds a new table; a damaged, truncated or foreign file gives an error and no table.
class MemTableStorage {
public:
    enum class Format { Json, Xml, Binary };

    static Result<> save(const MemTable& table, const QString& path, Format format, bool pretty = false);
    static Result<MemTablePtr> load(const QString& path, Format format);

    // `fields`: the fields to write, in that order; empty for all in field order.
    static QByteArray toBytes(const MemTable& table, Format format, bool pretty = false,
                              const QList<int>& fields = {});
    // The JSON form of toBytes() written in pieces: `flush` gets the next piece of the text (with
    // the number of records done) whenever about `blockSize` bytes are ready, and the rest at the
    // end. Stops and returns false as soon as `flush` returns false.
    static bool writeJson(const MemTable& table, bool pretty, const QList<int>& fields, qsizetype blockSize,
                          const std::function<bool(QByteArrayView, int)>& flush);
    static Result<MemTablePtr> fromBytes(const QByteArray& bytes, Format format);
};

} // namespace db
