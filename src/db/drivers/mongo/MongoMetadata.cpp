/*
 * Reads MongoDB catalog information with server commands and turns it into metadata rows.
 * listDatabases gives the catalogs, listCollections gives the tables and the existence check, a
 * bounded find sample gives the fields, and listIndexes gives the indexes and their keys. begin
 * fixes m_catalog from the request, or from the connection's current database. Every listing
 * except catalogs runs its command against that database, so begin has to run first. Each method
 * builds a BSON command and hands a row-collecting callback to runCursorCommand or runCommand. It
 * destroys the command afterwards, whether or not the call succeeded.
 */
#include "MongoMetadata.h"

#include <mongoc/mongoc.h>

#include <array>
#include <map>

#include "MongoConnection.h"
#include "MongoTableBuilder.h"
#include "db/MetaTables.h"

namespace db {

namespace {

// Yields an empty string when the key is absent or holds anything other than a UTF-8 string, so
// callers cannot tell a missing value from an empty one.
QString stringField(const bson_t* doc, const char* key)
{
    bson_iter_t it;
    if (bson_iter_init_find(&it, doc, key) && BSON_ITER_HOLDS_UTF8(&it))
        return QString::fromUtf8(bson_iter_utf8(&it, nullptr));
    return {};
}

// Only the listed numeric, boolean and date types get their own field type. Strings, ObjectIds,
// subdocuments, arrays and the null fallback from tableFields all become WideString.
FieldType fieldTypeOf(bson_type_t t)
{
    switch (t) {
    case BSON_TYPE_INT32: return FieldType::Integer;
    case BSON_TYPE_INT64: return FieldType::Largeint;
    case BSON_TYPE_DOUBLE: return FieldType::Float;
    case BSON_TYPE_DECIMAL128: return FieldType::FMTBcd;
    case BSON_TYPE_BOOL: return FieldType::Boolean;
    case BSON_TYPE_DATE_TIME: return FieldType::TimeStamp;
    default: return FieldType::WideString;
    }
}

} // namespace

MongoMetadata::MongoMetadata(MongoConnection& connection) : MetadataReader(connection), m_c(connection) {}

void MongoMetadata::begin(const MetaRequest& r)
{
    // An empty request catalog falls back to the connection's current database.
    m_catalog = r.catalog.isEmpty() ? m_c.currentCatalog() : r.catalog;
}

Result<> MongoMetadata::catalogs(const MetaRequest&, MemTable& t)
{
    // nameOnly keeps the reply to database names. The command always runs against the admin
    // database, whatever m_catalog is.
    bson_t* cmd = BCON_NEW("listDatabases", BCON_INT32(1), "nameOnly", BCON_BOOL(true));
    bson_t reply;
    Result<> r = m_c.runCommand(QStringLiteral("admin"), cmd, &reply);
    bson_destroy(cmd);
    if (r.ok()) {
        QStringList names;
        bson_iter_t it, db;
        // A reply without a "databases" array, or entries without a string "name", simply add no
        // rows.
        if (bson_iter_init_find(&it, &reply, "databases") && BSON_ITER_HOLDS_ARRAY(&it) && bson_iter_recurse(&it, &db)) {
            while (bson_iter_next(&db)) {
                bson_iter_t name;
                if (BSON_ITER_HOLDS_DOCUMENT(&db) && bson_iter_recurse(&db, &name) && bson_iter_find(&name, "name")
                    && BSON_ITER_HOLDS_UTF8(&name))
                    names << QString::fromUtf8(bson_iter_utf8(&name, nullptr));
            }
        }
        // Sorting makes the row order independent of the order the server lists databases in.
        names.sort();
        for (const QString& n : names)
            appendMetaRow(t, {n});
    }
    bson_destroy(&reply);
    return r;
}

Result<> MongoMetadata::tables(const MetaRequest& r, MemTable& t)
{
    bson_t* cmd = BCON_NEW("listCollections", BCON_INT32(1), "nameOnly", BCON_BOOL(true));
    struct Entry {
        QString name;
        TableKind kind;
    };
    QList<Entry> entries;
    Result<> e = m_c.runCursorCommand(m_catalog, cmd, [&](const bson_t* doc) {
        const QString name = stringField(doc, "name");
        // Any "type" other than "view" (for example "collection") is reported as a table.
        const TableKind kind = stringField(doc, "type") == QLatin1String("view") ? TableKind::View : TableKind::Table;
        // Collections whose names start with "system." are included only when the request asks for
        // system objects.
        const bool system = name.startsWith(QLatin1String("system."));
        if ((!system || r.withSystem) && wantsTableKind(r, kind))
            entries.append({name, kind});
        return true;
    });
    bson_destroy(cmd);
    if (!e.ok())
        return e;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    for (const Entry& en : entries)
        appendMetaRow(t, {m_catalog, QString(), en.name, int(en.kind), en.name.startsWith(QLatin1String("system.")) ? 1 : 0});
    return {};
}

Result<> MongoMetadata::collectionExists(const MetaRequest& r)
{
    const QByteArray name = r.object.toUtf8();
    // The filter narrows the listing to one exact name, so the reply holds at most the matching
    // collection.
    bson_t* cmd = BCON_NEW("listCollections", BCON_INT32(1), "nameOnly", BCON_BOOL(true), "filter", "{",
                           "name", BCON_UTF8(name.constData()), "}");
    bool found = false;
    Result<> e = m_c.runCursorCommand(m_catalog, cmd, [&](const bson_t* doc) {
        // OR-ing keeps found true once any document matched.
        found = found || stringField(doc, "name") == r.object;
        return true;
    });
    bson_destroy(cmd);
    if (!e.ok())
        return e;
    return found ? Result<>() : Result<>(objectNotFound(r.object));
}

Result<> MongoMetadata::tableFields(const MetaRequest& r, MemTable& t)
{
    // This check runs first because a find on a missing collection returns no documents rather
    // than an error. Without it the caller would get an empty field list instead of
    // objectNotFound.
    if (Result<> e = collectionExists(r); !e.ok())
        return e;
    const QByteArray coll = r.object.toUtf8();
    bson_t* cmd = BCON_NEW("find", BCON_UTF8(coll.constData()), "limit", BCON_INT32(kSampleSize),
                           "batchSize", BCON_INT32(kSampleSize));
    struct Field {
        QString name;
        std::array<int, 32> counts{};
        int present = 0;
    };
    std::vector<Field> fields;
    // The map finds a field's slot by name, while the vector keeps first-appearance order for the
    // output.
    std::map<QString, size_t> index;
    int documents = 0;
    Result<> e = m_c.runCursorCommand(m_catalog, cmd, [&](const bson_t* doc) {
        ++documents;
        bson_iter_t it;
        if (!bson_iter_init(&it, doc))
            return true;
        while (bson_iter_next(&it)) {
            const QString name = QString::fromUtf8(bson_iter_key(&it));
            auto found = index.find(name);
            if (found == index.end()) {
                found = index.emplace(name, fields.size()).first;
                fields.push_back(Field{name, {}, 0});
            }
            Field& f = fields[found->second];
            ++f.present;
            const bson_type_t type = bson_iter_type(&it);
            if (type != BSON_TYPE_NULL && type != BSON_TYPE_UNDEFINED)
                ++f.counts[size_t(type) & 31];
        }
        return true;
    });
    bson_destroy(cmd);
    if (!e.ok())
        return e;
    // "_id" first, the others in order of first appearance.
    std::stable_partition(fields.begin(), fields.end(), [](const Field& f) { return f.name == QLatin1String("_id"); });
    int position = 0;
    for (const Field& f : fields) {
        int best = -1;
        for (int i = 0; i < 32; ++i)
            if (f.counts[i] > 0 && (best < 0 || f.counts[i] > f.counts[best]))
                best = i;
        const bson_type_t type = best < 0 ? BSON_TYPE_NULL : static_cast<bson_type_t>(best);
        const FieldType ft = fieldTypeOf(type);
        int attrs = AttrSearchable;
        // "_id" is the only field left non-nullable. Any other field may be missing from some
        // documents.
        if (f.name != QLatin1String("_id"))
            attrs |= AttrAllowNull;
        const bool decimal = ft == FieldType::FMTBcd;
        appendMetaRow(t, {m_catalog, QString(), r.object, f.name, ++position, int(ft),
                          QString::fromLatin1(MongoTableBuilder::typeName(type)), attrs, decimal ? 34 : 0,
                          decimal ? 6 : 0, 0});
    }
    return {};
}

Result<> MongoMetadata::listIndexes(const MetaRequest& r, const std::function<void(const bson_t*)>& onIndex)
{
    const QByteArray coll = r.object.toUtf8();
    bson_t* cmd = BCON_NEW("listIndexes", BCON_UTF8(coll.constData()));
    Result<> e = m_c.runCursorCommand(m_catalog, cmd, [&](const bson_t* doc) {
        onIndex(doc);
        return true;
    });
    bson_destroy(cmd);
    // Turns the server's missing-collection error into the same objectNotFound that tableFields
    // reports.
    if (!e.ok() && e.error().nativeCode == 26) // NamespaceNotFound
        return objectNotFound(r.object);
    return e;
}

Result<> MongoMetadata::indexes(const MetaRequest& r, MemTable& t)
{
    return listIndexes(r, [&](const bson_t* doc) {
        const QString name = stringField(doc, "name");
        bson_iter_t it;
        const bool unique = bson_iter_init_find(&it, doc, "unique") && bson_iter_as_bool(&it);
        const bool primary = name == QLatin1String("_id_");
        // Primary-key requests keep only the index named "_id_", which is reported with
        // IndexKind::PrimaryKey.
        if (r.kind == MetaKind::PrimaryKey && !primary)
            return;
        const IndexKind kind = primary ? IndexKind::PrimaryKey : unique ? IndexKind::Unique : IndexKind::NonUnique;
        appendMetaRow(t, {m_catalog, QString(), r.object, name, primary ? name : QString(), int(kind)});
    });
}

Result<> MongoMetadata::indexFields(const MetaRequest& r, MemTable& t)
{
    // A primary-key-fields request without a named index means "_id_". Otherwise an empty
    // subObject lists the keys of every index.
    const QString wanted = r.kind == MetaKind::PrimaryKeyFields && r.subObject.isEmpty() ? QStringLiteral("_id_")
                                                                                          : r.subObject;
    return listIndexes(r, [&](const bson_t* doc) {
        const QString name = stringField(doc, "name");
        if (!wanted.isEmpty() && name != wanted)
            return;
        bson_iter_t it, key;
        if (!bson_iter_init_find(&it, doc, "key") || !BSON_ITER_HOLDS_DOCUMENT(&it) || !bson_iter_recurse(&it, &key))
            return;
        int position = 0;
        while (bson_iter_next(&key)) {
            // 1 / -1 for ascending / descending; text, hashed and geo keys name their kind.
            const bool descending = BSON_ITER_HOLDS_NUMBER(&key) && bson_iter_as_double(&key) < 0;
            appendMetaRow(t, {m_catalog, QString(), r.object, name, QString::fromUtf8(bson_iter_key(&key)),
                              ++position, descending ? QStringLiteral("D") : QStringLiteral("A")});
        }
    });
}

} // namespace db
