#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <memory>

#include "RunHistory.h"

// The runs of the history as a table for a view, newest first, through a filter. The texts of
// the runs are indexed once per setEntries(), so that typing in the filter stays quick on a
// long history.
class HistoryListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Started, Duration, Connection, Rows, Outcome, Statement, ColumnCount };

    explicit HistoryListModel(QObject* parent = nullptr);
    ~HistoryListModel() override;

    void setEntries(QList<HistoryEntry> entries);
    // Applies `filter`; an invalid expression leaves the rows as they were and is returned.
    db::Result<> setFilter(const HistoryFilter& filter);

    // The distinct connections of the runs, in the order first met (newest first).
    QStringList connections() const;
    // The run shown in `row` (null for a row that does not exist).
    const HistoryEntry* entryAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<HistoryEntry> m_entries;
    std::unique_ptr<HistorySearchIndex> m_index;
    QList<int> m_shown;
};
