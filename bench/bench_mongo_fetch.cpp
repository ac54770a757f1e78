// Fetching 200,000 documents x 10 fields from the MongoDB wire-protocol fixture of the test
// servers (scripts/test-servers start) into a MemTable through the Mongo driver, against a plain
// libmongoc cursor loop that only visits every field of the same documents.
#include <QString>

#include <mongoc/mongoc.h>

#include <cstdio>

#include "BenchSupport.h"
#include "db/DriverRegistry.h"
#include "db/ResultSink.h"
#include "BenchServer.h"

namespace {

// Count each benchmark checks per pass, and the factor for items processed. It must equal the
// number of documents the fixture holds in bench.docs.
constexpr int kDocuments = 200000;

using Address = BenchServer;

// Host, port and started flag of the "mongo" test server. It is looked up again by each benchmark
// and by main.
Address fixture()
{
    return benchServer("mongo");
}

// Sink that keeps the MemTable it creates for a result set, so the benchmark can check its rows
// and fields after execute returns. Statement counts and server messages are dropped. If several
// result sets arrive, only the last table is kept.
struct KeepingSink : db::ResultSink {
    db::MemTablePtr beginResultSet(const db::FieldDefs& fields) override
    {
        table = std::make_shared<db::MemTable>(fields);
        return table;
    }
    void statementDone(qint64) override {}
    void serverMessage(const QString&) override {}
    db::MemTablePtr table;
};

void BM_MongocCursorLoop(benchmark::State& state)
{
    const Address a = fixture();
    // mongoc_init has to run before the client is created.
    mongoc_init();
    mongoc_client_t* client = mongoc_client_new(
        QStringLiteral("mongodb://%1:%2/").arg(a.host).arg(a.port).toUtf8().constData());
    mongoc_collection_t* coll = mongoc_client_get_collection(client, "bench", "docs");
    for (auto _ : state) {
        // An empty filter, so the find returns every document in bench.docs.
        bson_t filter = BSON_INITIALIZER;
        mongoc_cursor_t* cursor = mongoc_collection_find_with_opts(coll, &filter, nullptr, nullptr);
        const bson_t* doc = nullptr;
        qint64 sum = 0;
        int docs = 0;
        while (mongoc_cursor_next(cursor, &doc)) {
            ++docs;
            bson_iter_t it;
            bson_iter_init(&it, doc);
            while (bson_iter_next(&it)) {
                uint32_t len = 0;
                switch (bson_iter_type(&it)) {
                // Each case folds the field's value into sum so that every field is really read. A
                // string adds its first byte plus its length; types not listed add 1.
                case BSON_TYPE_UTF8: sum += *bson_iter_utf8(&it, &len) + len; break;
                case BSON_TYPE_INT32: sum += bson_iter_int32(&it); break;
                case BSON_TYPE_INT64: sum += bson_iter_int64(&it); break;
                case BSON_TYPE_DOUBLE: sum += qint64(bson_iter_double(&it)); break;
                case BSON_TYPE_BOOL: sum += bson_iter_bool(&it); break;
                case BSON_TYPE_DATE_TIME: sum += bson_iter_date_time(&it); break;
                default: ++sum; break;
                }
            }
        }
        mongoc_cursor_destroy(cursor);
        bson_destroy(&filter);
        // A short or partial read fails the run instead of reporting a time that is faster than
        // the real one.
        if (docs != kDocuments)
            state.SkipWithError("the fixture did not send every document");
        benchmark::DoNotOptimize(sum);
    }
    mongoc_collection_destroy(coll);
    mongoc_client_destroy(client);
    // Reports a documents-per-second rate next to the time.
    state.SetItemsProcessed(state.iterations() * kDocuments);
}

void BM_MemTableFetch(benchmark::State& state)
{
    const Address a = fixture();
    // Database bench plus the query text db.docs.find() address the same collection the libmongoc
    // loop reads.
    auto conn = db::DriverRegistry::create(
                    "Mongo", {{"Server", a.host}, {"Port", QString::number(a.port)}, {"Database", "bench"}})
                    .value();
    if (!conn->open().ok()) {
        state.SkipWithError("cannot open the fixture");
        return;
    }
    for (auto _ : state) {
        KeepingSink sink;
        // A fresh sink each pass, so a table left over from the previous pass cannot pass the
        // checks. The fetch fails unless the table has exactly kDocuments rows and 10 fields.
        if (!conn->execute(QStringLiteral("db.docs.find()"), sink).ok() || !sink.table
            || sink.table->rowCount() != kDocuments || sink.table->fieldCount() != 10)
            state.SkipWithError("the fetch failed");
        benchmark::DoNotOptimize(sink.table.get());
    }
    state.SetItemsProcessed(state.iterations() * kDocuments);
}

BENCHMARK(BM_MongocCursorLoop)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MemTableFetch)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    // Without the fixture, main returns 1 before any benchmark runs.
    if (!fixture().started) {
        std::fprintf(stderr, "The MongoDB fixture is not running: scripts/test-servers start\n");
        return 1;
    }
    return runBenchmarksWithRatios(
        argc, argv,
        {{"BM_MemTableFetch", "BM_MongocCursorLoop",
          "the Mongo driver runs db.docs.find() over 200,000 documents x 10 fields into a MemTable",
          "a bare libmongoc find cursor over the same documents, visiting every field"}});
}
