// libFuzzer target for the three MemTable loaders. The first byte picks the format; the rest is
// the file. Build and run with scripts/fuzz-storage.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "db/MemTableStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    using Format = db::MemTableStorage::Format;
    const Format formats[] = {Format::Json, Format::Xml, Format::Binary};
    const Format format = formats[data[0] % 3];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    db::MemTablePtr table;
    const db::Result<> e = db::MemTableStorage::fromBytes(bytes, format, &table);
    if (e.ok() && table) {
        // What loaded must save and load again with the same shape.
        db::MemTablePtr again;
        const db::Result<> e2 = db::MemTableStorage::fromBytes(db::MemTableStorage::toBytes(*table, format), format, &again);
        if (!e2.ok() || again->recordCount() != table->recordCount() || again->fieldCount() != table->fieldCount())
            __builtin_trap();
    }
    return 0;
}
