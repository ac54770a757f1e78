// libFuzzer target for the text parsers that recurse or nest: the MongoDB shell parser and the
// SQL formatter (its groups and blocks), in each dialect. The first byte picks the parser and the
// dialect; the rest is the text, read as the runner reads a file (bytes that are not UTF-8 kept).
// Build and run with scripts/fuzz-storage.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "db/drivers/mongo/MongoShellParser.h"
#include "text/SqlFormatter.h"
#include "text/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QString text = text::decodeUtf8Escaped(QByteArrayView(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    if (data[0] % 4 == 0) {
        (void)db::MongoShellParser::parse(text);
        (void)db::MongoShellParser::literalToJson(text);
        return 0;
    }
    text::SqlRegionRules rules;
    if (data[0] % 4 == 2) { // MySQL
        rules.backslashEscapes = true;
        rules.hash = text::SqlRegionRules::Hash::Always;
        rules.dollarQuotes = false;
        rules.brackets = false;
    } else if (data[0] % 4 == 3) { // PostgreSQL
        rules.escapeStrings = true;
        rules.hash = text::SqlRegionRules::Hash::Never;
        rules.brackets = false;
    }
    const QString formatted = text::FormatSQLText(text, {}, [](const QString& l) { return qreal(l.size()); }, 60, rules);
    // Only whitespace may change: the other characters come out in the same order.
    auto squeezed = [](const QString& s) {
        QString out;
        for (QChar c : s)
            if (!c.isSpace())
                out += c;
        return out;
    };
    if (squeezed(formatted) != squeezed(text))
        __builtin_trap();
    return 0;
}
