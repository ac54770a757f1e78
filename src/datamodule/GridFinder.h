#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <functional>

#include "GridSelection.h"
#include "db/MemTable.h"
#include "db/Result.h"

class GridFindQuery;

// Find next / find previous over a grid's dataset. The find query skips the records that cannot
// match; the cells of a flagged record are then tested one by one with the same matcher, in
// display order, so a record flagged only because a match spans two cells is passed over.
class GridFinder {
public:
    struct Request {
        db::MemTable* table = nullptr; // the dataset the grid shows (its cursor is moved)
        QList<int> fields;             // field number per display position (-1: none)
        int col = -1;                  // the grid's current cell
        int row = -1;
        QRegularExpression matcher;    // the search expression (invalid: nothing matches)
        bool wrapAround = true;
    };
    struct Outcome {
        bool found = false;
        TCellCoord cell; // the found cell (display position, row)
    };
    // Builds the find query when it is closed.
    using OpenQuery = std::function<db::Result<>()>;
    using ShowStatus = std::function<void(const QString&)>;

    GridFinder(GridFindQuery& query, OpenQuery open, ShowStatus status);

    db::Result<Outcome> FindNext(const Request& request);
    db::Result<Outcome> FindPrev(const Request& request);

    // True when the text of field `field` of the table's current record matches (binary fields
    // never do).
    static bool CellMatches(const db::MemTable& table, int field, const QRegularExpression& matcher);

private:
    db::Result<Outcome> Search(const Request& request, bool forward);
    // Builds the query when needed; false (with "Not found" shown) when nothing matches.
    db::Result<bool> EnsureQuery();

    GridFindQuery& m_query;
    OpenQuery m_open;
    ShowStatus m_status;
};
