#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace db {

// Parameters of a connection definition: ordered name=value pairs, names compared ignoring case.
// Unknown names are kept and passed on to the driver untouched.
class ConnectionParams {
public:
    ConnectionParams() = default;
    ConnectionParams(std::initializer_list<QPair<QString, QString>> items);
    // From "Name=Value" lines; lines without "=" are ignored.
    static ConnectionParams fromLines(const QStringList& lines);

    QString value(const QString& name, const QString& defaultValue = QString()) const;
    bool contains(const QString& name) const;
    void setValue(const QString& name, const QString& value);
    void remove(const QString& name);
    bool isEmpty() const { return m_items.isEmpty(); }
    const QList<QPair<QString, QString>>& items() const { return m_items; }
    QStringList toLines() const;
    // Integer value, `defaultValue` when absent or not a number.
    int intValue(const QString& name, int defaultValue) const;
    // "1"/"True"/"Yes" (ignoring case) are true, "0"/"False"/"No" false, else the default.
    bool boolValue(const QString& name, bool defaultValue) const;

    bool operator==(const ConnectionParams& other) const { return m_items == other.m_items; }

private:
    QList<QPair<QString, QString>> m_items;
};

} // namespace db
