#pragma once

#include <string>

#include <bson/bson.h>

namespace db {

// Writes BSON values as compact relaxed MongoDB Extended JSON (no blanks): numbers as numbers,
// other BSON types in their "$..." wrappers.
class MongoJsonWriter {
public:
    // Appends the value `iter` points at.
    static void appendValue(std::string& out, const bson_iter_t* iter);
    // Appends a whole document ({...}) or, with `asArray`, its values as an array ([...]).
    static void appendDocument(std::string& out, const bson_t* doc, bool asArray);
    static std::string toJson(const bson_t* doc);
    static void appendString(std::string& out, const char* utf8, size_t length);
};

} // namespace db
