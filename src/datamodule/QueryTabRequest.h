#pragma once

#include <QString>

// A query tab opened for a tree item: the database it connects to, what its editor holds and
// what runs in it once its connection is settled.
struct QueryTabRequest {
    enum class Then { Nothing, Execute, ReturnData };

    QString dbPath;         // the database path the tab connects to
    QString tableName;      // non-empty: a table's tab, with the table's name as its caption
    QString text;           // the editor's text
    bool unchanged = false; // the text counts as saved: no change bars, caret at its end
    Then then = Then::Nothing;
    // Then::ReturnData: generated statements (cut at "{$CMD DELIMITER}") whose field
    // `returnField` of every row goes into the emptied editor, rows joined by `returnRowDelim`.
    QString returnSql;
    int returnField = -1;
    QString returnRowDelim;
};
