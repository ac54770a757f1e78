// The data module's tree loaders: thin entries to TreeLoader and NativeTreeLoader.
#include "NativeTreeLoader.h"
#include "TDM.h"
#include "TreeLoader.h"

db::Result<> TDM::FillTree_BaseDriver(const QString& baseDriver, bool deleteOld, bool visible, bool expanded)
{
    return m_treeLoader->FillTree_BaseDriver(baseDriver, deleteOld, visible, expanded);
}

db::Result<> TDM::FillTree_Conn(const QString& parents, const QString& conn, bool deleteOld, bool visible,
                           bool expanded)
{
    return m_treeLoader->FillTree_Conn(parents, conn, deleteOld, visible, expanded);
}

db::Result<> TDM::FillTree_DB(const QString& parents, const QString& database, bool deleteOld, bool visible,
                         bool expanded)
{
    return m_treeLoader->FillTree_DB(parents, database, deleteOld, visible, expanded);
}

db::Result<> TDM::FillTree_Schema(const QString& parents, const QString& schema, bool deleteOld, bool visible,
                          bool expanded)
{
    return m_treeLoader->FillTree_Schema(parents, schema, deleteOld, visible, expanded);
}

db::Result<> TDM::FillTree_Table(const QString& parents, const QString& table, const QString& type,
                              bool deleteOld, bool visible, bool expanded)
{
    return m_treeLoader->FillTree_Table(parents, table, type, deleteOld, visible, expanded);
}

db::Result<> TDM::FillTree_Proc(const QString& parents, const QString& proc, const QString& type,
                             bool deleteOld, bool visible, bool expanded)
{
    return m_treeLoader->FillTree_Proc(parents, proc, type, deleteOld, visible, expanded);
}

db::Result<> TDM::FillTree_DB_Native(const QString& parents, const QString& database, bool deleteOld,
                                bool visible, bool expanded)
{
    return m_nativeLoader->FillTree_DB_Native(parents, database, deleteOld, visible, expanded);
}
