#pragma once

#include <QStringList>

namespace db {

// Cuts a Firebird text into the statements the server takes one at a time. A ";" ends a
// statement unless it stands in a literal ('...', Q'{...}'), a quoted name or a comment, or in
// the body of a procedure, function, trigger, package or EXECUTE BLOCK (from its AS to the END
// that closes its outermost BEGIN). SET TERM directives change the terminator. Empty statements
// are dropped; statements come back without their terminator and without the comments around
// them (ScriptReader with the Firebird family).
class FbStatementSplitter {
public:
    static QStringList split(const QString& text);
};

} // namespace db
