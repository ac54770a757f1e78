// MemTable: sorting by a specification "Name:A;Other:D".
#include "MemTable.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <deque>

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

    auto less = [&](int a, int b) {
        for (const SortColumn& sc : columns) {
            int c = compareKeys(sc.keys[a], sc.keys[b]);
            if (c != 0)
                return sc.desc ? c > 0 : c < 0;
        }
        return false;
    };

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

    std::vector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), less);
    m_order = std::move(order);
    m_orderGeneration = m_data->generation;
    m_sortedRowCount = m_data->rowCount;
    m_sortSpec = spec;
    first();
    return {};
}

} // namespace db
