#pragma once

#include <string>

#include <bson/bson.h>

namespace db {

// Writes BSON values as compact relaxed MongoDB Extended JSON (no blanks): numbers as numbers,
// other BSON types in their "$..." wrappers. Documents and arrays nested deeper than kMaxDepth
// levels (twice what MongoDB stores) are written as {"$error": "..."} saying so: the writer
// recurses once per level, and a reply may come from any server.
class MongoJsonWriter {
public:
    static constexpr int kMaxDepth = 200;

    // Appends the value `iter` points at.
    static void appendValue(std::string& out, const bson_iter_t* iter) { appendValue(out, iter, 0); }
    // Appends a whole document ({...}) or, with `asArray`, its values as an array ([...]).
    static void appendDocument(std::string& out, const bson_t* doc, bool asArray)
    {
        appendDocument(out, doc, asArray, 0);
    }
    static std::string toJson(const bson_t* doc);
    static void appendString(std::string& out, const char* utf8, size_t length);

private:
    static void appendValue(std::string& out, const bson_iter_t* iter, int depth);
    static void appendDocument(std::string& out, const bson_t* doc, bool asArray, int depth);
};

} // namespace db
