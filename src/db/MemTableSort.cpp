// MemTable: sorting by a specification "Name:A;Other:D".
#include "MemTable.h"

#include <QStringList>

#include <algorithm>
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
    const char* p = nullptr;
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

struct SortColumn {
    int col;
    bool desc;
    std::vector<SortKey> keys; // by record index
};

} // namespace

Error MemTable::setSort(const QString& spec)
{
    // Parse and validate first: an error leaves the order as it is.
    std::vector<SortColumn> columns;
    const QStringList entries = spec.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& raw : entries) {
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
        const int col = fieldIndex(name);
        if (col < 0)
            return Error::make(QStringLiteral("[MemTable] Field \"%1\" of the sort specification is not found").arg(name));
        columns.push_back({col, desc, {}});
    }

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

    // Keys of every record of every sort column. Text points into the column's buffers, which do
    // not move while sorting; values kept aside are converted into `held`.
    std::deque<QByteArray> held;
    for (SortColumn& sc : columns) {
        sc.keys.resize(n);
        const Column& c = m_data->columns[sc.col];
        const FieldType type = m_data->fields[sc.col].type;
        const bool decimal = type == FieldType::BCD || type == FieldType::FMTBcd;
        for (int r = 0; r < n; ++r) {
            const int row = rowOfRecord(r);
            SortKey& k = sc.keys[r];
            if (isNull(row, sc.col))
                continue;
            const QVariant* odd = nullptr;
            if (!c.odd.empty()) {
                auto it = c.odd.find(row);
                if (it != c.odd.end())
                    odd = &it->second;
            }
            if (odd) {
                switch (odd->metaType().id()) {
                case QMetaType::LongLong:
                case QMetaType::Int:
                case QMetaType::Bool:
                    k.cls = 1;
                    k.isInt = true;
                    k.i = odd->toLongLong();
                    break;
                case QMetaType::Double:
                    k.cls = 1;
                    k.d = odd->toDouble();
                    break;
                case QMetaType::QByteArray:
                    held.push_back(odd->toByteArray());
                    k.cls = 3;
                    k.p = held.back().constData();
                    k.len = held.back().size();
                    break;
                default:
                    held.push_back(odd->toString().toUtf8());
                    k.cls = 2;
                    k.p = held.back().constData();
                    k.len = held.back().size();
                    break;
                }
                continue;
            }
            const Chunk& ch = c.chunks[row >> kChunkShift];
            const int offset = row & (kChunkRows - 1);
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


    // Reversing a one-column sort needs no comparison sort: reverse the order, then put the
    // records of each run of equal keys back into record order.
    const bool reversal = sameRecords && columns.size() == 1 && !m_sortSpec.isEmpty() &&
                          !m_sortSpec.contains(QLatin1Char(';'));
    if (reversal) {
        const QString current = m_sortSpec.trimmed();
        const qsizetype colon = current.lastIndexOf(QLatin1Char(':'));
        const QString curName = colon > 0 ? current.left(colon).trimmed() : current;
        const bool curDesc = colon > 0 && current.mid(colon + 1).trimmed().compare(QLatin1String("D"), Qt::CaseInsensitive) == 0;
        if (fieldIndex(curName) == columns[0].col) {
            if (curDesc == columns[0].desc) {
                m_sortSpec = spec;
                first();
                return {};
            }
            std::reverse(m_order.begin(), m_order.end());
            const auto& keys = columns[0].keys;
            for (int i = 0; i < n;) {
                int j = i + 1;
                while (j < n && compareKeys(keys[m_order[i]], keys[m_order[j]]) == 0)
                    ++j;
                if (j - i > 1)
                    std::reverse(m_order.begin() + i, m_order.begin() + j);
                i = j;
            }
            m_sortSpec = spec;
            first();
            return {};
        }
    }

    // Sort compact items: the first key's class and a 64-bit order-preserving prefix decide most
    // comparisons without touching the keys; ties fall back to the full keys and finally to the
    // record index, which makes the order the stable one.
    struct Item {
        quint64 prefix;
        const char* rest; // text after the prefix bytes
        quint32 restLen;
        int idx;
        quint8 cls;
    };
    const SortColumn& lead = columns[0];
    bool mixedNumbers = false;
    {
        int seen = -1; // -1 none, 0 ints, 1 doubles
        for (const SortKey& k : lead.keys)
            if (k.cls == 1) {
                const int kind = k.isInt ? 0 : 1;
                if (seen >= 0 && seen != kind) {
                    mixedNumbers = true;
                    break;
                }
                seen = kind;
            }
    }
    // Bytes every text key of the lead column starts with tell nothing: the prefix starts after
    // them.
    quint32 common = std::numeric_limits<quint32>::max();
    const SortKey* firstText = nullptr;
    for (const SortKey& k : lead.keys) {
        if (k.cls < 2)
            continue;
        if (!firstText) {
            firstText = &k;
            common = k.len;
            continue;
        }
        quint32 m = std::min(common, k.len);
        quint32 j = 0;
        while (j < m && k.p[j] == firstText->p[j])
            ++j;
        common = j;
        if (common == 0)
            break;
    }
    if (!firstText)
        common = 0;
    std::vector<Item> items(n);
    for (int i = 0; i < n; ++i) {
        const SortKey& k = lead.keys[i];
        Item& it = items[i];
        it.prefix = 0;
        it.rest = nullptr;
        it.restLen = 0;
        it.idx = i;
        it.cls = k.cls;
        if (k.cls == 1 && !mixedNumbers) {
            if (k.isInt) {
                it.prefix = static_cast<quint64>(k.i) ^ (quint64(1) << 63);
            } else {
                quint64 bits;
                std::memcpy(&bits, &k.d, 8);
                it.prefix = (bits >> 63) ? ~bits : (bits | (quint64(1) << 63));
            }
        } else if (k.cls >= 2) {
            const char* p = k.p + common;
            const quint32 len = k.len - common;
            const quint32 m = std::min<quint32>(len, 8);
            for (quint32 b = 0; b < m; ++b)
                it.prefix |= quint64(static_cast<unsigned char>(p[b])) << (56 - 8 * b);
            it.rest = p + m;
            // Lengths up to 8 are folded in after the bytes, so "ab" sorts before "ab\0".
            it.restLen = len - m;
            if (len < 8)
                it.restLen = 0;
            it.prefix = it.prefix; // bytes only; the length decides below when the bytes tie
        }
    }
    const bool leadDesc = lead.desc;
    auto itemLess = [&](const Item& a, const Item& b) {
        if (a.cls != b.cls)
            return leadDesc ? a.cls > b.cls : a.cls < b.cls;
        if (a.prefix != b.prefix)
            return leadDesc ? a.prefix > b.prefix : a.prefix < b.prefix;
        int c = 0;
        if (a.cls >= 2) {
            const SortKey& ka = lead.keys[a.idx];
            const SortKey& kb = lead.keys[b.idx];
            if (ka.len != kb.len || a.restLen || b.restLen) {
                const quint32 m = std::min(a.restLen, b.restLen);
                c = m ? std::memcmp(a.rest, b.rest, m) : 0;
                if (c == 0)
                    c = ka.len < kb.len ? -1 : (ka.len > kb.len ? 1 : 0);
                else
                    c = c < 0 ? -1 : 1;
            }
        } else if (a.cls == 1 && mixedNumbers) {
            c = compareKeys(lead.keys[a.idx], lead.keys[b.idx]);
        }
        if (c != 0)
            return leadDesc ? c > 0 : c < 0;
        for (size_t col = 1; col < columns.size(); ++col) {
            c = compareKeys(columns[col].keys[a.idx], columns[col].keys[b.idx]);
            if (c != 0)
                return columns[col].desc ? c > 0 : c < 0;
        }
        return a.idx < b.idx;
    };
    std::sort(items.begin(), items.end(), itemLess);
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = items[i].idx;
    m_order = std::move(order);
    m_orderGeneration = m_data->generation;
    m_sortedRowCount = m_data->rowCount;
    m_sortSpec = spec;
    first();
    return {};
}

} // namespace db
