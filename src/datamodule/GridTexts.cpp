#include "GridTexts.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "db/FieldType.h"

QString CellDisplayText(const QString& text, int limit)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).unicode() < 33)
        ++start;
    QString result = text.mid(start, limit);
    for (QChar& c : result) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return result;
}

namespace {

QString timeText(const QTime& t)
{
    return t.msec() ? t.toString(QStringLiteral("HH:mm:ss.zzz")) : t.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

QString FieldValueText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return timeText(value.toTime());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return QString(dt.date().toString(Qt::ISODate) + QLatin1Char(' ') + timeText(dt.time()));
    }
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

QString FieldTypeText(const db::FieldDef& field)
{
    QString text = db::fieldTypeName(field.type);
    if (db::isSizedType(field.type)) {
        if (field.size == db::FieldDef::kUnlimited)
            text += QStringLiteral(" (MAX)");
        else if (field.size >= 1)
            text += QStringLiteral(" (%1)").arg(field.size);
    } else if (field.type == db::FieldType::BCD || field.type == db::FieldType::FMTBcd) {
        text += QStringLiteral(" (X, %1)").arg(field.size);
    }
    return text;
}

QString StatusRowsText(int row, int rowCount, const QLocale& locale)
{
    return QStringLiteral("Row %1 of %2").arg(locale.toString(row), locale.toString(rowCount));
}

QString StatusFieldsText(int field, int fieldCount)
{
    return QStringLiteral("Col %1 of %2").arg(QString::number(field), QString::number(fieldCount));
}
