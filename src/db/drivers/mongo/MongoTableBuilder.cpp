/*
 * Builds an in-memory table from BSON documents in two passes. add() copies each document's raw
 * bytes into one buffer, records where it starts, and folds every top-level key into a column,
 * keeping a bitmask of the BSON types the column held and its longest string. fields() turns each
 * column's bitmask into a field type. fill() then walks the stored documents again and puts each
 * value in its column, or NULL. Both passes remember which column each key position of the
 * previous document used, so documents of the same shape skip the hash lookup.
 */
#include "MongoTableBuilder.h"

#include <cstring>

#include "MongoJsonWriter.h"

namespace db {

namespace {

// Each BSON type sets the bit given by the low five bits of its code; e.g. int32 (code 16) sets 1
// << 16.
constexpr uint32_t bit(bson_type_t t) { return 1u << (static_cast<uint32_t>(t) & 31); }
constexpr uint32_t kNumbers = bit(BSON_TYPE_INT32) | bit(BSON_TYPE_INT64) | bit(BSON_TYPE_DOUBLE)
                              | bit(BSON_TYPE_DECIMAL128);
// Number of rows between calls to fill()'s afterBlock callback.
constexpr int kBlockRows = 4096;

// True only when at least one type was seen and none lies outside `allowed`. A column of nulls
// only (types 0) matches nothing and so ends as an unlimited WideString.
bool isOnly(uint32_t types, uint32_t allowed) { return types != 0 && (types & ~allowed) == 0; }

} // namespace

// Any code not listed gives "unknown".
const char* MongoTableBuilder::typeName(bson_type_t type)
{
    switch (type) {
    case BSON_TYPE_DOUBLE: return "double";
    case BSON_TYPE_UTF8: return "string";
    case BSON_TYPE_DOCUMENT: return "object";
    case BSON_TYPE_ARRAY: return "array";
    case BSON_TYPE_BINARY: return "binData";
    case BSON_TYPE_UNDEFINED: return "undefined";
    case BSON_TYPE_OID: return "objectId";
    case BSON_TYPE_BOOL: return "bool";
    case BSON_TYPE_DATE_TIME: return "date";
    case BSON_TYPE_NULL: return "null";
    case BSON_TYPE_REGEX: return "regex";
    case BSON_TYPE_DBPOINTER: return "dbPointer";
    case BSON_TYPE_CODE: return "javascript";
    case BSON_TYPE_SYMBOL: return "symbol";
    case BSON_TYPE_CODEWSCOPE: return "javascriptWithScope";
    case BSON_TYPE_INT32: return "int";
    case BSON_TYPE_TIMESTAMP: return "timestamp";
    case BSON_TYPE_INT64: return "long";
    case BSON_TYPE_DECIMAL128: return "decimal";
    case BSON_TYPE_MAXKEY: return "maxKey";
    case BSON_TYPE_MINKEY: return "minKey";
    default: return "unknown";
    }
}

// Drops the documents and the columns, so nothing from an earlier result carries into the next.
void MongoTableBuilder::clear()
{
    m_bytes.clear();
    m_offsets.clear();
    m_columns.clear();
    m_index.clear();
    m_lastLayout.clear();
    m_idSeen = false;
}

int MongoTableBuilder::columnOf(const char* key, size_t len, size_t pos)
{
    // Fast path: if the key at this position matches what the previous document had there, that
    // column is reused without hashing.
    if (pos < m_lastLayout.size()) {
        const int c = m_lastLayout[pos];
        const std::string& name = m_columns[c].name;
        if (name.size() == len && std::memcmp(name.data(), key, len) == 0)
            return c;
    }
    std::string k(key, len);
    auto found = m_index.find(k);
    int c;
    if (found != m_index.end()) {
        c = found->second;
    } else {
        // "_id" always comes first, even when an earlier document lacked it.
        if (k == "_id" && !m_columns.empty()) {
            m_columns.insert(m_columns.begin(), Column{k, 0, 0});
            // Putting _id at the front shifts every existing column one place right, so the name
            // map and the cached layout are shifted to match.
            for (auto& [name, index] : m_index)
                ++index;
            for (int& l : m_lastLayout)
                ++l;
            c = 0;
        } else {
            c = static_cast<int>(m_columns.size());
            m_columns.push_back(Column{k, 0, 0});
        }
        m_index.emplace(std::move(k), c);
    }
    // The layout grows to the widest document seen. Stale entries beyond a shorter document are
    // harmless, because the name check above rejects them.
    if (pos >= m_lastLayout.size())
        m_lastLayout.resize(pos + 1);
    m_lastLayout[pos] = c;
    return c;
}

void MongoTableBuilder::add(const bson_t* doc)
{
    m_offsets.push_back(m_bytes.size());
    // The bytes are stored before iteration, so a document whose iterator cannot be set up still
    // counts and still gets a row.
    m_bytes.append(reinterpret_cast<const char*>(bson_get_data(doc)), doc->len);
    bson_iter_t it;
    if (!bson_iter_init(&it, doc))
        return;
    size_t pos = 0;
    while (bson_iter_next(&it)) {
        const int c = columnOf(bson_iter_key(&it), bson_iter_key_len(&it), pos++);
        Column& col = m_columns[c];
        const bson_type_t t = bson_iter_type(&it);
        // Null and undefined add no type bit, so a column holding ints and nulls stays Integer.
        if (t == BSON_TYPE_NULL || t == BSON_TYPE_UNDEFINED)
            continue;
        col.types |= bit(t);
        if (t == BSON_TYPE_UTF8) {
            uint32_t len = 0;
            bson_iter_utf8(&it, &len);
            // maxText counts UTF-8 bytes, not characters, and later sets the WideString size.
            col.maxText = std::max<size_t>(col.maxText, len);
        }
    }
}

FieldDef MongoTableBuilder::fieldOf(const Column& c) const
{
    FieldDef f;
    f.name = QString::fromUtf8(c.name.data(), qsizetype(c.name.size()));
    f.baseColumn = f.name;
    f.readOnly = true;
    f.inPrimaryKey = c.name == "_id";
    const uint32_t t = c.types;
    // single ends as the type code when exactly one bit is set, and as -1 otherwise.
    int single = -1;
    for (int i = 0; i < 32; ++i)
        if (t == (1u << i))
            single = i;
    // A single type shows its BSON name, no types shows "null", and several show "mixed".
    f.nativeTypeName = single >= 0 ? QString::fromLatin1(typeName(static_cast<bson_type_t>(single)))
                                   : (t == 0 ? QStringLiteral("null") : QStringLiteral("mixed"));
    if (isOnly(t, bit(BSON_TYPE_INT32))) {
        f.type = FieldType::Integer;
    } else if (isOnly(t, bit(BSON_TYPE_INT32) | bit(BSON_TYPE_INT64))) {
        f.type = FieldType::Largeint;
    } else if (isOnly(t, kNumbers) && (t & bit(BSON_TYPE_DECIMAL128))) {
        f.type = FieldType::FMTBcd;
        f.precision = 34;
        f.scale = 6;
    } else if (isOnly(t, kNumbers)) {
        f.type = FieldType::Float;
    } else if (isOnly(t, bit(BSON_TYPE_BOOL))) {
        f.type = FieldType::Boolean;
    } else if (isOnly(t, bit(BSON_TYPE_DATE_TIME))) {
        f.type = FieldType::TimeStamp;
    } else {
        f.type = FieldType::WideString;
        // A column of strings only is sized by its longest value, at least 1 and at most
        // kUnlimited. Any other mix is unlimited.
        f.size = isOnly(t, bit(BSON_TYPE_UTF8)) ? int(std::max<size_t>(1, std::min<size_t>(c.maxText, FieldDef::kUnlimited)))
                                                : FieldDef::kUnlimited;
    }
    return f;
}

FieldDefs MongoTableBuilder::fields() const
{
    FieldDefs out;
    out.reserve(qsizetype(m_columns.size()));
    for (const Column& c : m_columns)
        out.append(fieldOf(c));
    return out;
}

// The types are read back from the table's fields, so the switch below follows the fields the
// table was built with.
bool MongoTableBuilder::fill(MemTable& table, const std::function<bool()>& afterBlock) const
{
    const size_t columns = m_columns.size();
    std::vector<FieldType> types(columns);
    for (size_t c = 0; c < columns; ++c)
        types[c] = table.field(int(c)).type;
    // Each slot holds an iterator left on that column's value in the current document. `present`
    // marks which slots belong to this document.
    std::vector<bson_iter_t> slots(columns);
    std::vector<unsigned char> present(columns);
    std::vector<int> layout; // column of each key position of the previous document
    std::string text;
    for (size_t d = 0; d < m_offsets.size(); ++d) {
        const size_t begin = m_offsets[d];
        // A document ends where the next one begins; the last one ends at the end of the buffer.
        const size_t end = d + 1 < m_offsets.size() ? m_offsets[d + 1] : m_bytes.size();
        bson_t doc;
        std::fill(present.begin(), present.end(), 0);
        if (bson_init_static(&doc, reinterpret_cast<const uint8_t*>(m_bytes.data() + begin), end - begin)) {
            bson_iter_t it;
            bson_iter_init(&it, &doc);
            size_t pos = 0;
            while (bson_iter_next(&it)) {
                const char* key = bson_iter_key(&it);
                const size_t len = bson_iter_key_len(&it);
                int c = -1;
                if (pos < layout.size()) {
                    const std::string& name = m_columns[layout[pos]].name;
                    if (name.size() == len && std::memcmp(name.data(), key, len) == 0)
                        c = layout[pos];
                }
                if (c < 0) {
                    // at() throws for a key missing from the index; the keys come from the same
                    // bytes add() walked.
                    c = m_index.at(std::string(key, len));
                    if (pos >= layout.size())
                        layout.resize(pos + 1);
                    layout[pos] = c;
                }
                ++pos;
                // Copying the iterator keeps its position, so each value can be read after the key
                // walk, in column order.
                slots[c] = it;
                present[c] = 1;
            }
        }
        table.beginRow();
        for (size_t c = 0; c < columns; ++c) {
            const bson_iter_t* it = &slots[c];
            const bson_type_t t = present[c] ? bson_iter_type(it) : BSON_TYPE_NULL;
            if (t == BSON_TYPE_NULL || t == BSON_TYPE_UNDEFINED) {
                table.addNull();
                continue;
            }
            switch (types[c]) {
            case FieldType::Integer:
            case FieldType::Largeint:
                // Integer and Largeint columns hold only int32 and int64 values, so anything that
                // is not int32 is read as int64.
                table.addInt(t == BSON_TYPE_INT32 ? bson_iter_int32(it) : bson_iter_int64(it));
                break;
            case FieldType::Float:
                // A Float column may mix double, int32 and int64 values; each is read with its own
                // accessor and widened to double.
                table.addDouble(t == BSON_TYPE_DOUBLE ? bson_iter_double(it)
                                : t == BSON_TYPE_INT32 ? double(bson_iter_int32(it))
                                                       : double(bson_iter_int64(it)));
                break;
            case FieldType::Boolean: table.addBool(bson_iter_bool(it)); break;
            // A date goes in as its int64 milliseconds value.
            case FieldType::TimeStamp: table.addInt(bson_iter_date_time(it)); break;
            case FieldType::FMTBcd:
                if (t == BSON_TYPE_DECIMAL128) {
                    bson_decimal128_t dec;
                    bson_iter_decimal128(it, &dec);
                    char buf[BSON_DECIMAL128_STRING];
                    bson_decimal128_to_string(&dec, buf);
                    table.addText(buf, qsizetype(std::strlen(buf)));
                } else {
                    // Numbers that are not decimal128 in an FMTBcd column are written as their
                    // Extended JSON text.
                    text.clear();
                    MongoJsonWriter::appendValue(text, it);
                    table.addText(text.data(), qsizetype(text.size()));
                }
                break;
            default:
                // Strings go in as they are, without quotes; every other value becomes its
                // Extended JSON text.
                if (t == BSON_TYPE_UTF8) {
                    uint32_t len = 0;
                    const char* s = bson_iter_utf8(it, &len);
                    table.addText(s, qsizetype(len));
                } else {
                    text.clear();
                    MongoJsonWriter::appendValue(text, it);
                    table.addText(text.data(), qsizetype(text.size()));
                }
                break;
            }
        }
        table.endRow();
        // afterBlock runs after every kBlockRows rows, e.g. after rows 4096 and 8192, but not
        // after a last partial block. Returning false stops the fill, and the rows already
        // appended stay.
        if (afterBlock && (d + 1) % kBlockRows == 0 && !afterBlock())
            return false;
    }
    return true;
}

MemTablePtr MongoTableBuilder::toTable() const
{
    auto table = std::make_shared<MemTable>(fields());
    // No callback is passed here, so every document is appended.
    fill(*table);
    table->finishAppend();
    return table;
}

} // namespace db
