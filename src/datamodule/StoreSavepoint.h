#pragma once

class TDM;

// One tree load's span of writes on the internal store, as an SQLite savepoint: the outermost
// one is the load's transaction (its rows reach the file in one commit), nested loads join it.
// Released by release(); destroyed unreleased (an error or an exception) it rolls back, so the
// store is as it was before the load. Throws db::Exception when the savepoint cannot be taken.
class StoreSavepoint {
public:
    explicit StoreSavepoint(TDM& dm);
    ~StoreSavepoint();
    StoreSavepoint(const StoreSavepoint&) = delete;
    StoreSavepoint& operator=(const StoreSavepoint&) = delete;

    void release();
    void rollback();

private:
    TDM& m_dm;
    bool m_open = true;
};
