/*
 * Tests the Mongo driver against a MongoDB test fixture and skips when the fixture is not running.
 * Each test opens a connection through DriverRegistry with the fixture's host and port. It then
 * runs shell calls or command documents and inspects what a CollectingSink received: one MemTable
 * per result set, a count per write, server messages and fetch callbacks. Further tests cover
 * opening by URI, login and command timeouts, cancelling, closing the server cursor after a stop,
 * metadata requests, and refusing edits that would need generated SQL. Expected rows, names and
 * the version string come from the fixture's data.
 */
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <mongoc/mongoc.h>

#include <thread>

#include "TestEnv.h"
#include "db/DriverRegistry.h"
#include "db/MemTable.h"

namespace {

// Collects every result of a run.
struct CollectingSink : db::ResultSink {
    // Each result set gets a new table that the driver fills. The sink keeps a shared pointer to
    // it, so the tables can be read after execute returns.
    db::MemTablePtr beginResultSet(const db::FieldDefs& fields) override
    {
        tables.push_back(std::make_shared<db::MemTable>(fields));
        return tables.back();
    }
    // Write counts are kept in the order the statements finish.
    void statementDone(qint64 n) override { counts.push_back(n); }
    void serverMessage(const QString& text) override { messages << text; }
    // Counts each call and answers true every time.
    bool rowsFetched(db::MemTable&) override
    {
        ++fetches;
        return true;
    }
    std::vector<db::MemTablePtr> tables;
    std::vector<qint64> counts;
    QStringList messages;
    int fetches = 0;
};

class MongoDriver : public testing::Test {
protected:
    void SetUp() override
    {
        // The fixture is looked up by name. When it is not started, the test is skipped instead of
        // failing.
        server = testServer(QStringLiteral("mongo"));
        if (!server.started)
            GTEST_SKIP() << "the MongoDB fixture is not running (scripts/test-servers start)";
    }
    // Failures are recorded with EXPECT rather than ASSERT because gtest's ASSERT macros can only
    // return from a void function.
    db::ConnectionPtr connect(const QString& database = QStringLiteral("skarvo"))
    {
        auto c = db::DriverRegistry::create(QStringLiteral("Mongo"),
                                            {{"Server", server.host},
                                             {"Port", QString::number(server.port)},
                                             {"Database", database}});
        EXPECT_TRUE(c.ok());
        db::ConnectionPtr conn = std::move(c.value());
        const db::Result<> o = conn->open();
        EXPECT_TRUE(o.ok()) << (o.ok() ? "" : o.error().message.toStdString());
        return conn;
    }
    // Joins one column's cells with commas and writes NULL for null cells, which makes whole
    // columns easy to compare.
    static QString column(const db::MemTable& t, const QString& name)
    {
        QStringList out;
        const int c = t.fieldIndex(name);
        for (int r = 0; r < t.rowCount(); ++r)
            out << (t.isNull(r, c) ? QStringLiteral("NULL") : t.value(r, c).toString());
        return out.join(QLatin1Char(','));
    }
    TestServer server;
};

TEST_F(MongoDriver, OpensByParametersOrUriAndReportsVersions)
{
    auto conn = connect();
    ASSERT_TRUE(conn->isOpen());
    EXPECT_EQ(conn->currentCatalog(), QStringLiteral("skarvo"));
    EXPECT_EQ(conn->clientVersion(), QStringLiteral("libmongoc ") + QString::fromUtf8(mongoc_get_version()));
    // The version text is whatever the fixture answers to buildInfo.
    EXPECT_EQ(conn->serverVersion(), QStringLiteral("6.0.99-fixture")); // the fixture's buildInfo

    // A URI is used as it stands; its database is the one statements run in.
    auto byUri = db::DriverRegistry::create(
        QStringLiteral("Mongo"),
        {{"URI", QStringLiteral("mongodb://%1:%2/bench?appname=t").arg(server.host).arg(server.port)},
         {"Server", "no.such.host.invalid"}});
    // The Server parameter names a host that cannot resolve, so a successful open shows the URI
    // was used. The database bench comes from the URI's path.
    ASSERT_OK(byUri.value()->open());
    EXPECT_EQ(byUri.value()->currentCatalog(), QStringLiteral("bench"));

    // A URI with a scheme the driver does not accept makes open fail, and the message carries the
    // driver's prefix.
    auto bad = db::DriverRegistry::create(QStringLiteral("Mongo"), {{"URI", "mongo://x"}});
    const db::Result<> e = bad.value()->open();
    ASSERT_FALSE(e.ok());
    EXPECT_TRUE(e.error().message.startsWith(QStringLiteral("[Mongo] Invalid URI"))) << e.error().message.toStdString();
}

TEST_F(MongoDriver, LoginTimeOutBoundsAnUnreachableServer)
{
    // The test relies on nothing listening on port 1. With a one-second login timeout, open must
    // fail well within the ten-second bound checked below.
    auto c = db::DriverRegistry::create(QStringLiteral("Mongo"), {{"Server", "127.0.0.1"}, {"Port", "1"}});
    c.value()->setLoginTimeout(1);
    QElapsedTimer timer;
    timer.start();
    const db::Result<> e = c.value()->open();
    ASSERT_FALSE(e.ok());
    EXPECT_TRUE(e.error().message.startsWith(QStringLiteral("[Mongo] "))) << e.error().message.toStdString();
    EXPECT_LT(timer.elapsed(), 10000);
}

TEST_F(MongoDriver, RunsShellCallsAndCommandDocumentsIntoRows)
{
    auto conn = connect();
    CollectingSink sink;
    // Five statements separated by line ends, mixing shell calls and a raw command document. Each
    // gives one result table, in the same order.
    ASSERT_OK(conn->execute(QStringLiteral(
                                "db.orders.find({qty: {$gt: 4}}, {item: 1, qty: 1}).sort({qty: -1})\n"
                                "{\"find\": \"orders\", \"filter\": {\"item\": \"kiwi\"}}\n"
                                "db.orders.aggregate([{$match: {qty: {$lt: 10}}}, {$sort: {item: 1}}, {$limit: 2}])\n"
                                "db.orders.countDocuments({qty: {$gte: 5}})\n"
                                "db.runCommand({ping: 1})"),
                            sink));
    ASSERT_EQ(sink.tables.size(), 5u);
    const db::MemTable& found = *sink.tables[0];
    // The projection asks for item and qty. _id comes too, because MongoDB includes it unless it
    // is excluded, so there are three fields with _id first.
    ASSERT_EQ(found.fieldCount(), 3);
    EXPECT_EQ(found.field(0).name, QStringLiteral("_id"));
    EXPECT_EQ(column(found, "item"), QStringLiteral("pear,fig,apple"));
    EXPECT_EQ(found.field(found.fieldIndex("qty")).type, db::FieldType::Integer);
    EXPECT_EQ(column(found, "_id").section(',', 0, 0), QStringLiteral(R"({"$oid":"65a000000000000000000002"})"));

    const db::MemTable& kiwi = *sink.tables[1];
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. Matching text shows the 64-bit
    // integer never passed through floating point.
    EXPECT_EQ(column(kiwi, "total"), QStringLiteral("9007199254740993"));
    // A BSON date becomes a TimeStamp column whose value converts to a UTC date-time.
    EXPECT_EQ(kiwi.field(kiwi.fieldIndex("ordered")).type, db::FieldType::TimeStamp);
    EXPECT_EQ(kiwi.value(0, kiwi.fieldIndex("ordered")).toDateTime().toString(Qt::ISODate),
              QStringLiteral("2024-04-05T00:00:00Z"));
    EXPECT_EQ(column(*sink.tables[2], "item"), QStringLiteral("apple,fig"));
    EXPECT_EQ(column(*sink.tables[3], "count"), QStringLiteral("3"));
    EXPECT_EQ(column(*sink.tables[4], "ok"), QStringLiteral("1"));
}

TEST_F(MongoDriver, DrainsCursorsWithGetMore)
{
    auto conn = connect(QStringLiteral("bench"));
    CollectingSink sink;
    // The first batch holds 101 documents; the rest comes with getMore.
    ASSERT_OK(conn->execute(QStringLiteral("db.small.find()"), sink));
    ASSERT_EQ(sink.tables.size(), 1u);
    const db::MemTable& t = *sink.tables[0];
    // All 1000 documents arrive in one table although the server sends them in several batches.
    ASSERT_EQ(t.rowCount(), 1000);
    EXPECT_EQ(t.fieldCount(), 10);
    // The first column holds 0 to 999 in order, so a lost or repeated batch would show up as a
    // mismatch.
    for (int r = 0; r < t.rowCount(); ++r)
        ASSERT_EQ(t.intValue(r, 0), r);
    // At least one fetch callback came while the batches were drained.
    EXPECT_GE(sink.fetches, 1);
}

TEST_F(MongoDriver, StoppingWhileDrainingClosesTheServerCursor)
{
    auto conn = connect(QStringLiteral("bench"));
    // Runs serverStatus on the same connection and returns the metrics cell as compact JSON text,
    // which the test compares against the text for zero open cursors.
    auto openCursors = [&] {
        CollectingSink status;
        EXPECT_TRUE(conn->execute(QStringLiteral("db.runCommand({serverStatus: 1})"), status).ok());
        const db::MemTable& t = *status.tables.at(0);
        return t.value(0, t.fieldIndex("metrics")).toString();
    };
    const QString none = QStringLiteral(R"({"cursor":{"open":{"total":0}}})");
    // The fixture counts the cursors of every client, and tests in other processes use it too:
    // theirs close within moments, a cursor this one left open stays. The wait only proves that
    // the count comes back to none; it measures nothing.
    const auto noneOpen = [&] {
        QElapsedTimer t;
        t.start();
        QString seen = openCursors();
        // Polls every 20 ms for at most ten seconds, then returns whatever was seen last, so a
        // cursor that stays open fails the comparison instead of hanging the test.
        while (seen != none && t.elapsed() < 10000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            seen = openCursors();
        }
        return seen;
    };
    // The baseline must be zero open cursors, or a later check could not tell which cursor was
    // left behind.
    ASSERT_EQ(noneOpen(), none);
    // Stops at the first poll (right after the first batch) or at a later one (after getMore),
    // while the cursor still has most of its documents.
    for (const int stopAtPoll : {1, 2}) {
        struct StopAt : CollectingSink {
            // polls is mutable because shouldStop is const. The first call gives polls 1, so
            // stopAt 1 stops at the first poll and stopAt 2 at the second.
            bool shouldStop() const override { return ++polls >= stopAt; }
            int stopAt = 0;
            mutable int polls = 0;
        } stopping;
        stopping.stopAt = stopAtPoll;
        const db::Result<> r = conn->execute(QStringLiteral("db.docs.find()"), stopping);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().layerCode, db::Error::Cancelled);
        EXPECT_EQ(stopping.polls, stopAtPoll);
        // A stopped run hands over no result table at all, not even a partial one.
        EXPECT_TRUE(stopping.tables.empty());
        EXPECT_EQ(noneOpen(), none) << stopAtPoll; // killCursors reached the server
    }
}

TEST_F(MongoDriver, WritesReportDocumentCounts)
{
    auto conn = connect();
    CollectingSink sink;
    CollectingSink cleared;
    // Empties the collection first, so the counts below do not depend on documents left from
    // earlier runs.
    ASSERT_OK(conn->execute(QStringLiteral("db.scratch.deleteMany({})"), cleared));
    // Semicolons separate the statements here. The three writes come first and the find runs last,
    // so it sees their combined effect.
    ASSERT_OK(conn->execute(QStringLiteral(
                                "db.scratch.insertMany([{k: 1, v: 'a'}, {k: 2, v: 'b'}, {k: 3, v: 'c'}]);"
                                "db.scratch.updateMany({k: {$gte: 2}}, {$set: {v: 'z'}});"
                                "db.scratch.deleteOne({k: 1});"
                                "db.scratch.find({}, {_id: 0}).sort({k: 1})"),
                            sink));
    // Three documents inserted; updateMany matches k 2 and 3; deleteOne removes k 1. That gives
    // counts 3, 2 and 1, in statement order.
    EXPECT_EQ(sink.counts, (std::vector<qint64>{3, 2, 1}));
    EXPECT_EQ(sink.messages, (QStringList{"3 documents inserted", "2 documents modified", "1 document deleted"}));
    ASSERT_EQ(sink.tables.size(), 1u);
    // Only k 2 and 3 remain, both updated to z, sorted by k.
    EXPECT_EQ(column(*sink.tables[0], "v"), QStringLiteral("z,z"));

    // A failed write is an error after its count.
    CollectingSink dup;
    // The _id is taken as already present in the fixture's orders collection, so the insert fails
    // with a duplicate key error.
    const db::Result<> e = conn->execute(QStringLiteral("db.orders.insertOne({_id: ObjectId('65a000000000000000000001')})"), dup);
    ASSERT_FALSE(e.ok());
    EXPECT_TRUE(e.error().message.contains(QStringLiteral("duplicate key"))) << e.error().message.toStdString();
    // The failed insert still reports its count of 0 before the error.
    EXPECT_EQ(dup.counts, (std::vector<qint64>{0}));
}

TEST_F(MongoDriver, ServerErrorsAndUnsupportedTextAreErrors)
{
    auto conn = connect();
    CollectingSink sink;
    // A server-side error is returned with the server's message and native code, behind the
    // driver's prefix.
    const db::Result<> e = conn->execute(QStringLiteral("db.orders.aggregate([{$bogus: {}}])"), sink);
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.error().message, QStringLiteral("[Mongo] Unrecognized pipeline stage name: '$bogus'"));
    EXPECT_EQ(e.error().nativeCode, 40324);

    // SQL text is rejected before anything runs, so the sink gets no table.
    const db::Result<> s = conn->execute(QStringLiteral("SELECT * FROM orders"), sink);
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.error().message.startsWith(QStringLiteral("[Mongo] Unsupported statement"))) << s.error().message.toStdString();
    EXPECT_TRUE(sink.tables.empty());
}

TEST_F(MongoDriver, CancelAndTimeOutKillTheRunningOperation)
{
    auto conn = connect();
    // "sleep" is a command of the fixture that runs until its time is up or killOp stops it.
    const QString slow = QStringLiteral(R"({"sleep": 1, "millis": 20000})");
    CollectingSink sink;
    QElapsedTimer timer;
    timer.start();
    // Cancels from another thread 300 ms into the 20-second command. The thread is joined before
    // any assertion, so it is never destroyed while still joinable.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        conn->cancel();
    });
    const db::Result<> c = conn->execute(slow, sink);
    canceller.join();
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.error().layerCode, db::Error::Cancelled);
    EXPECT_EQ(c.error().message, QStringLiteral("[Mongo] Command cancelled"));
    EXPECT_LT(timer.elapsed(), 10000);

    // A one-second command timeout must end the same slow command with a timeout message, not a
    // cancel message.
    conn->setCommandTimeout(1);
    timer.restart();
    const db::Result<> t = conn->execute(slow, sink);
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(t.error().message, QStringLiteral("[Mongo] Command timed out after 1 s"));
    EXPECT_LT(timer.elapsed(), 10000);

    // The connection goes on working.
    conn->setCommandTimeout(0);
    // With the timeout back at 0, a ping on the same connection succeeds, which shows neither
    // cancel nor timeout left it unusable.
    ASSERT_OK(conn->execute(QStringLiteral("db.runCommand('ping')"), sink));
}

} // namespace

namespace {

// The rows of a metadata table as "a|b|c" texts, RECNO left out.
QStringList metaRows(const db::MemTable& t)
{
    QStringList rows;
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList cells;
        // Starts at column 1 to leave the first column out.
        for (int c = 1; c < t.fieldCount(); ++c)
            cells << t.value(r, c).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

TEST_F(MongoDriver, MetadataListsDatabasesCollectionsSampledFieldsAndIndexes)
{
    auto conn = connect();
    db::MetaRequest req;
    req.kind = db::MetaKind::Catalogs;
    auto catalogs = conn->metadata(req);
    ASSERT_OK(catalogs);
    // The catalog list as the fixture holds it: admin, bench and skarvo, in this order.
    EXPECT_EQ(metaRows(*catalogs.value()), (QStringList{"admin", "bench", "skarvo"}));

    req.kind = db::MetaKind::Tables;
    auto tables = conn->metadata(req);
    ASSERT_OK(tables);
    const QStringList tableRows = metaRows(*tables.value());
    // The cheap row is listed by default and disappears once withViews is false.
    EXPECT_TRUE(tableRows.contains("skarvo||cheap|2|0")) << tableRows.join(' ').toStdString();
    EXPECT_TRUE(tableRows.contains("skarvo||orders|1|0"));
    req.withViews = false;
    EXPECT_FALSE(metaRows(*conn->metadata(req).value()).contains("skarvo||cheap|2|0"));

    req.kind = db::MetaKind::TableFields;
    req.object = "orders";
    auto fields = conn->metadata(req);
    ASSERT_OK(fields);
    const int integer = int(db::FieldType::Integer), text = int(db::FieldType::WideString);
    const QStringList fieldRows = metaRows(*fields.value());
    ASSERT_GE(fieldRows.size(), 8);
    // The first field row is _id, whose objectId values appear as a WideString column.
    EXPECT_EQ(fieldRows[0], QStringLiteral("skarvo||orders|_id|1|%1|objectId|1|0|0|0").arg(text));
    EXPECT_EQ(fieldRows[2], QStringLiteral("skarvo||orders|qty|3|%1|int|3|0|0|0").arg(integer));
    // The total field, holding 64-bit values, appears as Largeint.
    EXPECT_TRUE(fieldRows.contains(QStringLiteral("skarvo||orders|total|9|%1|long|3|0|0|0")
                                       .arg(int(db::FieldType::Largeint))))
        << fieldRows.join(' ').toStdString();

    req.kind = db::MetaKind::Indexes;
    auto indexes = conn->metadata(req);
    ASSERT_OK(indexes);
    // The indexes of orders in the order the test expects: the _id index first, then item_1, then
    // the compound index.
    EXPECT_EQ(metaRows(*indexes.value()),
              (QStringList{"skarvo||orders|_id_|_id_|2", "skarvo||orders|item_1||1", "skarvo||orders|qty_-1_ordered_1||0"}));
    req.kind = db::MetaKind::IndexFields;
    req.subObject = "qty_-1_ordered_1";
    // One row per key of the compound index, in key order: qty marked D, ordered marked A.
    EXPECT_EQ(metaRows(*conn->metadata(req).value()),
              (QStringList{"skarvo||orders|qty_-1_ordered_1|qty|1|D", "skarvo||orders|qty_-1_ordered_1|ordered|2|A"}));

    req.kind = db::MetaKind::TableFields;
    req.object = "missing";
    auto missing = conn->metadata(req);
    // A collection that does not exist is an ObjectNotFound error, not an empty field list; the
    // index request that follows gets the same error.
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().layerCode, db::Error::ObjectNotFound);
    req.kind = db::MetaKind::Indexes;
    EXPECT_EQ(conn->metadata(req).error().layerCode, db::Error::ObjectNotFound);
}

} // namespace

#include "db/UpdateApplier.h"

namespace {

TEST_F(MongoDriver, FirstRowsOfACollectionRunAndEditsAreRefusedClearly)
{
    auto conn = connect();
    // The dialect turns a first-rows request into a shell find with a limit. Running that text
    // must give exactly two rows.
    const QString text = conn->dialect().limitedSelect(conn->dialect().quoteIdentifier("orders"), 2);
    EXPECT_EQ(text, QStringLiteral(R"(db.getCollection("orders").find({}).limit(2))"));
    CollectingSink sink;
    ASSERT_OK(conn->execute(text, sink));
    ASSERT_EQ(sink.tables.size(), 1u);
    EXPECT_EQ(sink.tables[0]->rowCount(), 2);

    // Saving edits goes through generated SQL, which a MongoDB connection cannot run.
    db::FieldDef f;
    f.name = "item";
    auto edited = std::make_shared<db::MemTable>(db::FieldDefs{f});
    // Builds a one-row table holding apple and changes a cell, so there is a pending edit to save.
    edited->beginRow();
    edited->addText(QStringLiteral("apple"));
    edited->endRow();
    ASSERT_OK(edited->setValue(1, 0, QStringLiteral("plum")));
    // Saving must fail with the explanation below, not try to run SQL.
    const db::Result<> saved = db::UpdateApplier::apply(*edited, *conn, "orders");
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().message,
              QStringLiteral("[Mongo] The changes cannot be saved: a MongoDB connection runs command documents "
                             "and shell calls, not SQL, so nothing is written back to it through generated SQL"));
}

} // namespace
