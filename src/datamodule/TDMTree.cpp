// The data module's tree loaders: thin entries to TreeLoader and NativeTreeLoader.
#include "TDM.h"

#include "NativeTreeLoader.h"
#include "TreeLoader.h"

// Each FillTree_ method passes its arguments unchanged to m_treeLoader and returns its result as
// it is; the loader must be set before any of them is called.
db::Result<> TDM::FillTree_BaseDriver(const QString& baseDriver, TreeLoadOptions options)
{
    return m_treeLoader->FillTree_BaseDriver(baseDriver, options);
}

db::Result<> TDM::FillTree_Conn(const QString& parents, const QString& conn, TreeLoadOptions options)
{
    return m_treeLoader->FillTree_Conn(parents, conn, options);
}

db::Result<> TDM::FillTree_DB(const QString& parents, const QString& database, TreeLoadOptions options)
{
    return m_treeLoader->FillTree_DB(parents, database, options);
}

db::Result<> TDM::FillTree_Schema(const QString& parents, const QString& schema, TreeLoadOptions options)
{
    return m_treeLoader->FillTree_Schema(parents, schema, options);
}

// The node type chooses which kind of table-like object the loader fills; it is passed through as
// given.
db::Result<> TDM::FillTree_Table(const QString& parents, const QString& table, TreeType::Code type,
                                 TreeLoadOptions options)
{
    return m_treeLoader->FillTree_Table(parents, table, type, options);
}

db::Result<> TDM::FillTree_Proc(const QString& parents, const QString& proc, TreeType::Code type,
                                TreeLoadOptions options)
{
    return m_treeLoader->FillTree_Proc(parents, proc, type, options);
}

// The native variant goes to m_nativeLoader instead, which must likewise be set.
db::Result<> TDM::FillTree_DB_Native(const QString& parents, const QString& database, TreeLoadOptions options)
{
    return m_nativeLoader->FillTree_DB_Native(parents, database, options);
}
