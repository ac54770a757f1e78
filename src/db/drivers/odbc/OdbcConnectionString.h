#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include "db/Result.h"

namespace db {

// An ODBC connection string: "KEY=value;" pairs in the order they were set, keys compared
// ignoring case. Values that need it are written in braces ("PWD={a;b}"), with "}" doubled.
class OdbcConnectionString {
public:
    // Sets a key, replacing an earlier value of the same key; an empty value removes the key.
    void set(const QString& key, const QString& value);
    QString value(const QString& key) const;
    bool contains(const QString& key) const;
    bool isEmpty() const { return m_items.isEmpty(); }
    const QList<QPair<QString, QString>>& items() const { return m_items; }

    // Adds attributes written as a user writes them ("A=1;B={x;y}"), later ones replacing
    // earlier ones. Nothing is added when the text is malformed: a part without "=", an empty
    // key, or a brace left open; the error's message says which.
    Result<> addText(const QString& text);

    // The whole string, "DRIVER={...};SERVER=...;".
    QString text() const;
    // The same with the values of password keys replaced by "***", for messages.
    QString maskedText() const;

    // A value as it must be written after "KEY=".
    static QString escape(const QString& value);
    // Splits `text` into pairs; an error when it is malformed (see addText()).
    static Result<QList<QPair<QString, QString>>> parse(const QString& text);

private:
    QList<QPair<QString, QString>> m_items;
};

} // namespace db
