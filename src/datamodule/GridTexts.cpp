/*
 * Formats cell texts and status bar texts of the grid; value texts and type names come from the db
 * helpers.
 */
#include "GridTexts.h"

#include "db/FieldType.h"
#include "db/ValueText.h"

QString CellDisplayText(const QString& text, int limit)
{
    qsizetype start = 0;
    // Codes below 33 are the controls and the space. Example: "  \n abc" starts at index 4, giving
    // "abc".
    while (start < text.size() && text.at(start).unicode() < 33)
        ++start;
    // The cut comes after the trimming, so leading blanks do not use up the limit; CRLF becomes
    // two spaces.
    QString result = text.mid(start, limit);
    for (QChar& c : result) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return result;
}

QString FieldValueText(const QVariant& value)
{
    return db::ValueText::variantText(value, db::FieldDef());
}

QString FieldTypeText(const db::FieldDef& field)
{
    QString text = db::fieldTypeName(field.type);
    if (db::isSizedType(field.type)) {
        // A size of 0 adds nothing.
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
    // Plain numbers, without the separators the row text uses.
    return QStringLiteral("Col %1 of %2").arg(QString::number(field), QString::number(fieldCount));
}
