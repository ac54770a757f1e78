/*
 * Implements two SQLite scalar functions, REGEXP and DoFindRegEx, and registers them on a
 * connection. Each keeps its compiled expression as auxiliary data on argument 0 through
 * sqlite3_set_auxdata. A pattern that stays the same over the rows of one statement therefore
 * compiles once. SQLite frees that cache through deleteCached.
 */
#include "SqliteFunctions.h"

#include <QRegularExpression>
#include <QString>

#include <sqlite3.h>

#include "text/RegexSearch.h"

namespace db {

namespace {

QString textArg(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    // sqlite3_value_bytes is read after sqlite3_value_text, so the length is that of the UTF-8
    // form. A NULL argument gives a null QString.
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

// A compiled expression cached on the pattern argument for the rest of the statement.
struct CachedExpression {
    QRegularExpression re;
    int flags = -1; // the switches it was built with (DoFindRegEx), -1 for REGEXP
};

void deleteCached(void* p)
{
    delete static_cast<CachedExpression*>(p);
}

void regexpFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* cached = static_cast<CachedExpression*>(sqlite3_get_auxdata(ctx, 0));
    if (!cached) {
        cached = new CachedExpression{
            text::compileRegex(textArg(argv[0]), QRegularExpression::NoPatternOption), -1};
        sqlite3_set_auxdata(ctx, 0, cached, deleteCached);
        // It is read back because sqlite3_set_auxdata may run the destructor at once, which would
        // leave the local pointer dangling.
        cached = static_cast<CachedExpression*>(sqlite3_get_auxdata(ctx, 0));
        if (!cached) { // SQLite could not keep it: it freed the object already
            const QRegularExpression re =
                text::compileRegex(textArg(argv[0]), QRegularExpression::NoPatternOption);
            sqlite3_result_int(ctx, text::hasMatch(re, textArg(argv[1])) ? 1 : 0);
            return;
        }
    }
    sqlite3_result_int(ctx, text::hasMatch(cached->re, textArg(argv[1])) ? 1 : 0);
}

void doFindRegExFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const bool caseSensitive = sqlite3_value_int64(argv[2]) != 0;
    const bool isRegex = sqlite3_value_int64(argv[3]) != 0;
    const bool wholeWord = sqlite3_value_int64(argv[4]) != 0;
    const int flags = (caseSensitive ? 1 : 0) | (isRegex ? 2 : 0) | (wholeWord ? 4 : 0);
    auto* cached = static_cast<CachedExpression*>(sqlite3_get_auxdata(ctx, 0));
    // The cache is keyed only on the search text. A flags mismatch means the switches changed
    // while the text stayed the same, so the expression is rebuilt. Case-sensitive plus whole word
    // gives 1|4 = 5.
    if (!cached || cached->flags != flags) {
        auto* fresh = new CachedExpression{
            text::searchExpression(textArg(argv[0]), caseSensitive, isRegex, wholeWord), flags};
        // The match runs before sqlite3_set_auxdata, because that call may destroy `fresh`
        // immediately.
        const bool ok = text::hasMatch(fresh->re, textArg(argv[1]));
        sqlite3_set_auxdata(ctx, 0, fresh, deleteCached);
        sqlite3_result_int(ctx, ok ? 1 : 0);
        return;
    }
    sqlite3_result_int(ctx, text::hasMatch(cached->re, textArg(argv[1])) ? 1 : 0);
}

} // namespace

int registerSqliteFunctions(sqlite3* db)
{
    // Registration stops at the first failing result code. The fixed argument counts, 2 and 5,
    // mean calls with other counts find no function.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    int rc = sqlite3_create_function_v2(db, "REGEXP", 2, flags, nullptr, regexpFunc, nullptr,
                                        nullptr, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    return sqlite3_create_function_v2(db, "DoFindRegEx", 5, flags, nullptr, doFindRegExFunc,
                                      nullptr, nullptr, nullptr);
}

} // namespace db
