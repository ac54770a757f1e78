/*
 * Tells whether the Firebird tests can run and builds their connection parameters from the
 * "firebird" entry of the test environment. Every embedded file lives in one temporary directory
 * per process, made on first use and kept until exit.
 */
#include "FbTestServer.h"

#include <QFile>
#include <QTemporaryDir>

#include <atomic>

namespace {

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

bool FbTestServer::started()
{
    return testServer("firebird").started;
}

QString FbTestServer::embeddedUnavailable()
{
    const TestServer s = testServer("firebird");
    if (s.value("example").isEmpty() || !QFile::exists(s.value("example")))
        return "the Firebird example database is not prepared";
    return {};
}

QString FbTestServer::serverUnavailable()
{
    if (!started())
        return "the Firebird test server is not running";
    return {};
}

db::ConnectionParams FbTestServer::embeddedParams(const QString& driverId)
{
    return {{"DriverID", driverId},
            {"Database", scratch().filePath("scratch.fdb")},
            {"User_Name", "SYSDBA"},
            {"CreateDatabase", "Yes"},
            {"ForcedWrites", "No"}};
}

QString FbTestServer::exampleCopy()
{
    // Numbers the copies 1, 2, 3 and so on, so each call gets a new file; being atomic, two
    // threads calling at once still get different numbers.
    static std::atomic<int> n{0};
    const QString target = scratch().filePath(QString("employee%1.fdb").arg(++n));
    // QFile::copy refuses an existing target, so a leftover file of that name is removed first.
    QFile::remove(target);
    if (!QFile::copy(testServer("firebird").value("example"), target))
        return {};
    // The copy may keep the example file's read-only mode, and the embedded open needs to write.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

db::ConnectionParams FbTestServer::serverParams(bool example)
{
    const TestServer s = testServer("firebird");
    return {{"DriverID", "FB"},
            {"Server", s.host},
            {"Port", QString::number(s.port)},
            {"Database", example ? s.value("employee") : s.database},
            {"User_Name", s.user},
            {"Password", s.password}};
}
