/*
 * Table model over the history runs. m_entries holds every run; m_shown maps each view row to an
 * index into m_entries. m_index is rebuilt from the runs on each setEntries() and handed to
 * HistoryFilter::apply. setEntries() shows every run, setFilter() replaces only the mapping, and
 * data() and entryAt() go through the mapping.
 */
#include "HistoryListModel.h"

#include <QSet>

#include "SqlRunMessages.h"

HistoryListModel::HistoryListModel(QObject* parent) : QAbstractTableModel(parent) {}

HistoryListModel::~HistoryListModel() = default;

void HistoryListModel::setEntries(QList<HistoryEntry> entries)
{
    beginResetModel();
    // The old index is dropped before the runs it was built from are replaced.
    m_index.reset();
    m_entries = std::move(entries);
    m_index = std::make_unique<HistorySearchIndex>(m_entries);
    m_shown.clear();
    m_shown.reserve(m_entries.size());
    // Identity mapping: row i shows run i until a filter is applied.
    for (int i = 0; i < m_entries.size(); ++i)
        m_shown << i;
    endResetModel();
}

db::Result<> HistoryListModel::setFilter(const HistoryFilter& filter)
{
    db::Result<QList<int>> shown = filter.apply(m_entries, m_index.get());
    if (!shown.ok())
        return shown.error();
    beginResetModel();
    m_shown = std::move(shown.value());
    endResetModel();
    return {};
}

QStringList HistoryListModel::connections() const
{
    QStringList out;
    QSet<QString> seen;
    for (const HistoryEntry& e : m_entries)
        if (!e.connection.isEmpty() && !seen.contains(e.connection)) {
            seen.insert(e.connection);
            out << e.connection;
        }
    return out;
}

const HistoryEntry* HistoryListModel::entryAt(int row) const
{
    // Bounds are checked on the view row; the mapped index comes from the filter or from
    // setEntries().
    return row >= 0 && row < m_shown.size() ? &m_entries[m_shown[row]] : nullptr;
}

int HistoryListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : int(m_shown.size());
}

int HistoryListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

namespace {

QString outcomeText(const HistoryEntry& e)
{
    switch (e.outcome) {
    case HistoryEntry::Outcome::Ok:
        return QStringLiteral("ok");
    case HistoryEntry::Outcome::Stopped:
        return QStringLiteral("stopped");
    case HistoryEntry::Outcome::Error:
        break;
    }
    // Error, and any value not listed, gives the first line of the error text, or "error" when
    // there is none.
    return e.error.isEmpty() ? QStringLiteral("error") : e.error.section(QLatin1Char('\n'), 0, 0);
}

} // namespace

QVariant HistoryListModel::data(const QModelIndex& index, int role) const
{
    const HistoryEntry* e = index.isValid() ? entryAt(index.row()) : nullptr;
    if (!e)
        return {};
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case Started:
            return e->started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case Duration:
            return FormatRunTime(e->durationMs);
        case Connection:
            return e->connection;
        case Rows:
            // A negative count shows an empty cell.
            return e->rows < 0 ? QString() : QString::number(e->rows);
        case Outcome:
            return outcomeText(*e);
        case Statement: {
            // One line of the text in the list; the whole of it in the tool tip and the preview.
            QString line = e->statement.simplified();
            if (line.size() > 300)
                line = line.left(300) + QStringLiteral("…");
            return line;
        }
        }
    }
    if (role == Qt::ToolTipRole && (index.column() == Statement || index.column() == Outcome))
        return index.column() == Statement ? e->statement.left(4000) : e->error;
    if (role == Qt::TextAlignmentRole && (index.column() == Duration || index.column() == Rows))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant HistoryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The array order follows the Column enum, so a section indexes it directly.
    static const char* const names[] = {"Started", "Duration", "Connection", "Rows", "Outcome", "Statement"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section]) : QVariant();
}
