/*
 * Corrects the column catalog of an Access file read through MDBTools, and answers the other
 * catalog requests with nothing. tableFields runs the base ODBC catalog call into a scratch table
 * of the same kind. It then runs an empty SELECT TOP 0 against the table to learn the real types
 * and sizes. Finally it copies each catalog row into the caller's table, with type, length and
 * nullability patched.
 */
#include "MdbToolsMetadata.h"

#include <QHash>

#include "OdbcConnection.h"
#include "db/MetaTables.h"
#include "db/Query.h"

namespace db {

Result<> MdbToolsMetadata::tableFields(const MetaRequest& r, MemTable& t)
{
    MemTablePtr listed = makeMetaTable(MetaKind::TableFields);
    // An error of the base catalog call is returned as it is, and nothing is appended to t.
    if (auto e = OdbcMetadata::tableFields(r, *listed); !e.ok())
        return e;
    if (listed->rowCount() == 0)
        return {};
    const int tableCol = listed->fieldIndex(QStringLiteral("TABLE_NAME"));
    const int nameCol = listed->fieldIndex(QStringLiteral("COLUMN_NAME"));
    const int typeCol = listed->fieldIndex(QStringLiteral("COLUMN_DATATYPE"));
    const int attrCol = listed->fieldIndex(QStringLiteral("COLUMN_ATTRIBUTES"));
    const int lengthCol = listed->fieldIndex(QStringLiteral("COLUMN_LENGTH"));

    // The columns as a result of the table describes them: the catalog function gives text
    // columns no size, which would make them memos.
    QHash<QString, FieldDef> described;
    Query q(&m_c);
    // Only the first row's TABLE_NAME is probed, so all listed rows are matched against that one
    // table's columns by name. If the probe fails or yields no table, every row keeps the
    // catalog's type and length.
    const QString table = listed->value(0, tableCol).toString();
    if (q.exec(QStringLiteral("SELECT TOP 0 * FROM %1").arg(m_c.dialect().quoteIdentifier(table))).ok() &&
        q.table())
        for (const FieldDef& f : q.table()->fields())
            described.insert(f.name, f);

    for (int row = 0; row < listed->rowCount(); ++row) {
        // Values after RECNO, which appendMetaRow numbers anew; `values[c - 1]` is column c.
        QVariantList values;
        // Column 0 (RECNO) is skipped, so the value of a column found at index 3 sits in
        // values[2]; the fieldIndex results are shifted by one for that reason.
        for (int c = 1; c < listed->fieldCount(); ++c)
            values << listed->value(row, c);
        const QString name = values[nameCol - 1].toString();
        auto type = FieldType(values[typeCol - 1].toInt());
        if (described.contains(name)) {
            const FieldDef& f = described[name];
            type = f.type;
            values[typeCol - 1] = int(type);
            // The length is replaced only for sized types, so a memo or number keeps the catalog's
            // length.
            if (isSizedType(type))
                values[lengthCol - 1] = f.size;
        }
        int attrs = values[attrCol - 1].toInt();
        // AttrBlobData survives only on byte-stored columns and WideMemo. Any other type loses it,
        // for example a text column the catalog had sized as a memo.
        if (storageKindOf(type) != StorageKind::Bytes && type != FieldType::WideMemo)
            attrs &= ~int(AttrBlobData);
        if (type == FieldType::Boolean)
            attrs &= ~int(AttrAllowNull);
        else
            attrs |= AttrAllowNull;
        values[attrCol - 1] = attrs;
        appendMetaRow(t, values);
    }
    return {};
}

// Success with t left untouched, so the caller sees no indexes rather than an error; foreignKeys
// and procedures below do the same.
Result<> MdbToolsMetadata::indexes(const MetaRequest&, MemTable&)
{
    return {};
}

Result<> MdbToolsMetadata::foreignKeys(const MetaRequest&, MemTable&)
{
    return {};
}

Result<> MdbToolsMetadata::procedures(const MetaRequest&, MemTable&)
{
    return {};
}

// Unlike the empty lists, asking for a routine's arguments fails, with the not-found error for
// r.object.
Result<> MdbToolsMetadata::procArgs(const MetaRequest& r, MemTable&)
{
    return routineNotFound(r.object);
}

} // namespace db
