#pragma once

#include <QString>

#include "MemTable.h"
#include "MetaKind.h"
#include "Result.h"

namespace db {

class Connection;

// Answers Connection::metadata(): read() makes the kind's table (MetaKind.h), hands it to the
// handler of the request's kind and finishes it. A driver derives from this class and overrides
// the handlers of the kinds its database has, with its own queries; a kind left alone lists
// nothing. A handler appends rows with appendMetaRow() and returns an Error to fail the request.
class MetadataReader {
public:
    virtual ~MetadataReader() = default;

    Result<MemTablePtr> read(const MetaRequest& request);

    // Whether a table of kind `k` belongs in the answer to a Tables request.
    static bool wantsTableKind(const MetaRequest& r, TableKind k);
    // A referential action written in SQL words ("CASCADE", "SET NULL", "NO ACTION", ...).
    static CascadeRule cascadeRuleOfWords(const QString& words);
    // `name` without the quotes `open`...`close` around it (inner doubled closing quotes made
    // single); unchanged when it is not quoted that way.
    static QString unquoted(const QString& name, QChar open, QChar close);

protected:
    explicit MetadataReader(Connection& connection) : m_connection(connection) {}

    // Called before the handler of every request.
    virtual void begin(const MetaRequest&) {}

    virtual Result<> catalogs(const MetaRequest& r, MemTable& t);
    virtual Result<> schemas(const MetaRequest& r, MemTable& t);
    virtual Result<> tables(const MetaRequest& r, MemTable& t);
    virtual Result<> tableFields(const MetaRequest& r, MemTable& t);
    // MetaKind::Indexes and MetaKind::PrimaryKey (r.kind tells which).
    virtual Result<> indexes(const MetaRequest& r, MemTable& t);
    // MetaKind::IndexFields and MetaKind::PrimaryKeyFields.
    virtual Result<> indexFields(const MetaRequest& r, MemTable& t);
    virtual Result<> foreignKeys(const MetaRequest& r, MemTable& t);
    virtual Result<> foreignKeyFields(const MetaRequest& r, MemTable& t);
    virtual Result<> procedures(const MetaRequest& r, MemTable& t);
    virtual Result<> procArgs(const MetaRequest& r, MemTable& t);
    virtual Result<> generators(const MetaRequest& r, MemTable& t);

    // `<tag> Object "name" is not found` / `<tag> Routine "name" is not found`.
    Error objectNotFound(const QString& name) const;
    Error routineNotFound(const QString& name) const;

    Connection& m_connection;
};

} // namespace db
