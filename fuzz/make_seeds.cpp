// Writes a few valid files of each format into a folder as fuzzing seeds.
#include <QDir>
#include <QFile>

#include "db/MemTableStorage.h"

int main(int argc, char** argv)
{
    // The output folder is the first argument, or "seeds" in the current folder.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("seeds");
    QDir().mkpath(dir);
    db::FieldDefs f;
    // One field of each kind the loaders must handle: integer, sized wide string, blob, date and
    // float.
    f << db::FieldDef{"Id", db::FieldType::Largeint} << db::FieldDef{"Name", db::FieldType::WideString, 20}
      << db::FieldDef{"Data", db::FieldType::Blob} << db::FieldDef{"Day", db::FieldType::Date}
      << db::FieldDef{"X", db::FieldType::Float};
    db::MemTable t(f);
    for (int i = 0; i < 3; ++i) {
        t.beginRow();
        t.addInt(i);
        // Quotes and the characters <, & and > make the JSON and XML writers escape.
        t.addText(QStringLiteral("n\"%1<&>").arg(i));
        t.addBytes("\x00\x01", 2);
        // Row 1 has a null date, so the seeds contain a null.
        if (i == 1)
            t.addNull();
        else
            t.addDate(QDate(2024, 1, i + 1));
        t.addDouble(i / 3.0);
        t.endRow();
    }
    // Each file's first byte is taken from here by the format's numeric value, so the three
    // formats must have the values 0 to 2.
    const char prefix[] = {0, 1, 2};
    int n = 0;
    for (auto format : {db::MemTableStorage::Format::Json, db::MemTableStorage::Format::Xml,
                        db::MemTableStorage::Format::Binary}) {
        // Writes each format both compact and pretty: seed0 to seed5.
        for (bool pretty : {false, true}) {
            QFile out(QStringLiteral("%1/seed%2").arg(dir).arg(n++));
            out.open(QIODevice::WriteOnly);
            out.write(&prefix[static_cast<int>(format)], 1);
            out.write(db::MemTableStorage::toBytes(t, format, pretty));
        }
    }
    // Delimited text, as the export and the databases' clients write it.
    for (const char* text : {"id,name,note\r\n1,\"a, \"\"b\"\"\",\r\n2,,\"line\r\nbreak\"\r\n",
                             "\xEF\xBB\xBFk\tv\n1\t\\N\n2\tx\n", "a;b\r1;\"\"\r"}) {
        QFile out(QStringLiteral("%1/seed%2").arg(dir).arg(n++));
        out.open(QIODevice::WriteOnly);
        // A first byte of 3 selects the delimited text reader in the storage fuzz target. The
        // three texts use CRLF, LF and CR line ends.
        out.write("\x03", 1);
        out.write(text);
    }
    return 0;
}
