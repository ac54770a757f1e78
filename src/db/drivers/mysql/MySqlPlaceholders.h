#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <functional>

namespace db {

// Puts the values of positional "?" parameters into a MySQL command text as literals. A "?"
// inside a string ('...', "..."), a back-quoted identifier or a comment (# or "-- " to the end of
// the line, /* */) is left alone. Text values go through `escape` (the connection's own escaping,
// which knows its character set and SQL mode); bytes become hex literals.
class MySqlPlaceholders {
public:
    using Encoder = std::function<QByteArray(const QString&)>;
    using Escaper = std::function<QByteArray(const QByteArray&)>;

    // The command text in the connection's encoding with every "?" replaced by the next value
    // (NULL when the values run out). `count` receives the number of placeholders found.
    static QByteArray substitute(const QString& sql, const QVariantList& values,
                                 const Encoder& encode, const Escaper& escape,
                                 int* count = nullptr);
    // One value as a literal.
    static QByteArray literal(const QVariant& value, const Encoder& encode, const Escaper& escape);
};

} // namespace db
