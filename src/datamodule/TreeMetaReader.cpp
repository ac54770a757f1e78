/*
 * Reads tree metadata through the tree connection that TDM provides. ConnectToMetaData asks that
 * connection for one metadata table and keeps it in m_fdMIQ, replacing the previous one, so each
 * request's rows must be read before the next request. The list readers walk those rows through
 * forEachRow and turn them into names or TreeEntry name-and-info pairs. GetMetaData instead
 * registers the table as "fdMIQ" in an in-memory SQLite database opened on first use, runs a query
 * over it and returns the first cell.
 */
#include "TreeMetaReader.h"

#include "ErrorText.h"
#include "MetaEntryText.h"
#include "TDM.h"
#include "db/DriverRegistry.h"
#include "db/LocalSql.h"

namespace {

// `"a""b"` -> `a"b`.
QString unquotedName(const QString& name)
{
    // Drops the first character, taken as the opening quote, and a closing quote only when one is
    // present, then halves doubled quotes.
    QString s = name.mid(1);
    if (s.endsWith(QLatin1Char('"')))
        s.chop(1);
    s.replace(QLatin1String("\"\""), QLatin1String("\""));
    return s;
}

// The text of a cell, null for NULL.
QString cellText(const db::MemTable& t, int row, int col)
{
    // A negative index, for a column the table lacks, reads as null just like a NULL cell, and the
    // callers skip rows on isNull.
    return col < 0 || t.isNull(row, col) ? QString() : t.value(row, col).toString();
}

// The error with its message cleaned for the user.
db::Error cleaned(db::Error e)
{
    e.message = NormalizeErrorText(e.message);
    return e;
}

qint64 cellInt(const db::MemTable& t, int row, int col)
{
    return col < 0 || t.isNull(row, col) ? 0 : t.value(row, col).toLongLong();
}

} // namespace

TreeMetaReader::TreeMetaReader(TDM& dm) : m_dm(dm) {}

TreeMetaReader::~TreeMetaReader()
{
    // The query and the LocalSql helper both work on the in-memory connection, so they are closed
    // and destroyed before the connection is closed.
    m_fdqMeta.close();
    m_fdLSQL.reset();
    if (m_fdcTreeInt)
        m_fdcTreeInt->close();
}

db::Result<> TreeMetaReader::ConnectToMetaData(db::MetaKind kind, const QString& objectName,
                                               const QString& schemaName)
{
    // The previous table is dropped first, so a failed request leaves m_fdMIQ empty instead of
    // holding the last result.
    m_fdMIQ.reset();
    db::Connection* c = m_dm.fdcTreeExt();
    if (!c)
        return db::Error::make(QStringLiteral("The tree connection is not open"), 0, {},
                               db::Error::NotConnected);
    db::MetaRequest request;
    request.kind = kind;
    request.schema = schemaName;
    request.object = objectName;
    db::Result<db::MemTablePtr> t = c->metadata(request);
    // A quoted name that the layer reports as not found is tried once more unquoted, so "My Table"
    // with its quotes is asked for again as My Table.
    if (!t.ok() && t.error().layerCode == db::Error::ObjectNotFound &&
        objectName.startsWith(QLatin1Char('"'))) {
        request.object = unquotedName(objectName);
        t = c->metadata(request);
    }
    if (!t.ok())
        return cleaned(t.error());
    m_fdMIQ = t.value();
    return {};
}

db::Result<db::Query*> TreeMetaReader::fdqMeta()
{
    // The in-memory database is opened on first use only; later calls reuse the connection, the
    // LocalSql helper and the query.
    if (!m_fdcTreeInt) {
        db::Result<db::ConnectionPtr> c = db::DriverRegistry::create(
            QStringLiteral("SQLite"), {{QStringLiteral("Database"), QStringLiteral(":memory:")}});
        if (!c.ok())
            return cleaned(c.error());
        if (auto e = c.value()->open(); !e.ok())
            return cleaned(e.error());
        // The connection is stored before the helper and the query are bound to it; a failure
        // before this point leaves nothing set, so the next call tries again.
        m_fdcTreeInt = std::move(c).value();
        m_fdLSQL = std::make_unique<db::LocalSql>(*m_fdcTreeInt);
        m_fdqMeta.setConnection(m_fdcTreeInt.get());
    }
    return &m_fdqMeta;
}

db::Result<QString> TreeMetaReader::GetMetaData(db::MetaKind kind, const QString& query,
                                                const QString& schemaName, const QString& objectName)
{
    if (auto e = ConnectToMetaData(kind, objectName, schemaName); !e.ok())
        return e.error();
    const db::Result<db::Query*> q = fdqMeta();
    if (!q.ok())
        return q.error();
    // The table fetched by ConnectToMetaData is exposed under the name fdMIQ, so `query` must
    // select from that name.
    if (auto e = m_fdLSQL->addTable(QStringLiteral("fdMIQ"), m_fdMIQ); !e.ok())
        return cleaned(e.error());
    const db::Result<> ran = q.value()->exec(query);
    QString result;
    // Only the first column of the first row is kept; a query with no rows returns an empty text.
    if (ran.ok() && q.value()->isActive() && !q.value()->eof())
        result = q.value()->value(0).toString();
    // The query is closed and fdMIQ removed before the error is checked, so a failed query gets
    // the same cleanup.
    q.value()->close();
    m_fdLSQL->removeTable(QStringLiteral("fdMIQ"));
    if (!ran.ok())
        return cleaned(ran.error());
    return result;
}

db::Result<> TreeMetaReader::forEachRow(db::MetaKind kind, const QString& objectName,
                                        const QString& schemaName,
                                        const std::function<void(const db::MemTable&, int)>& onRow)
{
    if (auto e = ConnectToMetaData(kind, objectName, schemaName); !e.ok())
        return e;
    // The rows are those of the table the request just stored, and onRow sees each one in table
    // order.
    const db::MemTable& t = *m_fdMIQ;
    for (int row = 0; row < t.rowCount(); ++row)
        onRow(t, row);
    return {};
}

db::Result<QList<TreeEntry>> TreeMetaReader::GetMetaDataTables(bool views, const QString& schemaName)
{
    QList<TreeEntry> out;
    const db::Result<> read = forEachRow(db::MetaKind::Tables, QString(), schemaName, [&](const db::MemTable& t, int row) {
        const QString name = cellText(t, row, t.fieldIndex(QStringLiteral("TABLE_NAME")));
        // TABLE_TYPE is read as an integer and cast to db::TableKind; a missing or NULL cell gives
        // 0.
        const auto kind = static_cast<db::TableKind>(cellInt(t, row, t.fieldIndex(QStringLiteral("TABLE_TYPE"))));
        // Rows without a name are skipped, and so is every row whose view-ness differs from
        // `views`: the views list holds only views, and the tables list holds every other kind.
        if (name.isNull() || (kind == db::TableKind::View) != views)
            return;
        // Only tables and views are listed bare; any other kind gets " (Kind)", which
        // FillTree_Table later strips to find the object's name.
        if (kind == db::TableKind::Table || kind == db::TableKind::View)
            out.append({name, QString()});
        else
            out.append({name, QLatin1String(" (") + db::tableKindName(kind) + QLatin1Char(')')});
    });
    if (!read.ok())
        return read.error();
    return out;
}

db::Result<QList<TreeEntry>> TreeMetaReader::GetMetaDataFields(db::MetaKind kind, const QString& objectName,
                                                               const QString& schemaName)
{
    QList<TreeEntry> out;
    const db::Result<> read = forEachRow(kind, objectName, schemaName, [&](const db::MemTable& t, int row) {
        const QString name = cellText(t, row, t.fieldIndex(QStringLiteral("column_name")));
        const QString type = cellText(t, row, t.fieldIndex(QStringLiteral("column_typename")));
        // A column without a name or without a type name is left out.
        if (name.isNull() || type.isNull())
            return;
        const QString size = MetaSizeText(cellInt(t, row, t.fieldIndex(QStringLiteral("column_precision"))),
                                          cellInt(t, row, t.fieldIndex(QStringLiteral("column_scale"))),
                                          cellInt(t, row, t.fieldIndex(QStringLiteral("column_length"))));
        // Nullability is one bit of COLUMN_ATTRIBUTES; a missing column reads as 0, which shows
        // "not null".
        const bool allowNull =
            cellInt(t, row, t.fieldIndex(QStringLiteral("COLUMN_ATTRIBUTES"))) & db::AttrAllowNull;
        out.append({name, QLatin1String(" (") + type + size + QLatin1String(", ") +
                              (allowNull ? QLatin1String("null") : QLatin1String("not null")) +
                              QLatin1Char(')')});
    });
    if (!read.ok())
        return read.error();
    return out;
}

db::Result<QList<TreeEntry>> TreeMetaReader::GetMetaDataIndexes(db::MetaKind kind, const QString& objectName,
                                                                const QString& schemaName)
{
    QList<TreeEntry> out;
    const db::Result<> read = forEachRow(kind, objectName, schemaName, [&](const db::MemTable& t, int row) {
        const QString name = cellText(t, row, t.fieldIndex(QStringLiteral("INDEX_NAME")));
        if (name.isNull())
            return;
        // INDEX_TYPE is cast to db::IndexKind and named inside parentheses after the index name.
        const auto k = static_cast<db::IndexKind>(cellInt(t, row, t.fieldIndex(QStringLiteral("INDEX_TYPE"))));
        out.append({name, QLatin1String(" (") + db::indexKindName(k) + QLatin1Char(')')});
    });
    if (!read.ok())
        return read.error();
    return out;
}

db::Result<QList<TreeEntry>> TreeMetaReader::GetMetaDataForeignKeys(db::MetaKind kind, const QString& objectName,
                                                                    const QString& schemaName)
{
    QList<TreeEntry> out;
    const db::Result<> read = forEachRow(kind, objectName, schemaName, [&](const db::MemTable& t, int row) {
        const QString name = cellText(t, row, t.fieldIndex(QStringLiteral("FKEY_NAME")));
        if (name.isNull())
            return;
        // Reads a rule column as an integer, casts it to db::CascadeRule and names it; a missing
        // column reads as 0.
        const auto rule = [&](const char* column) {
            return db::cascadeRuleName(
                static_cast<db::CascadeRule>(cellInt(t, row, t.fieldIndex(QLatin1String(column)))));
        };
        out.append({name, QLatin1String(" (") + cellText(t, row, t.fieldIndex(QStringLiteral("PKEY_TABLE_NAME"))) +
                              QLatin1String(", DEL: ") + rule("DELETE_RULE") + QLatin1String(", UPD: ") +
                              rule("UPDATE_RULE") + QLatin1Char(')')});
    });
    if (!read.ok())
        return read.error();
    return out;
}

db::Result<QStringList> TreeMetaReader::GetMetaDataBigResult(db::MetaKind kind, const QString& objectName,
                                                             const QString& fieldName, const QString& schemaName)
{
    QStringList out;
    const db::Result<> read = forEachRow(kind, objectName, schemaName, [&](const db::MemTable& t, int row) {
        // A fieldName the table lacks makes every cell read null, so the list comes back empty
        // rather than failing.
        const QString value = cellText(t, row, t.fieldIndex(fieldName));
        if (!value.isNull())
            out << value;
    });
    if (!read.ok())
        return read.error();
    return out;
}

db::Result<QList<TreeEntry>> TreeMetaReader::GetMetaDataProcParams(db::MetaKind kind, const QString& objectName,
                                                                   const QString& schemaName)
{
    QList<TreeEntry> out;
    const db::Result<> read = forEachRow(kind, objectName, schemaName, [&](const db::MemTable& t, int row) {
        const QString name = cellText(t, row, t.fieldIndex(QStringLiteral("PARAM_NAME")));
        // isEmpty rather than isNull, so both NULL and empty parameter names are skipped.
        if (name.isEmpty())
            return; // a function's unnamed result
        const QString size = MetaSizeText(cellInt(t, row, t.fieldIndex(QStringLiteral("PARAM_PRECISION"))),
                                          cellInt(t, row, t.fieldIndex(QStringLiteral("PARAM_SCALE"))),
                                          cellInt(t, row, t.fieldIndex(QStringLiteral("PARAM_LENGTH"))));
        const auto direction =
            static_cast<db::ParamDirection>(cellInt(t, row, t.fieldIndex(QStringLiteral("PARAM_TYPE"))));
        // The info lists the type name with its size, the direction and the attribute text,
        // separated by commas.
        out.append({name, QLatin1String(" (") + cellText(t, row, t.fieldIndex(QStringLiteral("PARAM_TYPENAME"))) +
                              size + QLatin1String(", ") + db::paramDirectionName(direction) +
                              QLatin1String(", ") +
                              MetaAttributesText(int(cellInt(t, row, t.fieldIndex(QStringLiteral("PARAM_ATTRIBUTES"))))) +
                              QLatin1Char(')')});
    });
    if (!read.ok())
        return read.error();
    return out;
}
