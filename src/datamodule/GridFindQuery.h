#pragma once

#include <QList>
#include <QString>

#include <vector>

#include "db/Result.h"

class LocalDataset;

// The find query of a result frame: which records of the result copy match the search text,
// by record number in the copy's current order. It runs once in the local SQL engine (the
// matcher evaluated once per record on the record's cell texts, each followed by a line break) and is then
// kept for the lookups of later finds, until the text, a switch or the order changes.
class GridFindQuery {
public:
    struct Switches {
        bool caseSensitive = false;
        bool regex = false;
        bool wholeWord = false;
    };

    // The SQL of the find query over the fields `fields` (by number, in display order) of the
    // table `tableName` as the grid shows their values, in the order of `orderBy` (an ORDER BY
    // list, empty for the stored order). The search text is its one parameter. Its rows are
    // (Id, IsMatch) for every record: Id the record number in that order, IsMatch 1 for a match.
    static QString Sql(const QString& tableName, const QList<int>& fields, const QString& orderBy,
                       Switches switches);

    // Builds the query over `dataset` for the columns `fields` (field numbers, display order).
    db::Result<> Open(LocalDataset& dataset, const QList<int>& fields, const QString& searchText,
                      Switches switches);
    void Close();
    bool IsOpen() const { return m_open; }

    // Record numbers of matching records (0: none): the first, the last, the first after
    // `recNo`, the last before `recNo`.
    int First() const;
    int Last() const;
    int After(int recNo) const;
    int Before(int recNo) const;
    int MatchCount() const { return int(m_ids.size()); }

private:
    std::vector<int> m_ids; // ascending
    bool m_open = false;
};
