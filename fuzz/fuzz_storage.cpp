// libFuzzer target for the three MemTable loaders and the delimited text reader. The first byte
// picks the format; the rest is the file. Build and run with scripts/fuzz-storage.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "db/DelimitedTextReader.h"
#include "db/MemTableStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    using Format = db::MemTableStorage::Format;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (data[0] % 4 == 3) {
        db::DelimitedTextReader::Options o;
        o.sniff = true;
        const db::Result<db::MemTablePtr> read = db::DelimitedTextReader::read(bytes, o);
        if (read.ok() && (!read.value() || read.value()->fieldCount() == 0))
            __builtin_trap(); // a table always has the header's fields
        return 0;
    }
    const Format formats[] = {Format::Json, Format::Xml, Format::Binary};
    const Format format = formats[data[0] % 3];
    const db::Result<db::MemTablePtr> loaded = db::MemTableStorage::fromBytes(bytes, format);
    if (loaded.ok() && loaded.value()) {
        // What loaded must save and load again with the same shape.
        const db::MemTable& table = *loaded.value();
        const db::Result<db::MemTablePtr> again =
            db::MemTableStorage::fromBytes(db::MemTableStorage::toBytes(table, format), format);
        if (!again.ok() || !again.value() || again.value()->recordCount() != table.recordCount() ||
            again.value()->fieldCount() != table.fieldCount())
            __builtin_trap();
    }
    return 0;
}
