#pragma once

#include <functional>

#include "db/ResultSink.h"

// Collects results like a query does and asks the driver to stop once `stopAfter` rows of a
// result set have arrived; `onRow` (when set) runs after every row.
class StoppingSink : public db::ResultSink {
public:
    explicit StoppingSink(int stopAfter) : m_stopAfter(stopAfter) {}

    db::MemTablePtr beginResultSet(const db::FieldDefs& fields) override
    {
        table = std::make_shared<db::MemTable>(fields);
        return table;
    }
    void statementDone(qint64) override {}
    void serverMessage(const QString& text) override { messages << text; }
    bool shouldStop() const override
    {
        ++polls;
        if (onPoll)
            onPoll(table ? table->rowCount() : 0);
        return table && table->rowCount() >= m_stopAfter;
    }

    db::MemTablePtr table;
    QStringList messages;
    mutable int polls = 0;
    std::function<void(int rows)> onPoll;

private:
    int m_stopAfter;
};
