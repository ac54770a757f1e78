#pragma once

#include <QMap>
#include <QString>

// A test server that `scripts/test-servers start` started for this build tree, as its
// servers.ini describes it.
struct BenchServer {
    bool started = false;
    QString host, user, password, database;
    int port = 0;
    // Every key of the server's section (lower case); empty when the server is not running.
    QMap<QString, QString> values;
};

// The server of section `name` ("postgres", "mariadb", "firebird", "mongo", ...).
BenchServer benchServer(const QString& name);
