#pragma once

// One driver (or driver route) the conformance suite runs against. Each driver's test file
// registers its targets; the suite runs the same scenarios on all of them with the expectations
// the target states where kinds differ.
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

#include "db/Connection.h"

// A connection attempt that must fail: the driver, its parameters, and a text the error names
// (any text when empty).
struct FailedOpen {
    std::string what;
    QString driverId;
    db::ConnectionParams params;
    QString expected;
};

// What failing attempts may point at.
struct FailurePlaces {
    int silentPort = 0; // accepts connections and never answers
    int closedPort = 0; // nothing listens
    QString scratchDir; // an empty folder for files
};

struct ConformanceTarget {
    std::string name; // test-name suffix, e.g. "SQLite", "PG", "ODBC_PG"

    // Empty when the target can run; otherwise why not. `mustRun` says whether that is a
    // failure (the server was started for the run) or a reason to skip (run by hand).
    std::function<QString()> unavailable = [] { return QString(); };
    bool mustRun = false;
    // A new, closed connection to a scratch database the suite may create tables in.
    std::function<db::ConnectionPtr()> make;

    // Why the target's database cannot be changed (the connection's readOnlyReason()); empty when
    // it can. Scenarios that create tables skip with it; saving edits and copying into the
    // database must be refused with it.
    QString readOnly;
    // A query the connection can always run, to show it is usable; empty: a SELECT of constants.
    QString aliveSql;

    bool multiStatement = true; // several statements in one execute call
    // Whether the result sets before a failing statement of a text are delivered. Some ODBC
    // drivers (psqlODBC, MariaDB Connector/ODBC) report a failing batch as a whole and drop them.
    bool keepsResultsBeforeAnError = true;
    // What a SELECT of constants needs after its select list (" FROM RDB$DATABASE" in Firebird).
    QString fromDual;
    // Whether INSERT takes several rows in one VALUES list.
    bool multiRowValues = true;
    // A statement that runs for at least ten seconds unless cancelled; empty when the kind has
    // none (the cancel scenarios skip).
    QString longRunningSql;
    // A statement that makes the server send `expectedMessage` (a substring) as a message;
    // empty when the kind has none.
    QString messageSql;
    QString expectedMessage;

    // Column types as the kind spells them in CREATE TABLE.
    QString tInt = "INTEGER", tBigint = "BIGINT", tText = "VARCHAR(100)",
            tDecimal = "NUMERIC(10,2)", tFloat = "DOUBLE PRECISION", tBlob = "BLOB",
            tDate = "DATE", tTimestamp = "TIMESTAMP", tBool = "BOOLEAN";
    // Long text, JSON (empty: the kind has none; long text stands in) and single-precision
    // floating point.
    QString tLongText = "TEXT", tJson, tReal = "REAL";
    // The statement a user opens a transaction with; empty when the route cannot tell that a
    // statement opened one (the scenarios of saves inside a transaction skip, saying why).
    QString beginSql = "BEGIN";
    // The server keeps a statement log the suite reads (StatementLog).
    bool statementLog = false;
    // Expected field types of the columns id, i, t, d, f, b, dt, ts, ok of the values table.
    QMap<QString, db::FieldType> expectedTypes;

    // Statements creating the metadata fixture: tables conf_customers (id integer primary key,
    // name varchar(50) not null, price numeric(10,2) null) and conf_orders (id primary key,
    // customer_id referencing conf_customers on delete cascade, note text), the index
    // conf_ix_orders_customer on conf_orders(customer_id) and the view conf_v_orders.
    QStringList fixtureDdl;
    // Statements dropping whatever the suite creates (errors ignored).
    QStringList cleanup;
    // Names as the server reports them (upper case for some kinds).
    std::function<QString(const QString&)> objectName = [](const QString& n) { return n; };
    // The catalog and schema the fixture lives in for metadata requests.
    QString metaCatalog, metaSchema;

    // A query of at least a million rows, and the parameters a connection needs to deliver them
    // as they come (not all at once); empty when the route fetches a whole result before
    // handing out its first row.
    QString bigResultSql;
    db::ConnectionParams bigResultParams;

    // A row of a 64 MiB text (64 Mi "x") and an 8 MiB binary value (bytes 0xAB); empty when the
    // route is not tested with values that big.
    QString hugeValuesSql;

    // Connection attempts that fail (wrong password, unknown host, nothing listening, a server
    // that never answers, ...); each must fail, ended by a login time-out of 2 s at the latest,
    // and say why. None when not set.
    std::function<std::vector<FailedOpen>(const FailurePlaces&)> failedOpens;
};

std::vector<ConformanceTarget>& conformanceTargets();

// Registers a target at static-initialisation time: `static ConformanceRegistration r{...};`
struct ConformanceRegistration {
    explicit ConformanceRegistration(ConformanceTarget t);
};
