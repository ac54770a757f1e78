#pragma once

#include "Connection.h"

namespace db {

// Stands in for a driver that is not part of this build: it never opens and says why.
class UnavailableConnection : public Connection {
public:
    UnavailableConnection(QString driverId, ConnectionParams params, QString reason);

    void cancel() override {}
    QString clientVersion() const override { return {}; }
    QString serverVersion() const override { return {}; }
    const Dialect& dialect() const override { return m_dialect; }
    Result<MemTablePtr> metadata(const MetaRequest& request) override;

protected:
    Result<> doOpen() override;
    void doClose() override {}
    Result<> doExecute(const QString&, const QVariantList*, ResultSink&) override { return doOpen(); }

private:
    QString m_reason;
    Dialect m_dialect;
};

} // namespace db
