#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "TestEnv.h"
#include "datamodule/TDM.h"
#include "db/Connection.h"
#include "db/MemTable.h"

// A data module on an isolated settings directory whose definition files hold the given text.
struct TreeModule {
    explicit TreeModule(const QByteArray& connections, const QByteArray& drivers = {});
    // Rows of Tree at or below `path` (every row when empty) in path order, each as
    // "FullName|Type|Level|Visible|Expanded|Info".
    QStringList rows(const QString& path = {});
    int count(const QString& where);
    QString settingsDir() const { return iso.settingsDir(); }

    IsolatedSettings iso;
    QStringList errors;
    std::unique_ptr<TDM> dm;
};

// A driver that stands in for a server: it records what the program sends and answers with what
// the test gives. Installed for a driver id with install(); lives for the whole test program.
struct FakeServer {
    QStringList executed;             // command texts in order
    QList<db::MetaRequest> requests;  // metadata requests in order
    QStringList openedDatabases;      // "Database" parameter of every open
    QString openError;                // non-empty: every open fails with it
    // Answers a command; by default a statement without rows.
    std::function<db::Result<>(const QString& sql, db::ResultSink& sink)> onExecute;
    // Answers a metadata request; by default an empty table of the kind.
    std::function<db::Result<db::MemTablePtr>(const db::MetaRequest& request)> onMetadata;

    void reset();
    // Makes connections of `driverId` talk to this server.
    void install(const QString& driverId);
};

// A catalogue query result with the columns Name, Type, Info and FullName.
db::MemTablePtr catalogueTable(const QList<QVariantList>& rows);
// Hands every row of `table` to `sink` as one result set.
void deliver(const db::MemTable& table, db::ResultSink& sink);
