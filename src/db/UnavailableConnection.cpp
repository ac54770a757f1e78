#include "UnavailableConnection.h"

#include "MetaTables.h"

namespace db {

UnavailableConnection::UnavailableConnection(QString driverId, ConnectionParams params,
                                             QString reason)
    : Connection(std::move(driverId), std::move(params)), m_reason(std::move(reason))
{
}

Error UnavailableConnection::doOpen()
{
    return makeError(m_reason, 0, {}, Error::DriverUnavailable);
}

MemTablePtr UnavailableConnection::metadata(const MetaRequest& request, Error* error)
{
    if (error)
        *error = doOpen();
    return makeMetaTable(request.kind);
}

} // namespace db
