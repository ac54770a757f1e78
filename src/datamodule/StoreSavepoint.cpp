#include "StoreSavepoint.h"

#include "TDM.h"
#include "db/Exception.h"

StoreSavepoint::StoreSavepoint(TDM& dm) : m_dm(dm)
{
    m_dm.ExecIntQuery(QStringLiteral("SAVEPOINT tree_load;"));
}

StoreSavepoint::~StoreSavepoint()
{
    if (!m_open)
        return;
    try {
        rollback();
    } catch (const db::Exception&) {
        // Nothing more can be done while unwinding; the store keeps the savepoint's rows.
    }
}

void StoreSavepoint::release()
{
    if (!m_open)
        return;
    m_open = false;
    m_dm.ExecIntQuery(QStringLiteral("RELEASE tree_load;"));
}

void StoreSavepoint::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    m_dm.ExecIntQuery(QStringLiteral("ROLLBACK TO tree_load; RELEASE tree_load;"));
}
