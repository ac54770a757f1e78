// Microsoft Access through the MDBTools ODBC driver in the conformance suite: a read-only target
// on an Access file of the test data, used in place. The driver runs one SELECT of one table at
// a time and writes nothing, so the scenarios that create tables skip, and those that write check
// that the write is refused with the driver's limit.
#include <QFileInfo>

#include "ConformanceTarget.h"
#include "OdbcTestServer.h"
#include "TestEnv.h"
#include "db/DriverRegistry.h"
#include "db/drivers/odbc/OdbcEnvironment.h"

namespace {

QString accessFile()
{
    return corpusPath("access/sample-2003.mdb");
}

ConformanceRegistration msAccess{[] {
    ConformanceTarget t;
    t.name = "MSAcc";
    // Missing test data is a fault; a CI run must also have the driver.
    t.mustRun = !QFileInfo::exists(accessFile()) || OdbcTestServer::started();
    t.unavailable = [] {
        if (!QFileInfo::exists(accessFile()))
            return QString("the Access file of the test data is missing: %1").arg(accessFile());
        if (!db::OdbcEnvironment::installedDrivers().contains("MDBTools"))
            return QString("the MDBTools ODBC driver (odbc-mdbtools) is not installed");
        return QString();
    };
    t.make = [] {
        return db::DriverRegistry::create("MSAcc", {{"Database", accessFile()}}).value();
    };
    t.readOnly = "the MDBTools ODBC driver opens Access databases read-only";
    t.multiStatement = false;
    // No constant SELECT, no alias: a plain SELECT of one table is what the driver runs.
    t.aliveSql = "SELECT TOP 1 A FROM Table1";
    t.failedOpens = [](const FailurePlaces& p) {
        const QString plain = writeFile(p.scratchDir + "/plain.accdb", "not an Access database");
        return std::vector<FailedOpen>{
            {"missing file", "MSAcc", {{"Database", p.scratchDir + "/gone.mdb"}}, "does not exist"},
            {"not an Access file", "MSAcc", {{"Database", plain}}, "is not a Microsoft Access database"},
        };
    };
    return t;
}()};

} // namespace
