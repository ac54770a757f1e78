#pragma once

#include <QString>

// One row of the tree store's table Tree, in column order.
struct TreeRecord {
    QString name;
    QString fullName;
    bool visible = false;
    int type = 0; // a TreeType::Code
    int level = 0;
    bool expanded = false;
    QString info;
};

// Item type codes of the tree store (the Type column).
namespace TreeType {
enum Code : int {
    Category = -1,
    Dbms = 0,
    Connection = 1,
    Database = 2,
    Schema = 3,
    Table = 4,
    View = 5,
    Synonym = 6,
    LocalTempTable = 7,
    Column = 9,
    TableIndex = 10,
    Procedure = 12,
    Sequence = 13,
    ProcParam = 14,
    Key = 15,
    ProcColumn = 16,
    Constraint = 17,
    TableTrigger = 18,
    ViewColumn = 19,
    ViewIndex = 20,
    ViewTrigger = 21,
    ProcIndex = 22,
    PlanGuide = 23,
    TableType = 24,
    ExternalTable = 25,
    MaterializedView = 26,
    Package = 27,
    PackageBody = 28,
    PackageProc = 29,
};
}
