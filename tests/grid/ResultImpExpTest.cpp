// Export of a result to files and import of files into a result, without widgets.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "datamodule/GridCopy.h"
#include "datamodule/LocalDataset.h"
#include "datamodule/ResultExport.h"
#include "datamodule/ResultImport.h"
#include "db/DriverRegistry.h"
#include "db/MemTableStorage.h"
#include "db/Query.h"

namespace {

// Lists every field in stored order, each column naming its own field index.
QList<GridCopy::Column> allColumns(const db::MemTable& t)
{
    QList<GridCopy::Column> c;
    for (int i = 0; i < t.fieldCount(); ++i)
        c.append({t.field(i).name, i});
    return c;
}

// Numbers, exact decimals, text, dates, a boolean and NULLs; one record deleted, one edited, the
// table sorted: the text export follows the stored order and leaves the deleted record out.
db::MemTablePtr mixedTable()
{
    // Seven fields of different kinds so each export format has to write numbers, decimals, text,
    // dates, times and a boolean.
    db::FieldDefs f;
    f << db::FieldDef{"ID", db::FieldType::Integer} << db::FieldDef{"Amount", db::FieldType::FMTBcd, 18, 18, 4}
      << db::FieldDef{"Ratio", db::FieldType::Float} << db::FieldDef{"Name", db::FieldType::WideString, 40}
      << db::FieldDef{"Born", db::FieldType::Date} << db::FieldDef{"Seen", db::FieldType::DateTime}
      << db::FieldDef{"Ok", db::FieldType::Boolean};
    auto t = std::make_shared<db::MemTable>(f);
    // IDs are 7i - 20, so the six records hold -13, -6, 1, 8, 15 and 22.
    for (int i = 1; i <= 6; ++i) {
        t->beginRow();
        // The decimal goes in as text with four places, such as 12.5000 for i = 1.
        t->addInt(i * 7 - 20);
        t->addText(QStringView(QString::number(i * 12.5, 'f', 4)));
        // Integral, tiny, huge and plain values: each has its own text form in SQLite.
        const double ratios[] = {1.0 / 3, -3000, 0, 1e20, 1.5e-7, 123456789012345.678};
        // Record 3 has a NULL ratio.
        if (i == 3)
            t->addNull();
        else
            t->addDouble(ratios[i - 1]);
        t->addText(QString("name %1 ü").arg(i));
        t->addDate(QDate(2020, i, 28));
        // Only record 2 has milliseconds, 250, to check they are written.
        t->addDateTime(QDateTime(QDate(2021, 1, i), QTime(i, 30, 15, i == 2 ? 250 : 0), Qt::UTC));
        t->addBool(i % 2);
        t->endRow();
    }
    // Record 2, ID -6, is deleted but keeps its place until saved.
    EXPECT_TRUE(t->deleteRecord(2).ok());
    EXPECT_TRUE(t->setValue(4, 3, QString("edited")).ok());
    // Sorted by ID descending, the visible order is 22, 15, 8, 1, -13.
    EXPECT_TRUE(t->setSort("ID:D").ok());
    return t;
}

TEST(ResultExport, FileKindsAndDialogFilters)
{
    using K = ResultExport::FileKind;
    // The kind comes from the extension of the last path element, without regard to case; no
    // extension or an unknown one gives Binary.
    const struct {
        const char* path;
        K kind;
    } cases[] = {{"a.json", K::Json}, {"a.JSON", K::Json}, {"b.Xml", K::Xml},   {"c.TXT", K::Text},
                 {"d.bin", K::Binary}, {"e.csv", K::Csv},   {"f.Tsv", K::Tsv},   {"noext", K::Binary},
                 {"dir.txt/f", K::Binary}};
    for (const auto& c : cases)
        EXPECT_EQ(ResultExport::ExportKindOf(c.path), c.kind) << c.path;
    EXPECT_EQ(ResultExport::StorageFormatOf("x.dat"), db::MemTableStorage::Format::Binary);
    EXPECT_EQ(ResultExport::StorageFormatOf("x.Json"), db::MemTableStorage::Format::Json);
    // The export list ends with All Files, the import list does not.
    EXPECT_EQ(ResultExport::FileDialogFilter(ResultExport::ExportFilter()),
              "JSON Files (*.json);;XML Files (*.xml);;CSV Files (*.csv);;TSV Files (*.tsv);;Text Files (*.txt);;"
              "Binary Files (*.bin);;All Files (*.*)");
    EXPECT_EQ(ResultExport::FileDialogFilter(ResultExport::ImportFilter()),
              "JSON Files (*.json);;XML Files (*.xml);;CSV Files (*.csv);;TSV Files (*.tsv);;Text Files (*.txt);;"
              "Binary Files (*.bin)");
    // A filter given as "Name|*.a;*.b" becomes Qt's "Name (*.a *.b)" form.
    EXPECT_EQ(ResultExport::FileDialogFilter("SQL|*.sql;*.txt"), "SQL (*.sql *.txt)");
}

// Without values that need quotes the file holds exactly what Copy Rows of every row gives, for
// every separator form: no separator after the last field, as many fields in each line as in
// the header.
TEST(ResultExport, TextMatchesTheRowBuilderForEachSeparator)
{
    const db::MemTablePtr t = mixedTable();
    QTemporaryDir dir;
    // "\\t" and "\\T" are written as backslash escapes and both give a tab; "||" stays a
    // two-character separator; lines end in CRLF.
    const struct {
        const char* separator;
        const char* firstLine; // with headers and row numbers
    } cases[] = {{"\\t", "#\tID\tAmount\tRatio\tName\tBorn\tSeen\tOk\r\n"},
                 {"\\T", "#\tID\tAmount\tRatio\tName\tBorn\tSeen\tOk\r\n"},
                 {";", "#;ID;Amount;Ratio;Name;Born;Seen;Ok\r\n"},
                 {"||", "#||ID||Amount||Ratio||Name||Born||Seen||Ok\r\n"}};
    // Each separator is tried with and without the row-number column.
    for (const auto& c : cases) {
        for (const bool numbers : {true, false}) {
            ResultExport::TextOptions o;
            o.separator = c.separator;
            o.rowNumbers = numbers;
            // The upper-case extension still selects the text kind.
            const QString path = dir.filePath("a.TXT");
            ResultExport::Progress progress;
            // A value of true means the file was written.
            const db::Result<bool> written =
                ResultExport::ExportToFile(*t, allColumns(*t), o, false, path, progress);
            ASSERT_OK(written);
            EXPECT_TRUE(written.value());
            GridCopy::DelimitedTextOptions g;
            g.separator = c.separator;
            g.rowNumbers = numbers;
            // The same rows built by the Copy Rows builder, the reference the file must equal as
            // UTF-8.
            const db::Result<QString> expected = GridCopy::BuildDelimitedText(*t, allColumns(*t), g);
            ASSERT_OK(expected);
            const QByteArray bytes = readFile(path);
            EXPECT_EQ(bytes, expected.value().toUtf8()) << c.separator;
            // Splitting on LF leaves the CR at each line's end and an empty last piece, which is
            // skipped.
            const QByteArray separator = ResultExport::SeparatorOf(c.separator).toUtf8();
            // Only single-character separators are counted: seven fields give 6 per line, 7 with
            // row numbers, as no value holds a separator.
            for (const QByteArray& line : bytes.split('\n'))
                if (!line.isEmpty() && separator.size() == 1)
                    EXPECT_EQ(line.count(separator), 6 + (numbers ? 1 : 0)) << line.constData();
            if (numbers)
                EXPECT_TRUE(bytes.startsWith(c.firstLine)) << bytes.left(80).constData();
            // When the export ends, the progress has reached its total.
            EXPECT_EQ(progress.done.load(), progress.total.load());
        }
    }
}

// Values holding the separator, double quotes and line breaks come back field for field through
// the sqlite3 shell's CSV reader.
TEST(ResultExport, QuotedValuesReadBackByACsvReader)
{
    // Values with the separator, quotes, CRLF, a lone LF, an empty text, a tab, a lone quote and a
    // lone semicolon.
    const QStringList values{"plain", "semi;colon", "say \"hi\"", "two\r\nlines", "lf\nonly", "", "tab\there",
                             "\"", ";"};
    db::FieldDefs f;
    // The header V;1 holds the semicolon separator, so headers need quoting too.
    f << db::FieldDef{"K", db::FieldType::Integer} << db::FieldDef{"V;1", db::FieldType::WideString, 40}
      << db::FieldDef{"W", db::FieldType::WideString, 40};
    auto t = std::make_shared<db::MemTable>(f);
    for (int i = 0; i < values.size(); ++i) {
        t->beginRow();
        t->addInt(i);
        t->addText(values[i]);
        // W holds the values in reverse, so each row pairs two different cases.
        t->addText(values[values.size() - 1 - i]);
        t->endRow();
    }
    QTemporaryDir dir;
    // Each separator is exported and read back separately.
    for (const char* sep : {";", "\\t"}) {
        const QString path = dir.filePath("q.txt");
        ResultExport::TextOptions o;
        o.separator = sep;
        ResultExport::Progress progress;
        ASSERT_OK(ResultExport::ExportToFile(*t, allColumns(*t), o, false, path, progress));

        // A new database per separator, so the sqlite3 .import creates table q afresh and takes
        // the first line as column names.
        const QString dbPath = dir.filePath(QString("q%1.db").arg(sep[0] == ';' ? 1 : 2));
        const QString separator = ResultExport::SeparatorOf(sep);
        QProcess shell;
        // CSV mode with the chosen field separator and CRLF as row separator; a tab is passed to
        // the shell as \t.
        shell.start("sqlite3", {dbPath, "-cmd", ".mode csv", "-cmd", ".separator \"" + QString(separator == "\t" ? "\\t" : separator) + "\" \"\\r\\n\"",
                                "-cmd", ".import " + path + " q", "SELECT count(*) FROM q"});
        // Waits up to 10 s for the shell; on failure its stderr is shown.
        ASSERT_TRUE(shell.waitForFinished(10000));
        ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().constData();

        db::Result<db::ConnectionPtr> c = db::DriverRegistry::create("SQLite", {{"Database", dbPath}});
        ASSERT_OK(c);
        ASSERT_OK(c.value()->open());
        db::Query q(c.value().get());
        // Imported columns are text, so the cast sorts K as a number.
        ASSERT_OK(q.exec("SELECT * FROM q ORDER BY CAST(K AS INTEGER)"));
        const db::MemTable& r = *q.table();
        ASSERT_EQ(r.fieldCount(), 3);
        // The quoted header comes back with its semicolon.
        EXPECT_EQ(r.field(1).name, "V;1");
        ASSERT_EQ(r.rowCount(), values.size());
        for (int i = 0; i < values.size(); ++i) {
            EXPECT_EQ(r.textValue(i, 1), values[i]) << sep << " row " << i;
            EXPECT_EQ(r.textValue(i, 2), values[values.size() - 1 - i]) << sep << " row " << i;
        }
    }
}

// Every format writes the columns the grid shows, in the grid's order, and the records in its
// sort.
TEST(ResultExport, EveryFormatFollowsTheGridsColumnsAndOrder)
{
    const db::MemTablePtr t = mixedTable(); // sorted by ID descending
    // Three fields in the grid's own order, not the table's.
    const QList<GridCopy::Column> shown{{"Name", 3}, {"ID", 0}, {"Ok", 6}};
    QTemporaryDir dir;
    for (const char* name : {"o.json", "o.xml", "o.bin", "o.csv", "o.tsv", "o.txt"}) {
        const QString path = dir.filePath(name);
        ResultExport::Progress progress;
        // Default text options; the format comes from each file's extension.
        ASSERT_OK(ResultExport::ExportToFile(*t, shown, {}, false, path, progress));
        // "\\t" is the separator used to read the text kinds back.
        const db::Result<ResultExport::ImportFile> file = ResultExport::LoadImportFile(path, "\\t");
        ASSERT_OK(file);
        const db::MemTable& f = *file.value().table;
        ASSERT_EQ(f.fieldCount(), 3) << name;
        EXPECT_EQ(f.field(0).name, "Name");
        EXPECT_EQ(f.field(1).name, "ID");
        EXPECT_EQ(f.field(2).name, "Ok");
        QStringList ids;
        for (int r = 0; r < f.rowCount(); ++r)
            ids << f.textValue(r, 1);
        // The IDs follow the descending sort, without the deleted -6.
        EXPECT_EQ(ids, (QStringList{"22", "15", "8", "1", "-13"})) << name;
    }
}

// A stop leaves nothing under the chosen name: the old file stays and no temporary is left.
TEST(ResultExport, StoppedExportKeepsTheOldFileAndLeavesNoTemporary)
{
    const db::MemTablePtr t = mixedTable();
    QTemporaryDir dir;
    for (const char* name : {"old.txt", "old.json", "old.bin"}) {
        const QString path = writeFile(dir.filePath(name), "old content");
        ResultExport::Progress progress;
        // Stopping before the export starts.
        progress.stop = true;
        const db::Result<bool> written =
            ResultExport::ExportToFile(*t, allColumns(*t), {}, true, path, progress);
        ASSERT_OK(written);
        // A stop is no error: the result is OK, with false for "not written".
        EXPECT_FALSE(written.value());
        EXPECT_EQ(readFile(path), "old content");
    }
    // Only the three old files remain: no temporary next to them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
    // A folder that cannot be written: an error naming the file.
    ResultExport::Progress progress;
    // The missing folder makes the write fail with an error.
    const db::Result<bool> failed =
        ResultExport::ExportToFile(*t, allColumns(*t), {}, false, dir.filePath("missing/x.txt"), progress);
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().message.contains("x.txt")) << failed.error().message.toStdString();
}

// ---- import

// Values of the records from `fromRecNo` on, deleted ones left out.
std::vector<QVariantList> recordValues(const db::MemTable& t, int fromRecNo = 1)
{
    std::vector<QVariantList> out;
    // Record numbers start at 1 and go up to recordCount inclusive; storedRow maps each to its
    // stored row.
    for (int n = fromRecNo; n <= t.recordCount(); ++n) {
        if (t.updateStatus(n) == db::UpdateStatus::Deleted)
            continue;
        QVariantList v;
        for (int c = 0; c < t.fieldCount(); ++c)
            v << t.value(t.storedRow(n), c);
        out.push_back(v);
    }
    return out;
}

TEST(ResultImport, ExportedFileAppendsItsRecordsAsInsertsInEveryFormat)
{
    QTemporaryDir dir;
    // .dat is read back as binary storage, the others by their extension.
    for (const char* name : {"r.json", "r.xml", "r.bin", "r.dat", "r.csv", "r.tsv", "r.txt"}) {
        const db::MemTablePtr t = mixedTable();
        const std::vector<QVariantList> before = recordValues(*t);
        // Six records, including the deleted one, so imported records start at 7.
        const int shown = t->recordCount(); // the deleted record keeps its place until saved
        const int count = int(before.size());
        const QString path = dir.filePath(name);
        ResultExport::Progress progress;
        ResultExport::TextOptions text;
        text.separator = ";";
        // Exported with the semicolon separator, so the import must read with the same one.
        ASSERT_OK(ResultExport::ExportToFile(*t, allColumns(*t), text, true, path, progress));
        db::Result<ResultExport::ImportFile> source = ResultExport::LoadImportFile(path, ";");
        ASSERT_OK(source);
        // A text file is imported as text, the others as a dataset.
        ResultImport import(t, source.value().table,
                            source.value().text ? ResultImport::Source::Text : ResultImport::Source::Dataset);
        // One call handles at most the given number of records: 2 of 5 leave the import running.
        EXPECT_EQ(import.run(2, {}), ResultImport::State::Running);
        // A later call with room for 100 finishes the remaining records.
        EXPECT_EQ(import.run(100, {}), ResultImport::State::Done);
        EXPECT_EQ(import.added(), count);
        // Each imported record is appended after the existing ones.
        ASSERT_EQ(t->recordCount(), shown + count);
        for (int n = shown + 1; n <= shown + count; ++n)
            EXPECT_EQ(t->updateStatus(n), db::UpdateStatus::Inserted) << name;
        // The new records follow the sorted ones, in the order the file holds them (the
        // table's order when it was written), with the same values.
        EXPECT_EQ(recordValues(*t, shown + 1), before) << name;
        // One change per record: undo takes back one imported record.
        ASSERT_TRUE(t->undoLastChange());
        // Undoing once removes exactly one imported record.
        EXPECT_EQ(t->recordCount(), shown + count - 1);
    }
}

TEST(ResultImport, FieldsByNameIgnoringCaseSkippingMissingAndReadOnlyOnes)
{
    db::FieldDefs df;
    df << db::FieldDef{"Id", db::FieldType::Integer} << db::FieldDef{"Name", db::FieldType::WideString, 20}
       << db::FieldDef{"Joined", db::FieldType::WideString, 20} << db::FieldDef{"Note", db::FieldType::WideString, 20};
    // Joined is read-only, so the import never writes it.
    df[2].readOnly = true;
    auto d = std::make_shared<db::MemTable>(df);
    db::FieldDefs sf;
    sf << db::FieldDef{"NAME", db::FieldType::WideString, 20} << db::FieldDef{"extra", db::FieldType::Integer}
       << db::FieldDef{"joined", db::FieldType::WideString, 20} << db::FieldDef{"id", db::FieldType::WideString, 20};
    auto s = std::make_shared<db::MemTable>(sf);
    // File fields are NAME, extra, joined and id; id holds text that must become an integer.
    const QList<QVariantList> rows{{"a", 1, "j", "10"}, {QVariant(), 2, "j", QVariant()}, {"c", 3, "j", "30"}};
    for (const QVariantList& r : rows) {
        s->beginRow();
        for (const QVariant& v : r)
            s->addValue(v);
        s->endRow();
    }
    // The source defaults to a dataset when no kind is given.
    ResultImport import(d, s);
    EXPECT_EQ(import.run(10, {}), ResultImport::State::Done);
    // NULL is a value too: the second record is added, with NULLs.
    ASSERT_EQ(d->recordCount(), 3);
    // The text 10 from field id lands in Id, matched without regard to case, as the integer 10.
    EXPECT_EQ(d->value(d->storedRow(1), 0), QVariant(qint64(10)));
    EXPECT_EQ(d->value(d->storedRow(1), 1), QVariant("a"));
    // Joined stays NULL although the file has a joined field.
    EXPECT_FALSE(d->value(d->storedRow(1), 2).isValid()); // read-only: never set
    EXPECT_FALSE(d->value(d->storedRow(1), 3).isValid()); // not in the file
    EXPECT_FALSE(d->value(d->storedRow(2), 0).isValid());
    EXPECT_EQ(d->value(d->storedRow(3), 0), QVariant(qint64(30)));

    // A file with none of the result's fields adds nothing.
    db::FieldDefs of;
    // A file whose only field matches none of the result's fields.
    of << db::FieldDef{"Other", db::FieldType::Integer};
    auto other = std::make_shared<db::MemTable>(of);
    other->beginRow();
    other->addInt(1);
    other->endRow();
    // Nothing can be mapped, so the run ends Done with no record added.
    ResultImport none(d, other);
    EXPECT_EQ(none.run(10, {}), ResultImport::State::Done);
    EXPECT_EQ(d->recordCount(), 3);
}

TEST(ResultImport, FieldMessageGoesOnWithOkAndEndsWithCancel)
{
    db::FieldDefs df;
    df << db::FieldDef{"N", db::FieldType::Integer} << db::FieldDef{"T", db::FieldType::WideString, 20};
    db::FieldDefs sf;
    sf << db::FieldDef{"N", db::FieldType::WideString, 20} << db::FieldDef{"T", db::FieldType::WideString, 20};
    auto s = std::make_shared<db::MemTable>(sf);
    // x and y cannot become integers for field N, so each asks the callback.
    for (const char* n : {"1", "2", "x", "4", "y"}) {
        s->beginRow();
        s->addText(QString(n));
        s->addText(QString("t%1").arg(n));
        s->endRow();
    }
    // true answers every message with OK, false with Cancel.
    for (const bool proceed : {true, false}) {
        auto d = std::make_shared<db::MemTable>(df);
        d->beginRow();
        d->addInt(100);
        d->addText(QString("shown"));
        d->endRow();
        QStringList asked;
        ResultImport import(d, s);
        // The callback gets the message text and returns whether to go on.
        const ResultImport::State state = import.run(100, [&](const QString& message) {
            asked << message;
            return proceed;
        });
        if (proceed) {
            EXPECT_EQ(state, ResultImport::State::Done);
            // Two messages, for x and y; all five rows are added after the one record already
            // present.
            ASSERT_EQ(asked.size(), 2);
            ASSERT_EQ(d->recordCount(), 6);
            // Record 4 is the x row: its N stays NULL while T still holds tx.
            EXPECT_FALSE(d->value(d->storedRow(4), 0).isValid()); // the value that failed stays NULL
            EXPECT_EQ(d->value(d->storedRow(4), 1), QVariant("tx"));
        } else {
            // The rows added before the message stay; the record being built is not added.
            EXPECT_EQ(state, ResultImport::State::Cancelled);
            // Cancel at x: rows 1 and 2 stay added, giving 3 records, and the x record is not
            // added.
            ASSERT_EQ(asked.size(), 1);
            EXPECT_EQ(d->recordCount(), 3);
            // After a cancel, a further run stays Cancelled.
            EXPECT_EQ(import.run(100, {}), ResultImport::State::Cancelled);
        }
        // For x the message names the field, row #4 and the value, then the reason, and ends with
        // a question.
        EXPECT_TRUE(asked[0].startsWith("Column \"N\", row #4, value \"x\"\r\n")) << asked[0].toStdString();
        EXPECT_TRUE(asked[0].endsWith("\r\nDo you want to proceed?"));
        EXPECT_TRUE(asked[0].contains("not valid for field")) << asked[0].toStdString();
    }
}

} // namespace
