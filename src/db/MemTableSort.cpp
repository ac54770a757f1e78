// MemTable: sorting by a sort order "Name:A;Other:D".
#include "MemTable.h"

#include "DecimalText.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <limits>

namespace db {

namespace {

// A value reduced to what ordering needs, in SQLite's class order: NULL, number, text, bytes.
struct SortKey {
    quint8 cls = 0; // 0 NULL, 1 number, 2 text, 3 bytes
    bool isInt = false;
    qint64 i = 0;
    double d = 0;
    const char* p = nullptr; // text and bytes; also the text of an exact decimal (class 1)
    quint32 len = 0;
};

int compareKeys(const SortKey& a, const SortKey& b)
{
    if (a.cls != b.cls)
        return a.cls < b.cls ? -1 : 1;
    switch (a.cls) {
    case 0:
        return 0;
    case 1:
        if (a.isInt && b.isInt)
            return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
        {
            const long double x = a.isInt ? static_cast<long double>(a.i) : a.d;
            const long double y = b.isInt ? static_cast<long double>(b.i) : b.d;
            if (x != y && !(x != x) && !(y != y))
                return x < y ? -1 : 1;
            // Decimals a double cannot tell apart: their exact texts decide.
            if (a.p && b.p)
                return DecimalText::compare(a.p, a.len, b.p, b.len);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    default: {
        const int c = std::memcmp(a.p, b.p, std::min(a.len, b.len));
        if (c != 0)
            return c < 0 ? -1 : 1;
        return a.len < b.len ? -1 : (a.len > b.len ? 1 : 0);
    }
    }
}

// Sorts (key, index) pairs by key, then index. The pairs arrive in index order, so a stable LSD
// radix sort over the key bytes gives exactly that order; bytes every key shares are skipped.
template <typename Pair>
void sortPairs(std::vector<Pair>& v)
{
    if (v.size() < 4096) {
        std::sort(v.begin(), v.end(), [](const Pair& a, const Pair& b) {
            return a.key != b.key ? a.key < b.key : a.idx < b.idx;
        });
        return;
    }
    std::vector<Pair> tmp(v.size());
    for (int shift = 0; shift < 64; shift += 8) {
        size_t count[257] = {};
        for (const Pair& p : v)
            ++count[((p.key >> shift) & 0xFF) + 1];
        bool allSame = false;
        for (int b = 1; b <= 256; ++b)
            if (count[b] == v.size())
                allSame = true;
        if (allSame)
            continue;
        for (int b = 0; b < 256; ++b)
            count[b + 1] += count[b];
        for (const Pair& p : v)
            tmp[count[(p.key >> shift) & 0xFF]++] = p;
        v.swap(tmp);
    }
}

struct SortColumn {
    int col;
    bool desc;
    std::vector<SortKey> keys; // by record index
};

// "Name:A;Other:D" as columns and directions; entries without a direction ascend. Fails on an
// unknown field or direction.
Result<std::vector<SortColumn>> parseSortSpec(const MemTable& table, const QString& spec)
{
    std::vector<SortColumn> columns;
    for (const QString& raw : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        QString name = entry;
        bool desc = false;
        const qsizetype colon = entry.lastIndexOf(QLatin1Char(':'));
        if (colon > 0) {
            const QString dir = entry.mid(colon + 1).trimmed();
            if (dir.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0)
                desc = true;
            else if (dir.compare(QLatin1String("A"), Qt::CaseInsensitive) != 0)
                return Error::make(QStringLiteral("[MemTable] Invalid sort direction \"%1\" in \"%2\"").arg(dir, entry));
            name = entry.left(colon).trimmed();
        }
        const int col = table.fieldIndex(name);
        if (col < 0)
            return Error::make(QStringLiteral("[MemTable] Field \"%1\" of the sort order is not found").arg(name));
        columns.push_back({col, desc, {}});
    }
    return columns;
}

// The key of a value kept aside from its column's storage; text and bytes are converted into
// `held`, which keeps them alive.
SortKey keyOfOddValue(const QVariant& value, std::deque<QByteArray>& held)
{
    SortKey k;
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        k.cls = 1;
        k.isInt = true;
        k.i = value.toLongLong();
        break;
    case QMetaType::Double:
        k.cls = 1;
        k.d = value.toDouble();
        break;
    case QMetaType::QByteArray:
        held.push_back(value.toByteArray());
        k.cls = 3;
        k.p = held.back().constData();
        k.len = held.back().size();
        break;
    default:
        held.push_back(value.toString().toUtf8());
        k.cls = 2;
        k.p = held.back().constData();
        k.len = held.back().size();
        break;
    }
    return k;
}

// Reverses a one-column order in place: reversed, then each run of equal keys put back into
// record order, which is the stable order of the other direction.
void reverseOrder(std::vector<int>& order, const std::vector<SortKey>& keys)
{
    std::reverse(order.begin(), order.end());
    const int n = static_cast<int>(order.size());
    for (int i = 0; i < n;) {
        int j = i + 1;
        while (j < n && compareKeys(keys[order[i]], keys[order[j]]) == 0)
            ++j;
        if (j - i > 1)
            std::reverse(order.begin() + i, order.begin() + j);
        i = j;
    }
}

// What one of the first two sort columns needs to compare by a 64-bit prefix: whether its
// numbers mix integers and doubles (their prefixes do not compare), and how many leading bytes
// every text shares (skipped by the prefix).
struct Lead {
    const SortColumn* column = nullptr;
    bool mixedNumbers = false;
    bool decimals = false; // numbers with their exact text, which equal prefixes do not settle
    quint32 common = 0;
};

Lead leadOf(const SortColumn& sc)
{
    Lead l;
    l.column = &sc;
    int seen = -1; // -1 none, 0 ints, 1 doubles
    const SortKey* firstText = nullptr;
    quint32 common = 0;
    for (const SortKey& k : sc.keys) {
        if (k.cls == 1) {
            if (k.p)
                l.decimals = true;
            const int kind = k.isInt ? 0 : 1;
            if (seen >= 0 && seen != kind)
                l.mixedNumbers = true;
            seen = kind;
        } else if (k.cls >= 2) {
            if (!firstText) {
                firstText = &k;
                common = k.len;
            } else if (common > 0) {
                const quint32 m = std::min(common, k.len);
                quint32 j = 0;
                while (j < m && k.p[j] == firstText->p[j])
                    ++j;
                common = j;
            }
        }
    }
    l.common = common;
    return l;
}

// An order-preserving 64-bit prefix of a key: numbers transformed, text from its first bytes
// after the shared ones.
quint64 prefixOf(const Lead& l, const SortKey& k)
{
    if (k.cls == 1 && !l.mixedNumbers) {
        if (k.isInt)
            return static_cast<quint64>(k.i) ^ (quint64(1) << 63);
        quint64 bits;
        std::memcpy(&bits, &k.d, 8);
        return (bits >> 63) ? ~bits : (bits | (quint64(1) << 63));
    }
    quint64 prefix = 0;
    if (k.cls >= 2) {
        const quint32 skip = std::min(l.common, k.len);
        const quint32 m = std::min<quint32>(k.len - skip, 8);
        for (quint32 b = 0; b < m; ++b)
            prefix |= quint64(static_cast<unsigned char>(k.p[skip + b])) << (56 - 8 * b);
    }
    return prefix;
}

// Text length after the shared bytes (decides ties the prefix covers).
quint32 restLength(const Lead& l, const SortKey& k)
{
    return k.cls >= 2 ? k.len - std::min(l.common, k.len) : 0;
}

// Compares one key of two records: class, prefix, then the full key when the prefix cannot tell
// (text, or numbers of mixed kinds).
int compareLead(const Lead& l, quint8 ca, quint64 pa, quint32 la, quint8 cb, quint64 pb, quint32 lb,
                int a, int b)
{
    if (ca != cb)
        return ca < cb ? -1 : 1;
    if (pa != pb)
        return pa < pb ? -1 : 1;
    if (ca >= 2) {
        // The prefix holds the whole rest of both texts: the shorter one comes first.
        if (la <= 8 && lb <= 8)
            return la < lb ? -1 : (la > lb ? 1 : 0);
        return compareKeys(l.column->keys[a], l.column->keys[b]);
    }
    if (ca == 1 && (l.mixedNumbers || l.decimals))
        return compareKeys(l.column->keys[a], l.column->keys[b]);
    return 0;
}

// One record with the class, prefix and rest length of its first two sort keys.
struct Item {
    quint64 p0, p1;
    quint32 l0, l1;
    int idx;
    quint8 c0, c1;
};

// The stable order of `n` records by `columns` (keys filled).
//
// The first two keys' class and prefix decide most comparisons without touching the keys; ties
// fall back to the full keys and finally to the record index. Fast path: order by (class, first
// prefix) with plain integer comparisons (the class groups by a counting pass, each group by a
// sort of (prefix, index) pairs), then sort only the runs of equal prefixes that need more (text
// longer than the prefix, numbers of mixed kinds, further sort columns) with the full comparison.
std::vector<int> sortedOrder(const std::vector<SortColumn>& columns, int n)
{
    const Lead lead0 = leadOf(columns[0]);
    const Lead lead1 = columns.size() > 1 ? leadOf(columns[1]) : Lead{};
    std::vector<Item> items(n);
    for (int i = 0; i < n; ++i) {
        const SortKey& k0 = columns[0].keys[i];
        Item& it = items[i];
        it.idx = i;
        it.c0 = k0.cls;
        it.p0 = prefixOf(lead0, k0);
        it.l0 = restLength(lead0, k0);
        if (lead1.column) {
            const SortKey& k1 = columns[1].keys[i];
            it.c1 = k1.cls;
            it.p1 = prefixOf(lead1, k1);
            it.l1 = restLength(lead1, k1);
        } else {
            it.c1 = 0;
            it.p1 = 0;
            it.l1 = 0;
        }
    }
    auto itemLess = [&](const Item& a, const Item& b) {
        int c = compareLead(lead0, a.c0, a.p0, a.l0, b.c0, b.p0, b.l0, a.idx, b.idx);
        if (c != 0)
            return lead0.column->desc ? c > 0 : c < 0;
        if (lead1.column) {
            c = compareLead(lead1, a.c1, a.p1, a.l1, b.c1, b.p1, b.l1, a.idx, b.idx);
            if (c != 0)
                return lead1.column->desc ? c > 0 : c < 0;
        }
        for (size_t col = 2; col < columns.size(); ++col) {
            c = compareKeys(columns[col].keys[a.idx], columns[col].keys[b.idx]);
            if (c != 0)
                return columns[col].desc ? c > 0 : c < 0;
        }
        return a.idx < b.idx;
    };
    struct Pair {
        quint64 key;
        int idx;
    };
    const bool desc0 = columns[0].desc;
    std::vector<int> order;
    order.reserve(n);
    std::array<std::vector<Pair>, 4> byClass;
    for (const Item& it : items)
        byClass[it.c0].push_back({desc0 ? ~it.p0 : it.p0, it.idx});
    const std::array<int, 4> classOrder = desc0 ? std::array<int, 4>{3, 2, 1, 0} : std::array<int, 4>{0, 1, 2, 3};
    for (int cls : classOrder) {
        std::vector<Pair>& group = byClass[cls];
        sortPairs(group);
        const bool needsMore =
            columns.size() > 1 || (cls == 1 && (lead0.mixedNumbers || lead0.decimals)) || cls >= 2;
        size_t i = 0;
        while (i < group.size()) {
            size_t j = i + 1;
            while (j < group.size() && group[j].key == group[i].key)
                ++j;
            const size_t first = order.size();
            for (size_t k = i; k < j; ++k)
                order.push_back(group[k].idx);
            if (needsMore && j - i > 1) {
                bool simple = columns.size() == 1 && cls >= 2;
                if (simple)
                    for (size_t k = i; k < j && simple; ++k)
                        simple = items[group[k].idx].l0 <= 8;
                if (!simple) // equal prefixes that the prefix does not settle
                    std::sort(order.begin() + first, order.end(),
                              [&](int a, int b) { return itemLess(items[a], items[b]); });
                else
                    std::sort(order.begin() + first, order.end(), [&](int a, int b) {
                        const quint32 la = items[a].l0, lb = items[b].l0;
                        if (la != lb)
                            return desc0 ? la > lb : la < lb;
                        return a < b;
                    });
            }
            i = j;
        }
    }
    return order;
}

} // namespace

// The sort keys of the table's records for one column. Text points into the column's buffers,
// which do not move while sorting; values kept aside are converted into `held`.
class MemTableSortKeys {
public:
    static void fill(const MemTable& t, SortColumn& sc, std::deque<QByteArray>& held)
    {
        const int n = t.recordSlotCount();
        sc.keys.resize(n);
        const MemTable::Column& c = t.m_data->columns[sc.col];
        const FieldType type = t.m_data->fields[sc.col].type;
        const bool decimal = type == FieldType::BCD || type == FieldType::FMTBcd;
        for (int r = 0; r < n; ++r) {
            const int row = t.rowOfRecord(r);
            SortKey& k = sc.keys[r];
            if (t.isNull(row, sc.col))
                continue;
            if (!c.odd.empty()) {
                const auto it = c.odd.find(row);
                if (it != c.odd.end()) {
                    k = keyOfOddValue(it->second, held);
                    continue;
                }
            }
            const MemTable::Chunk& ch = *c.chunks[row >> MemTable::kChunkShift];
            const int offset = row & (MemTable::kChunkRows - 1);
            switch (c.kind) {
            case StorageKind::Int:
                k.cls = 1;
                k.isInt = true;
                k.i = ch.wide ? ch.i64[offset] : ch.i32[offset];
                break;
            case StorageKind::Double:
                k.cls = 1;
                k.d = ch.f64[offset];
                break;
            case StorageKind::Text:
            case StorageKind::Bytes: {
                const quint32 start = offset == 0 ? 0 : ch.ends[offset - 1];
                k.p = ch.bytes.data() + start;
                k.len = ch.ends[offset] - start;
                k.cls = c.kind == StorageKind::Text ? 2 : 3;
                if (decimal) {
                    // Ordered as a number; the text, kept, settles what the double cannot.
                    bool ok = false;
                    const double d = QByteArray::fromRawData(k.p, k.len).toDouble(&ok);
                    if (ok) {
                        k.cls = 1;
                        k.d = d;
                    }
                }
                break;
            }
            }
        }
    }
};

Result<> MemTable::setSort(const QString& spec)
{
    // Parsed and checked first: an error leaves the order as it is.
    Result<std::vector<SortColumn>> parsed = parseSortSpec(*this, spec);
    if (!parsed.ok())
        return parsed.error();
    std::vector<SortColumn>& columns = parsed.value();

    const int n = recordSlotCount();
    const bool sameRecords = m_orderGeneration == m_data->generation &&
                             static_cast<int>(m_order.size()) == n &&
                             m_sortedRowCount == m_data->rowCount;
    if (columns.empty()) {
        m_order.clear();
        m_sortSpec.clear();
        first();
        return {};
    }
    if (sameRecords && spec == m_sortSpec) {
        first();
        return {};
    }

    std::deque<QByteArray> held;
    for (SortColumn& sc : columns)
        MemTableSortKeys::fill(*this, sc, held);

    // The same single column as the current order: the other direction needs no sort.
    const Result<std::vector<SortColumn>> current =
        sameRecords ? parseSortSpec(*this, m_sortSpec) : Result<std::vector<SortColumn>>(std::vector<SortColumn>());
    if (columns.size() == 1 && current.ok() && current.value().size() == 1 &&
        current.value()[0].col == columns[0].col) {
        if (current.value()[0].desc != columns[0].desc)
            reverseOrder(m_order, columns[0].keys);
        m_sortSpec = spec;
        first();
        return {};
    }

    m_order = sortedOrder(columns, n);
    m_orderGeneration = m_data->generation;
    m_sortedRowCount = m_data->rowCount;
    m_sortSpec = spec;
    first();
    return {};
}

} // namespace db
