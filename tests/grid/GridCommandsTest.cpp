// Sorting, search, go-to, column order and copying of the result grid, without widgets: the
// local SQL engine is real (an in-memory SQLite connection over the result copy).
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "datamodule/GridCopy.h"
#include "datamodule/GridFindQuery.h"
#include "datamodule/GridFinder.h"
#include "datamodule/GridNavigation.h"
#include "datamodule/GridSort.h"
#include "datamodule/LocalDataset.h"
#include "db/DelimitedTextReader.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"
#include "text/RegexSearch.h"

namespace {

// ---- sorting

// Columns mirroring the sort order as the frame keeps them.
struct SortColumns {
    QString spec;
    QStringList names;
    QList<GridSort::Direction> dirs;
    QList<int> indexes;
    explicit SortColumns(QStringList n) : names(std::move(n))
    {
        for (qsizetype i = 0; i < names.size(); ++i) {
            dirs << GridSort::None;
            indexes << -1;
        }
    }
    void click(const QString& name, bool ctrl)
    {
        const int c = int(names.indexOf(name));
        const GridSort::ClickResult r = GridSort::HeaderClick(spec, name, dirs[c], indexes[c], ctrl);
        spec = r.spec;
        if (r.clearOthers)
            for (auto& d : dirs)
                d = GridSort::None;
        dirs[c] = r.direction;
        indexes[c] = r.index;
    }
    // "A:asc:0" for every sorted column.
    QString marks() const
    {
        QStringList m;
        for (qsizetype i = 0; i < names.size(); ++i)
            if (dirs[i] != GridSort::None)
                m << QStringLiteral("%1:%2:%3").arg(names[i], dirs[i] == GridSort::Asc ? "asc" : "desc").arg(indexes[i]);
        return m.join(' ');
    }
};

TEST(GridSort, HeaderClickSequencesGiveTheSortOrderAndTheMarks)
{
    struct Case {
        const char* clicks; // "A" plain, "^B" Ctrl
        const char* spec;
        const char* marks;
    } cases[] = {
        {"A", "A:A", "A:asc:0"},
        {"A A", "A:D", "A:desc:0"},
        {"A A A", "A:A", "A:asc:0"},
        {"A B", "B:A", "B:asc:0"},
        {"A ^B", "A:A;B:A", "A:asc:0 B:asc:1"},
        {"A ^B ^B", "A:A;B:D", "A:asc:0 B:desc:1"},
        {"A ^B ^B ^B", "A:A;B:A", "A:asc:0 B:asc:1"},
        {"^B", "B:A", "B:asc:0"},
        {"A ^B ^C A", "A:D", "A:desc:0"},
        {"A ^B ^C ^A", "A:D;B:A;C:A", "A:desc:0 B:asc:1 C:asc:2"},
        // Whole entries are compared: "ID" never rewrites the entry of "XID".
        {"XID ^ID ^ID", "XID:A;ID:D", "XID:asc:0 ID:desc:1"},
    };
    for (const Case& c : cases) {
        SortColumns cols({"A", "B", "C", "XID", "ID"});
        for (const QString& click : QString(c.clicks).split(' '))
            cols.click(click.startsWith('^') ? click.mid(1) : click, click.startsWith('^'));
        EXPECT_EQ(cols.spec, c.spec) << c.clicks;
        EXPECT_EQ(cols.marks(), c.marks) << c.clicks;
    }
}

// ---- the local SQL engine over a result

db::FieldDefs fields(const QStringList& names)
{
    db::FieldDefs f;
    for (const QString& n : names)
        f << db::FieldDef{n, db::FieldType::WideString, 50};
    return f;
}

db::MemTablePtr textTable(const QStringList& names, const QList<QStringList>& rows)
{
    auto t = std::make_shared<db::MemTable>(fields(names));
    for (const QStringList& r : rows) {
        t->beginRow();
        for (const QString& v : r) {
            if (v == "<null>")
                t->addNull();
            else
                t->addText(QStringView(v));
        }
        t->endRow();
    }
    return t;
}

QList<int> allFields(const db::MemTable& t)
{
    QList<int> f;
    for (int i = 0; i < t.fieldCount(); ++i)
        f << i;
    return f;
}

// Runs find next / previous the way the frame does, from a cell, and reports the found cell
// (or the last status).
struct Finder {
    LocalDataset local;
    GridFindQuery query;
    QStringList statuses;
    QString text;
    GridFindQuery::Switches switches;
    bool wrap = true;

    explicit Finder(db::MemTablePtr table) { EXPECT_OK(local.setTable(std::move(table))); }
    QString find(bool next, int col, int row)
    {
        db::MemTable& t = *local.table();
        const QList<int> f = allFields(t);
        GridFinder finder(
            query, [&] { return query.Open(local, f, text, switches); },
            [&](const QString& s) { statuses << s; });
        GridFinder::Request rq;
        rq.table = &t;
        rq.fields = f;
        rq.col = col;
        rq.row = row;
        rq.matcher = text::searchExpression(text, switches.caseSensitive, switches.regex, switches.wholeWord);
        rq.wrapAround = wrap;
        const db::Result<GridFinder::Outcome> o = next ? finder.FindNext(rq) : finder.FindPrev(rq);
        if (!o.ok())
            return "error: " + o.error().message;
        if (!o.value().found)
            return statuses.last();
        return QStringLiteral("%1,%2").arg(o.value().cell.X).arg(o.value().cell.Y);
    }
};

TEST(GridFind, NextAndPreviousVisitMatchesInDisplayedOrderAndWrapOnce)
{
    // Sorted descending by Name: rows shown as dave, carl, bob, anna.
    auto t = textTable({"Name", "Note"}, {{"anna", "x"}, {"bob", "match"}, {"carl", "y"}, {"dave", "match"}});
    ASSERT_OK(t->setSort("Name:D"));
    struct Step {
        bool next;
        bool wrap;
        int col, row;
        const char* result;
    } steps[] = {
        {true, true, 0, 0, "1,0"},     // dave's note, first in display order
        {true, true, 1, 0, "1,2"},     // then bob's
        {true, false, 1, 2, "Not found"},
        {true, true, 1, 2, "1,0"},     // wrapped to the top
        {false, true, 1, 2, "1,0"},    // previous from bob's note: dave's
        {false, false, 1, 0, "Not found"},
        {false, true, 0, 0, "1,2"},    // wraps to the bottom
    };
    Finder f(t);
    f.text = "match";
    for (const Step& s : steps) {
        f.wrap = s.wrap;
        EXPECT_EQ(f.find(s.next, s.col, s.row), s.result) << s.next << s.col << s.row;
    }
    EXPECT_TRUE(f.query.IsOpen()) << "kept for later finds";
    EXPECT_EQ(f.statuses.first(), "Searching all matches...");
    EXPECT_EQ(f.statuses.count("Searching all matches..."), 1);
}

TEST(GridFind, OneFullTurnWithoutACellMatchEndsNotFound)
{
    // The record flags a pattern spanning two of its cells, but no single cell holds it.
    auto t = textTable({"A", "B"}, {{"x", "y"}, {"a", "b"}, {"z", "w"}});
    Finder f(t);
    f.text = "a\\sb";
    f.switches.regex = true;
    EXPECT_EQ(f.find(true, 0, 0), "Not found");
    EXPECT_EQ(f.query.MatchCount(), 1) << "the record is flagged";
    EXPECT_EQ(f.find(false, 1, 2), "Not found");
}

TEST(GridFind, TextsThatBreakSplicedSqlAndNamesThatNeedQuotes)
{
    auto t = textTable({"order date", "say \"hi\"", "x"},
                       {{"2024-01-01", "plain", "q"}, {"2024-02-02", "O'Brien", "q"}, {"<null>", "a.c", "abc"}});
    ASSERT_OK(t->setSort("order date:D"));
    struct Case {
        const char* text;
        bool regex;
        const char* result;
    } cases[] = {
        {"O'Brien", false, "1,0"},   // bound, not spliced between apostrophes
        {"a.c", false, "1,2"},       // a dot is a dot without the switch
        {"a.c", true, "1,2"},        // as a regular expression: the first cell that matches
        {"^abc$", true, "2,2"},      // anchored to a whole cell
        {"(", true, "Not found"},    // an invalid pattern matches nothing
        {"'); DROP", false, "Not found"},
    };
    for (const Case& c : cases) {
        Finder f(t);
        f.text = c.text;
        f.switches.regex = c.regex;
        EXPECT_EQ(f.find(true, -1, 0), c.result) << c.text;
    }
    // NULL is an empty cell: the sort puts it last.
    Finder f(t);
    f.text = "abc";
    EXPECT_EQ(f.find(true, -1, 0), "2,2");
}

TEST(GridFind, RecordsWithEqualKeysAreNumberedAsTheCopyShowsThem)
{
    QList<QStringList> rows;
    for (int i = 0; i < 200; ++i)
        rows << QStringList{i % 3 ? "same" : "other", QStringLiteral("v%1").arg(i)};
    auto t = textTable({"K", "V"}, rows);
    for (const char* spec : {"K:D", "K:A", "K:D;V:A"}) {
        ASSERT_OK(t->setSort(spec));
        Finder f(t);
        f.text = "v1\\d\\b";
        f.switches.regex = true;
        int row = 0, col = 0;
        for (int n = 0; n < 10; ++n) {
            const QString r = f.find(true, col, row);
            ASSERT_NE(r, "Not found") << spec;
            col = r.section(',', 0, 0).toInt();
            row = r.section(',', 1, 1).toInt();
            t->setRecNo(row + 1);
            EXPECT_TRUE(t->fieldValue(1).toString().contains(QRegularExpression("^v1\\d$"))) << spec;
        }
        // Every flagged record number holds a matching value in the copy's order.
        for (int id = f.query.First(); id; id = f.query.After(id)) {
            t->setRecNo(id);
            EXPECT_TRUE(t->fieldValue(1).toString().contains(QRegularExpression("^v1\\d$"))) << spec << id;
        }
    }
}

// ---- go to and column order

TEST(GridNavigation, GoToRowTexts)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    struct Case {
        const char* text;
        int row;
        const char* status;
    } cases[] = {
        {"abc", -1, "Incorrect row number"},
        {"", -1, "Incorrect row number"},
        {"0", -1, "Row number is out of range (1 - 1,234)"},
        {"1235", -1, "Row number is out of range (1 - 1,234)"},
        {"1", 0, ""},
        {"1234", 1233, ""},
    };
    for (const Case& c : cases) {
        const GridNavigation::RowTarget t = GridNavigation::GoToRow(c.text, 1234, en);
        EXPECT_EQ(t.row, c.row) << c.text;
        EXPECT_EQ(t.status, c.status) << c.text;
    }
}

TEST(GridNavigation, GoToColumnWrapsOnceAndColumnOrders)
{
    const QStringList names{"CustomerID", "Name", "OrderId"};
    const QRegularExpression id = text::searchExpression("id", false, false, false);
    int k = 1;
    QList<int> visited;
    for (int i = 0; i < 3; ++i)
        visited << (k = GridNavigation::NextColumn(names, k, id));
    EXPECT_EQ(visited, (QList<int>{2, 0, 2}));
    EXPECT_EQ(GridNavigation::PrevColumn(names, 2, id), 0);
    EXPECT_EQ(GridNavigation::PrevColumn(names, 0, id), 2);
    EXPECT_EQ(GridNavigation::NextColumn(names, 0, text::searchExpression("zz", false, false, false)), -1);

    const auto apply = [](QStringList list, const QList<QPair<int, int>>& moves) {
        for (const auto& [from, to] : moves)
            list.move(from, to);
        return list;
    };
    EXPECT_EQ(apply({"b", "C", "a", "B"}, GridNavigation::AlphabeticalMoves({"b", "C", "a", "B"})),
              (QStringList{"a", "b", "B", "C"}));
    // Moved by hand to creation indexes 2, 0, 3, 1: back to 0, 1, 2, 3.
    QStringList moved{"c", "a", "d", "b"};
    EXPECT_EQ(apply(moved, GridNavigation::CreationMoves({2, 0, 3, 1})), (QStringList{"a", "b", "c", "d"}));
}

// ---- copying

// The texts of every field of every record, NULL as "<null>" (or, with `nullAsEmpty`, as an empty
// text, where a format cannot tell the two apart); the header's names first.
QStringList fieldTexts(const db::MemTable& t, bool nullAsEmpty)
{
    QStringList out;
    for (int c = 0; c < t.fieldCount(); ++c)
        out << t.field(c).name;
    for (int r = 0; r < t.rowCount(); ++r)
        for (int c = 0; c < t.fieldCount(); ++c)
            out << (t.isNull(r, c) ? (nullAsEmpty ? QString() : QStringLiteral("<null>")) : t.textValue(r, c));
    return out;
}

QList<GridCopy::Column> copyColumns(const db::MemTable& t)
{
    QList<GridCopy::Column> c;
    for (int i = 0; i < t.fieldCount(); ++i)
        c.append({t.field(i).name, i});
    return c;
}

TEST(GridCopy, CellsBlockPickedCellsAndCurrentCell)
{
    auto t = textTable({"A", "B", "C"}, {{"a1", "b1", "c1"}, {"a2", "<null>", "c2"}, {"a3", "b3", "c3"}});
    const QList<GridCopy::Column> cols = copyColumns(*t);
    GridSelection sel;
    EXPECT_EQ(GridCopy::CellsText(*t, cols, sel, {1, 2}, true, true), "b3") << "the current cell, no header";
    sel.ExtendBlockSelection({1, 1}, {0, 0});
    sel.FinishBlockSelection();
    EXPECT_EQ(GridCopy::CellsText(*t, cols, sel, {0, 0}, true, true), "#\tA\tB\r\n1\ta1\tb1\r\n2\ta2\t");
    EXPECT_EQ(GridCopy::CellsText(*t, cols, sel, {0, 0}, false, false), "a1\tb1\r\na2\t");
    sel.SelectedCells << TCellCoord{2, 2} << TCellCoord{1, 1};
    EXPECT_EQ(GridCopy::CellsText(*t, cols, sel, {0, 0}, false, false), "a1\tb1\r\na2\t\r\nc3\r\n");
    // Columns moved by hand: the block copies what is shown at each position.
    QList<GridCopy::Column> moved{cols[1], cols[0], cols[2]};
    GridSelection block;
    block.ExtendBlockSelection({0, 0}, {1, 0});
    block.FinishBlockSelection();
    EXPECT_EQ(GridCopy::CellsText(*t, moved, block, {0, 0}, true, false), "B\tA\r\nb1\ta1");
}

TEST(GridCopy, ColumnsAndRowsOfNamesThatAreNotPlainIdentifiers)
{
    auto t = textTable({"order date", "it's \"x\"", "n"}, {{"d1", "<null>", "1"}, {"d2", "v2", "2"}});
    const QList<GridCopy::Column> cols = copyColumns(*t);
    const db::Result<QString> columns = GridCopy::ColumnsText(*t, {cols[0], cols[1]}, true, true);
    ASSERT_OK(columns);
    EXPECT_EQ(columns.value(), "#\t\"order date\"\t\"it's \"\"x\"\"\"\r\n1\td1\t\t\r\n2\td2\tv2\t\r\n");

    GridCopy::DelimitedTextOptions o;
    o.separator = "\\T";
    o.rowNumbers = true;
    const db::Result<QString> rows = GridCopy::BuildDelimitedText(*t, cols, o);
    ASSERT_OK(rows);
    EXPECT_EQ(rows.value(), "#\t\"order date\"\t\"it's \"\"x\"\"\"\tn\r\n1\td1\t\t1\r\n2\td2\tv2\t2\r\n");
    o.separator = "';";
    o.headers = false;
    o.rowNumbers = false;
    const db::Result<QString> quoted = GridCopy::BuildDelimitedText(*t, cols, o);
    ASSERT_OK(quoted);
    EXPECT_EQ(quoted.value(), "d1';';1\r\nd2';v2';2\r\n");
}

TEST(GridCopy, RowsAfterASortAreTheSelectedRowsAsShown)
{
    auto t = textTable({"K", "V"}, {{"3", "c"}, {"1", "a"}, {"4", "d"}, {"2", "b"}});
    ASSERT_OK(t->setSort("K:D")); // shown: 4 d, 3 c, 2 b, 1 a
    GridCopy::DelimitedTextOptions o;
    o.selectedOnly = true;
    o.selectedRows = {3, 0}; // picked in this order
    o.rowNumbers = true;
    o.headers = false;
    const db::Result<QString> rows = GridCopy::BuildDelimitedText(*t, copyColumns(*t), o);
    ASSERT_OK(rows);
    EXPECT_EQ(rows.value(), "1\t4\td\r\n4\t1\ta\r\n");
    o.selectedRows = {0, 1, 2, 3};
    EXPECT_EQ(GridCopy::BuildDelimitedText(*t, copyColumns(*t), o).value(),
              "1\t4\td\r\n2\t3\tc\r\n3\t2\tb\r\n4\t1\ta\r\n");
}

// Copy Rows read back by a tab-separated reader gives the fields the sqlite3 shell writes as CSV
// (the clipboard writes NULL and an empty text alike).
TEST(GridCopy, AllRowsReadBackAsTheSqliteShellWritesThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.db");
    const QString script =
        "CREATE TABLE t(i INTEGER, r REAL, s TEXT, n TEXT);"
        "INSERT INTO t VALUES (1, 1.5, 'one', NULL), (-20, 0.1, 'two words', 'x'),"
        " (300, 1e20, 'tab\there', ''), (NULL, -2.25, 'ünï', 'line' || char(13, 10) || 'break \"q\"');";
    QProcess make;
    make.start("sqlite3", {path, script});
    ASSERT_TRUE(make.waitForFinished(10000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().constData();

    db::Result<db::ConnectionPtr> c = db::DriverRegistry::create("SQLite", {{"Database", path}});
    ASSERT_OK(c);
    ASSERT_OK(c.value()->open());
    db::Query q(c.value().get());
    ASSERT_OK(q.exec("SELECT * FROM t"));
    GridCopy::DelimitedTextOptions o;
    const db::Result<QString> rows = GridCopy::BuildDelimitedText(*q.table(), copyColumns(*q.table()), o);
    ASSERT_OK(rows);
    db::DelimitedTextReader::Options tab;
    tab.separator = "\t";
    const db::Result<db::MemTablePtr> pasted = db::DelimitedTextReader::read(rows.value().toUtf8(), tab);
    ASSERT_OK(pasted);

    QProcess shell;
    shell.start("sqlite3", {"-csv", "-header", path, "SELECT * FROM t"});
    ASSERT_TRUE(shell.waitForFinished(10000));
    const db::Result<db::MemTablePtr> expected = db::DelimitedTextReader::read(shell.readAllStandardOutput(), {});
    ASSERT_OK(expected);
    ASSERT_EQ(pasted.value()->recordCount(), 4);
    EXPECT_EQ(fieldTexts(*pasted.value(), true), fieldTexts(*expected.value(), true));
    // Every row selected in an unsorted grid: the same text.
    o.selectedOnly = true;
    o.selectedRows = {3, 1, 0, 2};
    EXPECT_EQ(GridCopy::BuildDelimitedText(*q.table(), copyColumns(*q.table()), o).value(), rows.value());
}

} // namespace
