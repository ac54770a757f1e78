#pragma once

#include <QString>

namespace db {

// `text` with every trace of a password replaced by "***", for error texts that may quote a
// connection string (ODBC drivers do) or the parameters of a connection:
// - `password` itself wherever it occurs, also percent-encoded as in an address, when it has at
//   least four characters (replacing shorter ones would garble ordinary words);
// - the value of a password key written as in a connection string ("PWD=...", "Password=...",
//   braces, quotes), whatever that value is;
// - the password of an address ("scheme://user:password@host").
// With `passwordOnly` just the first rule applies (for the server's messages about statements,
// where "password=" may be the user's own SQL).
QString ScrubSecret(const QString& text, const QString& password, bool passwordOnly = false);

} // namespace db
