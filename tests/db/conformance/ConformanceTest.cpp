// Scenarios every driver must pass; each registered target runs all of them.
#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ostream>

#include "TestEnv.h"
#include "CancelledRun.h"
#include "ConformanceTarget.h"
#include "SilentServer.h"
#include "StatementLog.h"
#include "StoppingSink.h"
#include "db/BatchMove.h"
#include "db/DriverRegistry.h"
#include "db/MetaTables.h"
#include "db/Query.h"
#include "db/UpdateApplier.h"

namespace {

// Skips a scenario that creates tables when the target's database is read-only, saying why.
#define SKIP_WHEN_READ_ONLY()                                                                      \
    do {                                                                                           \
        if (!GetParam().readOnly.isEmpty())                                                        \
            GTEST_SKIP() << "read-only target: " << GetParam().readOnly.toStdString();             \
    } while (0)

// Fixture for one target: SetUp gives each scenario its own open connection in conn, and the
// target's cleanup statements run before and after each scenario so that tables left by an earlier
// run or scenario are dropped. The helpers build SQL in the target's own form (names, constant
// SELECTs, liveness query).
class Conformance : public ::testing::TestWithParam<ConformanceTarget> {
protected:
    // Any early return from here (skip, failure, failed assertion) leaves conn null or unopened,
    // and the TearDown guard depends on that.
    void SetUp() override
    {
        const ConformanceTarget& t = GetParam();
        // An empty reason means the target can be reached; any other text is shown in the skip or
        // failure message.
        const QString why = t.unavailable();
        if (!why.isEmpty()) {
            // FAIL() returns from SetUp, so a target marked mustRun fails instead of reaching the
            // skip below.
            if (t.mustRun)
                FAIL() << t.name << " must run in this test run but cannot: " << why.toStdString();
            GTEST_SKIP() << t.name << " is not available (" << why.toStdString()
                         << "); start the test servers with scripts/test-servers start";
        }
        // The target's factory builds the connection; a null pointer stops the scenario before
        // open() is called.
        conn = t.make();
        ASSERT_TRUE(conn);
        const db::Result<> e = conn->open();
        ASSERT_OK(e);
        // Errors are thrown away on purpose: on a fresh database the objects these statements drop
        // do not exist yet.
        for (const QString& s : t.cleanup)
            (void)run(s);
    }
    // Runs the same cleanup after the scenario, but only when SetUp got as far as an open
    // connection and the scenario left it open.
    void TearDown() override
    {
        if (conn && conn->isOpen())
            for (const QString& s : GetParam().cleanup)
                (void)run(s);
    }

    // Uses a fresh Query for each statement and hands back the Result without asserting, so
    // callers may ignore an error (cleanup, DROP of a missing table) or test for one.
    db::Result<> run(const QString& sql)
    {
        db::Query q(conn.get());
        return q.exec(sql);
    }
    // Asserts success and puts the failing SQL text in the message.
    void mustRun(const QString& sql)
    {
        const db::Result<> e = run(sql);
        ASSERT_OK(e) << sql.toStdString();
    }
    // Runs statements in one text when the kind allows it, else one by one.
    db::Result<> runAll(const QStringList& statements, db::Query& q)
    {
        // With multiStatement the list goes to the server as one text joined by ";\n"; otherwise
        // each statement runs in turn and the loop stops at the first error, which is returned.
        if (GetParam().multiStatement)
            return q.exec(statements.join(";\n"));
        db::Result<> e;
        for (const QString& s : statements) {
            e = q.exec(s);
            if (!e.ok())
                break;
        }
        return e;
    }
    // Passes a bare object name through the target's objectName; the metadata requests below use
    // it for the objects they look up.
    QString n(const QString& name) const { return GetParam().objectName(name); }
    // "SELECT <list>" as the kind writes a SELECT of constants.
    QString select(const QString& list) const { return "SELECT " + list + GetParam().fromDual; }
    // A query showing the connection is usable.
    QString alive() const { return GetParam().aliveSql.isEmpty() ? select("1") : GetParam().aliveSql; }

    // Owned by the fixture; made and opened in SetUp, used by every scenario and by TearDown.
    db::ConnectionPtr conn;
};

// One text with four statements must give four results in the same order, with row counts for
// statements that change data and tables for queries.
TEST_P(Conformance, ResultSetsAndRowCountsArriveInOrder)
{
    const ConformanceTarget& t = GetParam();
    // Kinds that take one statement per execute cannot send this batch at all.
    if (!t.multiStatement)
        GTEST_SKIP() << "one statement per execute";
    mustRun(QString("CREATE TABLE conf_batch (id %1, name %2)").arg(t.tInt, t.tText));
    db::Query q(conn.get());
    // Without multi-row VALUES the three rows go in as one INSERT … SELECT of UNION ALL constants,
    // each SELECT getting the kind's fromDual suffix.
    const QString insert = t.multiRowValues ? QString("INSERT INTO conf_batch VALUES (1, 'a'), (2, 'b'), (3, 'c')")
                                            : "INSERT INTO conf_batch " + select("1, 'a'") + " UNION ALL " +
                                                  select("2, 'b'") + " UNION ALL " + select("3, 'c'");
    // Worked through: the INSERT affects 3 rows, the UPDATE matches ids 1 and 2 (id < 3) so 2
    // rows, the first SELECT returns ids 1–3, and the count of rows named 'x' is 2.
    const db::Result<> e = q.exec(insert + ";\n"
                               "UPDATE conf_batch SET name = 'x' WHERE id < 3;\n"
                               "SELECT id, name FROM conf_batch ORDER BY id;\n"
                               "SELECT count(*) AS n FROM conf_batch WHERE name = 'x'");
    ASSERT_OK(e);
    const auto& r = q.results();
    ASSERT_EQ(r.size(), 4u);
    // A statement that returns no rows carries no table, only its row count.
    EXPECT_FALSE(r[0].table);
    EXPECT_EQ(r[0].rowsAffected, 3);
    EXPECT_EQ(r[1].rowsAffected, 2);
    ASSERT_TRUE(r[2].table);
    EXPECT_EQ(r[2].table->recordCount(), 3);
    // Row 2 of the ordered result is id 3, whose name the UPDATE did not touch, so it is still
    // 'c'.
    EXPECT_EQ(r[2].table->value(2, 1).toString(), "c");
    ASSERT_TRUE(r[3].table);
    EXPECT_EQ(r[3].table->value(0, 0).toLongLong(), 2);
    // After exec the query points at the first result that has a table (r[2]), not at r[0];
    // nextResultSet then steps to r[3] and returns false when no table is left.
    ASSERT_TRUE(q.isActive());
    EXPECT_EQ(q.table(), r[2].table);
    EXPECT_TRUE(q.nextResultSet());
    EXPECT_EQ(q.table(), r[3].table);
    EXPECT_FALSE(q.nextResultSet());
}

// A failure in the middle of a batch must return an error whose message starts with the
// connection's tag, and it must leave the connection usable.
TEST_P(Conformance, AnErrorKeepsEarlierResultsAndNamesTheDriver)
{
    const ConformanceTarget& t = GetParam();
    if (!t.multiStatement)
        GTEST_SKIP() << "one statement per execute";
    db::Query q(conn.get());
    // The middle statement names a table that does not exist, so the batch fails after the first
    // SELECT and before the third.
    const db::Result<> e =
        q.exec(select("1 AS one") + ";\nSELECT * FROM conf_no_such_table;\n" + select("2 AS two"));
    ASSERT_FALSE(e.ok());
    EXPECT_TRUE(e.message().startsWith(conn->tag())) << e.message().toStdString();
    // Only kinds flagged keepsResultsBeforeAnError have to keep the first SELECT's table; for the
    // rest only the error is checked.
    if (t.keepsResultsBeforeAnError) {
        ASSERT_GE(q.results().size(), 1u);
        ASSERT_TRUE(q.results()[0].table);
        EXPECT_EQ(q.results()[0].table->value(0, 0).toInt(), 1);
    }
    // The connection stays usable.
    EXPECT_OK(run(select("3")));
}

// Each of the target's column types takes a value through a bound parameter and returns it equal.
// A second row of NULLs checks that NULL and the empty string stay apart.
TEST_P(Conformance, ValuesRoundTripWithTheirTypes)
{
    SKIP_WHEN_READ_ONLY();
    const ConformanceTarget& t = GetParam();
    // The kind supplies each column's type name, so one statement works on every target.
    mustRun(QString("CREATE TABLE conf_values (id %1, i %2, t %3, d %4, f %5, b %6, dt %7, ts %8, ok %9)")
                .arg(t.tInt, t.tBigint, t.tText, t.tDecimal, t.tFloat, t.tBlob, t.tDate, t.tTimestamp,
                     t.tBool));
    const QString text = QString::fromUtf8("Grüße, 世界 🙂 'quoted'");
    // The explicit length of 10 keeps the embedded zero bytes, the leading one included, which a
    // C-string constructor would cut off at the first zero.
    const QByteArray blob("\x00\x01\xFF\x80zero\x00", 10);
    // A leap day with milliseconds. Only the date and the whole second are compared below, so
    // kinds that drop fractions of a second still pass.
    const QDateTime ts(QDate(2024, 2, 29), QTime(23, 59, 58, 125), Qt::UTC);
    db::Query ins(conn.get());
    ins.setSql("INSERT INTO conf_values (id, i, t, d, f, b, dt, ts, ok) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly (it rounds to …992), so an
    // exact match shows the value never went through floating point. The decimal goes in as text
    // so that no double rounding happens before the server sees it.
    ins.setParams({1, qint64(9007199254740993LL), text, "12345678.91", 2.5, blob, QDate(1999, 12, 31), ts,
                   true});
    db::Result<> e = ins.exec();
    ASSERT_OK(e);
    // Row 2 binds a null QVariant to every nullable column, but an empty string to t and false to
    // ok. Those two must come back as values, not NULL.
    ins.setParams({2, QVariant(), "", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), false});
    e = ins.exec();
    ASSERT_OK(e);

    db::Query q(conn.get());
    e = q.exec("SELECT id, i, t, d, f, b, dt, ts, ok FROM conf_values ORDER BY id");
    ASSERT_OK(e);
    ASSERT_TRUE(q.isActive());
    const db::MemTable& m = *q.table();
    ASSERT_EQ(m.recordCount(), 2);
    // Field names are lower-cased because kinds differ in how they fold case. Only columns listed
    // in expectedTypes are checked, and the types are compared by name so a failure prints
    // readable text.
    for (int c = 0; c < m.fieldCount(); ++c) {
        const QString col = m.field(c).name.toLower();
        if (t.expectedTypes.contains(col))
            EXPECT_EQ(db::fieldTypeName(m.field(c).type), db::fieldTypeName(t.expectedTypes[col])) << col.toStdString();
    }
    EXPECT_EQ(m.value(0, 1).toLongLong(), 9007199254740993LL);
    EXPECT_EQ(m.value(0, 2).toString(), text);
    // The decimal is compared as text turned into a double, so both "12345678.91" and
    // "12345678.910" pass.
    EXPECT_EQ(m.value(0, 3).toString().toDouble(), 12345678.91);
    EXPECT_EQ(m.value(0, 4).toDouble(), 2.5);
    EXPECT_EQ(m.value(0, 5).toByteArray(), blob);
    EXPECT_EQ(m.value(0, 6).toDate(), QDate(1999, 12, 31));
    EXPECT_EQ(m.value(0, 7).toDateTime().date(), ts.date());
    EXPECT_EQ(m.value(0, 7).toDateTime().time().second(), 58);
    EXPECT_TRUE(m.value(0, 8).toBool());
    EXPECT_FALSE(m.value(1, 8).toBool());
    // Columns 1 and 3–7 were bound as null. Column 2 held "" and column 8 held false, so those two
    // are checked separately.
    for (int c : {1, 3, 4, 5, 6, 7})
        EXPECT_TRUE(m.isNull(1, c)) << "column " << c;
    EXPECT_FALSE(m.isNull(1, 2)) << "an empty string is not NULL";
}

// Every FieldType the dialect can map is checked by building the table from field descriptions,
// including names with a space and with a double quote that only quoteIdentifier makes valid.
TEST_P(Conformance, DialectColumnTypesHoldTheirValues)
{
    // What a batch move does: a table created from field descriptions with the kind's own
    // types and quoting, filled with parameters, read back.
    SKIP_WHEN_READ_ONLY();
    // size, precision and scale are copied into the FieldDef; columnType only sees them through
    // the definition, e.g. amount becomes a 12-digit numeric with 3 decimals.
    struct Col { const char* name; db::FieldType type; int size, precision, scale; QVariant value; };
    const Col cols[] = {
        {"a flag", db::FieldType::Boolean, 0, 0, 0, true},
        {"small", db::FieldType::Smallint, 0, 0, 0, qint64(-12)},
        {"whole", db::FieldType::Integer, 0, 0, 0, qint64(2000000000)},
        {"large", db::FieldType::Largeint, 0, 0, 0, qint64(9007199254740993LL)},
        {"ratio", db::FieldType::Float, 0, 0, 0, 0.1},
        {"amount", db::FieldType::FMTBcd, 3, 12, 3, "12345.678"},
        {"day", db::FieldType::Date, 0, 0, 0, QDate(2024, 2, 29)},
        {"clock", db::FieldType::Time, 0, 0, 0, QTime(23, 59, 58, 125)},
        {"moment", db::FieldType::DateTime, 0, 0, 0, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 125), Qt::UTC)},
        {"label \"x\"", db::FieldType::WideString, 30, 0, 0, QString::fromUtf8("Grüße 🙂")},
        {"memo", db::FieldType::WideMemo, 0, 0, 0, QString(5000, QChar('m'))},
        {"data", db::FieldType::Blob, 0, 0, 0, QByteArray("\x00\x01\xff", 3)},
    };
    // The dialect supplies both the quoting and the column type of each field. defs, names, marks
    // and values are built in the same loop, so position i means the same column in each list.
    const db::Dialect& d = conn->dialect();
    QStringList defs, names, marks;
    QVariantList values;
    for (const Col& c : cols) {
        db::FieldDef f;
        f.name = c.name;
        f.type = c.type;
        f.size = c.size;
        f.precision = c.precision;
        f.scale = c.scale;
        // For example, the name label "x" must come back as one quoted identifier, with its inner
        // quotes escaped by the dialect.
        defs << d.quoteIdentifier(f.name) + " " + d.columnType(f);
        names << d.quoteIdentifier(f.name);
        marks << "?";
        values << c.value;
    }
    mustRun("CREATE TABLE conf_batch (" + defs.join(", ") + ")");
    db::Query ins(conn.get());
    ins.setSql("INSERT INTO conf_batch (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")");
    ins.setParams(values);
    db::Result<> e = ins.exec();
    ASSERT_OK(e);
    db::Query q(conn.get());
    e = q.exec("SELECT " + names.join(", ") + " FROM conf_batch");
    ASSERT_OK(e);
    const db::MemTable& m = *q.table();
    // Fields are read back by position in the SELECT order. Names must match exactly (quoting
    // keeps case), while types only have to share a storage kind, because a dialect may widen
    // Smallint or map Boolean to an integer.
    for (int i = 0; i < int(std::size(cols)); ++i) {
        EXPECT_EQ(m.field(i).name, cols[i].name);
        EXPECT_EQ(int(db::storageKindOf(m.field(i).type)), int(db::storageKindOf(cols[i].type))) << cols[i].name;
        // Cases that kinds return in another form are compared by meaning: the decimal as text,
        // the flag by truth, the float as an exact double (0.1 must round-trip bit for bit). Every
        // other value must equal the QVariant that was bound.
        if (cols[i].type == db::FieldType::FMTBcd)
            EXPECT_EQ(m.value(0, i).toString().toDouble(), 12345.678) << cols[i].name;
        else if (cols[i].type == db::FieldType::Boolean)
            EXPECT_TRUE(m.value(0, i).toBool()) << cols[i].name;
        else if (cols[i].type == db::FieldType::Float)
            EXPECT_EQ(m.value(0, i).toDouble(), 0.1) << cols[i].name;
        else
            EXPECT_EQ(m.value(0, i), cols[i].value) << cols[i].name << ": " << m.value(0, i).toString().toStdString();
    }
}

// Only kinds with a statement that runs long enough take part. The helper cancels it from another
// thread, and the error must carry the Cancelled layer code.
TEST_P(Conformance, CancelFromAnotherThreadStopsALongStatement)
{
    if (GetParam().longRunningSql.isEmpty())
        GTEST_SKIP() << "no statement of this kind runs long enough to be cancelled";
    const CancelledRun cancelled = runAndCancel(*conn, GetParam().longRunningSql, 400);
    ASSERT_TRUE(cancelled.ended) << "cancel did not stop it";
    const db::Result<>& e = cancelled.error;
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.error().layerCode, db::Error::Cancelled) << e.message().toStdString();
    // The liveness query shows that the cancel ended only the statement and not the session.
    EXPECT_OK(run(alive())) << "the connection is usable after a cancel";
}

TEST_P(Conformance, CommandTimeoutCancelsTheStatement)
{
    if (GetParam().longRunningSql.isEmpty())
        GTEST_SKIP() << "no statement of this kind runs long enough to time out";
    // A command timeout of 1 must end the long statement with the same Cancelled code as an
    // explicit cancel.
    conn->setCommandTimeout(1);
    db::Query q(conn.get());
    const db::Result<> e = q.exec(GetParam().longRunningSql);
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.error().layerCode, db::Error::Cancelled) << e.message().toStdString();
    // Set back to 0 before the liveness query so that the check itself does not run under the
    // short limit.
    conn->setCommandTimeout(0);
    EXPECT_OK(run(alive()));
}

// Informational messages the server sends during a statement are collected on the query; the
// target's expected text only has to appear somewhere in them, joined one per line.
TEST_P(Conformance, ServerMessagesAreCollected)
{
    const ConformanceTarget& t = GetParam();
    if (t.messageSql.isEmpty())
        GTEST_SKIP() << "this kind sends no messages";
    db::Query q(conn.get());
    const db::Result<> e = q.exec(t.messageSql);
    ASSERT_OK(e);
    EXPECT_TRUE(q.messages().join('\n').contains(t.expectedMessage)) << q.messages().join('\n').toStdString();
}

// Each field of a result must report its source table and column. Computed columns and columns
// from a join are read-only, which keeps cached updates from writing to them.
TEST_P(Conformance, FieldsKnowTheirBaseTable)
{
    SKIP_WHEN_READ_ONLY(); // the fixture tables cannot be created
    const ConformanceTarget& t = GetParam();
    for (const QString& s : t.fixtureDdl)
        mustRun(s);
    db::Query q(conn.get());
    db::Result<> e = q.exec("SELECT c.id, c.name, c.id + 1 AS calc FROM conf_customers c");
    ASSERT_OK(e);
    const db::MemTable& m = *q.table();
    // Names are lower-cased because kinds that fold identifiers to upper case report
    // CONF_CUSTOMERS.
    EXPECT_EQ(m.field(0).baseTable.toLower(), "conf_customers");
    EXPECT_EQ(m.field(1).baseColumn.toLower(), "name");
    EXPECT_FALSE(m.field(1).readOnly);
    EXPECT_TRUE(m.field(2).readOnly) << "a computed column cannot be updated";
    EXPECT_EQ(m.field(2).name.toLower(), "calc");

    // Even though each column comes from one table, a join marks both as read-only.
    e = q.exec("SELECT o.id, c.name FROM conf_orders o JOIN conf_customers c ON c.id = o.customer_id");
    ASSERT_OK(e);
    EXPECT_TRUE(q.table()->field(0).readOnly && q.table()->field(1).readOnly)
        << "columns of a join are not updatable";
}

// Cached edits are saved by UpdateApplier::apply in a single transaction: on success the pending
// changes are cleared; if one record fails, nothing is written and every change stays pending.
TEST_P(Conformance, CachedUpdatesApplyInOneTransaction)
{
    const ConformanceTarget& t = GetParam();
    // A read-only target must refuse the save before any statement is sent. The error names the
    // connection and the limit, and changeCount stays at 1.
    if (!t.readOnly.isEmpty()) {
        // Saving is refused with the limit before anything is sent; the changes stay.
        EXPECT_EQ(conn->readOnlyReason().toStdString(), t.readOnly.toStdString());
        db::Query q(conn.get());
        ASSERT_OK(q.exec(alive()));
        db::MemTable& m = *q.table();
        // Record numbers are 1-based: setValue(1, …) edits the first record, while value(row, col)
        // reads stored rows from 0.
        ASSERT_OK(m.setValue(1, 0, "changed"));
        const db::Result<> e = db::UpdateApplier::apply(m, *conn);
        ASSERT_FALSE(e.ok());
        EXPECT_TRUE(e.message().startsWith(conn->tag())) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(t.readOnly)) << e.message().toStdString();
        EXPECT_EQ(m.changeCount(), 1);
        return;
    }
    mustRun(QString("CREATE TABLE conf_batch (id %1, name %2, note %2)").arg(t.tInt, t.tText));
    mustRun("INSERT INTO conf_batch (id, name, note) VALUES (1, 'one', NULL)");
    mustRun("INSERT INTO conf_batch (id, name, note) VALUES (2, 'two', 'x')");
    mustRun("INSERT INTO conf_batch (id, name, note) VALUES (3, 'three', NULL)");
    db::Query q(conn.get());
    ASSERT_OK(q.exec("SELECT id, name, note FROM conf_batch ORDER BY id"));
    db::MemTable& m = *q.table();
    // Record 1 has id 1, whose note is NULL, so the row is only found if the applier matches NULL
    // with IS NULL rather than "=".
    ASSERT_OK(m.setValue(1, 1, "uno"));  // a row whose note is NULL: found by IS NULL
    // Record 2 is id 2. After the save the records are ids 1, 3 and 4, so recordCount is 3 and the
    // new row is record 3.
    ASSERT_OK(m.deleteRecord(2));
    const int added = m.appendRecord();
    ASSERT_OK(m.setValue(added, 0, "4"));
    ASSERT_OK(m.setValue(added, 1, "four"));
    db::Result<> e = db::UpdateApplier::apply(m, *conn);
    ASSERT_OK(e);
    EXPECT_EQ(m.changeCount(), 0);
    EXPECT_EQ(m.recordCount(), 3);

    db::Query check(conn.get());
    ASSERT_OK(check.exec("SELECT id, name FROM conf_batch ORDER BY id"));
    const db::MemTable& c = *check.table();
    ASSERT_EQ(c.recordCount(), 3);
    EXPECT_EQ(c.value(0, 1).toString(), "uno");
    // In the ordered check, stored row 1 is id 3, because id 2 was deleted, and stored row 2 is
    // the inserted id 4.
    EXPECT_EQ(c.value(1, 0).toInt(), 3);
    EXPECT_EQ(c.value(2, 1).toString(), "four");

    // A row changed behind our back: that record's error, nothing written, the changes kept.
    ASSERT_OK(m.setValue(1, 1, "mine"));
    // After the delete, record 2 is id 3. Another statement on the same connection then renames
    // it, so the saved name 'three' no longer matches.
    ASSERT_OK(m.setValue(2, 1, "also mine"));
    mustRun("UPDATE conf_batch SET name = 'theirs' WHERE id = 3");
    e = db::UpdateApplier::apply(m, *conn);
    ASSERT_FALSE(e.ok());
    // The error names the record that failed. Record 1's update had been sent first, yet the check
    // shows it rolled back to 'uno', both edits stay pending, and no transaction is left open.
    EXPECT_TRUE(e.message().contains("Record 2")) << e.message().toStdString();
    EXPECT_EQ(m.changeCount(), 2);
    ASSERT_OK(check.exec("SELECT name FROM conf_batch WHERE id = 1"));
    EXPECT_EQ(check.value(0).toString(), "uno") << "the first update was rolled back";
    EXPECT_FALSE(conn->inTransaction());
}

// Saved edits of every kind of value: inserted as typed into a result, read back, then found
// again by their original values (numerics, dates, times, quotes, line breaks) to be updated.
TEST_P(Conformance, CachedUpdatesKeepEveryKindOfValue)
{
    // Rows typed into an empty result are inserted with apply, then read back and compared with
    // the values they were typed as.
    SKIP_WHEN_READ_ONLY();
    const ConformanceTarget& t = GetParam();
    mustRun(QString("CREATE TABLE conf_batch (id %1, amount %2, note %3, born %4, stamp %5, payload %6)")
                .arg(t.tInt, t.tDecimal, t.tText, t.tDate, t.tTimestamp, t.tBlob));
    // Every byte value from 0 to 255 once, so a blob that mangles or drops any byte fails the
    // comparison.
    QByteArray everyByte(256, 0);
    for (int i = 0; i < 256; ++i)
        everyByte[i] = char(i);
    const QVariant null;
    const QDateTime at(QDate(2024, 2, 29), QTime(13, 45, 10), Qt::UTC);
    // id, amount, note, born, stamp, payload
    const QList<QVariantList> rows{
        {1, "12.50", "it's \"quoted\"; -- not a comment", QDate(2024, 2, 29), at, QByteArray("\x00\xff\x10", 3)},
        {2, "-0.01", "line one\nline two\r\nthree\ttab", QDate(1999, 12, 31), at.addSecs(-86400 * 400), everyByte},
        {3, null, null, null, null, null},
    };
    const QString select = "SELECT id, amount, note, born, stamp, payload FROM conf_batch ORDER BY id";
    // Compares by the expected value's type. An invalid expectation requires NULL. Dates are
    // compared by day, date-times by date and time, and blobs byte for byte. Strings containing
    // '.' are compared as numbers within 1e-9, so "12.50" matches 12.5; no note text here contains
    // a '.', so notes are compared exactly. Anything else is compared as an integer.
    const auto same = [](const QVariant& want, const QVariant& got) -> bool {
        if (!want.isValid())
            return !got.isValid();
        switch (want.metaType().id()) {
        case QMetaType::QDate:
            return got.toDate() == want.toDate();
        case QMetaType::QDateTime:
            return got.toDateTime().date() == want.toDateTime().date() &&
                   got.toDateTime().time() == want.toDateTime().time();
        case QMetaType::QByteArray:
            return got.toByteArray() == want.toByteArray();
        case QMetaType::QString:
            if (want.toString().contains('.'))
                return qAbs(got.toDouble() - want.toDouble()) < 1e-9;
            return got.toString() == want.toString();
        default:
            return got.toLongLong() == want.toLongLong();
        }
    };
    // Re-reads the table in id order and checks all six columns of each row. storedRow maps the
    // 1-based record number to the stored row.
    const auto expectRows = [&](const QList<QVariantList>& expected) {
        db::Query check(conn.get());
        ASSERT_OK(check.exec(select));
        const db::MemTable& c = *check.table();
        ASSERT_EQ(c.recordCount(), expected.size());
        for (int r = 0; r < expected.size(); ++r)
            for (int col = 0; col < 6; ++col)
                EXPECT_TRUE(same(expected[r][col], c.value(c.storedRow(r + 1), col)))
                    << "row " << r + 1 << " column " << c.field(col).name.toStdString() << ": want "
                    << expected[r][col].toString().toStdString() << ", got "
                    << c.value(c.storedRow(r + 1), col).toString().toStdString();
    };

    db::Query q(conn.get());
    ASSERT_OK(q.exec(select));
    db::MemTable& m = *q.table();
    for (const QVariantList& row : rows) {
        const int recNo = m.appendRecord();
        for (int col = 0; col < 6; ++col) {
            // Invalid values are skipped, so the new record keeps those cells empty and they are
            // inserted as NULL.
            if (row[col].isValid())
                ASSERT_OK(m.setValue(recNo, col, row[col])) << col;
        }
    }
    ASSERT_OK(db::UpdateApplier::apply(m, *conn));
    expectRows(rows);

    // Each row found again by all its original values, one column changed in each.
    ASSERT_OK(q.exec(select));
    db::MemTable& again = *q.table();
    // changed mirrors each edit below so that expectRows knows the new state: record 1 gets a note
    // with a quote and a line break and loses its date, record 2 gets a new amount and a one-byte
    // payload, and record 3 gets a date where it had NULL.
    QList<QVariantList> changed = rows;
    changed[0][2] = "now 'single'\nand two lines";
    changed[1][1] = "3.25";
    changed[1][5] = QByteArray("\x01", 1);
    changed[2][3] = QDate(2001, 1, 1);
    changed[0][3] = null;
    ASSERT_OK(again.setValue(1, 2, changed[0][2]));
    // Setting a cell to an invalid QVariant turns it into NULL; changed[0][3] records the same.
    ASSERT_OK(again.setValue(1, 3, QVariant()));
    ASSERT_OK(again.setValue(2, 1, changed[1][1]));
    ASSERT_OK(again.setValue(2, 5, changed[1][5]));
    ASSERT_OK(again.setValue(3, 3, changed[2][3]));
    ASSERT_OK(db::UpdateApplier::apply(again, *conn));
    expectRows(changed);
}

// Inserted records go in runs through the bulk path; a cell left empty still lets the column's
// default apply, whatever the records around it hold.
TEST_P(Conformance, InsertedRecordsLeaveDefaultsToEmptyCells)
{
    SKIP_WHEN_READ_ONLY();
    const ConformanceTarget& t = GetParam();
    mustRun(QString("CREATE TABLE conf_batch (id %1, label %2 DEFAULT 'dflt')").arg(t.tInt, t.tText));
    db::Query q(conn.get());
    ASSERT_OK(q.exec("SELECT id, label FROM conf_batch"));
    db::MemTable& m = *q.table();
    // Records 2, 6 and 7 leave label empty. The expected readback is "1|a 2|dflt 3|c 4|d 5|e
    // 6|dflt 7|dflt".
    const QList<QVariantList> typed{{1, "a"}, {2, QVariant()}, {3, "c"}, {4, "d"}, {5, "e"}, {6, QVariant()}, {7, QVariant()}};
    for (const QVariantList& values : typed)
        ASSERT_OK(m.appendRecord(values));
    ASSERT_OK(db::UpdateApplier::apply(m, *conn));
    db::Query check(conn.get());
    ASSERT_OK(check.exec("SELECT id, label FROM conf_batch ORDER BY id"));
    QStringList rows;
    // Reads in id order through storedRow; each row becomes "id|label" so that one string
    // comparison checks all seven.
    for (int r = 1; r <= check.table()->recordCount(); ++r) {
        const int row = check.table()->storedRow(r);
        rows << check.table()->value(row, 0).toString() + "|" + check.table()->value(row, 1).toString();
    }
    EXPECT_EQ(rows.join(" "), "1|a 2|dflt 3|c 4|d 5|e 6|dflt 7|dflt");

    // A nullable column without a default takes an explicit NULL with the same outcome, so NULLs
    // scattered through it do not split the run of inserted records.
    (void)run("DROP TABLE conf_nulls");
    mustRun(QString("CREATE TABLE conf_nulls (id %1, note %2)").arg(t.tInt, t.tText));
    db::Query nulls(conn.get());
    ASSERT_OK(nulls.exec("SELECT id, note FROM conf_nulls"));
    db::MemTable& n = *nulls.table();
    // i % 3 == 0 makes records 3 and 6 NULL, and the others hold "n1", "n2" and so on.
    for (int i = 1; i <= 8; ++i)
        ASSERT_OK(n.appendRecord({i, i % 3 == 0 ? QVariant() : QVariant(QString("n%1").arg(i))}));
    // plan is called without applying anything to see how many statements the save would use. The
    // eight inserts should fit in a single statement, since an explicit NULL gives the same result
    // as the missing default.
    const db::Result<db::UpdateApplier::Plan> planned = db::UpdateApplier::plan(n, *conn, QString());
    ASSERT_OK(planned);
    // Some ODBC drivers report "NULL" as a column default; their runs split, with the same rows.
    if (t.name.rfind("ODBC", 0) != 0)
        EXPECT_EQ(planned.value().statements.size(), 1) << "one bulk step for the eight records";
    ASSERT_OK(db::UpdateApplier::apply(n, *conn));
    ASSERT_OK(check.exec("SELECT id, note FROM conf_nulls ORDER BY id"));
    rows.clear();
    for (int r = 1; r <= check.table()->recordCount(); ++r) {
        const int row = check.table()->storedRow(r);
        // isNull tells a stored NULL apart from text, so the expected string shows "NULL" for ids
        // 3 and 6.
        rows << check.table()->value(row, 0).toString() + "|" +
                    (check.table()->isNull(row, 1) ? QString("NULL") : check.table()->value(row, 1).toString());
    }
    EXPECT_EQ(rows.join(" "), "1|n1 2|n2 3|NULL 4|n4 5|n5 6|NULL 7|n7 8|n8");
    (void)run("DROP TABLE conf_nulls");
}

// A save inside the transaction the session has open (the user's own BEGIN and UPDATE) works
// in a savepoint of it: a failing save takes back only what it wrote, a successful one commits
// nothing, and the user's own change survives both, still uncommitted. The server's statement
// log shows the savepoint and no statement that begins or ends a transaction.
TEST_P(Conformance, CachedUpdatesInsideAnOpenTransactionUseASavepoint)
{
    // Needs both the target's statement for opening a transaction and a second connection, which
    // only sees what has been committed.
    SKIP_WHEN_READ_ONLY();
    const ConformanceTarget& t = GetParam();
    if (t.beginSql.isEmpty())
        GTEST_SKIP() << "the route cannot tell that a statement opened a transaction";
    mustRun(QString("CREATE TABLE conf_batch (id %1 NOT NULL PRIMARY KEY, name %2)").arg(t.tInt, t.tText));
    mustRun(QString("CREATE TABLE conf_values (id %1, v %2)").arg(t.tInt, t.tText));
    mustRun("INSERT INTO conf_batch (id, name) VALUES (1, 'one')");
    mustRun("INSERT INTO conf_batch (id, name) VALUES (2, 'two')");
    mustRun("INSERT INTO conf_values (id, v) VALUES (1, 'before')");
    db::ConnectionPtr other = t.make();
    ASSERT_OK(other->open());
    // Shows one connection's view as "id|name …" followed by conf_values.v. It uses EXPECT rather
    // than ASSERT because googletest's fatal assertions need a function that returns void.
    const auto rows = [](db::Connection& c) {
        db::Query q(&c);
        EXPECT_OK(q.exec("SELECT id, name FROM conf_batch ORDER BY id"));
        QStringList out;
        for (int r = 0; q.isActive() && r < q.table()->rowCount(); ++r)
            out << q.table()->value(r, 0).toString() + "|" + q.table()->value(r, 1).toString();
        EXPECT_OK(q.exec("SELECT v FROM conf_values"));
        out << (q.isActive() ? q.value(0).toString() : QString());
        return out.join(' ');
    };

    db::Query q(conn.get());
    ASSERT_OK(q.exec("SELECT id, name FROM conf_batch ORDER BY id"));
    db::MemTable& m = *q.table();
    // The user's own BEGIN and UPDATE leave a transaction open with the uncommitted 'mine'; every
    // later save must leave both alone.
    mustRun(t.beginSql);
    mustRun("UPDATE conf_values SET v = 'mine' WHERE id = 1");
    ASSERT_TRUE(conn->sessionInTransaction());
    // Statements are only captured on targets with a statement log. Without one, the checks of
    // sent SQL are skipped, but the row checks still run.
    std::unique_ptr<StatementLog> log;
    if (t.statementLog) {
        auto started = StatementLog::start(*conn);
        ASSERT_OK(started);
        log = std::move(started.value());
    }
    // Calls plan and then execute so that the report can say whether the save ran inside the open
    // transaction; a plan error is passed on as the save's Result.
    const auto save = [&](db::UpdateApplier::Report& report) {
        const db::Result<db::UpdateApplier::Plan> planned = db::UpdateApplier::plan(m, *conn, QString());
        return planned.ok() ? db::UpdateApplier::execute(planned.value(), m, *conn, report) : db::Result<>(planned.error());
    };
    // Collects the statements logged since the previous take, or an empty list when there is no
    // log.
    const auto sent = [&] {
        if (!log)
            return QStringList();
        db::Result<QStringList> taken = log->take();
        EXPECT_OK(taken);
        return taken.ok() ? taken.value() : QStringList();
    };
    // Matches statements that start, change, commit or end a transaction. The lookahead lets
    // ROLLBACK TO through, so undoing a savepoint is not counted.
    static const QRegularExpression transactionControl(
        R"(^\s*(BEGIN|START\s+TRANSACTION|SET\s+TRANSACTION|COMMIT|END|ROLLBACK(?!\s+TO\b)))",
        QRegularExpression::CaseInsensitiveOption);

    // An update, then an insert the key refuses: the update is taken back, the user's change stays.
    ASSERT_OK(m.setValue(1, 1, "uno"));
    // Key 2 already exists, so this insert fails after the update of record 1 has been sent.
    // Rolling back to the savepoint must undo 'uno' but keep 'mine'.
    ASSERT_OK(m.appendRecord({2, "dup"}));
    db::UpdateApplier::Report report;
    ASSERT_FALSE(save(report).ok());
    EXPECT_TRUE(report.insideOpenTransaction);
    EXPECT_TRUE(conn->sessionInTransaction()) << "the user's transaction is still open";
    EXPECT_EQ(rows(*conn), "1|one 2|two mine");
    if (log) {
        const QStringList failed = sent();
        // Exactly one SAVEPOINT and one ROLLBACK TO with the name skvo_save, and nothing from
        // transactionControl.
        EXPECT_EQ(failed.filter(QRegularExpression("^SAVEPOINT skvo_save$", QRegularExpression::CaseInsensitiveOption)).size(), 1)
            << failed.join(" / ").toStdString();
        EXPECT_EQ(failed.filter(QRegularExpression("^ROLLBACK TO SAVEPOINT skvo_save$", QRegularExpression::CaseInsensitiveOption)).size(), 1)
            << failed.join(" / ").toStdString();
        EXPECT_TRUE(failed.filter(transactionControl).isEmpty()) << failed.join(" / ").toStdString();
    }

    // Corrected, it is saved inside the transaction and committed by nobody.
    ASSERT_OK(m.setValue(3, 0, 3));
    ASSERT_OK(save(report));
    // Clears the pending changes after this plan-and-execute save, so the third save below only
    // sends the change to record 1.
    m.commitUpdates();
    EXPECT_TRUE(report.insideOpenTransaction);
    EXPECT_TRUE(conn->sessionInTransaction());
    EXPECT_EQ(rows(*conn), "1|uno 2|two 3|dup mine");
    // The second connection still sees the state from before BEGIN, which proves the save
    // committed nothing.
    EXPECT_EQ(rows(*other), "1|one 2|two before") << "nothing is committed";
    if (log) {
        const QStringList saved = sent();
        EXPECT_EQ(saved.filter(QRegularExpression("^RELEASE SAVEPOINT skvo_save$", QRegularExpression::CaseInsensitiveOption)).size(), 1)
            << saved.join(" / ").toStdString();
        EXPECT_TRUE(saved.filter(transactionControl).isEmpty()) << saved.join(" / ").toStdString();
    }
    // Only the user's COMMIT makes the save and 'mine' visible to the other session.
    mustRun("COMMIT");
    EXPECT_FALSE(conn->sessionInTransaction());
    EXPECT_EQ(rows(*other), "1|uno 2|two 3|dup mine") << "the user's COMMIT keeps all of it";

    // Outside a transaction the save has one of its own, as before.
    ASSERT_OK(m.setValue(1, 1, "eins"));
    // With no transaction open, the save commits by itself: report.insideOpenTransaction is false
    // and the other session sees 'eins' at once.
    ASSERT_OK(save(report));
    EXPECT_FALSE(report.insideOpenTransaction);
    EXPECT_FALSE(conn->sessionInTransaction());
    EXPECT_EQ(rows(*other), "1|eins 2|two 3|dup mine");
}

// A row is found by values of every kind a result can hold: long text and JSON (which some
// kinds cannot compare with "=") take part, so a change made meanwhile by another session to
// such a column is found and nothing is overwritten. With a primary key, the key and the
// columns the save changes find the row: another session's change to another column is kept.
TEST_P(Conformance, CachedUpdatesSeeConcurrentChangesOfLongTextAndJson)
{
    SKIP_WHEN_READ_ONLY();
    const ConformanceTarget& t = GetParam();
    // Kinds without a JSON type use their long text type for the doc column.
    const QString json = t.tJson.isEmpty() ? t.tLongText : t.tJson;
    db::ConnectionPtr other = t.make();
    ASSERT_OK(other->open());
    // what labels the trace; keyed adds an id primary key; theirs is the SET clause the other
    // session runs, or ""; saved is the result expected from our save; after is the sorted
    // "note|doc" rows.
    struct Case {
        const char* what;
        bool keyed;
        const char* theirs; // what the other session changes meanwhile (empty: nothing)
        bool saved;         // whether our change of the note is saved
        const char* after;  // the rows then, in order
    };
    const Case cases[] = {
        {"a table of long text only, unchanged meanwhile", false, "", true, "b|{\"k\": 2} mine|{\"k\": 1}"},
        {"without a key, another column changed meanwhile", false, "doc = '{\"k\": 9}'", false,
         "a|{\"k\": 9} b|{\"k\": 2}"},
        {"with a key, another column changed meanwhile", true, "doc = '{\"k\": 9}'", true,
         "b|{\"k\": 2} mine|{\"k\": 9}"},
        {"with a key, the same column changed meanwhile", true, "note = 'theirs'", false,
         "b|{\"k\": 2} theirs|{\"k\": 1}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (void)run("DROP TABLE conf_batch");
        mustRun(c.keyed ? QString("CREATE TABLE conf_batch (id %1 NOT NULL PRIMARY KEY, note %2, doc %3)")
                              .arg(t.tInt, t.tLongText, json)
                        : QString("CREATE TABLE conf_batch (note %1, doc %2)").arg(t.tLongText, json));
        const QString columns = c.keyed ? "id, note, doc" : "note, doc";
        const QString key1 = c.keyed ? "1, " : "", key2 = c.keyed ? "2, " : "";
        mustRun(QString("INSERT INTO conf_batch (%1) VALUES (%2'a', '{\"k\": 1}')").arg(columns, key1));
        mustRun(QString("INSERT INTO conf_batch (%1) VALUES (%2'b', '{\"k\": 2}')").arg(columns, key2));
        db::Query q(conn.get());
        ASSERT_OK(q.exec(QString("SELECT %1 FROM conf_batch").arg(columns)));
        db::MemTable& m = *q.table();
        ASSERT_EQ(m.recordCount(), 2);
        const int note = m.fieldIndex("note");
        // The SELECT has no ORDER BY, so this check makes sure record 1 is the row 'a' that both
        // sessions are about to touch.
        ASSERT_EQ(m.value(m.storedRow(1), note).toString(), "a");
        // The other session changes row 'a' after our fetch and before our save, so our save must
        // match against values that are no longer in the table.
        if (*c.theirs) {
            db::Query theirs(other.get());
            ASSERT_OK(theirs.exec(QString("UPDATE conf_batch SET %1 WHERE note = 'a'").arg(c.theirs)));
        }
        ASSERT_OK(m.setValue(1, note, "mine"));
        const db::Result<> saved = db::UpdateApplier::apply(m, *conn);
        EXPECT_EQ(saved.ok(), c.saved) << (saved.ok() ? std::string() : saved.message().toStdString());
        // A row that is not found leaves it unsaved with this exact message, and the change stays
        // pending.
        if (!saved.ok()) {
            EXPECT_TRUE(saved.message().contains("Record 1 was not saved: the row was changed or deleted by another user"))
                << saved.message().toStdString();
            EXPECT_EQ(m.changeCount(), 1) << "the change stays pending";
        }
        db::Query check(conn.get());
        // Without ORDER BY the rows are sorted on the client.
        ASSERT_OK(check.exec("SELECT note, doc FROM conf_batch")); // some kinds cannot sort long text
        QStringList after;
        for (int r = 1; r <= check.table()->recordCount(); ++r) {
            const int row = check.table()->storedRow(r);
            after << check.table()->value(row, 0).toString() + "|" + check.table()->value(row, 1).toString();
        }
        after.sort();
        // JSON as the kind writes it back ({"k":9} or {"k": 9}).
        EXPECT_EQ(after.join(' ').remove(' '), QString(c.after).remove(' '));
    }
}

// Floating-point columns do not stop a save from finding its row: single precision read as a
// shortened text (MariaDB's FLOAT) and double precision alike, with a key and without.
TEST_P(Conformance, CachedUpdatesFindRowsWithFloatingValues)
{
    SKIP_WHEN_READ_ONLY();
    const ConformanceTarget& t = GetParam();
    // Runs once without a key, where all columns find the row, floats included, and once with an
    // id key.
    for (const bool keyed : {false, true}) {
        SCOPED_TRACE(keyed ? "with a primary key" : "without a key");
        (void)run("DROP TABLE conf_batch");
        // With keyed, " PRIMARY KEY" follows NOT NULL; otherwise %2 is empty. f4 uses the kind's
        // single-precision type and f8 its double type.
        mustRun(QString("CREATE TABLE conf_batch (id %1 NOT NULL%2, f4 %3, f8 %4, name %5)")
                    .arg(t.tInt, keyed ? " PRIMARY KEY" : "", t.tReal, t.tFloat, t.tText));
        // Each literal goes into both float columns. 0.3333333333333333 cannot be held exactly in
        // single precision, so f4 reads back as a rounded value.
        const QStringList values{"0.3333333333333333", "123456.789", "-2.5e-7"};
        for (int i = 0; i < values.size(); ++i)
            mustRun(QString("INSERT INTO conf_batch (id, f4, f8, name) VALUES (%1, %2, %2, 'n%1')").arg(i + 1).arg(values[i]));
        db::Query q(conn.get());
        ASSERT_OK(q.exec("SELECT id, f4, f8, name FROM conf_batch ORDER BY id"));
        db::MemTable& m = *q.table();
        ASSERT_EQ(m.recordCount(), 3);
        // Record 1 changes only its name, but its floats still take part in finding the row when
        // there is no key.
        ASSERT_OK(m.setValue(1, 3, "renamed"));  // another column of a row with floating values
        // 7.5 and 8.25 are exact in binary, so the check below can compare them with ==.
        ASSERT_OK(m.setValue(2, 1, 7.5));        // the single-precision value itself
        ASSERT_OK(m.setValue(2, 2, 8.25));       // and the double
        // Record 3, holding -2.5e-7, is deleted, which needs its row found by the same values.
        ASSERT_OK(m.deleteRecord(3));
        const db::Result<> saved = db::UpdateApplier::apply(m, *conn);
        ASSERT_OK(saved);
        db::Query check(conn.get());
        ASSERT_OK(check.exec("SELECT id, f4, f8, name FROM conf_batch ORDER BY id"));
        ASSERT_EQ(check.table()->recordCount(), 2);
        const db::MemTable& c = *check.table();
        EXPECT_EQ(c.value(c.storedRow(1), 3).toString(), "renamed");
        EXPECT_EQ(c.value(c.storedRow(2), 1).toDouble(), 7.5);
        EXPECT_EQ(c.value(c.storedRow(2), 2).toDouble(), 8.25);
    }
}

// Copies a 2500-row SQLite table into the target, creating the table, and checks the values,
// progress, the unique index and that an aborted copy leaves nothing behind.
TEST_P(Conformance, BatchMoveCreatesAndFillsATableFromAnotherKind)
{
    // The source is an in-memory SQLite database, made through the registry whatever the target
    // is.
    auto source = db::DriverRegistry::create("SQLite", {{"Database", ":memory:"}}).value();
    ASSERT_OK(source->open());
    db::Query src(source.get());
    // Row n has name 'name n', price n*1.25, ratio n/8.0, day 2024-01-01 plus n%300 days, at 10:00
    // plus n minutes, ok n%2, and a NULL note whenever n%3 is 0.
    ASSERT_OK(src.exec("CREATE TABLE src (id INTEGER PRIMARY KEY, name VARCHAR(30) NOT NULL, price NUMERIC(10,2), "
                          "ratio REAL, data BLOB, day DATE, at DATETIME, ok BOOLEAN, note TEXT);"
                          "CREATE UNIQUE INDEX src_name ON src (name);"
                          "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 2500) "
                          "INSERT INTO src SELECT n, 'name ' || n, n * 1.25, n / 8.0, x'00ff', "
                          "date('2024-01-01', '+' || (n % 300) || ' days'), datetime('2024-01-01 10:00:00', '+' || n || ' minutes'), "
                          "n % 2, CASE WHEN n % 3 = 0 THEN NULL ELSE 'Grüße ' || n END FROM s;"));
    // On a read-only target the move must fail with the target's limit in the message before any
    // table is created.
    if (!GetParam().readOnly.isEmpty()) {
        // The copy is refused with the limit before a table is made.
        db::BatchMove refused(*source, *conn);
        refused.setSourceSql("SELECT * FROM src");
        refused.setTargetTable("conf_moved");
        const db::Result<qint64> e = refused.execute();
        ASSERT_FALSE(e.ok());
        EXPECT_TRUE(e.message().contains(GetParam().readOnly)) << e.message().toStdString();
        return;
    }
    // Cleanup runs again and any earlier conf_moved is dropped, so the move has to create the
    // table itself.
    for (const QString& s : GetParam().cleanup)
        (void)run(s);
    (void)run("DROP TABLE conf_moved");
    db::BatchMove move(*source, *conn);
    move.setSourceSql("SELECT * FROM src");
    // Names the source table as well as the SQL; the duplicate-name check further down expects its
    // unique index src_name on the target.
    move.setSourceTable(QString(), "src");
    move.setTargetTable("conf_moved");
    move.setBatchSize(1000);
    QList<qint64> progress;
    // Records each new done count once; returning true lets the move go on. With batches of 1000
    // and 2500 rows the counts are 1000, 2000, 2500.
    move.setProgress([&](qint64 done) {
        if (progress.isEmpty() || progress.last() != done)
            progress << done;
        return true;
    });
    const db::Result<qint64> moved = move.execute();
    ASSERT_OK(moved);
    EXPECT_EQ(moved.value(), 2500);
    EXPECT_EQ(progress, (QList<qint64>{1000, 2000, 2500}));

    // The names as the target stores and quotes them ("at" is a reserved word in Firebird).
    const db::Dialect& d = conn->dialect();
    QStringList columns;
    // Column and table names pass through storedName and quoteIdentifier so that the query works
    // on targets that fold case or reserve words such as "at".
    for (const char* c : {"id", "name", "price", "ratio", "data", "day", "at", "ok", "note"})
        columns << d.quoteIdentifier(d.storedName(c));
    db::Query q(conn.get());
    ASSERT_OK(q.exec("SELECT " + columns.join(", ") + " FROM " + d.quoteIdentifier(d.storedName("conf_moved")) +
                        " ORDER BY " + columns[0]));
    const db::MemTable& m = *q.table();
    ASSERT_EQ(m.recordCount(), 2500);
    // Stored row 6 is id 7: price 7*1.25 = 8.75, ratio 7/8 = 0.875, day 2024-01-01 + 7 =
    // 2024-01-08, time 10:00 + 7 min = 10:07, ok 7%2 = 1, note "Grüße 7".
    EXPECT_EQ(m.value(6, 0).toInt(), 7);
    EXPECT_EQ(m.value(6, 1).toString(), "name 7");
    EXPECT_DOUBLE_EQ(m.value(6, 2).toString().toDouble(), 8.75);
    EXPECT_DOUBLE_EQ(m.value(6, 3).toDouble(), 0.875);
    EXPECT_EQ(m.value(6, 4).toByteArray(), QByteArray("\x00\xff", 2));
    EXPECT_EQ(m.value(6, 5).toDate(), QDate(2024, 1, 8));
    EXPECT_EQ(m.value(6, 6).toDateTime().time(), QTime(10, 7));
    EXPECT_TRUE(m.value(6, 7).toBool());
    EXPECT_EQ(m.value(6, 8).toString(), QString::fromUtf8("Grüße 7"));
    // Stored row 5 is id 6, and 6 % 3 == 0 gave it a NULL note.
    EXPECT_TRUE(m.isNull(5, 8));

    // The unique index came along.
    EXPECT_FALSE(run("INSERT INTO conf_moved (id, name) VALUES (9999, 'name 7')").ok()) << "duplicate name accepted";
    (void)run("DROP TABLE conf_moved");

    // An abort leaves no table behind.
    db::BatchMove aborted(*source, *conn);
    aborted.setSourceSql("SELECT * FROM src");
    aborted.setTargetTable("conf_moved");
    aborted.setBatchSize(1000);
    // The first progress call returns false, which ends the move with Cancelled; the table it
    // created must then be gone.
    aborted.setProgress([](qint64) { return false; });
    const db::Result<qint64> abortedMove = aborted.execute();
    ASSERT_FALSE(abortedMove.ok());
    EXPECT_EQ(abortedMove.error().layerCode, db::Error::Cancelled);
    EXPECT_FALSE(run("SELECT * FROM conf_moved").ok()) << "the aborted table still exists";
}

// Metadata requests on the fixture tables must list them with their kinds, column details,
// indexes, primary key and foreign key, and must report a missing table as ObjectNotFound.
TEST_P(Conformance, MetadataOfTheFixture)
{
    SKIP_WHEN_READ_ONLY(); // the fixture tables cannot be created
    const ConformanceTarget& t = GetParam();
    for (const QString& s : t.fixtureDdl)
        mustRun(s);
    // Builds a request of the given kind with the target's catalog and schema; a non-empty object
    // name goes through n(), an empty one is left empty to list everything.
    auto meta = [&](db::MetaKind kind, const QString& object = {}) {
        db::MetaRequest r;
        r.kind = kind;
        r.catalog = t.metaCatalog;
        r.schema = t.metaSchema;
        r.object = object.isEmpty() ? object : n(object);
        db::Result<> e;
        db::MemTablePtr table = conn->metadata(r).value();
        EXPECT_OK(e);
        return table;
    };
    // Returns the stored rows whose column matches the value, ignoring case, because kinds report
    // names in upper or lower case.
    auto rowsWhere = [](const db::MemTablePtr& m, const QString& column, const QString& value) {
        QList<int> rows;
        const int c = m->fieldIndex(column);
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->value(r, c).toString().compare(value, Qt::CaseInsensitive) == 0)
                rows << r;
        return rows;
    };

    EXPECT_GE(meta(db::MetaKind::Catalogs)->rowCount(), 1);

    db::MemTablePtr tables = meta(db::MetaKind::Tables);
    const int typeCol = tables->fieldIndex("TABLE_TYPE");
    ASSERT_EQ(rowsWhere(tables, "TABLE_NAME", "conf_customers").size(), 1);
    EXPECT_EQ(tables->value(rowsWhere(tables, "TABLE_NAME", "conf_customers")[0], typeCol).toInt(),
              int(db::TableKind::Table));
    ASSERT_EQ(rowsWhere(tables, "TABLE_NAME", "conf_v_orders").size(), 1);
    EXPECT_EQ(tables->value(rowsWhere(tables, "TABLE_NAME", "conf_v_orders")[0], typeCol).toInt(),
              int(db::TableKind::View));

    db::MemTablePtr fields = meta(db::MetaKind::TableFields, "conf_customers");
    // conf_customers must have exactly three columns: name is a character type of length 50 that
    // is not nullable, and price is nullable with precision 10 and scale 2.
    ASSERT_EQ(fields->rowCount(), 3);
    const QList<int> nameRow = rowsWhere(fields, "COLUMN_NAME", "name");
    ASSERT_EQ(nameRow.size(), 1);
    EXPECT_EQ(fields->value(nameRow[0], fields->fieldIndex("COLUMN_LENGTH")).toInt(), 50);
    EXPECT_FALSE(fields->value(nameRow[0], fields->fieldIndex("COLUMN_ATTRIBUTES")).toInt() & db::AttrAllowNull);
    EXPECT_TRUE(fields->value(nameRow[0], fields->fieldIndex("COLUMN_TYPENAME")).toString().contains("char", Qt::CaseInsensitive));
    const QList<int> priceRow = rowsWhere(fields, "COLUMN_NAME", "price");
    ASSERT_EQ(priceRow.size(), 1);
    EXPECT_EQ(fields->value(priceRow[0], fields->fieldIndex("COLUMN_PRECISION")).toInt(), 10);
    EXPECT_EQ(fields->value(priceRow[0], fields->fieldIndex("COLUMN_SCALE")).toInt(), 2);
    EXPECT_TRUE(fields->value(priceRow[0], fields->fieldIndex("COLUMN_ATTRIBUTES")).toInt() & db::AttrAllowNull);

    db::MemTablePtr indexes = meta(db::MetaKind::Indexes, "conf_orders");
    const QList<int> ix = rowsWhere(indexes, "INDEX_NAME", "conf_ix_orders_customer");
    ASSERT_EQ(ix.size(), 1);
    EXPECT_EQ(indexes->value(ix[0], indexes->fieldIndex("INDEX_TYPE")).toInt(), int(db::IndexKind::NonUnique));

    db::MemTablePtr pk = meta(db::MetaKind::PrimaryKey, "conf_orders");
    ASSERT_EQ(pk->rowCount(), 1);
    EXPECT_EQ(pk->value(0, pk->fieldIndex("INDEX_TYPE")).toInt(), int(db::IndexKind::PrimaryKey));

    db::MemTablePtr fks = meta(db::MetaKind::ForeignKeys, "conf_orders");
    ASSERT_EQ(fks->rowCount(), 1);
    EXPECT_EQ(fks->value(0, fks->fieldIndex("PKEY_TABLE_NAME")).toString().toLower(), "conf_customers");
    // The one foreign key of conf_orders must point at conf_customers and cascade on delete.
    EXPECT_EQ(fks->value(0, fks->fieldIndex("DELETE_RULE")).toInt(), int(db::CascadeRule::Cascade));

    db::MetaRequest missing;
    missing.kind = db::MetaKind::TableFields;
    missing.catalog = t.metaCatalog;
    missing.schema = t.metaSchema;
    // The raw name skips n(), so the lookup fails whatever the target's naming is.
    missing.object = "conf_no_such_table";
    db::Result<> e;
    e = conn->metadata(missing);
    EXPECT_EQ(e.error().layerCode, db::Error::ObjectNotFound) << e.message().toStdString();
}

// A sink that stops after enough rows must end a very large fetch with Cancelled, part of the way
// through, and leave the connection usable.
TEST_P(Conformance, ASinkThatStopsEndsABigFetchEarly)
{
    const ConformanceTarget& t = GetParam();
    if (t.bigResultSql.isEmpty())
        GTEST_SKIP() << t.name << " fetches a whole result at once";
    // A separate connection gets the target's bigResultParams before it opens; the fixture's conn
    // is not touched.
    db::ConnectionPtr c = t.make();
    for (const auto& [key, value] : t.bigResultParams.items())
        c->params().setValue(key, value);
    ASSERT_OK(c->open());
    StoppingSink sink(1000);
    const db::Result<> e = c->execute(t.bigResultSql, sink);
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.error().layerCode, db::Error::Cancelled) << e.message().toStdString();
    ASSERT_TRUE(sink.table);
    // At least 1000 rows reached the sink, and fewer than 1000000 shows the fetch stopped early.
    EXPECT_GE(sink.table->rowCount(), 1000);
    EXPECT_LT(sink.table->rowCount(), 1000000);
    db::Query q(c.get());
    EXPECT_OK(q.exec(alive())) << "the connection is usable afterwards";
}

// Large values must arrive whole: column 0 holds 64 MiB (67108864 bytes), and column 1 holds 8 MiB
// (8388608 bytes), each of them 0xAB.
TEST_P(Conformance, HugeValuesArriveWhole)
{
    const ConformanceTarget& t = GetParam();
    if (t.hugeValuesSql.isEmpty())
        GTEST_SKIP() << t.name << " is not tested with values this big";
    db::Query q(conn.get());
    ASSERT_OK(q.exec(t.hugeValuesSql));
    EXPECT_EQ(q.table()->rawBytes(0, 0).size(), 64 * 1024 * 1024);
    const QByteArray b = q.value(1).toByteArray();
    EXPECT_EQ(b.size(), 8 * 1024 * 1024);
    EXPECT_EQ(b.count('\xab'), b.size());
}

// Each failing connection the target describes must fail within the time limit, not count as open,
// and give an error that starts with the connection's tag and contains the expected text.
TEST_P(Conformance, FailedConnectionsSayWhyAndEndWithinTheTimeout)
{
    const ConformanceTarget& t = GetParam();
    if (!t.failedOpens)
        GTEST_SKIP() << "no failing connections are described for " << t.name;
    SilentServer silent;
    QTemporaryDir dir;
    // Each case is given a server that accepts but never answers, a port with nothing listening,
    // and an empty temporary directory, which is removed when the scenario ends.
    for (const FailedOpen& c : t.failedOpens({silent.port(), closedPort(), dir.path()})) {
        db::Result<db::ConnectionPtr> made = db::DriverRegistry::create(c.driverId, c.params);
        ASSERT_OK(made) << c.what;
        db::ConnectionPtr failing = std::move(made).value();
        failing->setLoginTimeout(2);
        QElapsedTimer timer;
        timer.start();
        const db::Result<> e = failing->open();
        // The login time-out ends the wait (a server that never answers would hold it forever).
        EXPECT_LT(timer.elapsed(), 10 * 2000) << c.what;
        EXPECT_FALSE(failing->isOpen()) << c.what;
        ASSERT_FALSE(e.ok()) << c.what;
        const QString message = e.message();
        EXPECT_TRUE(message.startsWith(failing->tag())) << c.what << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(c.expected, Qt::CaseInsensitive)) << c.what << ": " << message.toStdString();
    }
}

// Version strings must be dotted numbers, and the connection notifications must fire in the order
// closes and opens happen.
TEST_P(Conformance, VersionsNotificationsAndClose)
{
    // Needs digits followed by at least one ".digits" group at the start: "3.45.1" or "16.2
    // (Debian)" match, "16" does not.
    static const QRegularExpression dotted("^\\d+(\\.\\d+)+");
    EXPECT_TRUE(dotted.match(conn->clientVersion()).hasMatch()) << conn->clientVersion().toStdString();
    EXPECT_TRUE(dotted.match(conn->serverVersion()).hasMatch()) << conn->serverVersion().toStdString();
    QStringList events;
    // The three callbacks, in order, are before connecting, after connecting and on disconnect,
    // and each appends its word to events.
    conn->setNotifications({[&] { events << "before"; }, [&] { events << "after"; },
                            [&] { events << "disconnected"; }});
    conn->close();
    EXPECT_FALSE(conn->isOpen());
    EXPECT_FALSE(run(alive()).ok()) << "a closed connection refuses commands";
    ASSERT_OK(conn->open());
    conn->close();
    // The first close gives "disconnected", the reopen gives "before" then "after", and the second
    // close gives "disconnected" again.
    EXPECT_EQ(events, (QStringList{"disconnected", "before", "after", "disconnected"}));
    // Cleared before reopening so that callbacks which capture the local events list are not
    // called later, when TearDown or the fixture's end closes the connection.
    conn->setNotifications({});
    ASSERT_OK(conn->open());
}

} // namespace

// Gives googletest a readable form of a target, its name alone, for messages that print the
// parameter.
void PrintTo(const ConformanceTarget& t, std::ostream* os)
{
    *os << t.name;
}

namespace {

// Names each instantiated test after its target. googletest accepts only unique names made of
// letters, digits and underscores.
std::string targetName(const ::testing::TestParamInfo<ConformanceTarget>& info)
{
    return info.param.name;
}

// Makes one instance of every scenario for each target from conformanceTargets().
INSTANTIATE_TEST_SUITE_P(Drivers, Conformance, ::testing::ValuesIn(conformanceTargets()), targetName);

} // namespace
