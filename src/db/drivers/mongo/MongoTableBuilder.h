#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <bson/bson.h>

#include "db/FieldDef.h"
#include "db/MemTable.h"

namespace db {

// Turns documents into rows: one row per document, the columns the union of the documents'
// top-level field names in order of first appearance ("_id" first). A column whose values all
// have one kind is typed by it (int32 Integer, int64 Largeint, double Float, decimal FMTBcd,
// bool Boolean, date TimeStamp, string WideString; numbers of several kinds widen); any other
// column is WideString holding strings as they are and every other value as compact relaxed
// Extended JSON. Missing fields, null and undefined are NULL.
//
// The columns are known only once every document was seen, so the documents are kept (as their
// raw bytes) until fill().
class MongoTableBuilder {
public:
    void add(const bson_t* doc);
    int documentCount() const { return static_cast<int>(m_offsets.size()); }
    void clear();

    FieldDefs fields() const;
    // Appends one row per document to `table` (whose fields are fields()). `afterBlock` is
    // called after every block of rows; returning false stops (fill() then returns false).
    bool fill(MemTable& table, const std::function<bool()>& afterBlock = {}) const;
    // fields() and fill() into a new table.
    MemTablePtr toTable() const;

    // The BSON type name ("int", "long", "double", "decimal", "bool", "date", "string",
    // "objectId", "object", "array", ...) of a type.
    static const char* typeName(bson_type_t type);

private:
    struct Column {
        std::string name;
        uint32_t types = 0; // bit per BSON type seen (null and undefined not counted)
        size_t maxText = 0; // longest string value, bytes
    };
    // Column index of key `key` (length `len`) found at position `pos` of a document.
    int columnOf(const char* key, size_t len, size_t pos);
    FieldDef fieldOf(const Column& c) const;

    std::string m_bytes;           // the documents, one after another
    std::vector<size_t> m_offsets; // where each document starts
    std::vector<Column> m_columns;
    std::unordered_map<std::string, int> m_index;
    std::vector<int> m_lastLayout; // column of each key position of the previous document
    bool m_idSeen = false;
};

} // namespace db
