#include <gtest/gtest.h>

#include "db/MemTable.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {

db::FieldDefs growthFields()
{
    db::FieldDefs f;
    f << db::FieldDef{"Id", db::FieldType::Largeint} << db::FieldDef{"Name", db::FieldType::WideString}
      << db::FieldDef{"Price", db::FieldType::Float};
    return f;
}

// Row i: Id i (wider than 32 bits from the second chunk on, so the integer storage widens),
// Name "n<i>", Price NULL on every seventh row.
qint64 idOf(int i)
{
    return i < db::MemTable::kChunkRows ? i : i + (qint64(1) << 40);
}

void appendRow(db::MemTable& t, int i)
{
    t.beginRow();
    t.addInt(idOf(i));
    t.addText(QStringLiteral("n%1").arg(i));
    if (i % 7 == 0)
        t.addNull();
    else
        t.addDouble(i / 2.0);
    t.endRow();
}

// The first row of `t` that does not hold what appendRow() put there, -1 when all do.
int firstWrongRow(const db::MemTable& t)
{
    for (int i = 0; i < t.rowCount(); ++i) {
        const bool priceOk = i % 7 == 0 ? t.isNull(i, 2) : t.doubleValue(i, 2) == i / 2.0;
        if (t.intValue(i, 0) != idOf(i) || t.textValue(i, 1) != QStringLiteral("n%1").arg(i) || !priceOk)
            return i;
    }
    return -1;
}

TEST(MemTableGrowth, SnapshotKeepsItsRowsWhileTheTableGrowsAndCopiesStayApart)
{
    db::MemTable t(growthFields());
    for (int i = 0; i < db::MemTable::kChunkRows + 10; ++i)
        appendRow(t, i);
    const db::MemTablePtr snap = t.snapshot();
    const db::MemTablePtr copy = t.copy();
    for (int i = db::MemTable::kChunkRows + 10; i < 2 * db::MemTable::kChunkRows + 5; ++i)
        appendRow(t, i);
    appendRow(*copy, db::MemTable::kChunkRows + 10);
    ASSERT_TRUE(copy->setValue(1, 1, QStringLiteral("changed")).ok());

    EXPECT_EQ(snap->rowCount(), db::MemTable::kChunkRows + 10);
    EXPECT_EQ(snap->recordCount(), db::MemTable::kChunkRows + 10);
    EXPECT_EQ(firstWrongRow(*snap), -1);
    EXPECT_EQ(firstWrongRow(t), -1);
    EXPECT_EQ(t.textValue(0, 1), QStringLiteral("n0"));
    EXPECT_EQ(copy->recordCount(), db::MemTable::kChunkRows + 11);
    // The snapshot is sorted and read like any table.
    ASSERT_TRUE(snap->setSort(QStringLiteral("Id:D")).ok());
    snap->first();
    EXPECT_EQ(snap->fieldValue(0).toLongLong(), idOf(db::MemTable::kChunkRows + 9));
}

// One thread appends rows and hands snapshots over; another reads every row of each snapshot
// meanwhile. Built with ThreadSanitizer (SKARVO_TSAN_TESTS) this shows the reading path races
// with nothing.
TEST(MemTableGrowth, ReaderSeesEveryPublishedRowWhileAWriterAppends)
{
    constexpr int kRows = 3 * db::MemTable::kChunkRows + 1234;
    db::MemTable t(growthFields());
    std::mutex slotMutex; // guards only the hand-over of the latest snapshot
    db::MemTablePtr slot;
    std::atomic<bool> done{false};

    std::thread writer([&] {
        for (int i = 0; i < kRows; ++i) {
            appendRow(t, i);
            if (i % 20000 == 0 || i == kRows - 1) {
                db::MemTablePtr s = t.snapshot();
                std::lock_guard lock(slotMutex);
                slot = std::move(s);
            }
        }
        done = true;
    });

    int snapshotsRead = 0, lastCount = 0, wrongRow = -1;
    bool shrank = false;
    for (;;) {
        const bool finished = done.load();
        db::MemTablePtr s;
        {
            std::lock_guard lock(slotMutex);
            s = slot;
        }
        if (s && s->rowCount() != lastCount) {
            ++snapshotsRead;
            shrank = shrank || s->rowCount() < lastCount;
            lastCount = s->rowCount();
            if (const int w = firstWrongRow(*s); w >= 0 && wrongRow < 0)
                wrongRow = w;
        }
        if (finished)
            break;
    }
    writer.join();
    EXPECT_EQ(wrongRow, -1);
    EXPECT_FALSE(shrank);
    EXPECT_EQ(lastCount, kRows);
    EXPECT_GE(snapshotsRead, 1);
    t.finishAppend();
    EXPECT_EQ(firstWrongRow(t), -1);
}

} // namespace
