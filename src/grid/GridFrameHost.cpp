/*
 * Default bodies for a host that has no database. Saving and refreshing report an error at once
 * through done; CheckSaveTarget reports true.
 */
#include "GridFrameHost.h"

#include "datamodule/TableEditing.h"

void GridFrameHost::SaveTableChanges(TfraGridFrame*, std::function<void(db::Result<>)> done)
{
    done(db::Error::make(TableEditing::NoHostSaveText()));
}

void GridFrameHost::CheckSaveTarget(TfraGridFrame*, std::function<void(bool)> done)
{
    done(true);
}

void GridFrameHost::RefreshDataset(TfraGridFrame*, std::function<void(db::Result<db::MemTablePtr>)> done)
{
    done(db::Error::make(TableEditing::NoHostSaveText()));
}
