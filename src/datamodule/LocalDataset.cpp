/*
 * Keeps a memory table visible to local SQL under one name, over an in-memory SQLite connection
 * that is opened lazily. connection() creates the connection through the driver registry on first
 * use, opens it, builds the LocalSql over it and registers the table. setTable() re-registers or
 * removes the table only while that state is open. close() clears the LocalSql before closing the
 * connection, so the next connection() starts over. The free functions quote names and text for
 * SQL.
 */
#include "LocalDataset.h"

#include "db/DriverRegistry.h"

LocalDataset::LocalDataset(QString name) : m_name(std::move(name)) {}

LocalDataset::~LocalDataset()
{
    close();
}

db::Result<> LocalDataset::setTable(db::MemTablePtr table)
{
    m_table = std::move(table);
    // While closed, storing the pointer is enough: connection() registers it on the next open.
    if (!isOpen())
        return {};
    if (!m_table) {
        m_localSql->removeTable(m_name);
        return {};
    }
    return m_localSql->addTable(m_name, m_table);
}

bool LocalDataset::isOpen() const
{
    return m_connection && m_connection->isOpen() && m_localSql;
}

db::Result<db::Connection*> LocalDataset::connection()
{
    if (isOpen())
        return m_connection.get();
    if (!m_connection) {
        db::Result<db::ConnectionPtr> created = db::DriverRegistry::create(
            QStringLiteral("SQLite"), {{QStringLiteral("Database"), QStringLiteral(":memory:")}});
        if (!created.ok())
            return created.error();
        m_connection = std::move(created.value());
    }
    if (auto opened = m_connection->open(); !opened.ok())
        return opened.error();
    m_localSql = std::make_unique<db::LocalSql>(*m_connection);
    if (m_table) {
        if (auto added = m_localSql->addTable(m_name, m_table); !added.ok()) {
            // A failed registration leaves nothing half open; the next call opens and registers
            // again.
            close();
            return added.error();
        }
    }
    return m_connection.get();
}

void LocalDataset::close()
{
    if (m_localSql)
        m_localSql->clear();
    m_localSql.reset();
    if (m_connection)
        m_connection->close();
}

QString LocalDataset::connectionString() const
{
    return QStringLiteral("DriverID=SQLite;Database=:memory:");
}

QStringList LocalDataset::quotedColumnNames() const
{
    QStringList names;
    if (!m_table)
        return names;
    for (const QString& n : db::LocalSql::columnNames(*m_table))
        names << QuotedSqlName(n);
    return names;
}

QString QuotedSqlName(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString SqlTextLiteral(const QString& text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}
