#include "MySqlPlaceholders.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <cmath>

namespace db {

QByteArray MySqlPlaceholders::literal(const QVariant& v, const Encoder& encode,
                                      const Escaper& escape)
{
    if (!v.isValid() || v.isNull())
        return "NULL";
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool() ? "TRUE" : "FALSE";
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
        return QByteArray::number(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return QByteArray::number(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return "'" + QByteArray::number(d) + "'"; // the server refuses it as a number
        return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return "X'" + b.toHex() + "'";
    }
    case QMetaType::QDate:
        return "'" + v.toDate().toString(Qt::ISODate).toLatin1() + "'";
    case QMetaType::QTime:
        return "'" + v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1() + "'";
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return "'" + dt.date().toString(Qt::ISODate).toLatin1() + ' ' +
               dt.time().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1() + "'";
    }
    default:
        return "'" + escape(encode(v.toString())) + "'";
    }
}

QByteArray MySqlPlaceholders::substitute(const QString& sql, const QVariantList& values,
                                         const Encoder& encode, const Escaper& escape, int* count)
{
    QByteArray out;
    out.reserve(sql.size() + 64);
    int n = 0;
    const qsizetype len = sql.size();
    qsizetype start = 0; // first character not yet copied
    qsizetype i = 0;
    auto flush = [&](qsizetype end) {
        out += encode(sql.mid(start, end - start));
        start = end;
    };
    auto skipQuoted = [&](QChar quote, bool backslash) {
        qsizetype j = i + 1;
        while (j < len) {
            if (backslash && sql[j] == QLatin1Char('\\')) {
                j += 2;
                continue;
            }
            if (sql[j] == quote) {
                if (j + 1 < len && sql[j + 1] == quote) {
                    j += 2;
                    continue;
                }
                break;
            }
            ++j;
        }
        i = std::min(j + 1, len);
    };
    while (i < len) {
        const QChar c = sql[i];
        if (c == QLatin1Char('?')) {
            flush(i);
            out += literal(n < values.size() ? values[n] : QVariant(), encode, escape);
            ++n;
            start = ++i;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            skipQuoted(c, true);
        } else if (c == QLatin1Char('`')) {
            skipQuoted(c, false);
        } else if (c == QLatin1Char('#') ||
                   (c == QLatin1Char('-') && i + 2 < len && sql[i + 1] == QLatin1Char('-') &&
                    sql[i + 2].isSpace())) {
            const qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            i = j < 0 ? len : j;
        } else if (c == QLatin1Char('/') && i + 1 < len && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            i = j < 0 ? len : j + 2;
        } else {
            ++i;
        }
    }
    flush(len);
    if (count)
        *count = n;
    return out;
}

} // namespace db
