// TfraSQLFrame: writing a result's changes back and re-fetching a result, on the tab's connection
// and off the UI thread.
#include <QPointer>

#include "datamodule/TRunContext.h"
#include "datamodule/TSQLRunEngine.h"
#include "TfraSQLFrame.h"
#include "datamodule/TableEditing.h"
#include "db/UpdateApplier.h"
#include "grid/TfraGridFrame.h"

// Writes a result frame's edits back to the database, asks whether a save target can roll back,
// re-fetches a result, and settles pending edits before a run. SaveTableChanges, CheckSaveTarget
// and RefreshDataset share one pattern: they find the frame's entry in m_resultOrigins, hand the
// database work to the engine's StartTask under a TTabConnection::TUse, then Post a lambda that
// touches the frame or tab again. QPointer guards let that lambda skip the callback when the frame
// or tab has gone. RefreshDataset also swaps the origin's query in m_runQueries so later saves use
// the new rows.
void TfraSQLFrame::SaveTableChanges(TfraGridFrame* frame, std::function<void(db::Result<>)> done)
{
    const auto origin = m_resultOrigins.find(frame);
    const db::MemTablePtr table = frame ? frame->Dataset() : nullptr;
    // A null frame, a frame no run produced, or one without a dataset fails at once with the same
    // message, and no task starts.
    if (origin == m_resultOrigins.end() || !table) {
        done(db::Error::make(TableEditing::NoHostSaveText()));
        return;
    }
    // A result over a cross-DBMS reference reads a temporary copy: nothing is sent for it.
    const QString target = TableEditing::SaveTargetTable(table->fields());
    const QString executed = origin->second.Query ? origin->second.Query->sql() : QString();
    // The target and the executed SQL are both checked, so a reference in either one blocks the
    // save.
    if (TableEditing::IsCrossDbmsTableName(target) || TableEditing::IsCrossDbmsTableName(executed)) {
        done(db::Error::make(TableEditing::CrossDbmsSaveRefusedText()));
        return;
    }
    if (target.isEmpty()) {
        done(db::Error::make(TableEditing::NoSaveTargetHintText()));
        return;
    }
    // The worker reads its own cursor over the rows; nothing changes them while the frame waits.
    const db::MemTablePtr rows = table->clone();
    std::shared_ptr<TSQLRunEngine> engine = m_engine;
    QPointer<TfraGridFrame> guard(frame);
    QPointer<TfraSQLFrame> self(this);
    engine->StartTask([engine, rows, table, guard, self, done] {
        db::Result<> saved;
        db::UpdateApplier::Report report;
        {
            // The connection is held only for plan and execute; the use ends before the result is
            // posted.
            TTabConnection::TUse use(engine->Connection());
            db::Connection* connection = use.get();
            if (!connection || !connection->isOpen()) {
                saved = db::Error::make(TableEditing::NotConnectedSaveText());
            } else {
                const auto plan = db::UpdateApplier::plan(*rows, *connection, QString());
                // A failed plan becomes the save's error and execute is skipped; execute fills
                // report, which the posted lambda reads.
                saved = plan.ok() ? db::UpdateApplier::execute(plan.value(), *rows, *connection, report)
                                  : db::Result<>(plan.error());
            }
        }
        engine->Post([table, guard, self, done, saved, report] {
            // What is in the database is no longer pending: all of it, or after a failure what
            // a table that cannot roll back kept.
            if (saved.ok())
                table->commitUpdates();
            else
                table->commitUpdates(report.writtenRecords);
            // The rows' pending state is settled even if the frame has gone, because table is
            // captured; only the message and the callback depend on the guards.
            if (saved.ok() && report.insideOpenTransaction && self)
                self->AddMessage(TableEditing::SavedInOpenTransactionText());
            if (guard)
                done(saved);
        });
    });
}

void TfraSQLFrame::CheckSaveTarget(TfraGridFrame* frame, std::function<void(bool rollsBack)> done)
{
    const db::MemTablePtr table = frame ? frame->Dataset() : nullptr;
    // With no origin, dataset or target table, the answer is true at once; a closed connection
    // also leaves it true.
    if (!m_resultOrigins.contains(frame) || !table || TableEditing::SaveTargetTable(table->fields()).isEmpty()) {
        done(true);
        return;
    }
    const db::FieldDefs fields = table->fields();
    std::shared_ptr<TSQLRunEngine> engine = m_engine;
    QPointer<TfraGridFrame> guard(frame);
    engine->StartTask([engine, fields, guard, done] {
        bool rollsBack = true;
        {
            TTabConnection::TUse use(engine->Connection());
            db::Connection* connection = use.get();
            if (connection && connection->isOpen())
                rollsBack = db::UpdateApplier::baseTableRollsBack(fields, *connection);
        }
        engine->Post([guard, done, rollsBack] {
            if (guard)
                done(rollsBack);
        });
    });
}

void TfraSQLFrame::RefreshDataset(TfraGridFrame* frame, std::function<void(db::Result<db::MemTablePtr>)> done)
{
    const auto origin = m_resultOrigins.find(frame);
    if (origin == m_resultOrigins.end() || origin->second.Statement.isEmpty()) {
        done(db::Error::make(TableEditing::NoHostSaveText()));
        return;
    }
    const TResultOrigin from = origin->second;
    // An origin stored from a batch run has no query (ResultStep stores nullptr there), so batch
    // is decided by that null.
    const bool batch = !from.Query;
    auto query = std::make_shared<db::Query>();
    auto ctx = std::make_shared<TRunContext>();
    std::shared_ptr<TSQLRunEngine> engine = m_engine;
    QPointer<TfraGridFrame> guard(frame);
    QPointer<TfraSQLFrame> self(this);
    engine->StartTask([engine, ctx, query, from, batch, guard, self, done] {
        const db::Result<> ran = engine->DoRunQuery(from.Statement, true, query.get(), ctx.get());
        // This moves to the set the frame showed: ResultSetIndex 2 calls nextResultSet twice,
        // stopping early on failure or once the query is inactive.
        for (int i = 0; ran.ok() && i < from.ResultSetIndex && query->isActive(); ++i)
            query->nextResultSet();
        engine->Post([query, from, batch, guard, self, done, ran] {
            // Both guards matter: done belongs to the frame and the lines below change the tab's
            // members.
            if (!guard || !self)
                return;
            if (!ran.ok()) {
                done(ran.error());
                return;
            }
            if (!query->isActive()) {
                done(db::Error::make(TableEditing::NoRowsRefreshText()));
                return;
            }
            // A batch result gets a copy and the query is dropped; otherwise the frame gets a
            // clone and the query is kept.
            const db::MemTablePtr rows = batch ? query->table()->copy() : query->table()->clone();
            if (!batch) {
                // The frame shares the new query's rows from now on.
                auto& queries = self->m_runQueries;
                // The old query leaves the run's list and the new one takes its place, so the list
                // keeps one entry per frame.
                std::erase(queries, from.Query);
                queries.push_back(query);
                self->m_resultOrigins[guard.data()].Query = query;
            }
            done(rows);
        });
    });
}

bool TfraSQLFrame::SettlePendingEdits()
{
    // The frames are held by QPointer because one can be destroyed while an earlier one settles;
    // the null check skips it.
    QList<QPointer<TfraGridFrame>> frames;
    for (TfraGridFrame* frame : ResultFrames())
        frames << frame;
    for (const QPointer<TfraGridFrame>& frame : std::as_const(frames)) {
        if (!frame)
            continue;
        // A run in progress holds the connection: the target is not asked about meanwhile, and
        // a save first stops the run (the tab is closing).
        const bool running = FQueryInProgress;
        QPointer<TfraSQLFrame> self(this);
        // During a run the target's rollback is not queried; the callback stops the run only if
        // one is going and not already aborting.
        const bool settled = frame->SettlePendingChanges(!running, [self] {
            if (self && self->FQueryInProgress && !self->AbortingQuery())
                self->StopSQL();
        });
        // One frame that does not settle stops the whole check, and later frames are not asked.
        if (!settled)
            return false;
    }
    return true;
}
