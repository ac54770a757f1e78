#pragma once

struct sqlite3;

namespace db {

// Registers the program's SQL functions on an SQLite connection:
//  REGEXP(pattern, text)  1 when text contains a match of the pattern (serves "text REGEXP p");
//  DoFindRegEx(search, text, caseSensitive, isRegex, wholeWord)  1 when text contains a match of
//  the search expression (see text::searchExpression). A pattern that does not compile gives 0.
// Every SQLite connection the program opens calls this. Returns an SQLite result code.
int registerSqliteFunctions(sqlite3* db);

} // namespace db
