/*
 * Feeds the text through ScriptReader with the Firebird family and keeps the text of each
 * statement item, trimmed of surrounding whitespace; items of any other kind are skipped.
 */
#include "FbStatementSplitter.h"

#include "db/ScriptReader.h"

namespace db {

QStringList FbStatementSplitter::split(const QString& text)
{
    ScriptSource source(text);
    ScriptReader::Options options;
    options.strict = false; // the server reports what is left open
    ScriptReader reader(source, SqlFamily::Firebird, options);
    QStringList out;
    ScriptReader::Item item;
    while (reader.next(item))
        if (item.kind == ScriptReader::Item::Kind::Statement)
            out << item.text.trimmed();
    return out;
}

} // namespace db
