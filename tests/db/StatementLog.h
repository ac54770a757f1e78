#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "db/Connection.h"
#include "db/Result.h"

// The statements a server received from one connection, as the server's own log has them:
// PostgreSQL's log_statement (set for that session; its lines in the server log of
// scripts/test-servers, told apart by the backend's process id) and MariaDB's general log (to
// the mysql.general_log table, for that session only, told apart by its thread id). What a
// client library sends on its own (a prepared statement's name, a COPY's data) is not a
// statement here; a parameterised statement appears with its placeholders.
class StatementLog {
public:
    // Starts logging the statements of `c`, an open connection of the "PG" or "MySQL" driver to
    // the test servers.
    static db::Result<std::unique_ptr<StatementLog>> start(db::Connection& c);
    virtual ~StatementLog() = default;

    // The statements logged since start() or the last take(), in order, trimmed.
    virtual db::Result<QStringList> take() = 0;
};
