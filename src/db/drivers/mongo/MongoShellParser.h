#pragma once

#include <QList>
#include <QString>

#include "db/Result.h"

namespace db {

// One statement of a MongoDB command text, turned into a database command document.
struct MongoStatement {
    enum class Kind {
        Command, // any command; a reply with a cursor gives rows, any other reply one row
        Count,   // countDocuments: one row with the count
        Insert,  // writes: the reply's "n" (nModified for updates) is the row count
        Update,
        Delete,
    };
    Kind kind = Kind::Command;
    QString collection;  // empty for db.runCommand and plain command documents
    QString commandJson; // the command document in MongoDB Extended JSON, command name first
    QString text;        // the statement as written
};

// Turns the text users type on a MongoDB connection into command documents. A statement is a
// command document in Extended JSON or one of the shell forms
//   db.<coll>.find(filter, projection)[.sort(s)][.limit(n)][.skip(n)]
//   db.<coll>.aggregate([...]), db.<coll>.countDocuments(filter)
//   db.<coll>.insertOne/insertMany/updateOne/updateMany/deleteOne/deleteMany(...)
//   db.runCommand({...})
// with shell literals (unquoted keys, 'strings', ObjectId(), ISODate(), NumberLong(), /regex/).
// Statements end at ";" or at a line end between top-level calls.
class MongoShellParser {
public:
    static Result<QList<MongoStatement>> parse(const QString& text);
    // The statement texts, split as parse() splits them (comments kept, blank ones dropped).
    static QStringList split(const QString& text);
    // One shell literal (a document, array or scalar) as Extended JSON text.
    static Result<QString> literalToJson(const QString& literal);
    // The text of the error for a statement of no supported form.
    static QString supportedFormsText();
};

} // namespace db
