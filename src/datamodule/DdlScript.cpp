/*
 * Builds the SQL that fetches an object's DDL, per base driver. DdlScriptRequest fills a Filler
 * with the item's schema, name, relation and database, and a function for each driver picks which
 * sections of that driver's resource file to use. DdlSection cuts a section out from under its "--
 * @name" header. FillDdlSection replaces each {{field|form}} in it with the value escaped for that
 * form. For a table, several pieces may be joined by a delimiter command; DdlTableKeysFromStore
 * reads a table's key names from the tree store for the SQL Server case.
 */
#include "DdlScript.h"

#include <QFile>
#include <QRegularExpression>

#include "TreePath.h"
#include "TreeRecord.h"
#include "db/MemTable.h"
#include "db/Query.h"

namespace {

// Doubles every q, as SQL writes a quote inside a quoted name or literal: O'Neil with ' becomes
// O''Neil.
QString quoteDoubled(QString s, QChar q)
{
    return s.replace(q, QString(2, q));
}

// Escapes a value for use inside a single-quoted literal; it adds no enclosing quotes, so the
// section text must supply them. Backslashes are doubled only for servers that treat them as
// escapes: a\'b becomes a\\''b.
QString literal(QString s, bool backslashEscapes)
{
    if (backslashEscapes)
        s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return quoteDoubled(s, QLatin1Char('\''));
}

// "{$CMD DELIMITER}" between pieces of one catalogue text.
QString delimiter()
{
    return QStringLiteral("\r\n{$CMD DELIMITER}\r\n");
}

// Blank pieces are dropped and the rest are trimmed, so a section that yields nothing adds no
// empty statement between delimiters.
QString joinPieces(const QStringList& pieces)
{
    QStringList kept;
    for (const QString& p : pieces)
        if (!p.trimmed().isEmpty())
            kept << p.trimmed();
    return kept.join(delimiter());
}

bool isTableKind(int t)
{
    return t == TreeType::Table || t == TreeType::LocalTempTable || t == 8 || t == TreeType::ExternalTable;
}

// A driver's section lookup plus the {{field}} values. with() returns a copy with one value added
// or replaced, so callers can vary a value without changing the shared filler.
struct Filler {
    QString driver;
    QHash<QString, QString> values;

    // An absent or empty section is an error that names it; backslash escaping is on only for the
    // mysql driver.
    db::Result<QString> operator()(const QString& section) const
    {
        const QString text = DdlSection(driver, section);
        if (text.isEmpty())
            return db::Error{QStringLiteral("No DDL query \"%1\" for driver %2").arg(section, driver)};
        return FillDdlSection(text, values, driver == QLatin1String("mysql"));
    }
    Filler with(const QString& key, const QString& value) const
    {
        Filler f = *this;
        f.values.insert(key, value);
        return f;
    }
};

// For a table: the table section, then the primary key's index, then each foreign key, each as its
// own piece. Every other kind picks one section by tree type, and keys and constraints also by the
// marker in Info.
db::Result<QString> mssqlText(const TTreeItem& item, const DdlTableKeys& keys, const Filler& fill)
{
    const int t = item.ItemType;
    const QString info = item.Info;
    // The one index section serves tables, views and table functions; "source" is set to the
    // relation the index's parent is found in.
    const auto index = [&](const QString& source, const QString& name) {
        return fill.with(QStringLiteral("source"), source).with(QStringLiteral("name"), name)(QStringLiteral("index"));
    };
    const QString tables = QStringLiteral("sys.tables");
    if (isTableKind(t)) {
        QStringList pieces;
        auto table = fill(QStringLiteral("table"));
        if (!table.ok())
            return table.error();
        pieces << table.value();
        // The key's index runs as its own piece so that it always follows the table.
        if (!keys.primaryKey.isEmpty()) {
            auto pk = index(tables, keys.primaryKey);
            if (!pk.ok())
                return pk.error();
            pieces << pk.value();
        }
        for (const QString& fk : keys.foreignKeys) {
            auto piece = fill.with(QStringLiteral("name"), fk)(QStringLiteral("fk"));
            if (!piece.ok())
                return piece.error();
            pieces << piece.value();
        }
        return joinPieces(pieces);
    }
    switch (t) {
    case TreeType::View:
    case TreeType::Procedure:
    case TreeType::TableTrigger:
    case TreeType::ViewTrigger:
        return fill(QStringLiteral("definition"));
    case TreeType::Synonym:
        return fill(QStringLiteral("synonym"));
    case TreeType::TableIndex:
        return index(tables, item.Name);
    case TreeType::Sequence:
        return fill(QStringLiteral("sequence"));
    case TreeType::Key:
        if (info.contains(QLatin1String("(FK")))
            return fill(QStringLiteral("fk"));
        if (info.contains(QLatin1String("(PK")))
            return index(tables, item.Name);
        // A key or constraint without a known marker yields empty text, not an error.
        return QString();
    case TreeType::Constraint:
        if (info.contains(QLatin1String("(DEFAULT)")))
            return fill(QStringLiteral("default"));
        if (info.contains(QLatin1String("(CHECK)")))
            return fill(QStringLiteral("check"));
        if (info.contains(QLatin1String("(UNIQUE)")))
            return index(tables, item.Name);
        // The same holds for a constraint with no DEFAULT, CHECK or UNIQUE marker.
        return QString();
    case TreeType::ViewIndex:
        return index(QStringLiteral("sys.views"), item.Name);
    case TreeType::ProcIndex:
        return index(QStringLiteral("(SELECT * FROM sys.objects WHERE type IN ('IF', 'TF'))"), item.Name);
    default:
        return QString();
    }
}

db::Result<QString> pgText(const TTreeItem& item, const Filler& fill)
{
    const int t = item.ItemType;
    if (isTableKind(t)) {
        QStringList pieces;
        // The sequences the defaults use exist before the table; their owner column after it.
        for (const char* s : {"sequences", "table", "owned", "indexes", "comments"}) {
            auto piece = fill(QLatin1String(s));
            if (!piece.ok())
                return piece.error();
            pieces << piece.value();
        }
        return joinPieces(pieces);
    }
    // The one constraint section, with contype set to the letter that picks the kind.
    const auto constraint = [&](const char* type) {
        return fill.with(QStringLiteral("contype"), QLatin1String(type))(QStringLiteral("constraint"));
    };
    switch (t) {
    case TreeType::View:
        return fill(QStringLiteral("view"));
    case TreeType::TableIndex:
    case TreeType::ViewIndex:
        return fill(QStringLiteral("index"));
    case TreeType::Procedure:
        return fill(QStringLiteral("routine"));
    case TreeType::Sequence:
        return fill(QStringLiteral("sequence"));
    case TreeType::Key:
        if (item.Info.contains(QLatin1String("(FK")))
            return constraint("f");
        if (item.Info.contains(QLatin1String("(PK")))
            return constraint("p");
        return QString();
    case TreeType::Constraint:
        if (item.Info.contains(QLatin1String("(UNIQUE")))
            return constraint("u");
        if (item.Info.contains(QLatin1String("(CHECK")))
            return constraint("c");
        return QString();
    case TreeType::TableTrigger:
    case TreeType::ViewTrigger:
        return fill(QStringLiteral("trigger"));
    default:
        return QString();
    }
}

// Indexes, keys and constraints all take the whole table's section.
db::Result<QString> mysqlText(const TTreeItem& item, const Filler& fill)
{
    switch (item.ItemType) {
    case TreeType::Table:
    case TreeType::LocalTempTable:
    case 8:
    case TreeType::TableIndex:
    case TreeType::Key:
    case TreeType::Constraint:
    case TreeType::ViewIndex:
    case TreeType::ExternalTable:
        return fill(QStringLiteral("table"));
    case TreeType::View:
        return fill(QStringLiteral("view"));
    case TreeType::Procedure:
        return fill(QStringLiteral("routine"));
    case TreeType::TableTrigger:
    case TreeType::ViewTrigger:
        return fill(QStringLiteral("trigger"));
    default:
        return QString();
    }
}

db::Result<QString> oraText(const TTreeItem& item, const Filler& fill)
{
    // object takes its Filler as a parameter, so the package body can pass one with a changed
    // name; source always uses the shared one and sets "kinds" to the list of source types.
    const auto object = [&](const char* kind, const Filler& f) {
        return f.with(QStringLiteral("kind"), QLatin1String(kind))(QStringLiteral("object"));
    };
    const auto source = [&](const char* kinds) {
        return fill.with(QStringLiteral("kinds"), QLatin1String(kinds))(QStringLiteral("source"));
    };
    const int t = item.ItemType;
    if (isTableKind(t))
        return fill(QStringLiteral("table"));
    switch (t) {
    case TreeType::View:
        return object("VIEW", fill);
    case TreeType::Synonym:
        return object("SYNONYM", fill);
    case TreeType::TableIndex:
    case TreeType::ViewIndex:
        return object("INDEX", fill);
    case TreeType::Sequence:
        return object("SEQUENCE", fill);
    case TreeType::Constraint:
        return object("CONSTRAINT", fill);
    case TreeType::MaterializedView:
        return object("MATERIALIZED_VIEW", fill);
    case TreeType::Procedure:
        return source("'FUNCTION', 'PROCEDURE'");
    case TreeType::TableTrigger:
    case TreeType::ViewTrigger:
        return source("'TRIGGER'");
    case TreeType::Package:
        return source("'PACKAGE'");
    case TreeType::Key:
        if (item.Info.contains(QLatin1String("(PK")))
            return object("CONSTRAINT", fill);
        if (item.Info.contains(QLatin1String("(FK")))
            return object("REF_CONSTRAINT", fill);
        return QString();
    case TreeType::PackageBody:
        // Shown as the package's name followed by " Body".
        return object("PACKAGE_BODY", fill.with(QStringLiteral("name"), item.Name.left(item.Name.size() - 5)));
    default:
        return QString();
    }
}

} // namespace

QString DdlRelationName(const QString& fullName)
{
    return PathSegment(5, fullName);
}

QString DdlSection(const QString& driverId, const QString& section)
{
    // Each driver has its own resource file, named from the lower-cased id: "mssql" reads
    // :/ddl/ddlmssql.sql. A missing file yields empty text, which Filler reports as an error.
    QFile f(QStringLiteral(":/ddl/ddl%1.sql").arg(driverId.toLower()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    const QString head = QStringLiteral("-- @") + section;
    qsizetype from = 0;
    // A match counts only at the start of a line with nothing else on that line but blanks, so "--
    // @index" does not match "-- @indexes" or text in mid-line.
    while ((from = text.indexOf(head, from)) >= 0) {
        const qsizetype eol = text.indexOf(QLatin1Char('\n'), from);
        const bool lineStart = from == 0 || text[from - 1] == QLatin1Char('\n');
        if (lineStart && text.mid(from, eol < 0 ? -1 : eol - from).trimmed() == head) {
            // A header on the last line has no body.
            if (eol < 0)
                return {};
            // The body runs, trimmed, to the next line that starts "-- @" or to the end of the
            // file.
            qsizetype end = text.indexOf(QLatin1String("\n-- @"), eol);
            return text.mid(eol + 1, end < 0 ? -1 : end - eol - 1).trimmed();
        }
        // Searches on past a match that failed the checks.
        from += head.size();
    }
    return {};
}

db::Result<QString> FillDdlSection(const QString& text, const QHash<QString, QString>& values,
                                   bool backslashEscapes)
{
    const auto literal = [backslashEscapes](const QString& s) { return ::literal(s, backslashEscapes); };
    // {{field}} or {{field|form}}, both made of word characters.
    static const QRegularExpression re(QStringLiteral("\\{\\{(\\w+)(?:\\|(\\w+))?\\}\\}"));
    QString out;
    out.reserve(text.size() + 64);
    qsizetype at = 0;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Text between placeholders is copied unchanged.
        out += QStringView(text).mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const QString field = m.captured(1);
        // Every field must be in values; one unknown field or form fails the whole text.
        if (!values.contains(field))
            return db::Error{QStringLiteral("Unknown value {{%1}} in a DDL query").arg(field)};
        const QString v = values.value(field);
        const QString form = m.captured(2);
        // With no form, the value is escaped as a literal. dq and br double '"' or ']' as in a
        // quoted name and then escape that as a literal; bt only doubles backticks, btlit also
        // escapes the result as a literal, and raw inserts the value as it is. Example: a]b with
        // br gives a]]b.
        if (form.isEmpty())
            out += literal(v);
        else if (form == QLatin1String("dq"))
            out += literal(quoteDoubled(v, QLatin1Char('"')));
        else if (form == QLatin1String("br"))
            out += literal(quoteDoubled(v, QLatin1Char(']')));
        else if (form == QLatin1String("bt"))
            out += quoteDoubled(v, QLatin1Char('`'));
        else if (form == QLatin1String("btlit"))
            out += literal(quoteDoubled(v, QLatin1Char('`')));
        else if (form == QLatin1String("raw"))
            out += v;
        else
            return db::Error{QStringLiteral("Unknown form {{%1|%2}} in a DDL query").arg(field, form)};
    }
    out += QStringView(text).mid(at);
    return out;
}

db::Result<DdlRequest> DdlScriptRequest(const TTreeItem& item, const DdlTableKeys& keys)
{
    Filler fill;
    // These four values are set for every driver; any section may use them.
    fill.values = {{QStringLiteral("schema"), item.Schema},
                   {QStringLiteral("name"), item.Name},
                   {QStringLiteral("rel"), DdlRelationName(item.FullName)},
                   {QStringLiteral("database"), item.Database}};
    DdlRequest r;
    // The text starts empty, so a driver outside the four yields a request with empty SQL and the
    // default delimiters, not an error.
    db::Result<QString> text = QString();
    const QString driver = item.BaseDriverID;
    if (driver.compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) == 0) {
        fill.driver = QStringLiteral("mssql");
        text = mssqlText(item, keys, fill);
        r.rowDelim = QStringLiteral("\r\n");
    } else if (driver.compare(QLatin1String("PG"), Qt::CaseInsensitive) == 0) {
        fill.driver = QStringLiteral("pg");
        text = pgText(item, fill);
        r.rowDelim = QStringLiteral("\r\n");
    } else if (driver.compare(QLatin1String("MySQL"), Qt::CaseInsensitive) == 0) {
        fill.driver = QStringLiteral("mysql");
        text = mysqlText(item, fill);
        // For MySQL, fieldIndex is also set to -1. Oracle keeps both of DdlRequest's defaults.
        r.fieldIndex = -1;
        r.rowDelim = QStringLiteral("\r\n");
    } else if (driver.compare(QLatin1String("Ora"), Qt::CaseInsensitive) == 0) {
        fill.driver = QStringLiteral("ora");
        text = oraText(item, fill);
    }
    if (!text.ok())
        return text.error();
    r.sql = text.value();
    return r;
}

db::Result<DdlTableKeys> DdlTableKeysFromStore(db::Query& store, const QString& tableFullName)
{
    // Key items are the tree rows whose full name starts with the table's full name and the
    // separator, compared without case. The length parameter makes SUBSTR cut exactly that prefix:
    // for a prefix of 12 characters, the first 12 of each FullName are compared.
    const QString prefix = tableFullName + TreeSep();
    store.setParams({int(prefix.size()), prefix, int(TreeType::Key)});
    const db::Result<> e = store.exec(QStringLiteral(
         "SELECT Name, Info FROM Tree WHERE SUBSTR(FullName, 1, ?) = ? COLLATE NOCASE AND Type = ? ORDER BY rowid;"));
    // The parameters are cleared after exec, so the store's next statement does not inherit them.
    store.setParams({});
    if (!e.ok())
        return e.error();
    DdlTableKeys keys;
    const db::MemTablePtr t = store.table();
    // A null table gives no keys.
    for (int r = 0; t && r < t->rowCount(); ++r) {
        const QString name = t->textValue(r, 0);
        const QString info = t->textValue(r, 1);
        // Rows come in insertion order: the first PK marker names the primary key and later ones
        // are ignored, while each FK row adds a foreign key.
        if (info.contains(QLatin1String("(PK"))) {
            if (keys.primaryKey.isEmpty())
                keys.primaryKey = name;
        } else if (info.contains(QLatin1String("(FK"))) {
            keys.foreignKeys << name;
        }
    }
    // The store's query is closed only on success; the result lives on in keys.
    store.close();
    return keys;
}
