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
    QString s = name.mid(1);
    if (s.endsWith(QLatin1Char('"')))
        s.chop(1);
    s.replace(QLatin1String("\"\""), QLatin1String("\""));
    return s;
}

// The text of a cell, null for NULL.
QString cellText(const db::MemTable& t, int row, int col)
{
    return col < 0 || t.isNull(row, col) ? QString() : t.value(row, col).toString();
}

qint64 cellInt(const db::MemTable& t, int row, int col)
{
    return col < 0 || t.isNull(row, col) ? 0 : t.value(row, col).toLongLong();
}

QString joined(QString entries)
{
    if (entries.endsWith(QLatin1Char(';')))
        entries.chop(1);
    return entries;
}

} // namespace

TreeMetaReader::TreeMetaReader(TDM& dm) : m_dm(dm) {}

TreeMetaReader::~TreeMetaReader()
{
    m_fdqMeta.close();
    m_fdLSQL.reset();
    if (m_fdcTreeInt)
        m_fdcTreeInt->close();
}

QString TreeMetaReader::ConnectToMetaData(db::MetaKind kind, const QString& objectName,
                                          const QString& schemaName)
{
    m_fdMIQ.reset();
    db::Connection* c = m_dm.fdcTreeExt();
    if (!c)
        return QStringLiteral("The tree connection is not open");
    db::MetaRequest request;
    request.kind = kind;
    request.schema = schemaName;
    request.object = objectName;
    db::Error e;
    db::MemTablePtr t = c->metadata(request, &e);
    if (e && e.layerCode == db::Error::ObjectNotFound && objectName.startsWith(QLatin1Char('"'))) {
        request.object = unquotedName(objectName);
        e = {};
        t = c->metadata(request, &e);
    }
    if (e)
        return NormalizeErrorText(e.message);
    m_fdMIQ = t;
    return {};
}

db::Query* TreeMetaReader::fdqMeta(QString* error)
{
    if (!m_fdcTreeInt) {
        db::Error e;
        auto c = db::DriverRegistry::create(QStringLiteral("SQLite"),
                                            {{QStringLiteral("Database"), QStringLiteral(":memory:")}}, &e);
        if (c)
            e = c->open();
        if (e) {
            *error = NormalizeErrorText(e.message);
            return nullptr;
        }
        m_fdcTreeInt = std::move(c);
        m_fdLSQL = std::make_unique<db::LocalSql>(*m_fdcTreeInt);
        m_fdqMeta.setConnection(m_fdcTreeInt.get());
    }
    return &m_fdqMeta;
}

QString TreeMetaReader::GetMetaData(db::MetaKind kind, const QString& query, const QString& schemaName,
                                    const QString& objectName)
{
    if (!ConnectToMetaData(kind, objectName, schemaName).isEmpty())
        return {};
    QString error;
    db::Query* q = fdqMeta(&error);
    if (!q || m_fdLSQL->addTable(QStringLiteral("fdMIQ"), m_fdMIQ))
        return {};
    QString result;
    if (!q->exec(query) && q->isActive() && !q->eof())
        result = q->value(0).toString();
    q->close();
    m_fdLSQL->removeTable(QStringLiteral("fdMIQ"));
    return result;
}

QString TreeMetaReader::forEachRow(db::MetaKind kind, const QString& objectName, const QString& schemaName,
                                   const std::function<void(const db::MemTable&, int)>& onRow)
{
    const QString error = ConnectToMetaData(kind, objectName, schemaName);
    if (!error.isEmpty())
        return error;
    const db::MemTable& t = *m_fdMIQ;
    for (int row = 0; row < t.rowCount(); ++row)
        onRow(t, row);
    return {};
}

QString TreeMetaReader::GetMetaDataTables(bool views, const QString& schemaName)
{
    QString out;
    const QString error = forEachRow(db::MetaKind::Tables, QString(), schemaName, [&](const db::MemTable& t, int row) {
        const QString name = cellText(t, row, t.fieldIndex(QStringLiteral("TABLE_NAME")));
        const auto kind = static_cast<db::TableKind>(cellInt(t, row, t.fieldIndex(QStringLiteral("TABLE_TYPE"))));
        if (name.isNull() || (kind == db::TableKind::View) != views)
            return;
        if (kind == db::TableKind::Table || kind == db::TableKind::View)
            out += name + QLatin1Char(';');
        else
            out += name + QLatin1String(" (") + db::tableKindName(kind) + QLatin1String(");");
    });
    return error.isEmpty() ? joined(out) : error;
}

QString TreeMetaReader::GetMetaDataFields(db::MetaKind kind, const QString& objectName,
                                          const QString& schemaName)
{
    QString out;
    const QString error = forEachRow(kind, objectName, schemaName, [&](const db::MemTable& t, int row) {
        const QString name = cellText(t, row, t.fieldIndex(QStringLiteral("column_name")));
        const QString type = cellText(t, row, t.fieldIndex(QStringLiteral("column_typename")));
        if (name.isNull() || type.isNull())
            return;
        const QString size = MetaSizeText(cellInt(t, row, t.fieldIndex(QStringLiteral("column_precision"))),
                                          cellInt(t, row, t.fieldIndex(QStringLiteral("column_scale"))),
                                          cellInt(t, row, t.fieldIndex(QStringLiteral("column_length"))));
        const bool allowNull =
            cellInt(t, row, t.fieldIndex(QStringLiteral("COLUMN_ATTRIBUTES"))) & db::AttrAllowNull;
        out += name + QLatin1String(" (") + type + size + QLatin1String(", ") +
               (allowNull ? QLatin1String("null") : QLatin1String("not null")) + QLatin1String(");");
    });
    return error.isEmpty() ? joined(out) : error;
}

QString TreeMetaReader::GetMetaDataIndexes(db::MetaKind kind, const QString& objectName,
                                           const QString& schemaName)
{
    QString out;
    const QString error = forEachRow(kind, objectName, schemaName, [&](const db::MemTable& t, int row) {
        const QString name = cellText(t, row, t.fieldIndex(QStringLiteral("INDEX_NAME")));
        if (name.isNull())
            return;
        const auto k = static_cast<db::IndexKind>(cellInt(t, row, t.fieldIndex(QStringLiteral("INDEX_TYPE"))));
        out += name + QLatin1String(" (") + db::indexKindName(k) + QLatin1String(");");
    });
    return error.isEmpty() ? joined(out) : error;
}

QString TreeMetaReader::GetMetaDataForeignKeys(db::MetaKind kind, const QString& objectName,
                                               const QString& schemaName)
{
    QString out;
    const QString error = forEachRow(kind, objectName, schemaName, [&](const db::MemTable& t, int row) {
        const QString name = cellText(t, row, t.fieldIndex(QStringLiteral("FKEY_NAME")));
        if (name.isNull())
            return;
        const auto rule = [&](const char* column) {
            return db::cascadeRuleName(
                static_cast<db::CascadeRule>(cellInt(t, row, t.fieldIndex(QLatin1String(column)))));
        };
        out += name + QLatin1String(" (") + cellText(t, row, t.fieldIndex(QStringLiteral("PKEY_TABLE_NAME"))) +
               QLatin1String(", DEL: ") + rule("DELETE_RULE") + QLatin1String(", UPD: ") + rule("UPDATE_RULE") +
               QLatin1String(");");
    });
    return error.isEmpty() ? joined(out) : error;
}

QString TreeMetaReader::GetMetaDataBigResult(db::MetaKind kind, const QString& objectName,
                                             const QString& fieldName, const QString& schemaName)
{
    QString out;
    const QString error = forEachRow(kind, objectName, schemaName, [&](const db::MemTable& t, int row) {
        const QString value = cellText(t, row, t.fieldIndex(fieldName));
        if (!value.isNull())
            out += value + QLatin1Char(';');
    });
    return error.isEmpty() ? joined(out) : error;
}

QString TreeMetaReader::GetMetaDataProcParams(db::MetaKind kind, const QString& objectName,
                                              const QString& schemaName)
{
    QString out;
    const QString error = forEachRow(kind, objectName, schemaName, [&](const db::MemTable& t, int row) {
        const QString name = cellText(t, row, t.fieldIndex(QStringLiteral("PARAM_NAME")));
        if (name.isEmpty())
            return; // a function's unnamed result
        const QString size = MetaSizeText(cellInt(t, row, t.fieldIndex(QStringLiteral("PARAM_PRECISION"))),
                                          cellInt(t, row, t.fieldIndex(QStringLiteral("PARAM_SCALE"))),
                                          cellInt(t, row, t.fieldIndex(QStringLiteral("PARAM_LENGTH"))));
        const auto direction =
            static_cast<db::ParamDirection>(cellInt(t, row, t.fieldIndex(QStringLiteral("PARAM_TYPE"))));
        out += name + QLatin1String(" (") + cellText(t, row, t.fieldIndex(QStringLiteral("PARAM_TYPENAME"))) +
               size + QLatin1String(", ") + db::paramDirectionName(direction) + QLatin1String(", ") +
               MetaAttributesText(int(cellInt(t, row, t.fieldIndex(QStringLiteral("PARAM_ATTRIBUTES"))))) +
               QLatin1String(");");
    });
    return error.isEmpty() ? joined(out) : error;
}
