/*
 * Turns BSON values into compact relaxed Extended JSON by walking a document with bson_iter.
 * appendDocument loops over the keys, and appendValue switches on each value's type, calling back
 * into appendDocument with depth + 1 for subdocuments, arrays and code scopes. Helpers in the
 * anonymous namespace write numbers, dates, binary data and ObjectIds.
 */
#include "MongoJsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "text/JsonString.h"

namespace db {

namespace {

void appendInt(std::string& out, long long v)
{
    // 24 bytes hold the longest long long, 20 characters with the sign.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendDouble(std::string& out, double d)
{
    // JSON has no NaN or infinity literals, so these use the $numberDouble wrapper.
    if (std::isnan(d)) {
        out += R"({"$numberDouble":"NaN"})";
        return;
    }
    if (std::isinf(d)) {
        out += d > 0 ? R"({"$numberDouble":"Infinity"})" : R"({"$numberDouble":"-Infinity"})";
        return;
    }
    char buf[32];
    // to_chars without a precision writes the shortest text that reads back as the same double.
    // For example, 3 gives "3" and becomes "3.0", while 1e+20 already has an exponent and is left
    // as it is.
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    const std::string_view s(buf, r.ptr - buf);
    out += s;
    // A whole double keeps a fraction so that it reads back as a double.
    if (s.find_first_of(".eE") == std::string_view::npos)
        out += ".0";
}

void appendDate(std::string& out, int64_t ms)
{
    // Relaxed form: ISO-8601 text for years 1970..9999, the canonical form otherwise.
    if (ms < 0 || ms >= 253402300800000LL) {
        out += R"({"$date":{"$numberLong":")";
        appendInt(out, ms);
        out += "\"}}";
        return;
    }
    // ms is non-negative here, so the division and ms % 1000 give the right second and
    // millisecond. For example, 1500 gives 1970-01-01T00:00:01.500Z in UTC.
    const time_t secs = static_cast<time_t>(ms / 1000);
    struct tm tm;
    gmtime_r(&secs, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms % 1000));
    out += R"({"$date":")";
    out += buf;
    out += "\"}";
}

void appendBase64(std::string& out, const uint8_t* data, uint32_t len)
{
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    uint32_t i = 0;
    // Each full group of 3 bytes becomes 4 characters. One leftover byte gives 2 characters and
    // "==", and two leftover bytes give 3 characters and "=". For example, 4 bytes give 4 + 2
    // characters and "==".
    for (; i + 2 < len; i += 3) {
        const uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += k[v >> 18];
        out += k[(v >> 12) & 63];
        out += k[(v >> 6) & 63];
        out += k[v & 63];
    }
    if (i < len) {
        const uint32_t v = (data[i] << 16) | (i + 1 < len ? data[i + 1] << 8 : 0);
        out += k[v >> 18];
        out += k[(v >> 12) & 63];
        out += i + 1 < len ? k[(v >> 6) & 63] : '=';
        out += '=';
    }
}

void appendOid(std::string& out, const bson_oid_t* oid)
{
    // 24 hex digits plus the terminating NUL.
    char hex[25];
    bson_oid_to_string(oid, hex);
    out += R"({"$oid":")";
    out += hex;
    out += "\"}";
}

} // namespace

void MongoJsonWriter::appendString(std::string& out, const char* s, size_t len)
{
    text::appendJsonString(out, s, len);
}

void MongoJsonWriter::appendValue(std::string& out, const bson_iter_t* it, int depth)
{
    switch (bson_iter_type(it)) {
    case BSON_TYPE_DOUBLE: appendDouble(out, bson_iter_double(it)); break;
    case BSON_TYPE_UTF8: {
        uint32_t len = 0;
        const char* s = bson_iter_utf8(it, &len);
        appendString(out, s, len);
        break;
    }
    case BSON_TYPE_DOCUMENT:
    case BSON_TYPE_ARRAY: {
        uint32_t len = 0;
        const uint8_t* data = nullptr;
        if (bson_iter_type(it) == BSON_TYPE_DOCUMENT)
            bson_iter_document(it, &len, &data);
        else
            bson_iter_array(it, &len, &data);
        bson_t sub;
        // At the depth limit the subdocument is not read at all. Bytes that bson_init_static
        // rejects are written as null.
        if (depth >= kMaxDepth)
            out += R"({"$error":"nested deeper than 200 levels"})";
        else if (data && bson_init_static(&sub, data, len))
            appendDocument(out, &sub, bson_iter_type(it) == BSON_TYPE_ARRAY, depth + 1);
        else
            out += "null";
        break;
    }
    case BSON_TYPE_BINARY: {
        bson_subtype_t sub;
        uint32_t len = 0;
        const uint8_t* data = nullptr;
        bson_iter_binary(it, &sub, &len, &data);
        out += R"({"$binary":{"base64":")";
        appendBase64(out, data, len);
        char buf[8];
        // The binary subtype is written as two lowercase hex digits.
        std::snprintf(buf, sizeof buf, "%02x", unsigned(sub));
        out += R"(","subType":")";
        out += buf;
        out += "\"}}";
        break;
    }
    case BSON_TYPE_UNDEFINED: out += R"({"$undefined":true})"; break;
    case BSON_TYPE_OID: appendOid(out, bson_iter_oid(it)); break;
    case BSON_TYPE_BOOL: out += bson_iter_bool(it) ? "true" : "false"; break;
    case BSON_TYPE_DATE_TIME: appendDate(out, bson_iter_date_time(it)); break;
    case BSON_TYPE_NULL: out += "null"; break;
    case BSON_TYPE_REGEX: {
        const char* options = nullptr;
        const char* pattern = bson_iter_regex(it, &options);
        out += R"({"$regularExpression":{"pattern":)";
        appendString(out, pattern, strlen(pattern));
        out += R"(,"options":)";
        // A null options string is written as an empty string.
        appendString(out, options ? options : "", options ? strlen(options) : 0);
        out += "}}";
        break;
    }
    case BSON_TYPE_DBPOINTER: {
        uint32_t len = 0;
        const char* coll = nullptr;
        const bson_oid_t* oid = nullptr;
        bson_iter_dbpointer(it, &len, &coll, &oid);
        out += R"({"$dbPointer":{"$ref":)";
        appendString(out, coll, len);
        out += R"(,"$id":)";
        appendOid(out, oid);
        out += "}}";
        break;
    }
    case BSON_TYPE_CODE: {
        uint32_t len = 0;
        const char* code = bson_iter_code(it, &len);
        out += R"({"$code":)";
        appendString(out, code, len);
        out += "}";
        break;
    }
    case BSON_TYPE_SYMBOL: {
        uint32_t len = 0;
        const char* sym = bson_iter_symbol(it, &len);
        out += R"({"$symbol":)";
        appendString(out, sym, len);
        out += "}";
        break;
    }
    case BSON_TYPE_CODEWSCOPE: {
        uint32_t len = 0, scopeLen = 0;
        const uint8_t* scope = nullptr;
        const char* code = bson_iter_codewscope(it, &len, &scopeLen, &scope);
        out += R"({"$code":)";
        appendString(out, code, len);
        out += R"(,"$scope":)";
        bson_t sub;
        // As with documents, the scope is cut at the depth limit, and a scope that cannot be read
        // becomes {}.
        if (depth >= kMaxDepth)
            out += R"({"$error":"nested deeper than 200 levels"})";
        else if (scope && bson_init_static(&sub, scope, scopeLen))
            appendDocument(out, &sub, false, depth + 1);
        else
            out += "{}";
        out += "}";
        break;
    }
    case BSON_TYPE_INT32: appendInt(out, bson_iter_int32(it)); break;
    case BSON_TYPE_TIMESTAMP: {
        uint32_t t = 0, i = 0;
        bson_iter_timestamp(it, &t, &i);
        out += R"({"$timestamp":{"t":)";
        appendInt(out, t);
        out += R"(,"i":)";
        appendInt(out, i);
        out += "}}";
        break;
    }
    case BSON_TYPE_INT64: appendInt(out, bson_iter_int64(it)); break;
    case BSON_TYPE_DECIMAL128: {
        bson_decimal128_t dec;
        bson_iter_decimal128(it, &dec);
        char buf[BSON_DECIMAL128_STRING];
        bson_decimal128_to_string(&dec, buf);
        out += R"({"$numberDecimal":")";
        out += buf;
        out += "\"}";
        break;
    }
    case BSON_TYPE_MAXKEY: out += R"({"$maxKey":1})"; break;
    case BSON_TYPE_MINKEY: out += R"({"$minKey":1})"; break;
    // Any BSON type not handled above is written as null.
    default: out += "null"; break;
    }
}

void MongoJsonWriter::appendDocument(std::string& out, const bson_t* doc, bool asArray, int depth)
{
    out += asArray ? '[' : '{';
    bson_iter_t it;
    bool first = true;
    if (bson_iter_init(&it, doc)) {
        while (bson_iter_next(&it)) {
            if (!first)
                out += ',';
            first = false;
            // Array element keys are the indexes "0", "1", ..., so they are left out and only the
            // values are written.
            if (!asArray) {
                appendString(out, bson_iter_key(&it), bson_iter_key_len(&it));
                out += ':';
            }
            appendValue(out, &it, depth);
        }
    }
    out += asArray ? ']' : '}';
}

std::string MongoJsonWriter::toJson(const bson_t* doc)
{
    std::string out;
    // Top-level documents start at depth 0, so the limit counts nesting levels below them.
    appendDocument(out, doc, false);
    return out;
}

} // namespace db
