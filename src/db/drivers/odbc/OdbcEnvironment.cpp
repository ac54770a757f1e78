/*
 * Holds one process-wide ODBC environment handle and asks the driver manager through it for
 * installed drivers, defined data sources and its version. The handle is created lazily by a
 * function-local static initialiser and never freed. Each enumeration holds its own mutex for its
 * whole walk, because the driver manager keeps the enumeration position in the environment handle
 * itself.
 */
#include "OdbcEnvironment.h"

#include <mutex>

#include <sql.h>
#include <sqlext.h>

namespace db {

namespace {

// The length is in UTF-16 code units, not bytes. The static_assert guarantees that casting
// SQLWCHAR to char16_t is valid.
QString fromWide(const SQLWCHAR* text, SQLSMALLINT length)
{
    static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "UTF-16 SQLWCHAR expected");
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

} // namespace

void* OdbcEnvironment::handle()
{
    // A static local is initialised once, and C++ makes that initialisation thread-safe. A failed
    // allocation is kept as a null handle, and later calls do not try again.
    static SQLHENV env = [] {
        SQLHENV h = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h)))
            return SQLHENV(SQL_NULL_HENV);
        // The ODBC 3 version attribute has to be set on the environment before any connection
        // handle is allocated from it. Its return value is not checked.
        SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return h;
    }();
    return env;
}

QStringList OdbcEnvironment::installedDrivers()
{
    // The driver manager's enumeration keeps its position in the environment: one at a time.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    QStringList names;
    SQLHENV env = handle();
    if (!env)
        return names;
    // Buffer sizes are passed to the driver manager in characters: 512 for a name.
    SQLWCHAR name[512], attributes[2048];
    SQLSMALLINT nameLength = 0, attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // SQL_FETCH_FIRST restarts the enumeration and SQL_FETCH_NEXT continues it. SQL_NO_DATA, or
    // any failure, ends the loop.
    while (SQL_SUCCEEDED(SQLDriversW(env, direction, name, SQLSMALLINT(std::size(name)), &nameLength,
                                     attributes, SQLSMALLINT(std::size(attributes)),
                                     &attributesLength))) {
        // nameLength is the full name length and can exceed the buffer when the name was cut
        // short. Clamping to 511 reads only the characters actually written.
        names << fromWide(name, std::min<SQLSMALLINT>(nameLength, SQLSMALLINT(std::size(name) - 1)));
        direction = SQL_FETCH_NEXT;
    }
    return names;
}

QStringList OdbcEnvironment::dataSources()
{
    // A separate mutex serialises data-source enumeration on its own.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    QStringList names;
    SQLHENV env = handle();
    if (!env)
        return names;
    SQLWCHAR name[512], description[1024];
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSourcesW(env, direction, name, SQLSMALLINT(std::size(name)),
                                         &nameLength, description,
                                         SQLSMALLINT(std::size(description)), &descriptionLength))) {
        names << fromWide(name, std::min<SQLSMALLINT>(nameLength, SQLSMALLINT(std::size(name) - 1)));
        direction = SQL_FETCH_NEXT;
    }
    return names;
}

QString OdbcEnvironment::driverManagerVersion()
{
    SQLHENV env = handle();
    if (!env)
        return {};
    // The version is asked on a fresh connection handle that is never connected and is freed right
    // after.
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)))
        return {};
    SQLWCHAR text[64];
    SQLSMALLINT length = 0;
    QString version;
    // For SQLGetInfoW, the buffer size and the returned length are both in bytes, so the length is
    // halved: 20 bytes give 10 characters.
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_DM_VER, text, sizeof text, &length)))
        version = fromWide(text, SQLSMALLINT(length / SQLSMALLINT(sizeof(SQLWCHAR))));
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    return version;
}

} // namespace db
