// Encrypted, verified connections to the test servers, whose certificate a throwaway CA of
// scripts/test-servers signed; a second CA there signed nothing.
#include <gtest/gtest.h>

#include "MySqlTestServer.h"
#include "PgTestServer.h"
#include "TestEnv.h"
#include "db/DriverRegistry.h"

namespace {

// Reads a CA file path from the "tls" section of the test server settings; the path is empty when
// none is configured.
QString caFile(const char* key)
{
    return testServer("tls").value(key);
}

// The do/while(0) makes the macro a single statement. GTEST_SKIP ends the test when the servers
// were started without the test CA.
#define SKARVO_REQUIRE_TLS()                                                                       \
    do {                                                                                           \
        if (caFile("ca").isEmpty())                                                                \
            GTEST_SKIP() << "no test CA; start the servers with scripts/test-servers start";       \
    } while (0)

// `extra` entries overwrite same-named keys in a copy of params. If create fails, EXPECT_OK
// records the failure and the result is nullptr.
db::ConnectionPtr connection(const QString& driverId, db::ConnectionParams params,
                             const QList<QPair<QString, QString>>& extra)
{
    for (const auto& [k, v] : extra)
        params.setValue(k, v);
    db::Result<db::ConnectionPtr> c = db::DriverRegistry::create(driverId, params);
    EXPECT_OK(c);
    return c.ok() ? std::move(c).value() : nullptr;
}

} // namespace

TEST(Tls, PostgreSqlVerifyFull)
{
    SKARVO_REQUIRE_PG();
    SKARVO_REQUIRE_TLS();
    const db::ConnectionPtr right =
        connection("PG", PgTestServer::params(), {{"sslmode", "verify-full"}, {"sslrootcert", caFile("ca")}});
    ASSERT_OK(right->open());
    ASSERT_TRUE(right->encryption().has_value());
    EXPECT_TRUE(right->encryption()->startsWith("TLSv1")) << right->encryption()->toStdString();

    const db::ConnectionPtr other =
        connection("PG", PgTestServer::params(), {{"sslmode", "verify-full"}, {"sslrootcert", caFile("otherca")}});
    const db::Result<> refused = other->open();
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.message().contains("certificate verify failed")) << refused.message().toStdString();

    // Connections without TLS keep working, and say so.
    const db::ConnectionPtr plain = connection("PG", PgTestServer::params(), {{"sslmode", "disable"}});
    ASSERT_OK(plain->open());
    // A plain connection's encryption() holds an empty string rather than no value, which this
    // comparison requires.
    EXPECT_EQ(plain->encryption(), QString());
}

TEST(Tls, MariaDbVerifyServerCert)
{
    SKARVO_REQUIRE_MYSQL();
    SKARVO_REQUIRE_TLS();
    ASSERT_NE(MySqlTestServer::connect(), nullptr); // the process's database exists
    const db::ConnectionPtr right = connection(
        "MySQL", MySqlTestServer::params(), {{"TLSCA", caFile("ca")}, {"TLSVerifyServerCert", "True"}});
    ASSERT_OK(right->open());
    ASSERT_TRUE(right->encryption().has_value());
    EXPECT_TRUE(right->encryption()->startsWith("TLSv1")) << right->encryption()->toStdString();

    const db::ConnectionPtr other = connection(
        "MySQL", MySqlTestServer::params(), {{"TLSCA", caFile("otherca")}, {"TLSVerifyServerCert", "True"}});
    const db::Result<> refused = other->open();
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.message().contains("TLS/SSL error")) << refused.message().toStdString();

    // With no TLS parameters set, the MariaDB connection is expected to be unencrypted.
    const db::ConnectionPtr plain = connection("MySQL", MySqlTestServer::params(), {});
    ASSERT_OK(plain->open());
    EXPECT_EQ(plain->encryption(), QString());
}
