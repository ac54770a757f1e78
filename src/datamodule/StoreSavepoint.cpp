#include "StoreSavepoint.h"

#include "TDM.h"

StoreSavepoint::~StoreSavepoint()
{
    // A failed rollback leaves the savepoint's rows; nothing more can be done here.
    (void)rollback();
}

db::Result<> StoreSavepoint::begin()
{
    Q_ASSERT(!m_open);
    db::Result<> r = m_dm.ExecIntQuery(QStringLiteral("SAVEPOINT tree_load;"));
    m_open = r.ok();
    return r;
}

db::Result<> StoreSavepoint::release()
{
    if (!m_open)
        return {};
    m_open = false;
    return m_dm.ExecIntQuery(QStringLiteral("RELEASE tree_load;"));
}

db::Result<> StoreSavepoint::rollback()
{
    if (!m_open)
        return {};
    m_open = false;
    return m_dm.ExecIntQuery(QStringLiteral("ROLLBACK TO tree_load; RELEASE tree_load;"));
}
