#pragma once

#include <QString>

namespace db {

class Connection;

// The family a database kind's SQL scripts belong to: how literals, comments and routine bodies
// are written and how the kind's command-line client ends a statement. sqlLexicon() holds what
// each family means for splitting a script.
enum class SqlFamily {
    Standard,   // standard SQL: '...' literals, "..." names, -- and /* */ comments
    PostgreSQL, // $tag$ bodies, E'...' literals, nested comments, COPY ... FROM STDIN data
    MySQL,      // DELIMITER lines, backslash escapes, # comments, executable /*! */ comments
    SQLite,     // CREATE TRIGGER ... BEGIN ... END bodies, [names] and `names`
    Firebird,   // SET TERM, PSQL bodies from AS to their END
    SqlServer,  // GO lines end a batch, [names]
    Oracle,     // PL/SQL blocks ended by a line holding "/"
};

// The family of a catalogue driver id ("PG", "MySQL", "FB", "MSSQL", ...); Standard for kinds
// without a family of their own and for unknown ids (the generic "ODBC" among them).
SqlFamily sqlFamilyOfDriverId(const QString& driverId);

// The family of the database `connection` reaches (for the generic ODBC driver, the kind found
// behind it once open).
SqlFamily sqlFamilyOf(const Connection& connection);

} // namespace db
