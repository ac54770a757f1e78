/*
 * Builds the in-memory results the grid tests show. SampleResult fills nine typed fields per row
 * with values that cycle on the row index and, when asked, adds one modified, one deleted and one
 * appended record on top of the loaded rows. WideResult fills alternating integer and text columns
 * from a stack buffer, cheap enough for a million rows. KeepShot writes a picture only when an
 * environment variable names a folder.
 */
#include "GridFrameFixture.h"

#include <QDate>
#include <QDateTime>

db::MemTablePtr SampleResult(int rows, bool edited)
{
    using db::FieldDef;
    using db::FieldType;
    db::FieldDefs f;
    f << FieldDef{"Id", FieldType::Integer} << FieldDef{"Name", FieldType::WideString, 40}
      << FieldDef{"Price", FieldType::FMTBcd, 2, 10, 2} << FieldDef{"Amount", FieldType::Float}
      << FieldDef{"Day", FieldType::Date} << FieldDef{"Note", FieldType::WideMemo, FieldDef::kUnlimited}
      << FieldDef{"Photo", FieldType::Blob, FieldDef::kUnlimited} << FieldDef{"Active", FieldType::Boolean}
      << FieldDef{"Changed", FieldType::DateTime};
    // Field 7 ("Active") is the only read-only field; the edit and import tests rely on it keeping
    // its value.
    f[7].readOnly = true;
    auto t = std::make_shared<db::MemTable>(f);
    static const char* const names[] = {"banana", "Apple", "cherry pie", "Date", "elderberry"};
    for (int i = 0; i < rows; ++i) {
        t->beginRow();
        t->addInt(i + 1);
        // Name is NULL where i % 7 == 3, that is at i = 3, 10, 17 and 24 (records 4, 11, 18, 25).
        if (i % 7 == 3)
            t->addNull();
        else
            t->addText(QStringView(QString::fromLatin1(names[i % 5])));
        // The Price decimal goes in as text with two places: row 0 gives "12.50", row 1 gives
        // "25.00".
        t->addText(QString::number((i + 1) * 12.5, 'f', 2));
        t->addDouble(i * 1000.25 - 3000);
        t->addDate(QDate(2024, 1, 1).addDays(i * 11));
        // Note is a long multi-line text at i = 1 only, NULL where i % 4 == 0, otherwise "note i".
        if (i == 1)
            t->addText(QStringView(QString(QStringLiteral("First line\r\nsecond line, and a long tail: ") + QString(300, QLatin1Char('z')))));
        else if (i % 4 == 0)
            t->addNull();
        else
            t->addText(QStringLiteral("note %1").arg(i));
        // Photo is NULL where i % 3 == 2 (rows 2, 5, 8, …) and six bytes of data elsewhere.
        if (i % 3 == 2)
            t->addNull();
        else
            t->addBytes("\x89PNG\r\n", 6);
        t->addBool(i % 2 == 0);
        t->addDateTime(QDateTime(QDate(2024, 5, 1), QTime(8, 30), Qt::UTC).addSecs(i * 3600));
        t->endRow();
    }
    t->finishAppend();
    // These edits come after finishAppend; with fewer than six rows none are made.
    if (edited && rows >= 6) {
        (void)t->setValue(3, 1, QStringLiteral("modified"));
        (void)t->deleteRecord(5);
        // appendRecord returns the new record's number, which then gets Id 999 and Name
        // "inserted".
        const int added = t->appendRecord();
        (void)t->setValue(added, 0, 999);
        (void)t->setValue(added, 1, QStringLiteral("inserted"));
    }
    return t;
}

db::MemTablePtr WideResult(int rows, int cols)
{
    db::FieldDefs f;
    for (int c = 0; c < cols; ++c) {
        if (c % 2 == 0)
            f << db::FieldDef{QStringLiteral("N%1").arg(c), db::FieldType::Integer};
        else
            f << db::FieldDef{QStringLiteral("T%1").arg(c), db::FieldType::WideString, 20};
    }
    auto t = std::make_shared<db::MemTable>(f);
    char buf[32];
    for (int r = 0; r < rows; ++r) {
        t->beginRow();
        for (int c = 0; c < cols; ++c) {
            if (c % 2 == 0) {
                // The integer is r * cols + c: row 2, column 4 of ten columns holds 24, so every
                // cell differs.
                t->addInt(qint64(r) * cols + c);
            } else {
                // snprintf's return value is the text length, handed to addText with the buffer;
                // "text 999999/9" fits the 32 bytes.
                const int n = std::snprintf(buf, sizeof buf, "text %d/%d", r, c);
                t->addText(buf, n);
            }
        }
        t->endRow();
    }
    t->finishAppend();
    return t;
}

void KeepShot(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("SKARVO_SHOT_DIR");
    // An empty or unset variable writes nothing.
    if (!dir.isEmpty())
        image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
