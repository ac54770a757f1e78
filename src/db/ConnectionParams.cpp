/*
 * Stores parameters as an ordered list of name/value pairs searched linearly, ignoring the case of
 * names. setValue() replaces a value in place, so a name keeps its first spelling and position,
 * and a list filled through it holds each name once.
 */
#include "ConnectionParams.h"

namespace db {

ConnectionParams::ConnectionParams(std::initializer_list<QPair<QString, QString>> items)
{
    for (const auto& [k, v] : items)
        setValue(k, v);
}

ConnectionParams ConnectionParams::fromLines(const QStringList& lines)
{
    ConnectionParams p;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines with no "=" and lines starting with it, which would give an empty name; the
        // name is trimmed, the value kept as written.
        if (eq <= 0)
            continue;
        p.setValue(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    return p;
}

QString ConnectionParams::value(const QString& name, const QString& defaultValue) const
{
    for (const auto& [k, v] : m_items)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return defaultValue;
}

bool ConnectionParams::contains(const QString& name) const
{
    for (const auto& item : m_items)
        if (item.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void ConnectionParams::setValue(const QString& name, const QString& value)
{
    for (auto& item : m_items)
        if (item.first.compare(name, Qt::CaseInsensitive) == 0) {
            item.second = value;
            return;
        }
    m_items.append({name, value});
}

void ConnectionParams::remove(const QString& name)
{
    // Removes every entry whose name matches, ignoring case.
    m_items.removeIf([&](const QPair<QString, QString>& item) {
        return item.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

QStringList ConnectionParams::toLines() const
{
    QStringList lines;
    for (const auto& [k, v] : m_items)
        lines << k + QLatin1Char('=') + v;
    return lines;
}

int ConnectionParams::intValue(const QString& name, int defaultValue) const
{
    bool ok = false;
    // Example: " 30 " gives 30; an empty value, "abc" or an absent name give the default.
    const int n = value(name).trimmed().toInt(&ok);
    return ok ? n : defaultValue;
}

bool ConnectionParams::boolValue(const QString& name, bool defaultValue) const
{
    const QString v = value(name).trimmed();
    // Example: "YES" is true, while "2" and a blank value give the default; "1" and "0" are
    // compared exactly.
    if (v.compare(QLatin1String("1")) == 0 || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
        v.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(QLatin1String("0")) == 0 || v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
        v.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
        return false;
    return defaultValue;
}

} // namespace db
