/*
 * Builds a fixed sample tree for tests by appending one TreeRecord per listed path to a TDM, in
 * the listed order. The table holds only path, type and optional info; name, level and the visible
 * and expanded flags are all derived from the path.
 */
#pragma once

#include "TreeFixture.h"
#include "datamodule/TreeRecord.h"

// A small tree: two connections of one kind, a database and a sibling whose name begins the
// same, tables with columns, names with LIKE wildcards, the LIKE escape character and a quote. Levels 0 and 1 expanded,
// databases shown collapsed, as after a start.
inline void FillSampleTree(TDM& dm)
{
    struct R {
        const char* path;
        int type;
        const char* info;
    };
    // Group rows use type -1, and the note column's info holds a CRLF line break.
    const R rows[] = {
        {"SQLite", 0, nullptr},
        {"SQLite > Demo", 1, nullptr},
        {"SQLite > Demo > Sales", 2, nullptr},
        {"SQLite > Demo > Sales > NO_SCHEMA", 3, nullptr},
        {"SQLite > Demo > Sales > NO_SCHEMA > Tables", -1, nullptr},
        {"SQLite > Demo > Sales > NO_SCHEMA > Tables > Orders", 4, nullptr},
        {"SQLite > Demo > Sales > NO_SCHEMA > Tables > Orders > Columns", -1, nullptr},
        {"SQLite > Demo > Sales > NO_SCHEMA > Tables > Orders > Columns > id", 9, " INTEGER"},
        {"SQLite > Demo > Sales > NO_SCHEMA > Tables > Orders > Columns > note", 9, " VARCHAR(50)\r\nremark"},
        {"SQLite > Demo > Sales > NO_SCHEMA > Tables > OrderSummary", 4, nullptr},
        {"SQLite > Demo > Sales > NO_SCHEMA > Tables > a_b", 4, nullptr},
        {"SQLite > Demo > Sales > NO_SCHEMA > Tables > aXb", 4, nullptr},
        {"SQLite > Demo > Sales > NO_SCHEMA > Tables > 50%", 4, nullptr},
        {"SQLite > Demo > Sales > NO_SCHEMA > Tables > 50x", 4, nullptr},
        {"SQLite > Demo > Sales > NO_SCHEMA > Tables > O'Brien", 4, nullptr},
        {"SQLite > Demo > Sales > NO_SCHEMA > Tables > a\\b", 4, nullptr},
        {"SQLite > Demo > SalesArchive", 2, nullptr},
        {"SQLite > Demo > SalesArchive > NO_SCHEMA", 3, nullptr},
        {"SQLite > Demo > SalesArchive > NO_SCHEMA > Tables", -1, nullptr},
        {"SQLite > Demo > SalesArchive > NO_SCHEMA > Tables > Orders", 4, nullptr},
        {"SQLite > Other", 1, nullptr},
        {"SQLite > Other > main", 2, nullptr},
    };
    for (const R& r : rows) {
        const QString path = QString::fromUtf8(r.path);
        // The level is the count of ' > ' separators: 'SQLite' is 0 and 'SQLite > Demo > Sales' is
        // 2.
        const int level = static_cast<int>(path.count(QStringLiteral(" > ")));
        TreeRecord rec;
        rec.fullName = path;
        // Section -1 takes the text after the last separator, so names such as 50% or a\b come
        // through unchanged.
        rec.name = path.section(QStringLiteral(" > "), -1);
        rec.type = r.type;
        rec.level = level;
        // Visible down to the database level, expanded only for kinds and connections.
        rec.visible = level <= 2;
        rec.expanded = level <= 1;
        // A null info leaves the record's default info untouched.
        if (r.info)
            rec.info = QString::fromUtf8(r.info);
        dm.AppendRecordToTree(rec);
    }
}
