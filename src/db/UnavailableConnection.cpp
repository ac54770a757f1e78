/*
 * Each open and each metadata request fails with the stored reason as a DriverUnavailable error,
 * and statement execution goes through the same failing open.
 */
#include "UnavailableConnection.h"

namespace db {

UnavailableConnection::UnavailableConnection(QString driverId, ConnectionParams params,
                                             QString reason)
    : Connection(std::move(driverId), std::move(params)), m_reason(std::move(reason))
{
}

Result<> UnavailableConnection::doOpen()
{
    return makeError(m_reason, 0, {}, Error::DriverUnavailable);
}

Result<MemTablePtr> UnavailableConnection::metadata(const MetaRequest&)
{
    return makeError(m_reason, 0, {}, Error::DriverUnavailable);
}

} // namespace db
