#pragma once

#include "db/Result.h"

class TDM;

// One tree load's span of writes on the internal store, as an SQLite savepoint: the outermost
// one is the load's transaction (its rows reach the file in one commit), nested loads join it.
// begin() takes it; release() keeps the writes. Destroyed after begin() without release() (an
// error path) it rolls back, so the store is as it was before the load.
class StoreSavepoint {
public:
    explicit StoreSavepoint(TDM& dm) : m_dm(dm) {}
    ~StoreSavepoint();
    StoreSavepoint(const StoreSavepoint&) = delete;
    StoreSavepoint& operator=(const StoreSavepoint&) = delete;

    db::Result<> begin();
    db::Result<> release();
    db::Result<> rollback();

private:
    TDM& m_dm;
    bool m_open = false;
};
