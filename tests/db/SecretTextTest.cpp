// Passwords never reach an error text: the scrubbing rules, and a failing login on every driver.
#include <gtest/gtest.h>

#include "FbTestServer.h"
#include "MySqlTestServer.h"
#include "OdbcTestServer.h"
#include "PgTestServer.h"
#include "TestEnv.h"
#include "db/DriverRegistry.h"
#include "db/SecretText.h"

namespace {

const QString kPassword = QStringLiteral("Qv7;zeta}pw@Skarvo");

} // namespace

TEST(SecretText, ScrubRules)
{
    struct Case {
        QString text, password, expected;
        bool passwordOnly = false;
    };
    const Case cases[] = {
        // the password wherever it is, also percent-encoded in an address
        {"login failed: pw 'hunter22' wrong", "hunter22", "login failed: pw '***' wrong"},
        {"mongodb://u:Qv7%3Bzeta%7Dpw%40Skarvo@h", kPassword, "mongodb://u:***@h"},
        // connection-string keys, whatever their value: braces with "}}", quotes, plain
        {"[ODBC] DRIVER={PostgreSQL};UID=u;PWD={a;b}}c};SERVER=x", "other", "[ODBC] DRIVER={PostgreSQL};UID=u;PWD=***;SERVER=x"},
        {"host=x password='p q' user=u sslpassword=k", "zzzz", "host=x password=*** user=u sslpassword=***"},
        {"Password = abc; Port=1", "", "Password = ***; Port=1"},
        {"connect to postgres://me:abc@h/db", "", "connect to postgres://me:***@h/db"},
        // a short password is left where it would garble words; its key is still found
        {"Password authentication for user x; pwd=ab", "ab", "Password authentication for user x; pwd=***"},
        // about statements: only the password itself
        {"near \"password='x'\": hunter22", "hunter22", "near \"password='x'\": ***", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db::ScrubSecret(c.text, c.password, c.passwordOnly), c.expected) << c.text.toStdString();
}

// Every driver of the catalogue, pointed at nothing, and the real servers with a wrong password:
// no error text holds the password.
TEST(SecretText, FailingLoginsNeverShowThePassword)
{
    struct Attempt {
        QString what;
        QString driverId;
        db::ConnectionParams params;
    };
    QList<Attempt> attempts;
    for (const QString& id : db::DriverRegistry::catalogueIds())
        attempts.append({id + " without a server", id,
                         {{"Server", "127.0.0.1"}, {"Port", "1"}, {"Database", "/nonexistent-skarvo/nothing.db"},
                          {"User_Name", "skarvo"}, {"Password", kPassword}}});
    auto withPassword = [](db::ConnectionParams p) {
        p.setValue("Password", kPassword);
        return p;
    };
    if (PgTestServer::unavailable().isEmpty())
        attempts.append({"PostgreSQL", "PG", withPassword(PgTestServer::params())});
    if (MySqlTestServer::unavailable().isEmpty())
        attempts.append({"MariaDB", "MySQL", withPassword(MySqlTestServer::params())});
    if (FbTestServer::serverUnavailable().isEmpty())
        attempts.append({"Firebird server", "FB", withPassword(FbTestServer::serverParams())});
    using Route = OdbcTestServer::Route;
    for (Route r : {Route::PostgreSQL, Route::MariaDB})
        if (OdbcTestServer::unavailable(r).isEmpty()) {
            OdbcTestServer::useDataSources();
            db::ConnectionParams p = withPassword(OdbcTestServer::params(r));
            attempts.append({"ODBC " + OdbcTestServer::dataSource(r), "ODBC", p});
            // The password a second time in the user's own attributes.
            p.setValue("ODBCAdvanced", "PWD={" + QString(kPassword).replace("}", "}}") + "}");
            attempts.append({"ODBC with attributes " + OdbcTestServer::dataSource(r), "ODBC", p});
        }
    if (testServer("postgres").started) {
        EXPECT_GE(attempts.size(), db::DriverRegistry::catalogueIds().size() + 7) << "a server is missing";
    }

    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.what.toStdString());
        db::Result<db::ConnectionPtr> c = db::DriverRegistry::create(a.driverId, a.params);
        ASSERT_OK(c);
        c.value()->setLoginTimeout(5);
        const db::Result<> opened = c.value()->open();
        ASSERT_FALSE(opened.ok());
        EXPECT_FALSE(opened.message().contains(kPassword)) << opened.message().toStdString();
        EXPECT_FALSE(opened.message().contains("Qv7")) << opened.message().toStdString();
    }
}
